// Every page of the window and every kind of box as the user sees them, with the product's font and style sheet:
// no widget reaches beyond its parent, no text is cut by its widget or runs into the widget beside it, and a
// page's texts keep clear of the window's left and right edges. A screenshot of each page and box is saved in
// layout-screenshots/ of the working directory, to look at when a check fails.
#include "app/startup.h"
#include "app/widget.h"
#include "core/messages.h"
#include "core/ui/baseform.h"
#include "core/ui/waitingbox.h"
#include "pages/alignmentform.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

constexpr int c_iEdgeMargin = 10;   // least distance of a page's text from the window's left and right edge
constexpr int c_iButtonPadding = 4; // least room on each side of a push button's text
constexpr int c_iButtonBorder = 1;  // a push button's frame, above and below its text

const char *const c_szShotDir = "layout-screenshots";

QString nameOf(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), name);
}

// Where a label's text puts ink inside the label, laid out as the label lays it out. The text is drawn with room
// around it, so ink that the label would cut off still counts.
QRect labelInkRect(const QLabel *label)
{
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect laidOut = label->fontMetrics().boundingRect(room, flags, label->text());
    constexpr int pad = 20;
    QImage image(laidOut.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    // The label's resolution, so that its font has the same size in pixels here (an image has 72 dpi).
    constexpr double inchesPerMeter = 39.37;
    image.setDotsPerMeterX(qRound(label->logicalDpiX() * inchesPerMeter));
    image.setDotsPerMeterY(qRound(label->logicalDpiY() * inchesPerMeter));
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(pad, pad), laidOut.size()), flags, label->text());
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                ink |= QRect(x, y, 1, 1);
    }
    return ink.translated(laidOut.topLeft() - QPoint(pad, pad));
}

// The problems of the widgets below root that the user can see.
QStringList layoutProblems(QWidget *root, bool isPage)
{
    QStringList problems;
    const QRect windowRect(QPoint(0, 0), root->window()->size());
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(root))
            continue;
        const QWidget *parent = w->parentWidget();
        if (!parent->rect().contains(w->geometry()))
            problems << QStringLiteral("%1 at %2,%3 %4x%5 reaches beyond %6 (%7x%8)")
                            .arg(nameOf(w))
                            .arg(w->x())
                            .arg(w->y())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(nameOf(parent))
                            .arg(parent->width())
                            .arg(parent->height());

        QRect text; // the text's place in the parent's coordinates, when the widget shows one
        if (auto *label = qobject_cast<QLabel *>(w);
            label && !label->text().isEmpty() && label->textFormat() != Qt::RichText) {
            const QRect inLabel = labelInkRect(label);
            if (!label->contentsRect().contains(inLabel))
                problems << QStringLiteral("%1 cuts its text \"%2\" (ink at %3,%4 %5x%6, room %7x%8)")
                                .arg(nameOf(w), label->text())
                                .arg(inLabel.x())
                                .arg(inLabel.y())
                                .arg(inLabel.width())
                                .arg(inLabel.height())
                                .arg(label->contentsRect().width())
                                .arg(label->contentsRect().height());
            text = inLabel.translated(label->pos());
        } else if (auto *button = qobject_cast<QPushButton *>(w); button && !button->text().isEmpty()) {
            const int need = button->fontMetrics().horizontalAdvance(button->text()) + 2 * c_iButtonPadding;
            if (need > button->width() || button->fontMetrics().tightBoundingRect(button->text()).height() >
                                              button->height() - 2 * c_iButtonBorder)
                problems << QStringLiteral("%1 cuts its text \"%2\"").arg(nameOf(w), button->text());
        } else if (auto *group = qobject_cast<QGroupBox *>(w); group && !group->title().isEmpty()) {
            // Without a layout of its own, the box's least size is what its title and frame need.
            if (group->minimumSizeHint().width() > group->width())
                problems << QStringLiteral("%1 cuts its title \"%2\"").arg(nameOf(w), group->title());
        } else if (auto *check = qobject_cast<QAbstractButton *>(w);
                   check && (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w))) {
            if (check->sizeHint().width() > check->width())
                problems << QStringLiteral("%1 cuts its text \"%2\"").arg(nameOf(w), check->text());
        }
        if (text.isNull())
            continue;

        // A page's text stays off the window's edges; no text runs into a widget beside it.
        const QRect inWindow(w->parentWidget()->mapTo(root->window(), text.topLeft()), text.size());
        if (isPage && !windowRect.adjusted(c_iEdgeMargin, 0, -c_iEdgeMargin, 0).contains(inWindow))
            problems << QStringLiteral("%1: \"%2\" runs to the window's edge (x %3 to %4 of %5)")
                            .arg(nameOf(w), static_cast<QLabel *>(w)->text())
                            .arg(inWindow.left())
                            .arg(inWindow.right())
                            .arg(windowRect.width());
        for (QWidget *other : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == w || other->isWindow() || !other->isVisibleTo(root) || qobject_cast<QGroupBox *>(other))
                continue;
            if (text.intersects(other->geometry()))
                problems << QStringLiteral("%1: \"%2\" runs into %3")
                                .arg(nameOf(w), static_cast<QLabel *>(w)->text(), nameOf(other));
        }
    }
    return problems;
}

