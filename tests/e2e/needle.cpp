// Renders the text of a message box as the toolbox shows it (same font set-up, same style, same display) and
// saves the text label's pixels to a PNG, so an end-to-end test can look for exactly that text in a
// screenshot of the product's message box.
//
//     zorvex-e2e-needle TEXT OUT.png
#include "app/startup.h"
#include "core/messages.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_FONTCONFIG_UPDATE", "0");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorvex-e2e-needle TEXT OUT.png\n");
        return 2;
    }
    const QString family = ApplicationFontFamily();
    QApplication::setFont(QFont(family, 10));
    app.setStyleSheet(ApplicationStyleSheet(family));

    QMessageBox box(QMessageBox::Information, QString::fromUtf8(msg::c_szAppTitle), QString::fromUtf8(argv[1]),
                    QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8(msg::c_szButtonOk));
    box.show();
    app.processEvents();
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return 1;
    // Only the text itself: the label's box may be laid out wider than the text in the product's box.
    const QImage image = label->grab().toImage();
    QRect ink;
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    if (ink.isEmpty())
        return 1;
    return image.copy(ink).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
