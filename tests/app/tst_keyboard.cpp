// The window without a mouse: Tab visits each page's controls in reading order and comes back round, Enter
// presses the focused button or the page's main action, and the message and waiting boxes answer the keys.
#include "app/widget.h"
#include "core/ui/baseform.h"
#include "core/ui/waitingbox.h"
#include "pages/alignmentform.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/printers.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMessageBox>
#include <QStackedWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Returns the object name of the widget with keyboard focus, or "(none)", so focus checks compare
// names and show them when they fail.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// A page of the window in one of its states: "values" is the alignment's second step, "edit" the watermark
// page's edit mode, "static" the network page with a fixed address.
QWidget *openPage(Widget &window, int index, const QString &state)
{
    // Switches the stack first and then puts the shown page into the requested state; an empty or
    // unknown state leaves the page as it opened.
    window.SlotChangeForm(index);
    QWidget *page = window.stack()->currentWidget();
    if (state == QLatin1String("values"))
        qobject_cast<AlignmentForm *>(page)->SetAlignmentEnable(true);
    else if (state == QLatin1String("edit"))
        page->findChild<QAbstractButton *>(QStringLiteral("buttonNew"))->click();
    else if (state == QLatin1String("static"))
        page->findChild<QComboBox *>(QStringLiteral("comboBoxSource"))->setCurrentIndex(1);
    return page;
}

