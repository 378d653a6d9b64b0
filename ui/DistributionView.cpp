/*
 * Draws the number of ratings at each scale position as bars, with the title above and the
 * agreement sentence below. setFigures() copies what it needs, so the caller's figures need not
 * outlive the call, and puts the same content into the tool tip and accessible description.
 * paintEvent() works from those copies and the current font and palette.
 */
#include "ui/DistributionView.h"

#include "report/ReportText.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace korvel::ui {

DistributionView::DistributionView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DistributionView::setFigures(const QString &title, const summary::CompetencyFigures *figures)
{
    // Null, hidden and unrated figures are treated alike: the counts become zero and the agreement
    // empty, so hidden ratings reach neither the picture nor description().
    m_shown = figures && !figures->hidden && figures->count > 0;
    m_title = title;
    m_counts = m_shown ? figures->ratings.toArray() : decltype(m_counts) {};
    m_agreement = m_shown ? report::agreementSentence(*figures) : QString();
    setAccessibleDescription(description());
    setToolTip(description());
    update();
}

QString DistributionView::description() const
{
    // An empty title also clears the tool tip.
    if (m_title.isEmpty())
        return {};
    if (!m_shown)
        return m_title + QStringLiteral(": нет показанных оценок");
    QStringList counts;
    for (const quint32 n : m_counts)
        counts.append(QString::number(n));
    QString text = m_title + QStringLiteral("; оценок на позициях 1–13: ") + counts.join(u' ');
    if (!m_agreement.isEmpty())
        text += QStringLiteral("; ") + m_agreement;
    return text;
}

QSize DistributionView::sizeHint() const
{
    const int line = fontMetrics().height();
    // paintEvent() takes two text lines above the bars and two below. With a line of 16 pixels the
    // height is 140, which leaves 67 for the tallest bar.
    return { 40 * model::ScalePositionCount, 5 * line + 60 };
}

QSize DistributionView::minimumSizeHint() const
{
    const int line = fontMetrics().height();
    return { 22 * model::ScalePositionCount, 5 * line + 60 };
}

void DistributionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const int line = fontMetrics().height();
    const QRect area = rect().adjusted(4, 2, -4, -2);
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(QRect(area.left(), area.top(), area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(m_title, Qt::ElideRight, area.width()));
    if (!m_shown) {
        if (!m_title.isEmpty())
            painter.drawText(
                area.adjusted(0, line, 0, 0), Qt::AlignCenter, QStringLiteral("Нет показанных оценок"));
        return;
    }
    painter.drawText(QRect(area.left(), area.bottom() - line + 1, area.width(), line),
        Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(m_agreement, Qt::ElideRight, area.width()));

    // Bars between the count line and the position numbers.
    const int barsTop = area.top() + 2 * line + 2;
    const int barsBottom = area.bottom() - 2 * line - 2;
    const double slot = double(area.width()) / model::ScalePositionCount;
    // At least 1, because it is the divisor of the bar heights.
    const quint32 most = std::max<quint32>(1, *std::max_element(m_counts.begin(), m_counts.end()));
    // Dark bars on the window's colour read in grey print and in high contrast alike.
    const QColor bar = pal.color(QPalette::WindowText);
    for (int p = 0; p < model::ScalePositionCount; ++p) {
        const quint32 n = m_counts[static_cast<std::size_t>(p)];
        const int left = area.left() + int(slot * p);
        // A slot of 40 pixels gets a bar of 28, set in by (40 - 28) / 2 = 6. The minimum of 2
        // keeps bars visible in a very narrow widget.
        const int width = std::max(2, int(slot * 0.7));
        const int x = left + (int(slot) - width) / 2;
        // The highest count fills the whole height: with 60 pixels and a highest count of 4, a
        // count of 1 gives 15.
        const int height = int(double(barsBottom - barsTop) * n / most);
        if (n > 0)
            painter.fillRect(QRect(x, barsBottom - height, width, height), bar);
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(QRect(left, barsBottom - height - line, int(slot), line),
            Qt::AlignHCenter | Qt::AlignBottom, n > 0 ? QString::number(n) : QString());
        // Drawn for unrated positions too, so that the scale stays complete.
        painter.drawText(QRect(left, barsBottom + 2, int(slot), line), Qt::AlignHCenter | Qt::AlignTop,
            QString::number(p + 1));
    }
    painter.setPen(QPen(pal.color(QPalette::Mid), 1));
    painter.drawLine(area.left(), barsBottom, area.right(), barsBottom);
}

} // namespace korvel::ui
