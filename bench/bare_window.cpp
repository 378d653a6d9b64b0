// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show one full-screen window with a menu bar and a label.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(u"Файл"_s)->addAction(u"Выход"_s);
    window.setCentralWidget(new QLabel(u"Оценка эффективности деятельности менеджеров"_s, &window));
    window.showFullScreen();
    return application.exec();
}
