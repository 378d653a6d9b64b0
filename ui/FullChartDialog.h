#pragma once

#include <QDialog>

class QImage;
class QString;

namespace korvel::ui {

// A chart at its own size, scrolled where the window is smaller; it goes
// when closed.
class FullChartDialog : public QDialog
{
    Q_OBJECT

public:
    FullChartDialog(
        const QImage &chart, const QString &title, const QString &accessibleName, QWidget *parent);
};

} // namespace korvel::ui
