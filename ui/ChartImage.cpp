/*
 * Keeps the last picture set and paints it unscaled from the top left corner; a null picture
 * paints nothing.
 */
#include "ChartImage.h"

#include <QPainter>

namespace korvel::ui {

ChartImage::ChartImage(QWidget *parent)
    : QWidget(parent)
{ }

void ChartImage::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ChartImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

} // namespace korvel::ui
