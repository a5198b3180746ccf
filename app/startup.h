#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// How long a start waits for the instance lock: long enough for an instance that is just ending to let go,
// short enough that a second start answers at once.
constexpr int c_iInstanceLockWaitMs = 500;

// How long the end of the program waits for flows still running on the worker pool after cancelling them, so a
// worker can give back the printer and remove its temporary files: a cancelled exchange stops within a
// fraction of a second. Past it the process ends without waiting further.
constexpr int c_iExitWaitMs = 1000;

// Path of the instance lock of the executable appName (its full file name) in the user's runtime directory;
// empty when the user has no usable runtime directory.
QString InstanceLockPath(const QString &appName);

// Outcome of taking the instance lock.
struct InstanceLock
{
    std::unique_ptr<QLockFile> lock; // held while it lives; null when not taken
    bool otherInstance = false;      // a live process of the same executable and user holds it
};

// Takes the lock file at path within waitMs (waits go through the replaceable clock). A lock left behind by a
// process that has ended is taken over; a lock of a live instance is never treated as stale, however old.
// A lock that cannot be created at all (no runtime directory, no permission) is not another instance.
InstanceLock TakeInstanceLock(const QString &path, int waitMs = c_iInstanceLockWaitMs);

// True when another instance of this executable runs for this user. The first call takes the instance lock
// and keeps it for the rest of the process; a second variant and other users have their own locks.
bool CheckIsRunning();

// The "already running" message box; returns the exit code of such a start (0).
int ShowAlreadyRunning();

// Command line of the window: an optional "--page NAME" opening a feature page.
struct StartOptions
{
    int page = 0; // index of the page to open (0: the home page)
    bool help = false;
    QString error; // usage error; empty when the arguments are fine
    QString helpText;
};
StartOptions ParseStartOptions(const QStringList &arguments);

// Waits up to timeoutMs for the jobs on the global worker pool; false when some are still running.
bool WaitForRunningFlows(int timeoutMs);

// Application font family: the family of the bundled font, or "Arial" when the bundle has none.
QString ApplicationFontFamily();

QString ApplicationStyleSheet(const QString &family);
