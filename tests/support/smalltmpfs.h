#pragma once

#include <QString>

// A small tmpfs mounted for one test, to see what the code does when the disk is full. Mounting needs root (CI
// runs the tests as root); isMounted() is false otherwise, with why() saying so for the QSKIP. Unmounted (lazily,
// in case a child still holds a file) when destroyed.
namespace testsupport {

class SmallTmpfs
{
public:
    // Mounts a tmpfs of sizeKiB kibibytes, mode 1777 (a shared temporary directory).
    explicit SmallTmpfs(int sizeKiB = 256);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &why() const { return m_why; }
    const QString &path() const { return m_path; }

    // Fills the file system to the brim with a file of root's, so that the next write of any size fails
    // with ENOSPC. True when it is full.
    bool fill();
    // Frees the filler again.
    void drain();

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};

} // namespace testsupport
