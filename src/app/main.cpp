// kivosync: the desktop program.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Kivo Synchronizer");
    window.show();
    return app.exec();
}
