#include "sim/demo.h"

#include "sim/cmd_logs.h"
#include "sim/cmd_net.h"
#include "sim/printer.h"

#include <ctime>

namespace sim {

std::vector<DemoPrinter> demoUsbPrinters()
{
    return {{0x2C7E, 0xA5, "SIM101A"}, {0x2C7E, 0xAC, "SIM108A"}};
}

void setUpDemoPrinter(Printer &printer)
{
    NetState &net = printer.state<NetState>();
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

    LogsState &logs = printer.state<LogsState>();
    logs.packingPolls = 2;
    const long start = static_cast<long>(std::time(nullptr)) - 86400 * 3;
    const char *users[] = {"zhangwei", "李娜", "admin", "王芳"};
    const char *hosts[] = {"PC-FINANCE", "研发部-02", "LAPTOP-7"};
    const char *files[] = {"季度报告.pdf", "invoice_0912.docx", "会议纪要.txt", "poster.png", "合同草案.doc"};
    for (int i = 0; i < 24; ++i) {
        const long t = start + i * 3100;
        logs.printRecords.push_back(printLogLine(i + 1, t, t - 20, users[i % 4], hosts[i % 3], files[i % 5], 1 + i % 7,
                                                 1 + i % 2, i % 9 ? 0 : 1));
    }
    const char *faults[] = {"卡纸", "缺纸", "碳粉不足", "前盖打开"};
    for (int i = 0; i < 6; ++i) {
        const long t = start + i * 9000 + 500;
        // An unhandled fault has no handling time yet.
        logs.faultRecords.push_back(faultLogLine(i + 1, t, i < 4 ? t - 5 : 0, faults[i % 4],
                                                 i < 4 ? "已处理" : "未处理", t - 60, users[i % 4], hosts[i % 3],
                                                 files[i % 5], 2, 1));
    }
}

} // namespace sim
