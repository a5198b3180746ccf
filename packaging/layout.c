/*
 * Sets up the directories of one installation below its prefix, for the package's install script, as root:
 *
 *   watermark/  root:GID 2775, the toolbox's files in it root:GID 0644
 *   userid/     root:GID 2770, the identity file root:GID 0640
 *   tool/, auditlog/  root:root 1777
 *
 * Other accounts can write into these directories (all of them, in the old world-writable layout; the group's
 * members, in this one), so no name in them is ever followed, opened in place or changed in place. Each entry
 * of watermark/ and userid/ is first moved into a staging directory that only root can reach; only there is it
 * examined. A plain regular file with one name, of a name the toolbox uses, is copied into a new file owned by
 * root and the group, which is renamed over the name: no descriptor anyone opened before reaches the new file.
 * Everything else (links, FIFOs, directories, further names of other files, names the toolbox does not use)
 * goes into a quarantine directory only root can read, named in a notice. One process does all of it.
 *
 * Usage: layout PREFIX GID   (PREFIX ends with '/'; it must be owned by root and writable by nobody else)
 * Exit status 0 when done, 1 on any failure (with the reason on standard error).
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* The toolbox's files are a few KiB; anything larger at one of its names is none of its making. */
#define MAX_KEPT_SIZE (16L * 1024 * 1024)
#define QUARANTINE "quarantine"

static const char *s_prefix;
static int s_quarantineFd = -1; /* this run's directory in the quarantine, made when first needed */
static char s_runName[64];
static long s_quarantined;

static void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("printer-toolbox: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(1);
}

/* A directory below dirfd that only root can reach, made when missing (mode 0700, root). */
static int rootOnlyDir(int dirfd, const char *name, const char *shown)
{
    if (mkdirat(dirfd, name, 0700) != 0 && errno != EEXIST)
        fail("cannot make %s: %s", shown, strerror(errno));
    const int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        fail("cannot open %s: %s", shown, strerror(errno));
    if (fchown(fd, 0, 0) != 0 || fchmod(fd, 0700) != 0)
        fail("cannot close %s to others: %s", shown, strerror(errno));
    return fd;
}

