/*
 * Prepares demo printers for the host. It lists three USB identities and fills a printer's
 * network, protection and log state. The unit with the laboratory serial gets protection switched
 * on and more log records spread over a longer time span.
 */
#include "sim/demo.h"

#include "sim/cmd_logs.h"
#include "sim/cmd_net.h"
#include "sim/cmd_netsec.h"
#include "sim/printer.h"

#include <ctime>

namespace sim {

std::vector<DemoPrinter> demoUsbPrinters()
{
    // The third entry has zero ids and the laboratory serial, which setUpDemoPrinter compares to
    // pick the larger data set.
    return {{0x2C7E, 0xA5, "SIM101A"}, {0x2C7E, 0xAC, "SIM108A"}, {0x0000, 0x0000, c_szLabUnitSerial}};
}

void setUpDemoPrinter(Printer &printer)
{
    NetState &net = printer.state<NetState>();
    // With connectModeByte left at 0, the LX connect mode query answers 1, and inUse() returns the
    // Wi-Fi settings below.
    net.onWifi = true;
    net.ethernet.source = "Static";
    net.ethernet.ip = "192.168.1.50";
    net.ethernet.mask = "255.255.255.0";
    net.ethernet.gateway = "192.168.1.1";
    net.ethernet.dns1 = "192.168.1.1";
    net.wifi.source = "DHCP";
    net.wifi.ip = "192.168.8.23";
    net.wifi.mask = "255.255.255.0";
    net.wifi.gateway = "192.168.8.1";
    net.wifi.dns1 = "114.114.114.114";
    net.wifi.dns2 = "8.8.8.8";

    // Enough records on the laboratory unit for the log page's paging to matter.
    const bool lab = printer.serial() == c_szLabUnitSerial;
    const int printCount = lab ? 360 : 24;
    const int faultCount = lab ? 85 : 6;
    if (lab)
        printer.state<NetSecState>().state = 1;

    LogsState &logs = printer.state<LogsState>();
    logs.packingPolls = 2;
    // The records start 40 days back on the lab unit and 3 days back otherwise.
    const long start = static_cast<long>(std::time(nullptr)) - 86400L * (lab ? 40 : 3);
    const char *users[] = {"zhangwei", "李娜", "admin", "王芳", "chenjie"};
    const char *hosts[] = {"PC-FINANCE", "研发部-02", "LAPTOP-7"};
    const char *files[] = {"季度报告.pdf", "invoice_0912.docx", "会议纪要.txt",
                           "poster.png",   "合同草案.doc",      "budget, v2.xlsx"};
    for (int i = 0; i < printCount; ++i) {
        // Lab spacing is 9300 s, so 360 records span about 38.8 days, inside the 40-day window.
        // Otherwise 24 records at 3100 s span about 20.7 hours.
        const long t = start + i * 3100L * (lab ? 3 : 1);
        logs.printRecords.push_back(printLogLine(i + 1, t, t - 20, users[i % 5], hosts[i % 3], files[i % 6], 1 + i % 7,
                                                 1 + i % 2, i % 9 ? 0 : 1 + i % 2));
    }
    const char *faults[] = {"卡纸", "缺纸", "碳粉不足", "前盖打开"};
    for (int i = 0; i < faultCount; ++i) {
        // Lab spacing is 36000 s, so 85 faults span about 35.4 days.
        const long t = start + i * 9000L * (lab ? 4 : 1) + 500;
        // The latest faults are not handled yet and have no handling time.
        const bool handled = i < faultCount - 2;
        logs.faultRecords.push_back(faultLogLine(i + 1, t, handled ? t - 5 : 0, faults[i % 4],
                                                 handled ? "已处理" : "未处理", t - 60, users[i % 5], hosts[i % 3],
                                                 files[i % 6], 2, 1));
    }
}

} // namespace sim
