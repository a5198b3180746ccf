// Floor of the window's start: a Qt Widgets program showing an empty 400 x 420 window, ending after its first
// paint (started by bench_startup).
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(400, 420);
    window.show();
    return app.exec();
}
