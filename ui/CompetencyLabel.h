#pragma once

#include <QLabel>

namespace korvel::ui {

// A competency's name on the rating screen. Its tag is the CompetencyIndex;
// a click on it makes that competency current.
class CompetencyLabel : public QLabel
{
    Q_OBJECT

public:
    CompetencyLabel(int tag, QWidget *parent);
    int tag() const { return m_tag; }

Q_SIGNALS:
    void clicked(korvel::ui::CompetencyLabel *label);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_tag;
    bool m_pressed = false;
};

} // namespace korvel::ui
