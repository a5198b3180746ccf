// zorvex-sim-run: starts a program with simulated USB printers attached.
//
//     zorvex-sim-run [--demo] [--printer VID:PID:SERIAL]... [--file SERIAL:REMOTE=LOCAL]... [--journal FILE]
//                    [--refuse-net-writes SERIAL]... [--] PROGRAM [ARGS...]
//
// VID and PID are hexadecimal. Without --printer the demo printers are attached (TQ-101 "SIM101A", TQ-108
// "SIM108A" and the laboratory unit "SIMLAB1" outside the catalogue, as in packaging/demo-printerlist.ini).
// --demo gives them lived-in state (network settings, wireless networks, logs, the laboratory unit's network
// security) and adds a network printer on 127.0.0.1 port 9300. --file stores the
// local file LOCAL on the printer with that serial under the path REMOTE, for downloads. --journal writes,
// when the program has ended, every request the printers received, one per line: the serial (or "udp") and
// the bytes in hexadecimal. --refuse-net-writes makes the LX printer with that serial answer every network
// settings write with return value 1 (it keeps its settings), as a printer that refuses them. The program runs
// as a child under the umockdev preload (with ASAN_OPTIONS extended so that a sanitizer build accepts the
// preload); its exit status is returned (128 + signal number when a signal ended it).
#include "sim/cmd_net.h"
#include "sim/demo.h"
#include "sim/printer.h"
#include "sim/testbed.h"
#include "sim/udp_printer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *c_preload = "libumockdev-preload.so.0";
constexpr const char *c_asanLinkOrder = "verify_asan_link_order=0";
constexpr int c_exitUsage = 2;
constexpr int c_exitCannotStart = 127;
constexpr int c_signalExitBase = 128;

struct PrinterArg
{
    uint16_t vid;
    uint16_t pid;
    std::string serial;
};

struct FileArg
{
    std::string serial;
    std::string remote;
    std::string local;
};

pid_t s_child = -1;

void forwardSignal(int sig)
{
    if (s_child > 0)
        kill(s_child, sig);
}

bool parsePrinter(const std::string &text, PrinterArg &out)
{
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos || b + 1 >= text.size())
        return false;
    const std::string vidText = text.substr(0, a);
    const std::string pidText = text.substr(a + 1, b - a - 1);
    char *end = nullptr;
    const unsigned long vid = std::strtoul(vidText.c_str(), &end, 16);
    if (vidText.empty() || *end || vid > 0xFFFF)
        return false;
    const unsigned long pid = std::strtoul(pidText.c_str(), &end, 16);
    if (pidText.empty() || *end || pid > 0xFFFF)
        return false;
    out = {uint16_t(vid), uint16_t(pid), text.substr(b + 1)};
    return true;
}

bool parseFile(const std::string &text, FileArg &out)
{
    const size_t colon = text.find(':');
    const size_t eq = colon == std::string::npos ? colon : text.find('=', colon + 1);
    if (eq == std::string::npos)
        return false;
    out = {text.substr(0, colon), text.substr(colon + 1, eq - colon - 1), text.substr(eq + 1)};
    return !out.serial.empty() && !out.remote.empty() && !out.local.empty();
}

int usage()
{
    std::fprintf(stderr, "usage: zorvex-sim-run [--demo] [--printer VID:PID:SERIAL]... [--file SERIAL:REMOTE=LOCAL]... "
                         "[--journal FILE] [--refuse-net-writes SERIAL]... [--] PROGRAM [ARGS...]\n");
    return c_exitUsage;
}

