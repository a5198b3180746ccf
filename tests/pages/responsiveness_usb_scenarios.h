#pragma once

// The user actions whose GUI stalls the responsiveness test bounds and the benchmark reports: each scenario sets
// up simulated printers that answer every request only after a delay, builds the page, and measures from the
// click until the click's last message box was answered, with a 20 ms timer ticking on the GUI thread.
#include "sim/cmd_cleanalign.h"
#include "sim/cmd_logs.h"
#include "sim/cmd_net.h"
#include "sim/cmd_wifi.h"
#include "sim/testbed.h"

#include "core/paths.h"
#include "core/ui/waitingbox.h"
#include "pages/auditform.h"
#include "pages/cleanform.h"
#include "pages/netform.h"
#include "pages/wificonfform.h"
#include "tests/support/printers.h"
#include "tests/support/msgboxhelper.h"
#include "tests/support/stallmeter.h"
#include "tests/support/testprefix.h"
#include "tests/support/waitingboxfinder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace responsiveness {

constexpr int c_answerDelayMs = 250; // every simulated printer answers this late
constexpr uint16_t c_vid = 0x2C7E;

struct Measurement
{
    qint64 largestGapMs = -1; // longest the GUI thread did not answer its timer
    qint64 elapsedMs = 0;     // click to the end of the last message box
    QStringList boxes;        // texts of the message boxes, in order
    QStringList waiting;      // texts the waiting box showed
    QString outcome;          // what the flow ended in, as the scenario sees it on the page
};

// Clicks button and measures until the click returns, i.e. until every message box it raised was answered
// (with "确  定").
inline Measurement measureClick(QAbstractButton *button)
{
    Measurement m;
    testsupport::MessageBoxAnswerer answerer;
    QTimer watch; // notes the waiting box's text while it is up
    QObject::connect(&watch, &QTimer::timeout, [&m]() {
        if (auto *box = testsupport::openWaitingBox())
            if (m.waiting.isEmpty() || m.waiting.last() != box->text())
                m.waiting << box->text();
    });
    watch.start(10);
    QElapsedTimer clock;
    testsupport::StallMeter meter;
    clock.start();
    button->click();
    m.largestGapMs = meter.largestGapMs();
    m.elapsedMs = clock.elapsed();
    m.boxes = answerer.texts();
    return m;
}

