// Preloaded into a test's child process: kills it in the middle of its first write into the directory named by
// ZORVEX_KILL_IN_DIR. Half of the bytes reach the file, then SIGKILL, as an out-of-memory kill or a power cut
// would leave a writer. Every other write passes through unchanged.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef ssize_t (*WriteFunction)(int, const void *, size_t);

ssize_t write(int fd, const void *buf, size_t count)
{
    static WriteFunction real;
    if (!real)
        real = (WriteFunction)dlsym(RTLD_NEXT, "write");
    const char *dir = getenv("ZORVEX_KILL_IN_DIR");
    if (dir && count > 1) {
        char link[64];
        char path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        const size_t len = strlen(dir);
        if (n > 0) {
            path[n] = '\0';
            if (strncmp(path, dir, len) == 0 && path[len] == '/') {
                real(fd, buf, count / 2);
                kill(getpid(), SIGKILL);
            }
        }
    }
    return real(fd, buf, count);
}