std::string hex(const sim::Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void writeJournal(const std::string &path, const std::vector<sim::Printer *> &printers, const sim::UdpPrinter *udp)
{
    FILE *out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "zorvex-sim-run: cannot write %s\n", path.c_str());
        return;
    }
    for (const sim::Printer *p : printers) {
        for (const sim::Bytes &request : p->requests())
            std::fprintf(out, "%s %s\n", p->serial().c_str(), hex(request).c_str());
    }
    if (udp) {
        for (const sim::Bytes &request : udp->received())
            std::fprintf(out, "udp %s\n", hex(request).c_str());
    }
    std::fclose(out);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<PrinterArg> printers;
    std::vector<FileArg> files;
    std::string journal;
    std::vector<std::string> refusing;
    bool demo = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--demo") {
            demo = true;
            continue;
        }
        if (arg == "--journal" && i + 1 < argc) {
            journal = argv[++i];
            continue;
        }
        if (arg == "--refuse-net-writes" && i + 1 < argc) {
            refusing.push_back(argv[++i]);
            continue;
        }
        if ((arg == "--printer" || arg == "--file") && i + 1 < argc) {
            const std::string value = argv[++i];
            PrinterArg p;
            FileArg f;
            if (arg == "--printer" && parsePrinter(value, p))
                printers.push_back(p);
            else if (arg == "--file" && parseFile(value, f))
                files.push_back(f);
            else
                return usage();
            continue;
        }
        if (arg.rfind("--", 0) == 0)
            return usage();
        break;
    }
    if (i >= argc)
        return usage();
    if (printers.empty()) {
        for (const sim::DemoPrinter &p : sim::demoUsbPrinters())
            printers.push_back({p.vid, p.pid, p.serial});
    }

    // The testbed exports UMOCKDEV_DIR, which the child inherits.
    sim::Testbed tb;
    std::vector<sim::Printer *> attached;
    for (const PrinterArg &p : printers) {
        attached.push_back(&tb.attach(p.vid, p.pid, p.serial));
        if (demo)
            sim::setUpDemoPrinter(*attached.back());
        for (const std::string &serial : refusing) {
            if (serial == p.serial)
                attached.back()->state<sim::NetState>().writeReturnValue = 1;
        }
    }
    sim::UdpPrinter udp;
    const bool udpRunning = demo && udp.start();
    if (demo && !udpRunning)
        std::fprintf(stderr, "zorvex-sim-run: UDP port 9300 on 127.0.0.1 is taken; no network printer\n");
    for (const FileArg &f : files) {
        std::ifstream in(f.local, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zorvex-sim-run: cannot read %s\n", f.local.c_str());
            return c_exitUsage;
        }
        sim::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool stored = false;
        for (sim::Printer *p : attached) {
            if (p->serial() == f.serial) {
                p->putFile(f.remote, bytes);
                stored = true;
            }
        }
        if (!stored) {
            std::fprintf(stderr, "zorvex-sim-run: no printer with serial %s\n", f.serial.c_str());
            return c_exitUsage;
        }
    }

    std::string preload = c_preload;
    if (const char *old = std::getenv("LD_PRELOAD"); old && *old)
        preload += std::string(":") + old;

    s_child = fork();
    if (s_child < 0) {
        std::perror("zorvex-sim-run: fork");
        return c_exitCannotStart;
    }
    if (s_child == 0) {
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // A program built with AddressSanitizer refuses to start when another library is preloaded before the
        // sanitizer's runtime, as the umockdev preload is; tell the runtime that this order is intended.
        std::string asan = c_asanLinkOrder;
        if (const char *old = std::getenv("ASAN_OPTIONS"); old && *old)
            asan = std::string(old) + ":" + asan;
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        execvp(argv[i], argv + i);
        std::fprintf(stderr, "zorvex-sim-run: cannot start %s: %s\n", argv[i], std::strerror(errno));
        _exit(c_exitCannotStart);
    }
    std::signal(SIGINT, forwardSignal);
    std::signal(SIGTERM, forwardSignal);
    std::signal(SIGHUP, forwardSignal);

    int status = 0;
    while (waitpid(s_child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("zorvex-sim-run: waitpid");
            return c_exitCannotStart;
        }
    }
    if (!journal.empty())
        writeJournal(journal, attached, udpRunning ? &udp : nullptr);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return c_signalExitBase + WTERMSIG(status);
    return c_exitCannotStart;
}
