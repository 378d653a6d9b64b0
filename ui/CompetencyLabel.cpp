/*
 * Turns a left press followed by a left release inside the label into clicked(), remembering the
 * press between the two handlers.
 */
#include "CompetencyLabel.h"

#include <QMouseEvent>

namespace korvel::ui {

CompetencyLabel::CompetencyLabel(int tag, QWidget *parent)
    : QLabel(parent)
    , m_tag(tag)
{ }

void CompetencyLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void CompetencyLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, when the flag is cleared and QLabel has handled the release.
    if (click)
        Q_EMIT clicked(this);
}

} // namespace korvel::ui
