// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show one full-screen window with a menu bar and a label.
//
//   bare_window [--cover]
//
// Without a window manager (a kiosk, Xvfb) nobody carries out the full-screen
// state and the window keeps its natural size; --cover gives it the screen's
// geometry as well, as the program does, so that its first paint fills as
// many pixels.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
    window.setCentralWidget(
        new QLabel(QStringLiteral("Оценка эффективности деятельности менеджеров"), &window));
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--cover"))
        window.setGeometry(window.screen()->geometry());
    window.showFullScreen();
    return application.exec();
}
