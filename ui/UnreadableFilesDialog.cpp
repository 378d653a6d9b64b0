#include "ui/UnreadableFilesDialog.h"

#include "ui/PlainText.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::ui {

QString unreadableCounts(const std::vector<summary::UnreadableFile> &unreadable, QStringView separator)
{
    const auto folders = std::count_if(unreadable.begin(), unreadable.end(),
        [](const summary::UnreadableFile &file) { return file.folder; });
    const auto files = static_cast<qsizetype>(unreadable.size()) - folders;
    QStringList parts;
    if (files > 0 || folders == 0)
        parts << u"файлов%1%2"_s.arg(separator).arg(files);
    if (folders > 0)
        parts << u"папок%1%2"_s.arg(separator).arg(folders);
    return parts.join(u", "_s);
}

UnreadableFilesDialog::UnreadableFilesDialog(const QString &folderRead,
    const std::vector<summary::UnreadableFile> &unreadable,
    const std::vector<summary::RepeatedRecord> &repeats, const QFont &font, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"dlgUnreadable"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(
        repeats.empty() ? u"Файлы, которые не удалось прочитать"_s : u"Файлы, которые не вошли в сводку"_s);
    setFont(font);
    auto *layout = new QVBoxLayout(this);
    const QString nativeFolder = QDir::toNativeSeparators(folderRead);
    QString captionText;
    if (repeats.empty()) {
        captionText = u"Папка %1: не удалось прочитать %2. Они не вошли в сводку."_s.arg(
            nativeFolder, unreadableCounts(unreadable, u" — "));
    } else {
        captionText = unreadable.empty()
            ? u"Папка %1: повторов — %2."_s.arg(nativeFolder, QString::number(repeats.size()))
            : u"Папка %1: не удалось прочитать %2, повторов — %3."_s.arg(
                nativeFolder, unreadableCounts(unreadable, u" — "), QString::number(repeats.size()));
        captionText += u" Они не вошли в сводку: учтены самая поздняя запись каждого оценивающего по каждой "
                       u"форме и самая поздняя самооценка, остальные — повторы."_s;
    }
    auto *caption = new QLabel(captionText, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    auto *list = new QTreeWidget(this);
    list->setObjectName(u"twUnreadable"_s);
    list->setAccessibleName(u"Файлы, которые не удалось прочитать, и причины"_s);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels({ u"Файл"_s, u"Причина"_s });
    const QDir folder(folderRead);
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(unreadable.size() + repeats.size()));
    const auto shownPath = [&folder](const QString &path) {
        return QDir::toNativeSeparators(folder.relativeFilePath(QDir::fromNativeSeparators(path)));
    };
    for (const summary::UnreadableFile &file : unreadable) {
        auto *item = new QTreeWidgetItem({ shownPath(file.path), oneLine(file.message) });
        item->setToolTip(0, plainToolTip(QDir::toNativeSeparators(file.path)));
        item->setToolTip(1, plainToolTip(file.message));
        items.append(item);
    }
    for (const summary::RepeatedRecord &repeat : repeats) {
        auto *item = new QTreeWidgetItem({ u"повтор: %1"_s.arg(shownPath(repeat.path)),
            u"учтена запись %1"_s.arg(shownPath(repeat.countedPath)) });
        item->setToolTip(0, plainToolTip(repeat.path));
        item->setToolTip(1, plainToolTip(repeat.countedPath));
        items.append(item);
    }
    list->addTopLevelItems(items);
    list->resizeColumnToContents(0);
    list->setColumnWidth(0, std::min(list->columnWidth(0) + 16, 420));
    layout->addWidget(list, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    if (QPushButton *close = buttons->button(QDialogButtonBox::Close))
        close->setText(u"Закрыть"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    QSize size(900, 460);
    if (parent) {
        const QSize room = parent->window()->size() - QSize(80, 80);
        size = size.boundedTo(room.expandedTo(QSize(480, 300)));
    }
    resize(size);
}

} // namespace korvel::ui