static int quarantineDir(void)
{
    if (s_quarantineFd >= 0)
        return s_quarantineFd;
    const int prefixFd = open(s_prefix, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (prefixFd < 0)
        fail("cannot open %s: %s", s_prefix, strerror(errno));
    const int top = rootOnlyDir(prefixFd, QUARANTINE, QUARANTINE);
    const time_t now = time(NULL);
    struct tm tm;
    gmtime_r(&now, &tm);
    snprintf(s_runName, sizeof s_runName, "%04d%02d%02d-%02d%02d%02d-%ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec, (long)getpid());
    s_quarantineFd = rootOnlyDir(top, s_runName, "the quarantine directory");
    close(top);
    close(prefixFd);
    return s_quarantineFd;
}

/* Moves fromDir/name into this run's quarantine, under the directory it came from. */
static void quarantine(int fromDir, const char *name, const char *dirName)
{
    const int q = quarantineDir();
    if (mkdirat(q, dirName, 0700) != 0 && errno != EEXIST)
        fail("cannot make the quarantine directory for %s: %s", dirName, strerror(errno));
    const int sub = openat(q, dirName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0)
        fail("cannot open the quarantine directory for %s: %s", dirName, strerror(errno));
    if (renameat(fromDir, name, sub, name) != 0)
        fail("cannot move %s%s/%s into the quarantine: %s", s_prefix, dirName, name, strerror(errno));
    close(sub);
    ++s_quarantined;
}

static int knownName(const char *dirName, const char *name)
{
    if (strcmp(dirName, "userid") == 0)
        return strcmp(name, "userid.dat") == 0;
    const size_t n = strlen(name);
    const size_t suffix = strlen("_wm.dat");
    return strcmp(name, "list.ini") == 0 || strcmp(name, "printer_cfg.ini") == 0 ||
           (name[0] != '.' && n > suffix && strcmp(name + n - suffix, "_wm.dat") == 0);
}

static int copyAll(int from, int to)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        for (char *p = buffer; n > 0;) {
            const ssize_t w = write(to, p, (size_t)n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return -1;
            p += w;
            n -= w;
        }
    }
}

/* The entry name, already moved into the staging directory: a copy of it back under its name in dir, or into
 * the quarantine. */
static void settle(int stage, int dir, const char *dirName, const char *name, gid_t gid, mode_t fileMode)
{
    struct stat st;
    if (fstatat(stage, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail("cannot examine %s: %s", name, strerror(errno));
    int keep = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size <= MAX_KEPT_SIZE && knownName(dirName, name);
    int from = -1;
    if (keep) {
        struct stat opened;
        from = openat(stage, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        keep = from >= 0 && fstat(from, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
               S_ISREG(opened.st_mode) && opened.st_nlink == 1;
    }
    if (!keep) {
        if (from >= 0)
            close(from);
        quarantine(stage, name, dirName);
        return;
    }
    static const char c_new[] = ".layout-new";
    unlinkat(stage, c_new, 0);
    const int to = openat(stage, c_new, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (to < 0)
        fail("cannot make a file in the staging directory: %s", strerror(errno));
    if (copyAll(from, to) != 0 || fchown(to, 0, gid) != 0 || fchmod(to, fileMode) != 0 || fsync(to) != 0)
        fail("cannot copy %s%s/%s: %s", s_prefix, dirName, name, strerror(errno));
    close(from);
    if (close(to) != 0)
        fail("cannot copy %s%s/%s: %s", s_prefix, dirName, name, strerror(errno));
    if (unlinkat(stage, name, 0) != 0)
        fail("cannot remove the old %s%s/%s: %s", s_prefix, dirName, name, strerror(errno));
    /* Replaces whatever someone put at the name meanwhile; the rename itself follows nothing. A directory made
     * at the name in that moment goes to the quarantine; if the name stays unusable, the copy goes there too,
     * and the upgrade carries on. */
    for (int attempt = 0;; ++attempt) {
        if (renameat(stage, c_new, dir, name) == 0)
            return;
        if ((errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR) || attempt == 3)
            break;
        quarantine(dir, name, dirName);
    }
    if (renameat(stage, c_new, stage, name) != 0)
        fail("cannot put back %s%s/%s: %s", s_prefix, dirName, name, strerror(errno));
    quarantine(stage, name, dirName);
}

/* The directory name below the prefix, made when missing; something else at its name goes to the quarantine. */
static int ownDir(int prefixFd, const char *name, uid_t uid, gid_t gid, mode_t mode)
{
    struct stat st;
    if (fstatat(prefixFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        quarantine(prefixFd, name, ".");
    if (mkdirat(prefixFd, name, 0700) != 0 && errno != EEXIST)
        fail("cannot make %s%s: %s", s_prefix, name, strerror(errno));
    const int fd = openat(prefixFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open %s%s: %s", s_prefix, name, strerror(errno));
    if (fchown(fd, uid, gid) != 0 || fchmod(fd, mode) != 0)
        fail("cannot set the owner and mode of %s%s: %s", s_prefix, name, strerror(errno));
    return fd;
}

/* Every entry of a shared directory through the staging directory. The names are listed first: what the group's
 * members write meanwhile is theirs, written through the toolbox's checks. */
static void sweep(int stage, int dir, const char *dirName, gid_t gid, mode_t fileMode)
{
    const int listFd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = listFd >= 0 ? fdopendir(listFd) : NULL;
    if (!d)
        fail("cannot list %s%s: %s", s_prefix, dirName, strerror(errno));
    char **names = NULL;
    size_t count = 0, capacity = 0;
    for (struct dirent *e; (errno = 0, e = readdir(d)) != NULL;) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (count == capacity) {
            capacity = capacity ? 2 * capacity : 256;
            names = realloc(names, capacity * sizeof *names);
            if (!names)
                fail("out of memory");
        }
        if (!(names[count++] = strdup(e->d_name)))
            fail("out of memory");
    }
    if (errno != 0)
        fail("cannot list %s%s: %s", s_prefix, dirName, strerror(errno));
    closedir(d);
    for (size_t i = 0; i < count; ++i) {
        /* Whatever is at the name now (a link swapped in a moment ago included) moves as it is. */
        if (renameat(dir, names[i], stage, names[i]) != 0) {
            if (errno != ENOENT)
                fail("cannot move %s%s/%s aside: %s", s_prefix, dirName, names[i], strerror(errno));
        } else {
            settle(stage, dir, dirName, names[i], gid, fileMode);
        }
        free(names[i]);
    }
    free(names);
    if (fsync(dir) != 0)
        fail("cannot sync %s%s: %s", s_prefix, dirName, strerror(errno));
}

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: %s PREFIX GID", argv[0]);
    s_prefix = argv[1];
    char *end = NULL;
    const long gidValue = strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || gidValue <= 0)
        fail("not a group number: %s", argv[2]);
    const gid_t gid = (gid_t)gidValue;
    umask(077);

    const int prefixFd = open(s_prefix, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (prefixFd < 0 || fstat(prefixFd, &st) != 0)
        fail("cannot open %s: %s", s_prefix, strerror(errno));
    if (st.st_uid != 0 || (st.st_mode & 022))
        fail("%s is not root's alone", s_prefix);

    const int top = rootOnlyDir(prefixFd, QUARANTINE, QUARANTINE);
    char stageName[64];
    snprintf(stageName, sizeof stageName, ".staging-%ld", (long)getpid());
    const int stage = rootOnlyDir(top, stageName, "the staging directory");

    static const struct
    {
        const char *name;
        mode_t dirMode;
        mode_t fileMode; /* 0: not swept */
        int group;
    } c_dirs[] = {
        {"watermark", 02775, 0644, 1}, {"userid", 02770, 0640, 1}, {"tool", 01777, 0, 0}, {"auditlog", 01777, 0, 0}};
    for (size_t i = 0; i < sizeof c_dirs / sizeof c_dirs[0]; ++i) {
        const int dir = ownDir(prefixFd, c_dirs[i].name, 0, c_dirs[i].group ? gid : 0, c_dirs[i].dirMode);
        if (c_dirs[i].fileMode)
            sweep(stage, dir, c_dirs[i].name, gid, c_dirs[i].fileMode);
        close(dir);
    }

    close(stage);
    if (unlinkat(top, stageName, AT_REMOVEDIR) != 0)
        fail("cannot remove %s%s/%s: %s", s_prefix, QUARANTINE, stageName, strerror(errno));
    close(top);
    if (s_quarantined > 0) {
        printf("printer-toolbox: %ld entries in watermark/ and userid/ were no plain files of the toolbox (links, "
               "FIFOs, directories, other names); they were moved to %s%s/%s, which only root can read. Look at "
               "them and remove that directory.\n",
               s_quarantined, s_prefix, QUARANTINE, s_runName);
    } else {
        /* Nothing was put in the quarantine: no empty directory is left behind. */
        const int q = open(s_prefix, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (q >= 0) {
            unlinkat(q, QUARANTINE, AT_REMOVEDIR); /* fails, as it should, when earlier runs left something */
            close(q);
        }
    }
    close(prefixFd);
    return fflush(stdout) == 0 ? 0 : 1;
}
