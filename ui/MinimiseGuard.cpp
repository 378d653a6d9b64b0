#include "ui/MinimiseGuard.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace korvel::ui {

bool MinimiseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() && widget->isMinimized()) {
            // Once the window manager is done with the change it reported.
            QTimer::singleShot(0, this, [window = QPointer<QWidget>(widget)] {
                if (!window || !window->isMinimized())
                    return;
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                // The keyboard goes where it can be used: to an open modal
                // dialog rather than to the window it blocks.
                QWidget *active = QApplication::activeModalWidget();
                (active ? active : window.data())->activateWindow();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvel::ui
