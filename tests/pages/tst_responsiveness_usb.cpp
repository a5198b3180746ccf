// The window keeps answering during every printer flow: with simulated printers that answer each request only
// after 250 ms, a 20 ms timer on the GUI thread never waits 250 ms or more between the click and the flow's result
// box (a wait on the GUI thread for any one answer would show as such a gap). Polls and pauses of the flows use
// the fake clock; the printers' delay is real. bench/responsiveness.cpp reports the figures themselves.
#include "tests/pages/responsiveness_usb_scenarios.h"

#include "tests/support/fakeclock.h"

#include <QtTest>

using responsiveness::Measurement;

class TestResponsiveness : public QObject
{
    Q_OBJECT
    sim::Testbed m_tb; // before the first libusb_init of the process
    testsupport::FakeClock m_clock;

private slots:
    void initTestCase()
    {
        testsupport::freshInstallPrefix();
        // The first page, waiting box and message box of the process load fonts and styles: a one-off cost that
        // is no flow's, kept out of the first row measured.
        responsiveness::cleaning(m_tb);
    }
    void cleanup() { m_tb.unplugAll(); }

    void guiKeepsAnswering_data()
    {
        QTest::addColumn<int>("index");
        const QList<responsiveness::Scenario> all = responsiveness::scenarios();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all.at(i).name) << i;
    }
    void guiKeepsAnswering()
    {
        QFETCH(int, index);
        const responsiveness::Scenario scenario = responsiveness::scenarios().at(index);
        const Measurement m = scenario.run(m_tb);
        qInfo("%s: largest GUI gap %lld ms, %lld ms from the click to the result", scenario.name, m.largestGapMs,
              m.elapsedMs);
        // The flow really went through the delayed printer, and ended in its planned result.
        QCOMPARE(m.outcome, scenario.outcome);
        QVERIFY2(m.elapsedMs >= responsiveness::c_answerDelayMs, qPrintable(QString::number(m.elapsedMs)));
        QVERIFY(!m.waiting.isEmpty()); // a waiting box was up meanwhile
        QVERIFY2(m.largestGapMs < responsiveness::c_answerDelayMs,
                 qPrintable(QStringLiteral("largest gap %1 ms").arg(m.largestGapMs)));
    }
};

QTEST_MAIN(TestResponsiveness)
#include "tst_responsiveness_usb.moc"
