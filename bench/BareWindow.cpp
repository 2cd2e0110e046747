// A Qt window that does nothing but be there: the peer of the idle-window
// benchmark (`idle_window_bench 30 4000 1000 peer`). What its GUI thread
// shows in the longest stretch is what the toolkit and the machine cost
// before any work of the application.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1000, 700);
    window.show();
    return application.exec();
}
