// Every page of the window in English: no Chinese character in any text a widget shows, nor in the message
// boxes the page's buttons bring up, nor in the waiting box.
#include "app/widget.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/ui/waitingbox.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/printers.h"
#include "tests/support/testprefix.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <iterator>

namespace {

bool hasCjk(const QString &text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(text).hasMatch();
}

// Every text the widget and its children show: texts, titles, tool tips, placeholders, list and combo items and
// table headings; each prefixed with the widget's class and name, for the failure message.
QStringList shownTexts(QWidget *top)
{
    QStringList texts;
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *w : widgets) {
        QStringList own{w->windowTitle(), w->toolTip()};
        if (auto *label = qobject_cast<QLabel *>(w))
            own << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            own << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            own << group->title();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            own << edit->placeholderText();
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            own << combo->placeholderText();
            for (int i = 0; i < combo->count(); ++i)
                own << combo->itemText(i);
        }
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            for (int i = 0; i < list->count(); ++i)
                own << list->item(i)->text();
        }
        if (auto *table = qobject_cast<QTableView *>(w); table && table->model()) {
            for (int c = 0; c < table->model()->columnCount(); ++c)
                own << table->model()->headerData(c, Qt::Horizontal).toString();
        }
        const QString who = QStringLiteral("%1 %2: ").arg(QLatin1String(w->metaObject()->className()), w->objectName());
        for (const QString &t : own) {
            if (!t.isEmpty())
                texts << who + t;
        }
    }
    return texts;
}

QStringList withCjk(const QStringList &texts)
{
    QStringList found;
    for (const QString &t : texts) {
        if (hasCjk(t))
            found << t;
    }
    return found;
}

} // namespace

class TestEnglish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "en_US.UTF-8");
        QCOMPARE(zorvex::installTranslation(*QCoreApplication::instance()), zorvex::Language::English);
    }
    void init() { testsupport::freshInstallPrefix(); }

    void page_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("withPrinter");
        const char *const names[] = {"home",         "alignment",        "cleaning", "network", "watermarks",
                                     "printer logs", "network security", "identity", "wireless"};
        for (int i = 0; i < int(std::size(names)); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("%1, no printer").arg(QLatin1String(names[i])))) << i << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, unsupported printer").arg(QLatin1String(names[i]))))
                << i << true;
        }
    }
    // The page as shown, then every button on it pressed: the boxes that come up (no printer chosen, a
    // model without the feature, a value missing) are answered and read.
    void page()
    {
        QFETCH(int, index);
        QFETCH(bool, withPrinter);
        if (withPrinter)
            testsupport::writePrinterList({testsupport::usbPrinter(QStringLiteral("Office"), QStringLiteral("Unknown"),
                                                                   QStringLiteral("usb://Zorvex/Unknown?serial=1"))});
        Widget window;
        window.show();
        window.SlotChangeForm(index);
        QWidget *page = window.stack()->widget(index);
        QCOMPARE(withCjk(shownTexts(&window)), QStringList());

        // From the last button to the first, twice: a button that opens a part of the page (a new watermark)
        // comes before those the part shows.
        testsupport::MessageBoxAnswerer answerer(QStringLiteral("OK"));
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
        for (int pass = 0; pass < 2; ++pass) {
            for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
                QPushButton *button = *it;
                if (button->isVisibleTo(page) && button->isEnabled() && button->text() != QLatin1String("Back"))
                    button->click();
                QCOMPARE(withCjk(shownTexts(page)), QStringList());
            }
        }
        // Every feature page has an action that needs a printer it can use.
        QVERIFY(index == 0 || !answerer.seen().isEmpty());
        QStringList boxes;
        for (const testsupport::SeenMessageBox &box : answerer.seen())
            boxes << box.title << box.text << box.buttons;
        QCOMPARE(withCjk(boxes), QStringList());
    }

    void waitingBox()
    {
        Widget window;
        WaitingBox box(zorvex::text(msg::c_szWaitReading), &window);
        box.show();
        const QStringList texts = shownTexts(&box);
        QVERIFY(texts.join(QLatin1Char('\n')).contains(QLatin1String("Reading...")));
        QCOMPARE(withCjk(texts), QStringList());
    }
};

QTEST_MAIN(TestEnglish)
#include "tst_english.moc"
