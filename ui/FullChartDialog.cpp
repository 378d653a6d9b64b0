/*
 * Shows a chart image unscaled in a scroll area above a close button, and sizes itself from the
 * image, the frame and the button row.
 */
#include "ui/FullChartDialog.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvel::ui {

FullChartDialog::FullChartDialog(
    const QImage &chart, const QString &title, const QString &accessibleName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgChart"));
    // The dialog deletes itself once closed, so it must be made with new and not used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("laFullChart"));
    picture->setPixmap(QPixmap::fromImage(chart));
    picture->setAccessibleName(accessibleName);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(picture);
    scroll->setAlignment(Qt::AlignCenter);
    layout->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    if (QPushButton *close = buttons->button(QDialogButtonBox::Close))
        close->setText(QStringLiteral("Закрыть"));
    // The Close button has the reject role, so a click on it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // As large as the chart, within the window.
    QSize wanted = chart.size()
        + QSize(
            2 * scroll->frameWidth() + 8, 2 * scroll->frameWidth() + 8 + buttons->sizeHint().height() + 6);
    // The 8 added above is the layout's two margins of 4. Without a parent there is no window to
    // bound by.
    if (parent)
        wanted = wanted.boundedTo(parent->window()->size());
    resize(wanted);
}

} // namespace korvel::ui