// The box's layout must fit in the box: a box smaller than its layout's minimum cuts its lower or right part.
QStringList boxProblems(QWidget *box)
{
    QStringList problems = layoutProblems(box, false);
    if (QLayout *layout = box->layout()) {
        const QSize need = layout->totalMinimumSize();
        const int needHeight = layout->hasHeightForWidth()
                                   ? qMax(need.height(), layout->totalHeightForWidth(box->width()))
                                   : need.height();
        if (need.width() > box->width() || needHeight > box->height())
            problems << QStringLiteral("%1 is %2x%3, its contents need %4x%5")
                            .arg(nameOf(box))
                            .arg(box->width())
                            .arg(box->height())
                            .arg(need.width())
                            .arg(needHeight);
    }
    return problems;
}

void saveShot(QWidget *w, const QString &name)
{
    QDir().mkpath(QLatin1String(c_szShotDir));
    w->grab().save(QStringLiteral("%1/%2.png").arg(QLatin1String(c_szShotDir), name));
}

// Runs check on the next modal box while open() shows it, then closes the box.
void inspectModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            box = testsupport::openWaitingBox();
        if (!box || seen)
            return;
        seen = true;
        QApplication::processEvents();
        check(box);
        if (auto *messageBox = qobject_cast<QMessageBox *>(box))
            messageBox->done(QMessageBox::Ok);
        else
            box->close();
    });
    timer.start();
    open();
    QVERIFY(seen);
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::freshInstallPrefix();
        // The demo's printers: the longest names the selector shows.
        QFile list(QStringLiteral(ZORVEX_SOURCE_DIR "/packaging/demo-printerlist.ini"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        testsupport::writePrinterList(list.readAll());
        const QString family = ApplicationFontFamily();
        QApplication::setFont(QFont(family, 10));
        qApp->setStyleSheet(ApplicationStyleSheet(family));
    }

    void pages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("press"); // a button to press first (another state of the page), or none
        const QStringList names = Widget::PageNames();
        QTest::newRow("home") << 0 << QString();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << Widget::PageIndexOf(name) << QString();
        QTest::newRow("watermark editing") << Widget::PageIndexOf(QStringLiteral("watermark")) << "新建";
        QTest::newRow("align values") << Widget::PageIndexOf(QStringLiteral("align")) << "values";
    }

    void pages()
    {
        QFETCH(int, index);
        QFETCH(QString, press);
        Widget window;
        window.SlotChangeForm(index);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *stack = window.findChild<QStackedWidget *>();
        QVERIFY(stack);
        QWidget *page = stack->currentWidget();
        if (press == QLatin1String("values")) {
            // The second step of the alignment: the seven rows of values (after the page was printed).
            auto *align = qobject_cast<AlignmentForm *>(page);
            QVERIFY(align);
            align->SetAlignmentEnable(true);
        } else if (!press.isEmpty()) {
            QAbstractButton *button = nullptr;
            for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
                if (b->text() == press)
                    button = b;
            QVERIFY(button);
            button->click();
        }
        QApplication::processEvents();
        saveShot(&window, QStringLiteral("page-%1").arg(QTest::currentDataTag()));
        const QStringList problems = layoutProblems(page, true);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // Message boxes with the longest texts the pages show, and a question with two buttons.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("question");
        QTest::newRow("select printer") << QString::fromUtf8(msg::c_szSelectPrinter) << false;
        QTest::newRow("no permission") << QString::fromUtf8(msg::c_szConnectFailedAccessDenied) << false;
        QTest::newRow("cleaning question")
            << "清洁前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸" << true;
    }

    void messageBoxes()
    {
        QFETCH(QString, text);
        QFETCH(bool, question);
        QStringList problems;
        inspectModal(
            [&]() {
                if (question)
                    BaseForm::ShowMessageBoxOkCancel(text);
                else
                    BaseForm::ShowMessageBoxOk(text);
            },
            [&](QWidget *box) {
                saveShot(box, QStringLiteral("box-%1").arg(QTest::currentDataTag()));
                problems = boxProblems(box);
            });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // The waiting box of a running flow, with the longest waiting text and a progress counter.
    void waitingBox()
    {
        QWidget owner;
        QStringList problems;
        QFutureInterface<void> never;
        never.reportStarted();
        QFutureWatcher<void> watcher;
        watcher.setFuture(never.future());
        auto counter = std::make_shared<WaitingBox::Counter>();
        counter->set(QStringLiteral("30/30"));
        inspectModal([&]() { WaitingBox::waitFor(&owner, QStringLiteral("打印机日志读取中......"), watcher, counter); },
                     [&](QWidget *box) {
                         QTest::qWait(250); // the counter is shown on the box's next tick
                         saveShot(box, QStringLiteral("box-waiting"));
                         problems = boxProblems(box);
                         never.reportFinished();
                     });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

int main(int argc, char *argv[])
{
    // The tool's font resolution (app/main.cpp).
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    TestLayout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_layout.moc"
