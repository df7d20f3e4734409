/*
 * Sets up places where writing fails by mounting small file systems, taking away permission bits
 * and using paths that are absent or are no folder. UnwritablePlaces lists the places it could
 * make, with the words expected for each, and prints the disks it could not. The entries hold only
 * paths, so that object must live as long as they are used: its members unmount and delete on
 * destruction. The locked folder stops root only while a PermissionBitsHold lives.
 */
#include "support/FileTraps.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvtest {

ScratchDisk::ScratchDisk()
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray at = QFile::encodeName(m_dir.path());
    // Mode 0777 lets any user write here, so a later refusal comes from the disk being full or
    // read-only and not from permissions.
    if (::mount("tmpfs", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") != 0) {
        m_why = QStringLiteral("cannot mount a small disk here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

ScratchDisk::~ScratchDisk()
{
    // This runs before m_dir is destroyed, so the folder is unmounted by the time it is removed;
    // MNT_DETACH works even while a file on it is open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool ScratchDisk::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char block[4096];
    std::memset(block, 'x', sizeof block);
    // Whole blocks first, then what is left byte by byte.
    for (size_t chunk : {sizeof block, size_t(1)}) {
        while (::write(fd, block, chunk) > 0) {
        }
    }
    // errno is read before close() can change it, and only a lack of space counts as full.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool ScratchDisk::makeReadOnly()
{
    return m_mounted
        && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
        == 0;
}

PermissionBitsHold::PermissionBitsHold()
{
    if (::geteuid() != 0)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    // The three capabilities are bits 1, 2 and 3, so the mask is 0xE and the first word is enough.
    // Only the effective set is cleared; the permitted set keeps them, which lets the destructor
    // raise them again.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    m_dropped = ::syscall(SYS_capset, &header, data) == 0;
}

PermissionBitsHold::~PermissionBitsHold()
{
    if (!m_dropped)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    ::syscall(SYS_capset, &header, data);
}

LockedFolder::LockedFolder() { ::chmod(QFile::encodeName(m_dir.path()).constData(), 0555); }

LockedFolder::~LockedFolder() { ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755); }

QString UnwritablePlace::file(const QString &name) const
{
    // A device has no folder, and its `what` doubles as its path.
    return folder.isEmpty() ? what : QDir(folder).filePath(name);
}

UnwritablePlaces::UnwritablePlaces(bool fullDevice)
{
    QStringList skipped;
    if (m_readOnly.makeReadOnly())
        places << UnwritablePlace{QStringLiteral("a read-only disk"), m_readOnly.path(), QStringLiteral("只读")};
    else
        skipped << QStringLiteral("a read-only disk: ") + m_readOnly.why();
    if (m_full.fill())
        places << UnwritablePlace{QStringLiteral("a full disk"), m_full.path(), QStringLiteral("磁盘空间已满")};
    else
        skipped << QStringLiteral("a full disk: ") + m_full.why();
    places << UnwritablePlace{QStringLiteral("a folder without the right to write"), m_locked.path(),
                              QStringLiteral("没有在这个位置写入文件的权限")};
    places << UnwritablePlace{QStringLiteral("a missing folder"), m_base.filePath(QStringLiteral("gone/away")),
                              QStringLiteral("所在的文件夹不存在")};
    const QString file = m_base.filePath(QStringLiteral("a-file"));
    writeFile(file, "not a folder");
    // A path below a plain file cannot be opened any more than one below a missing folder, and
    // both expect the same words.
    places << UnwritablePlace{QStringLiteral("a file in place of a folder"), file, QStringLiteral("所在的文件夹不存在")};
    if (fullDevice)
        places << UnwritablePlace{QStringLiteral("/dev/full"), QString(), QStringLiteral("磁盘空间已满")};
    for (const QString &s : skipped)
        std::cout << "[ SKIPPED  ] " << s.toStdString() << std::endl;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace kvtest
