#include "ui/OverlayChartView.h"

#include "chart/RadarChart.h"
#include "report/Report.h"

#include <QPainter>

namespace korvel::ui {

namespace {

// The single chart's proportions.
constexpr QSize DesignSize(chart::ChartWidth, chart::ChartHeight);

} // namespace

OverlayChartView::OverlayChartView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(320, 205);
}

void OverlayChartView::setPerson(const summary::PersonSummary *person, const summary::PersonSummary *earlier)
{
    if (person)
        m_person = *person;
    else
        m_person.reset();
    if (person && earlier)
        m_earlier = *earlier;
    else
        m_earlier.reset();
    render();
    update();
}

QRect OverlayChartView::imageRect() const
{
    // Never enlarged: the chart's lines and letters are drawn for its own size.
    QSize fitted = DesignSize.scaled(size().boundedTo(DesignSize), Qt::KeepAspectRatio);
    QRect room(QPoint(), fitted);
    room.moveCenter(rect().center());
    return room;
}

QSize OverlayChartView::sizeHint() const
{
    return DesignSize / 2;
}

int OverlayChartView::heightForWidth(int width) const
{
    return width * DesignSize.height() / DesignSize.width();
}

void OverlayChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_shown = QImage();
}

void OverlayChartView::render()
{
    // The chart's geometry is fixed in pixels, so it is drawn at its own size
    // and made smaller on a small screen.
    m_image = m_person ? report::renderOverlayChart(*m_person, DesignSize, m_earlier ? &*m_earlier : nullptr)
                       : QImage();
    m_shown = QImage();
}

void OverlayChartView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const QRect room = imageRect();
    if (m_shown.size() != room.size())
        m_shown = room.size() == m_image.size()
            ? m_image
            : m_image.scaled(room.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawImage(room.topLeft(), m_shown);
}

} // namespace korvel::ui
