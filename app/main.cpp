#include "app/startup.h"
#include "app/widget.h"
#include "core/messages.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>

int main(int argc, char *argv[])
{
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_FONTCONFIG_UPDATE", "0");

    QApplication app(argc, argv);

    if (CheckIsRunning()) {
        const QString title = QString::fromUtf8(msg::c_szAppTitle);
        QMessageBox box(QMessageBox::Information, title, title + QStringLiteral("已经处于运行中！"), QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QString::fromUtf8(msg::c_szButtonOk));
        box.exec();
        return 0;
    }

    QApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    const QString family = ApplicationFontFamily();
    QApplication::setFont(QFont(family, 10));
    app.setStyleSheet(ApplicationStyleSheet(family));

    Widget window;
    window.show();
    return app.exec();
}
