#include "ui/UnreadableFilesDialog.h"

#include "ui/PlainText.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {

QString unreadableCounts(const std::vector<summary::UnreadableFile> &unreadable, QStringView separator)
{
    const auto folders = std::count_if(unreadable.begin(), unreadable.end(),
        [](const summary::UnreadableFile &file) { return file.folder; });
    const auto files = static_cast<qsizetype>(unreadable.size()) - folders;
    QStringList parts;
    if (files > 0 || folders == 0)
        parts << QStringLiteral("файлов%1%2").arg(separator).arg(files);
    if (folders > 0)
        parts << QStringLiteral("папок%1%2").arg(separator).arg(folders);
    return parts.join(QStringLiteral(", "));
}

UnreadableFilesDialog::UnreadableFilesDialog(const QString &folderRead,
    const std::vector<summary::UnreadableFile> &unreadable,
    const std::vector<summary::RepeatedRecord> &repeats, const QFont &font, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgUnreadable"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(repeats.empty() ? QStringLiteral("Файлы, которые не удалось прочитать")
                                   : QStringLiteral("Файлы, которые не вошли в сводку"));
    setFont(font);
    auto *layout = new QVBoxLayout(this);
    const QString nativeFolder = QDir::toNativeSeparators(folderRead);
    QString captionText;
    if (repeats.empty()) {
        captionText = QStringLiteral("Папка %1: не удалось прочитать %2. Они не вошли в сводку.")
                          .arg(nativeFolder, unreadableCounts(unreadable, u" — "));
    } else {
        captionText = unreadable.empty()
            ? QStringLiteral("Папка %1: повторов — %2.").arg(nativeFolder, QString::number(repeats.size()))
            : QStringLiteral("Папка %1: не удалось прочитать %2, повторов — %3.")
                  .arg(nativeFolder, unreadableCounts(unreadable, u" — "), QString::number(repeats.size()));
        captionText += QStringLiteral(
            " Они не вошли в сводку: учтены самая поздняя запись каждого оценивающего по каждой "
            "форме и самая поздняя самооценка, остальные — повторы.");
    }
    auto *caption = new QLabel(captionText, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    auto *list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("twUnreadable"));
    list->setAccessibleName(QStringLiteral("Файлы, которые не удалось прочитать, и причины"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels({ QStringLiteral("Файл"), QStringLiteral("Причина") });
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
        auto *item = new QTreeWidgetItem({ QStringLiteral("повтор: %1").arg(shownPath(repeat.path)),
            QStringLiteral("учтена запись %1").arg(shownPath(repeat.countedPath)) });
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
        close->setText(QStringLiteral("Закрыть"));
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
