#pragma once

#include <QImage>
#include <QWidget>

namespace korvel::ui {

// The chart's drawing surface: shows one picture at its own size, and that
// picture, not a screen grab, is what "Save" writes.
class ChartImage : public QWidget
{
    Q_OBJECT

public:
    explicit ChartImage(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace korvel::ui
