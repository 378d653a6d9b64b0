#pragma once

#include <QObject>

namespace korvel::ui {

// A kiosk has no taskbar to bring a minimised window back from, yet a window
// manager may minimise one anyway: from its own window menu, or through a
// dialog's minimise button, which some window managers give every dialog
// whatever its hints say and which takes the dialog's owner along. Installed
// on the application, this brings every window of the program back at once.
class MinimiseGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace korvel::ui
