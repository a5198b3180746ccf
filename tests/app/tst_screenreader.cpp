// The window as a screen reader meets it: every control it can reach has a name, a control beside a label is
// announced by that label, the watermark preview is described, and the waiting box announces its progress.
#include "app/widget.h"
#include "core/ui/waitingbox.h"
#include "pages/alignmentform.h"
#include "tests/support/printers.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"
#include "watermark/watermarkinfo.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QtTest>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

QString nameOf(const QWidget *w)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// The label that names a control: the leftmost label with a text on the control's row, left of it.
QLabel *rowLabel(QWidget *control)
{
    QLabel *found = nullptr;
    const QRect box = control->geometry();
    for (QLabel *label : control->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect at = label->geometry();
        if (!label->isVisible() || label->text().isEmpty() || at.right() >= box.left() ||
            qAbs(at.center().y() - box.center().y()) > 4)
            continue;
        if (!found || at.left() < found->x())
            found = label;
    }
    return found;
}

// What a screen reader would announce as naming the control besides its name: its labels.
QStringList labelsOf(QAccessibleInterface *iface)
{
    QStringList labels;
    const auto relations = iface->relations(QAccessible::Label);
    for (const auto &relation : relations)
        labels << relation.first->text(QAccessible::Name);
    return labels;
}

// The problems of the controls below iface that a keyboard user reaches.
void walk(QAccessibleInterface *iface, QStringList &problems)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child || !child->object() || !child->object()->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(child->object());
        if (!w->isVisible())
            continue;
        const QString name = child->text(QAccessible::Name);
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            if (name.trimmed().isEmpty())
                problems << QStringLiteral("%1 has no name").arg(nameOf(w));
            // A button names itself; a field or selector is named by the label before it.
            QLabel *label = qobject_cast<QAbstractButton *>(w) ? nullptr : rowLabel(w);
            if (label && name != label->text() && !labelsOf(child).contains(label->text()))
                problems << QStringLiteral("%1 is named \"%2\", not by its label \"%3\"")
                                .arg(nameOf(w), name, label->text());
        }
        walk(child, problems);
    }
}

// The value changes sent, with the class of the object each came from.
QList<QPair<QString, QString>> g_valueChanges;

void recordValueChange(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::ValueChanged)
        g_valueChanges << qMakePair(QString::fromLatin1(event->object()->metaObject()->className()),
                                    static_cast<QAccessibleValueChangeEvent *>(event)->value().toString());
}

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString prefix = testsupport::freshInstallPrefix();
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("watermark")));
        QFile list(Water::ListIniPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[1]\nname=Draft\ntext=ABC\nsize=40\n");
        list.close();
        testsupport::writePrinterList({testsupport::usbPrinter("office", "QV TQ-101", "usb://Zorvex/TQ-101?serial=1")});
    }

    void everyControlNamed_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("state");
        QTest::newRow("home") << int(Widget::PageHome) << QString();
        QTest::newRow("align") << int(Widget::PageAlignment) << QString();
        QTest::newRow("align values") << int(Widget::PageAlignment) << "values";
        QTest::newRow("clean") << int(Widget::PageClean) << QString();
        QTest::newRow("network static") << int(Widget::PageNet) << "static";
        QTest::newRow("watermark") << int(Widget::PageWatermark) << QString();
        QTest::newRow("watermark edit") << int(Widget::PageWatermark) << "edit";
        QTest::newRow("logs") << int(Widget::PageAudit) << QString();
        QTest::newRow("netsec") << int(Widget::PageNetSecurity) << QString();
        QTest::newRow("identity") << int(Widget::PageIdentity) << QString();
        QTest::newRow("wifi") << int(Widget::PageWifiConf) << QString();
    }

    void everyControlNamed()
    {
        QFETCH(int, page);
        QFETCH(QString, state);
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.SlotChangeForm(page);
        QWidget *shown = window.stack()->currentWidget();
        if (state == QLatin1String("values"))
            qobject_cast<AlignmentForm *>(shown)->SetAlignmentEnable(true);
        else if (state == QLatin1String("edit"))
            shown->findChild<QAbstractButton *>(QStringLiteral("buttonNew"))->click();
        else if (state == QLatin1String("static"))
            shown->findChild<QComboBox *>(QStringLiteral("comboBoxSource"))->setCurrentIndex(1);
        QStringList problems;
        walk(QAccessible::queryAccessibleInterface(shown), problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // The preview picture says what it shows while it shows a definition, and nothing once cleared.
    void previewDescribed()
    {
        Widget window;
        window.show();
        window.SlotChangeForm(Widget::PageWatermark);
        QWidget *page = window.stack()->currentWidget();
        auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *preview = page->findChild<QLabel *>(QStringLiteral("labelPreview"));
        QVERIFY(list && preview);
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(preview);
        list->setCurrentRow(1);
        const QString description = picture->text(QAccessible::Description);
        QVERIFY2(description.contains(QStringLiteral("ABC")) && description.contains(QStringLiteral("40")),
                 qPrintable(description));
        list->setCurrentRow(0);
        QCOMPARE(picture->text(QAccessible::Description), QString());
    }

    // Each new progress report of a flow reaches a screen reader as a value change of the waiting box, whose
    // value it then reads.
    void waitingBoxAnnouncesProgress()
    {
        QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (!platform)
            QSKIP("the platform has no accessibility");
        // As when a screen reader listens: Qt sends no accessibility events otherwise.
        platform->setActive(true);
        g_valueChanges.clear();
        QAccessible::installUpdateHandler(recordValueChange);
        QWidget owner;
        QString valueSeen;
        QTimer::singleShot(1050, [&]() {
            if (QWidget *box = testsupport::openWaitingBox())
                valueSeen = QAccessible::queryAccessibleInterface(box)->valueInterface()->currentValue().toString();
        });
        const std::optional<int> done = RunFlow<int>(&owner, QStringLiteral("读取中"), [](auto progress) {
            for (const char *step : {"1/3", "1/3", "2/3"}) {
                progress(QString::fromLatin1(step));
                QThread::msleep(400);
            }
            return 3;
        });
        QAccessible::installUpdateHandler(nullptr);
        platform->setActive(false);
        QCOMPARE(done, std::optional<int>(3));
        QStringList values;
        for (const auto &change : qAsConst(g_valueChanges)) {
            QCOMPARE(change.first, QStringLiteral("WaitingBox"));
            values << change.second;
        }
        QCOMPARE(values, QStringList({"1/3", "2/3"}));
        QCOMPARE(valueSeen, QStringLiteral("2/3"));
    }
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
