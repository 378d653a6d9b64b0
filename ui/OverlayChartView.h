#pragma once

#include "summary/Summary.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace korvel::ui {

// The overlay radar chart of one person, as the report layer draws it,
// made smaller where the widget is smaller than the chart.
class OverlayChartView : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayChartView(QWidget *parent = nullptr);

    // With earlier, the earlier round's all raters are drawn too.
    void setPerson(const summary::PersonSummary *person, const summary::PersonSummary *earlier = nullptr);
    const QImage &image() const { return m_image; }
    // Where the picture stands inside the widget, at most at its own size.
    QRect imageRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    std::optional<summary::PersonSummary> m_person;
    std::optional<summary::PersonSummary> m_earlier;
    QImage m_image; // at the chart's own size
    QImage m_shown; // as large as the widget holds
};

} // namespace korvel::ui
