// zorvex-sim-run: starts a program with simulated USB printers attached.
//
//     zorvex-sim-run [--printer VID:PID:SERIAL]... [--file SERIAL:REMOTE=LOCAL]... [--] PROGRAM [ARGS...]
//
// VID and PID are hexadecimal. Without --printer the demo printers are attached (TQ-101 "SIM101A" and
// TQ-108 "SIM108A", as in packaging/demo-printerlist.ini). --file stores the local file LOCAL on the printer
// with that serial under the path REMOTE, for downloads. The program runs as a child under the umockdev
// preload; its exit status is returned (128 + signal number when a signal ended it).
#include "sim/testbed.h"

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
    std::fprintf(stderr, "usage: zorvex-sim-run [--printer VID:PID:SERIAL]... [--file SERIAL:REMOTE=LOCAL]... "
                         "[--] PROGRAM [ARGS...]\n");
    return c_exitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<PrinterArg> printers;
    std::vector<FileArg> files;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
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
    if (printers.empty())
        printers = {{0x2C7E, 0xA5, "SIM101A"}, {0x2C7E, 0xAC, "SIM108A"}};

    // The testbed exports UMOCKDEV_DIR, which the child inherits.
    sim::Testbed tb;
    std::vector<sim::Printer *> attached;
    for (const PrinterArg &p : printers)
        attached.push_back(&tb.attach(p.vid, p.pid, p.serial));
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
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return c_signalExitBase + WTERMSIG(status);
    return c_exitCannotStart;
}
