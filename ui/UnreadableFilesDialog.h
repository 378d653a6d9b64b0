#pragma once

#include "summary/Summary.h"

#include <QDialog>
#include <QString>
#include <QStringView>

#include <vector>

class QFont;

namespace korvel::ui {

// The files of a folder read that did not go into the summary: those that
// could not be read, with the reason, and the repeats, with the record
// counted instead. It goes when closed.
class UnreadableFilesDialog : public QDialog
{
    Q_OBJECT

public:
    // font: the summary's own, which the window's may not be; the columns are
    // measured with it.
    UnreadableFilesDialog(const QString &folderRead, const std::vector<summary::UnreadableFile> &unreadable,
        const std::vector<summary::RepeatedRecord> &repeats, const QFont &font, QWidget *parent);
};

// "файлов: 2", "файлов: 2, папок: 1", "папок: 1": a folder that could not be
// listed is no unread file.
QString unreadableCounts(const std::vector<summary::UnreadableFile> &unreadable, QStringView separator);

} // namespace korvel::ui