// The 7 × 4 = 28 octet editors of the static address, row by row: editOctet_0_0 to editOctet_0_3,
// then row 1, up to editOctet_6_3. This is the order Tab is expected to visit them.
QStringList octetNames()
{
    QStringList names;
    for (int row = 0; row < 7; ++row)
        for (int i = 0; i < 4; ++i)
            names << QStringLiteral("editOctet_%1_%2").arg(row).arg(i);
    return names;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::freshInstallPrefix(); }

    // From the first control, Tab stops at each control shown in reading order and then comes back to the first.
    void tabOrder_data()
    {
        // Each row gives the page index, the state openPage() puts the page in, and the expected
        // Tab stops, starting with the one that is focused first.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("order");
        const QString combo = QStringLiteral("comboBoxDevice");
        const QString back = QStringLiteral("buttonBack");
        QTest::newRow("home") << int(Widget::PageHome) << QString() << QStringList{"buttonNet", "buttonWifi"};
        QTest::newRow("align") << int(Widget::PageAlignment) << QString() << QStringList{combo, back, "buttonPrint"};
        QTest::newRow("align values") << int(Widget::PageAlignment) << "values"
                                      << QStringList{"spinBoxValue1", "spinBoxValue2", "spinBoxValue3", "spinBoxValue4",
                                                     "spinBoxValue5", "spinBoxValue6", "spinBoxValue7", back,
                                                     "buttonFinish"};
        QTest::newRow("clean") << int(Widget::PageClean) << QString() << QStringList{combo, back, "buttonClean"};
        // With the first source choice, no octet editor is among the stops; the static row below
        // puts all 28 between comboBoxSource and pushButtonGet.
        QTest::newRow("network dhcp") << int(Widget::PageNet) << QString()
                                      << QStringList{combo, "comboBoxSource", "pushButtonGet", "pushButtonSet", back};
        QTest::newRow("network static") << int(Widget::PageNet) << "static"
                                        << (QStringList{combo, "comboBoxSource"} + octetNames() +
                                            QStringList{"pushButtonGet", "pushButtonSet", back});
        QTest::newRow("watermark") << int(Widget::PageWatermark) << QString()
                                   << QStringList{combo,          "listWidget", "buttonNew", "buttonEdit",
                                                  "buttonDelete", "buttonSet",  back};
        QTest::newRow("watermark edit") << int(Widget::PageWatermark) << "edit"
                                        << QStringList{"lineEditName",     "lineEditText",  "spinBoxSize",
                                                       "buttonEditCancel", "buttonEditSet", back};
        // The two kinds of log are one stop; the arrow keys choose between them.
        QTest::newRow("logs")
            << int(Widget::PageAudit) << QString()
            << QStringList{
                   combo,          "radioPrintLog",  "buttonExport",   "buttonGet", "tableLog", "buttonFirstPage",
                   "buttonPageUp", "buttonPageDown", "buttonLastPage", back};
        QTest::newRow("netsec") << int(Widget::PageNetSecurity) << QString()
                                << QStringList{combo, "comboBoxNetSec", "buttonGet", "buttonSet", back};
        QTest::newRow("identity") << int(Widget::PageIdentity) << QString()
                                  << QStringList{
                                         combo, "lineEditUser", "lineEditPassword", "comboBoxTimeout", "buttonSet",
                                         back};
        QTest::newRow("wifi") << int(Widget::PageWifiConf) << QString()
                              << QStringList{combo, "comboBoxWifi", "buttonGet", "lineEditPassword", "buttonSet", back};
    }

    void tabOrder()
    {
        QFETCH(int, page);
        QFETCH(QString, state);
        QFETCH(QStringList, order);
        // The list is written before the window is built, with one USB printer in it.
        testsupport::writePrinterList({testsupport::usbPrinter("office", "QV TQ-101", "usb://Zorvex/TQ-101?serial=1")});
        Widget window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *shown = openPage(window, page, state);
        // A page that read its files behind a waiting box has just had the box in front.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *first = shown->findChild<QWidget *>(order.first());
        QVERIFY(first);
        // TabFocusReason gives the first control focus as if Tab had reached it.
        first->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusName(), order.first());
        QStringList visited;
        // Presses Tab once per stop. With stops A, B, C, visited becomes B, C, A: the order
        // shifted by one, with the first stop last, which checks that focus comes back round.
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, order.mid(1) << order.first());
        // Shift+Tab walks the same way back.
        visited.clear();
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            // Prepending turns the backward walk into forward order: from A, Shift+Tab gives C, B,
            // A, and prepending each gives A, B, C, which must equal order.
            visited.prepend(focusName());
        }
        QCOMPARE(visited, order);
    }

    // Enter on a focused button presses it; in the identity form's fields it stores the identity; elsewhere
    // it does nothing. With no printer installed, a printer action answers "select a printer".
    void enter_data()
    {
        // The expected message is compared with what the MessageBoxAnswerer in enter() collects;
        // an empty string means no box may appear.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("box"); // the message shown, or none
        QTest::addColumn<int>("after");   // the page shown afterwards
        const QString select = QStringLiteral("请选择一个打印机进行操作！");
        QTest::newRow("home entry") << int(Widget::PageHome) << QString() << "buttonWifi" << QString()
                                    << int(Widget::PageWifiConf);
        QTest::newRow("back button") << int(Widget::PageClean) << QString() << "buttonBack" << QString()
                                     << int(Widget::PageHome);
        // enter() writes an empty printer list, so a printer action stops at the message and the
        // page stays.
        QTest::newRow("clean button") << int(Widget::PageClean) << QString() << "buttonClean" << select
                                      << int(Widget::PageClean);
        QTest::newRow("watermark edit button") << int(Widget::PageWatermark) << QString() << "buttonEdit"
                                               << "无法编辑该选项" << int(Widget::PageWatermark);
        QTest::newRow("identity user field")
            << int(Widget::PageIdentity) << QString() << "lineEditUser" << select << int(Widget::PageIdentity);
        QTest::newRow("identity validity")
            << int(Widget::PageIdentity) << QString() << "comboBoxTimeout" << select << int(Widget::PageIdentity);
        QTest::newRow("wifi password") << int(Widget::PageWifiConf) << QString() << "lineEditPassword" << select
                                       << int(Widget::PageWifiConf);
        // Writing a printer's address is not one stray key away.
        QTest::newRow("network address field") << int(Widget::PageNet) << "static"
                                               << "editOctet_0_0" << QString() << int(Widget::PageNet);
        QTest::newRow("netsec selector") << int(Widget::PageNetSecurity) << QString() << "comboBoxNetSec" << QString()
                                         << int(Widget::PageNetSecurity);
    }

    void enter()
    {
        QFETCH(int, page);
        QFETCH(QString, state);
        QFETCH(QString, focus);
        QFETCH(QString, box);
        QFETCH(int, after);
        // No printer is listed, so every printer action answers with the select message.
        testsupport::writePrinterList(QList<stPrinterInfo>());
        Widget window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *shown = openPage(window, page, state);
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *target = shown->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusName(), focus);
        // Set up before the key is pressed, so a box opened by the press is caught; texts() is
        // compared below.
        testsupport::MessageBoxAnswerer answerer;
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(answerer.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        // Shows whether Enter changed the page: only the home entry and back button rows expect
        // another index.
        QCOMPARE(window.stack()->currentIndex(), after);
    }

    // The question box: Enter answers its default, Cancel; Tab reaches OK; Escape cancels.
    void questionBox_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        // Cancel is the default button, so Enter alone cancels. One Tab reaches OK, and a second
        // Tab comes back round to Cancel.
        QTest::newRow("enter") << QList<int>{Qt::Key_Return} << int(QMessageBox::Cancel);
        QTest::newRow("tab, enter") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << int(QMessageBox::Ok);
        QTest::newRow("tab, tab, enter") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}
                                         << int(QMessageBox::Cancel);
        QTest::newRow("escape") << QList<int>{Qt::Key_Escape} << int(QMessageBox::Cancel);
    }

    void questionBox()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, result);
        bool seen = false;
        // The box runs its own event loop, so the keys are sent from a timer that fires inside it,
        // 50 ms after the call below begins.
        QTimer::singleShot(50, [&]() {
            QWidget *box = QApplication::activeModalWidget();
            // If no modal box is up yet, no key is sent and seen stays false, which fails the
            // check at the end.
            if (!box)
                return;
            seen = true;
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key(key));
        });
        // A fallback: after 3 s any modal box still open is closed, so a key sequence that did not
        // answer it cannot block the test.
        QTimer::singleShot(3000, []() {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        QCOMPARE(BaseForm::ShowMessageBoxOkCancel(QStringLiteral("确定吗？")), result);
        // Makes sure the result came from the keys and not from the fallback closing a box that
        // never got them.
        QVERIFY(seen);
    }

    // The waiting box has one control, its cancel button, where Tab stays; Space on it cancels the flow.
    void waitingBoxKeys()
    {
        QWidget owner;
        QStringList visited;
        QTimer::singleShot(50, [&]() {
            // openWaitingBox() gives nothing when the box is not open yet; then visited stays
            // empty and the comparison below fails.
            if (!testsupport::openWaitingBox())
                return;
            visited << focusName();
            // Tab is pressed while the cancel button has focus; with only one control, focus
            // should stay on it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        });
        // The lambda checks the cancel token every 10 ms, up to 300 times (about 3 s), and returns
        // whether it was cancelled.
        const std::optional<bool> done =
            RunFlow<bool>(&owner, QStringLiteral("清洗中"), [](auto, const zorvex::CancelToken &cancel) {
                for (int i = 0; i < 300 && !cancel.isCancelled(); ++i)
                    QThread::msleep(10);
                return cancel.isCancelled();
            });
        QCOMPARE(visited, QStringList({"buttonCancel", "buttonCancel"}));
        // true means the Space press cancelled the flow before the 3 s ran out.
        QCOMPARE(done, std::optional<bool>(true));
    }
};

// QTEST_MAIN creates the application and runs each private slot in order, each _data slot
// supplying the rows for its test.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
