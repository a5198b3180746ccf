/*
 * The attacker of the upgrade tests: swaps a file of its own and a symbolic link in a shared directory with
 * renameat2(RENAME_EXCHANGE) as fast as it can, for a bounded time, making both again whenever the other side
 * moved them away. A script that checks a name and then acts on it by path meets the link sometimes.
 * Usage: exchange_racer DIR FILE LINK TARGET SECONDS; prints the number of swaps.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

int main(int argc, char **argv)
{
    if (argc != 6)
        return 2;
    const double seconds = atof(argv[5]);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long swaps = 0;
    for (long i = 0;; ++i) {
        if ((i & 255) == 0) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            if ((double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9 > seconds)
                break;
        }
        const int dir = open(argv[1], O_RDONLY | O_DIRECTORY);
        if (dir < 0) {
            usleep(1000);
            continue;
        }
        const int fd = openat(dir, argv[2], O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd >= 0)
            close(fd);
        symlinkat(argv[4], dir, argv[3]);
        if (syscall(SYS_renameat2, dir, argv[2], dir, argv[3], RENAME_EXCHANGE) == 0)
            ++swaps;
        close(dir);
    }
    printf("%ld\n", swaps);
    return 0;
}