template <class T> T *child(QWidget &page, const char *name)
{
    T *w = page.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

inline QPushButton *buttonWithText(QWidget &page, const char *text)
{
    for (QPushButton *b : page.findChildren<QPushButton *>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    qFatal("no button %s", text);
    return nullptr;
}

inline QString lastBox(const Measurement &m)
{
    return m.boxes.isEmpty() ? QStringLiteral("(no message)") : m.boxes.last();
}

// One installed USB printer, attached with its answers delayed.
inline sim::Printer &onePrinter(sim::Testbed &tb, uint16_t vid, uint16_t pid, const char *serial, const char *model,
                                const char *port)
{
    testsupport::writePrinterList({testsupport::usbPrinter("P", model, port)});
    sim::Printer &p = tb.attach(vid, pid, serial);
    p.faults().answerDelayMs = c_answerDelayMs;
    return p;
}

// Network settings of a legacy printer on Ethernet: read, and the write of what was read.
inline sim::Printer &netPrinter(sim::Testbed &tb)
{
    sim::Printer &p = onePrinter(tb, c_vid, 0xA5, "RESPNET", "QV TQ-101", "usb://Zorvex/TQ-101?serial=RESPNET");
    sim::NetSettings &s = p.state<sim::NetState>().ethernet;
    s.source = "Static";
    s.ip = "192.168.10.20";
    s.mask = "255.255.255.0";
    s.gateway = "192.168.10.1";
    return p;
}

inline QString firstAddress(QWidget &page)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << child<QLineEdit>(page, qPrintable(QStringLiteral("editOctet_0_%1").arg(i)))->text();
    return parts.join(QLatin1Char('.'));
}

inline Measurement networkRead(sim::Testbed &tb)
{
    sim::Printer &p = netPrinter(tb);
    NetForm page;
    page.show();
    page.InitForm();
    Measurement m = measureClick(child<QPushButton>(page, "pushButtonGet"));
    m.outcome = m.boxes.isEmpty() ? firstAddress(page) : lastBox(m);
    tb.unplug(p);
    return m;
}

inline Measurement networkWrite(sim::Testbed &tb)
{
    sim::Printer &p = netPrinter(tb);
    NetForm page;
    page.show();
    page.InitForm();
    measureClick(child<QPushButton>(page, "pushButtonGet"));
    Measurement m = measureClick(child<QPushButton>(page, "pushButtonSet"));
    m.outcome = lastBox(m);
    tb.unplug(p);
    return m;
}

// Wireless: a legacy printer on Wi-Fi that sees the sample networks.
inline sim::Printer &wifiPrinter(sim::Testbed &tb)
{
    sim::Printer &p = onePrinter(tb, c_vid, 0xA5, "RESPWIFI", "QV TQ-101", "usb://Zorvex/TQ-101?serial=RESPWIFI");
    p.state<sim::NetState>().onWifi = true;
    return p;
}

inline Measurement wifiScan(sim::Testbed &tb)
{
    sim::Printer &p = wifiPrinter(tb);
    WifiConfForm page;
    page.show();
    page.InitForm();
    Measurement m = measureClick(child<QPushButton>(page, "buttonGet"));
    m.outcome = m.boxes.isEmpty() ? QStringLiteral("%1 networks").arg(child<QComboBox>(page, "comboBoxWifi")->count())
                                  : lastBox(m);
    tb.unplug(p);
    return m;
}

// The printer never joins with a wrong password: the page polls its status until it gives up.
inline Measurement wifiJoinWrongPassword(sim::Testbed &tb)
{
    sim::Printer &p = wifiPrinter(tb);
    WifiConfForm page;
    page.show();
    page.InitForm();
    measureClick(child<QPushButton>(page, "buttonGet"));
    auto *networks = child<QComboBox>(page, "comboBoxWifi");
    networks->setCurrentIndex(networks->findData(QStringLiteral("HomeNet")));
    child<QLineEdit>(page, "lineEditPassword")->setText(QStringLiteral("not-the-password"));
    Measurement m = measureClick(child<QPushButton>(page, "buttonSet"));
    m.outcome = lastBox(m);
    tb.unplug(p);
    return m;
}

// Cleaning a USB printer: the confirmation, the job, the result.
inline Measurement cleaning(sim::Testbed &tb)
{
    sim::Printer &p = onePrinter(tb, c_vid, 0xA5, "RESP101", "QV TQ-101", "usb://Zorvex/TQ-101?serial=RESP101");
    CleanForm page;
    page.show();
    page.InitForm();
    Measurement m = measureClick(child<QPushButton>(page, "buttonClean"));
    m.outcome = lastBox(m);
    tb.unplug(p);
    return m;
}

// Log fetch from a log-keeping printer (its port names no catalogue model): packing with two "still packing"
// answers, both downloads, decoding and storing.
inline Measurement logFetch(sim::Testbed &tb)
{
    QDir().mkpath(zorvex::installPrefix() + QStringLiteral("auditlog"));
    QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
    sim::Printer &p = onePrinter(tb, 0, 0, "RESPLOG", "QV K9-1", "usb://Zorvex/K9-1?serial=RESPLOG");
    sim::LogsState &s = p.state<sim::LogsState>();
    s.packingPolls = 2;
    // Fields that differ from line to line, so that the packed log decodes within its bound.
    for (int id = 1; id <= 30; ++id)
        s.printRecords.push_back(sim::printLogLine(id, 1650000000 + id * 977, 1650000000 + id * 31,
                                                   "user" + std::to_string(id * 7919),
                                                   "HOST-" + std::to_string(id * 104729), "f", id, 1, 0));
    AuditForm page;
    page.show();
    page.InitForm();
    Measurement m = measureClick(buttonWithText(page, "读取/刷新"));
    m.outcome =
        m.boxes.isEmpty() ? QStringLiteral("fetched after %1 status answers").arg(s.statusRequests) : lastBox(m);
    tb.unplug(p);
    return m;
}

// The time from a press of the waiting box's 取消 button, pressAfterMs after the click, until the box has
// closed; the page's message boxes are answered. flow: "wifi join" (wrong password, real poll waits), "wifi
// scan" or "log fetch" (packing that goes on). -1 when the box had closed before the press.
inline qint64 cancelLatency(sim::Testbed &tb, const QString &flow, int pressAfterMs)
{
    sim::Printer &p = flow == QLatin1String("log fetch")
                          ? onePrinter(tb, 0, 0, "RESPLOG", "QV K9-1", "usb://Zorvex/K9-1?serial=RESPLOG")
                          : wifiPrinter(tb);
    std::unique_ptr<QWidget> page;
    QAbstractButton *start = nullptr;
    if (flow == QLatin1String("log fetch")) {
        QDir().mkpath(zorvex::installPrefix() + QStringLiteral("auditlog"));
        QDir().mkpath(zorvex::auditDatabaseDirs().at(0));
        p.state<sim::LogsState>().packingPolls = 1000;
        auto *audit = new AuditForm;
        page.reset(audit);
        audit->show();
        audit->InitForm();
        start = buttonWithText(*audit, "读取/刷新");
    } else {
        auto *wifi = new WifiConfForm;
        page.reset(wifi);
        wifi->show();
        wifi->InitForm();
        if (flow == QLatin1String("wifi join")) {
            measureClick(child<QPushButton>(*wifi, "buttonGet"));
            auto *networks = child<QComboBox>(*wifi, "comboBoxWifi");
            networks->setCurrentIndex(networks->findData(QStringLiteral("HomeNet")));
            child<QLineEdit>(*wifi, "lineEditPassword")->setText(QStringLiteral("not-the-password"));
            start = child<QPushButton>(*wifi, "buttonSet");
        } else {
            start = child<QPushButton>(*wifi, "buttonGet");
        }
    }
    testsupport::MessageBoxAnswerer answerer;
    QElapsedTimer sincePress;
    QPointer<WaitingBox> box;
    qint64 latency = -1;
    QTimer press;
    press.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout, [&]() {
        box = testsupport::openWaitingBox();
        if (!box)
            return;
        sincePress.start();
        child<QPushButton>(*box, "buttonCancel")->click();
    });
    // Notes the moment the box is gone (checked every millisecond on the GUI thread).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        if (sincePress.isValid() && latency < 0 && (box.isNull() || !box->isVisible()))
            latency = sincePress.elapsed();
    });
    watch.start(1);
    press.start(pressAfterMs);
    start->click();
    if (sincePress.isValid() && latency < 0)
        latency = sincePress.elapsed();
    tb.unplug(p);
    return latency;
}

struct Scenario
{
    const char *name;
    std::function<Measurement(sim::Testbed &)> run;
    QString outcome; // what the flow ends in when it goes as planned
};

inline QList<Scenario> scenarios()
{
    return {
        {"network read", networkRead, QStringLiteral("192.168.10.20")},
        {"network write", networkWrite, QStringLiteral("设置成功，请等待打印机完成重连！")},
        {"wifi scan", wifiScan, QStringLiteral("%1 networks").arg(sim::WifiState::sampleNetworks().size())},
        {"wifi join, wrong password", wifiJoinWrongPassword, QStringLiteral("无线网络连接失败，请检查后重新连接!")},
        {"cleaning", cleaning, QStringLiteral("清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。")},
        {"log fetch", logFetch, QStringLiteral("fetched after 3 status answers")},
    };
}

} // namespace responsiveness
