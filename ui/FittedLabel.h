#pragma once

#include <QLabel>

namespace korvel::ui {

// A header caption of the rating screen: sized to its text up to the room
// left before its neighbour, and cut short with "…" beyond it, so long names
// never run into the next caption. The whole text stays the label's text and
// its tool tip.
class FittedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setFittedText(const QString &text, int room);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvel::ui
