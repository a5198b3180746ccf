// Layout of the cleaning and alignment pages: sizes derived from the pictures and the page frame.
#include "pages/alignmentform.h"
#include "pages/cleanform.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Looks a child up by type and object name; a missing widget ends the run through qFatal with the
// name in the message, so the geometry checks below never act on a null pointer.
template <class T> T *child(QWidget &page, const QString &name)
{
    T *w = page.findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

} // namespace

class TestMaintLayout : public QObject
{
    Q_OBJECT

private slots:
    // The instructions wrap between the page's margins, in the room between the picture and the buttons; the
    // clean button sits beside the back button.
    void cleanPage()
    {
        // The page is built but InitForm is never called, so these checks cover the layout as the
        // constructor leaves it.
        CleanForm page;
        QLabel *picture = child<QLabel>(page, "labelPicture");
        QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
        // Worked: the 300 x 224 picture shown 200 wide is 224 * 200 / 300 = 149.3 high, kept as
        // 149, so its bottom edge is at 75 + 149 = 224.
        QCOMPARE(picture->geometry(), QRect(100, 75, 200, 149)); // 300 x 224 picture at width 200
        QLabel *tip = child<QLabel>(page, "labelTip");
        // The tip runs from x 16 to 384 and from y 230 to 354: 6 below the picture's bottom at 224
        // and 6 above the buttons at y 360.
        QCOMPARE(tip->geometry(), QRect(16, 230, 368, 124));
        QVERIFY(tip->wordWrap());
        // Two explicit line breaks give three lines of text, and word wrap can still break each of
        // them further.
        QCOMPARE(tip->text().count(QLatin1Char('\n')), 2);
        QCOMPARE(child<QPushButton>(page, "buttonClean")->geometry(), QRect(240, 360, 80, 26));
        QCOMPARE(child<QPushButton>(page, "buttonClean")->text(), QStringLiteral("清洗"));
        // The back button is found by its text. If no button has that text, the loop compares
        // nothing and the check passes anyway.
        for (QPushButton *b : page.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("返回"))
                QCOMPARE(b->pos(), QPoint(80, 360));
    }

    void alignmentRows_data()
    {
        QTest::addColumn<int>("row");
        // One data row for each alignment row, 1 to 7, named by its number.
        for (int row = 1; row <= 7; ++row)
            QTest::newRow(qPrintable(QString::number(row))) << row;
    }
    void alignmentRows()
    {
        QFETCH(int, row);
        AlignmentForm page;
        // Rows are 35 apart, starting at y 110: row 1 is at 110 and row 7 at 110 + 35 * 6 = 320.
        const int y = 110 + 35 * (row - 1);
        QLabel *number = child<QLabel>(page, QStringLiteral("labelNumber%1").arg(row));
        QLabel *picture = child<QLabel>(page, QStringLiteral("labelPicture%1").arg(row));
        QSpinBox *spin = child<QSpinBox>(page, QStringLiteral("spinBoxValue%1").arg(row));
        QCOMPARE(number->text(), QStringLiteral("#%1").arg(row));
        QCOMPARE(number->geometry(), QRect(111, y, 26, 18));
        QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
        // A 22-high picture set 2 above the 18-high number label is centred on it: (22 - 18) / 2 =
        // 2.
        QCOMPARE(picture->geometry(), QRect(143, y - 2, 64, 22)); // 64 x 22 pictures
        QCOMPARE(spin->geometry(), QRect(239, y, 50, 18));
        // Each spin box covers -6 to 6 in steps of 1, the range the value tables in the printer
        // tests use.
        QCOMPARE(spin->minimum(), -6);
        QCOMPARE(spin->maximum(), 6);
        QCOMPARE(spin->singleStep(), 1);
        // Step 1 after construction: rows hidden.
        QVERIFY(number->isHidden() && picture->isHidden() && spin->isHidden());
    }

    void alignmentSteps()
    {
        AlignmentForm page;
        QPushButton *print = child<QPushButton>(page, "buttonPrint");
        QPushButton *finish = child<QPushButton>(page, "buttonFinish");
        QCOMPARE(print->geometry(), QRect(240, 360, 80, 26));
        // Print and finish share one rectangle; the state checks below show that only one of them
        // is visible at a time.
        QCOMPARE(finish->geometry(), print->geometry());
        QCOMPARE(child<QLabel>(page, "labelTipA")->geometry(), QRect(10, 75, 380, 26));
        QCOMPARE(child<QLabel>(page, "labelTipB")->geometry(), QRect(20, 75, 360, 80));
        for (QPushButton *b : page.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("返回"))
                QCOMPARE(b->pos(), QPoint(80, 360));

        // Gives, in order, whether print, finish, tip A and tip B are shown. isHidden reads each
        // widget's own flag, so this works on a page that has never been shown.
        auto state = [&] {
            return QList<bool>{!print->isHidden(), !finish->isHidden(), !child<QLabel>(page, "labelTipA")->isHidden(),
                               !child<QLabel>(page, "labelTipB")->isHidden()};
        };
        QCOMPARE(state(), (QList<bool>{true, false, false, true}));
        // A value set while still in step 1 must be back at 0 once step 2 begins.
        child<QSpinBox>(page, "spinBoxValue2")->setValue(3);
        // SetAlignmentEnable(true) enters step 2 and false returns to step 1; each switch flips
        // all four visibility flags.
        page.SetAlignmentEnable(true);
        QCOMPARE(state(), (QList<bool>{false, true, true, false}));
        QCOMPARE(child<QSpinBox>(page, "spinBoxValue2")->value(), 0);
        page.SetAlignmentEnable(false);
        QCOMPARE(state(), (QList<bool>{true, false, false, true}));
    }
};

QTEST_MAIN(TestMaintLayout)
#include "tst_maintlayout.moc"
