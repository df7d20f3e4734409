#pragma once
// Places where a file cannot be written, made for real so that a test meets
// the system's own failures: a folder on a read-only or a full disk, one the
// user may not write into, one that does not exist, a "folder" that is a
// file. Tests may run as root, whom permission bits do not stop: the disks
// are small file systems mounted for the test (root only: elsewhere they
// are not there and the test says it skipped them), and PermissionBitsHold
// makes the bits count for root too.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

// A file's bytes (empty when it cannot be read), and writing them.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// A small memory file system (tmpfs, 256 KB) mounted on a fresh temporary
// folder for the object's life. Needs the right to mount.
class ScratchDisk {
public:
    ScratchDisk();
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk &) = delete;
    ScratchDisk &operator=(const ScratchDisk &) = delete;
    bool ok() const { return m_mounted; }
    // Why it is not there.
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // No byte left: a filler file takes all the room there is.
    bool fill();
    // Mounted again read-only (what it holds stays readable).
    bool makeReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// While it lives, this thread obeys files' permission bits even as root
// (the capabilities that override them are set aside, and given back at
// the end). Nothing to do for another user.
class PermissionBitsHold {
public:
    PermissionBitsHold();
    ~PermissionBitsHold();
    PermissionBitsHold(const PermissionBitsHold &) = delete;
    PermissionBitsHold &operator=(const PermissionBitsHold &) = delete;

private:
    bool m_dropped = false;
    unsigned m_effective[2] = {0, 0};
};

// A folder whose permission bits let nobody write into it (given back at
// the end, so that it can be removed).
class LockedFolder {
public:
    LockedFolder();
    ~LockedFolder();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A folder a file cannot be written into, with the words our message uses
// for it.
struct UnwritablePlace {
    QString what;   // for the test's trace: "a read-only disk"
    QString folder; // the file goes here (none for a device)
    QString words;  // part of what our message says of it
    // The file `name` in this place (the device itself for a device).
    QString file(const QString &name) const;
};

// Every such place this machine can make: a read-only disk, a full disk, a
// folder without the right to write, a missing folder, a file in place of
// a folder, and with `fullDevice` /dev/full (a file that is always out of
// room, for every user). Those it cannot make here are named on the
// test's output. Hold a PermissionBitsHold while writing.
class UnwritablePlaces {
public:
    explicit UnwritablePlaces(bool fullDevice = false);
    QList<UnwritablePlace> places;

private:
    QTemporaryDir m_base;
    ScratchDisk m_readOnly;
    ScratchDisk m_full;
    LockedFolder m_locked;
};

} // namespace kvtest
