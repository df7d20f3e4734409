/*
 * Explains file failures in Chinese and writes files so that a plain target is replaced only once
 * its new contents are complete. Error numbers are turned into sentences directly; where Qt gives
 * only a text, the number is first recovered from that text. Copying a file and saving bytes share
 * one writing routine, which pulls its data through a callback and reports a failure on the
 * reading or the writing side through the same sentences. Faults met in reading XML are worded
 * separately, from the reader's error kind.
 */
#include "common/FileErrors.h"

#include <QFile>
#include <QFileDevice>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <QCoreApplication>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// The failures a file meets, whose texts systemErrorOf() knows.
constexpr int kFileErrors[] = {EACCES, EPERM,  EROFS,        ENOSPC, EDQUOT, ENOENT, ENOTDIR, EISDIR, EMFILE,
                               ENFILE, ENAMETOOLONG, EIO, EEXIST, EBUSY,  ETXTBSY, EFBIG,  ELOOP};

// The text follows the process's locale, hence the local 8-bit decoding.
QString systemText(int systemError)
{
    char buf[256];
    // The GNU strerror_r: the text may or may not be written into buf.
    const char *s = strerror_r(systemError, buf, sizeof buf);
    return QString::fromLocal8Bit(s).trimmed();
}

// The system's text in the "C" locale, whatever the process's locale is. The locale object is made
// once and kept; if that fails the result is empty, which never matches in systemErrorOf() because
// empty texts are turned away there first.
QString cLocaleText(int systemError)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!c)
        return QString();
    return QString::fromLatin1(strerror_l(systemError, c)).trimmed();
}

} // namespace

// Empty for 0, which fileErrorText() takes as "no reason known" and ends its sentence there. An
// error without a case of its own is quoted in the system's words.
QString fileErrorReason(FileAccess access, int systemError)
{
    const bool write = access == FileAccess::Write;
    switch (systemError) {
    case 0:
        return QString();
    case EACCES:
    case EPERM:
        return write ? QStringLiteral("没有在这个位置写入文件的权限，请另选一个文件夹，或请管理员给予权限。")
                     : QStringLiteral("没有读取这个文件的权限，请管理员给予权限。");
    case EROFS:
        return QStringLiteral("所在的磁盘或文件夹是只读的，不能写入，请另选一个文件夹。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间已满，请腾出空间或另选一个磁盘。");
    case ENOENT:
    // ENOTDIR means that a part of the path is a file where a folder is needed; for the operator
    // that is the same as a missing folder.
    case ENOTDIR:
        return write ? QStringLiteral("所在的文件夹不存在，请另选一个文件夹。")
                     : QStringLiteral("文件或它所在的文件夹不存在。");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件太多，请关闭一些程序后再试。");
    case ENAMETOOLONG:
        return QStringLiteral("文件名或路径太长。");
    case EIO:
        return QStringLiteral("读写磁盘时出错，磁盘可能已损坏或已被拔出。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被其它程序使用。");
    case EFBIG:
        return QStringLiteral("文件超过了这个磁盘允许的大小。");
    case ELOOP:
        return QStringLiteral("路径中的链接太多（可能是循环链接）。");
    default:
        break;
    }
    return QStringLiteral("系统提示：") + systemText(systemError);
}

// Writing "a.xlsx" with ENOSPC and no kind gives 无法保存文件“a.xlsx”：磁盘空间已满，请腾出空间或另选一个磁盘。 With error 0
// it is only 无法保存文件“a.xlsx”。
QString fileErrorText(FileAccess access, const QString &file, int systemError, const QString &kind)
{
    const QString what = kind.isEmpty() ? QStringLiteral("文件") : kind;
    const QString head = (access == FileAccess::Write ? QStringLiteral("无法保存") : QStringLiteral("无法读取")) + what
        + QStringLiteral("“") + file + QStringLiteral("”");
    const QString why = fileErrorReason(access, systemError);
    return why.isEmpty() ? head + QStringLiteral("。") : head + QStringLiteral("：") + why;
}

// Works back from the device's error text to a number. A text that systemErrorOf() does not know
// is quoted as it stands instead of being dropped.
QString fileErrorText(FileAccess access, const QString &file, const QFileDevice &device, const QString &kind)
{
    const QString text = device.errorString().trimmed();
    const int e = systemErrorOf(text);
    if (e != 0 || text.isEmpty())
        return fileErrorText(access, file, e, kind);
    const QString what = kind.isEmpty() ? QStringLiteral("文件") : kind;
    return (access == FileAccess::Write ? QStringLiteral("无法保存") : QStringLiteral("无法读取")) + what
        + QStringLiteral("“") + file + QStringLiteral("”：系统提示：") + text;
}

// Tries the system's texts first, in the "C" locale and in the process's own, then Qt's translated
// ones, then Qt's refusals in English. 0 means empty or not recognised; callers tell the two apart
// by the text.
int systemErrorOf(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return 0;
    for (int e : kFileErrors) {
        if (text.compare(cLocaleText(e), Qt::CaseInsensitive) == 0 || text == systemText(e))
            return e;
    }
    // Qt says these four in its own words, translated where its Chinese is installed.
    const struct {
        const char *text;
        int error;
    } qtTexts[] = {{"Permission denied", EACCES},
                   {"Too many open files", EMFILE},
                   {"No such file or directory", ENOENT},
                   {"No space left on device", ENOSPC}};
    // translate() returns the English source text when no translation is installed, so the
    // comparison works either way.
    for (const auto &t : qtTexts)
        if (text == QCoreApplication::translate("QIODevice", t.text))
            return t.error;
    // Qt's own refusals, before it asks the system.
    if (text.startsWith(QLatin1String("Existing file ")) && text.endsWith(QLatin1String(" is not writable")))
        return EACCES;
    if (text == QLatin1String("Filename refers to a directory") || text == QLatin1String("file to open is a directory"))
        return EISDIR;
    return 0;
}

namespace {

// Writes what `next` gives (bytes into a buffer, 0 at the end, -1 with
// errno on a failure to read it) as `target`: beside it under a temporary
// name, then renamed over it. Only a plain file (or none) is replaced by
// renaming; a device, a pipe or a link is written through, and so is a
// file in a folder that takes no new file.
bool writeInPlace(const QString &target, const QString &kind, const std::function<ssize_t(char *, size_t)> &next,
                  const QString &source, QString *error)
{
    // Returns false in every case, so that a failure can be reported and returned in one
    // statement; `error` may be null.
    auto fail = [&](FileAccess access, const QString &file, int e, const QString &k) {
        if (error)
            *error = fileErrorText(access, file, e, k);
        return false;
    };
    const QByteArray dst = QFile::encodeName(target);
    // lstat() looks at a link itself and not at what it points to. A link is thus no regular file
    // and gets written through; renaming over it would replace the link.
    struct stat st;
    const bool exists = ::lstat(dst.constData(), &st) == 0;
    bool direct = exists && !S_ISREG(st.st_mode);
    QByteArray part;
    int out = -1;
    int e = 0;
    if (!direct) {
        // Only a name already taken (EEXIST) is worth another try, with a new random number; any
        // other error would come again.
        for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
            // Beside the target, because rename() works only within one file system. The name
            // looks like "a.xlsx.kv1a2b3c4d.part".
            part = dst + ".kv" + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".part";
            // O_EXCL makes sure that an existing file is never opened and overwritten under the
            // temporary name.
            out = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            e = errno;
            if (out < 0 && e != EEXIST)
                break;
        }
        // The folder refuses a new file, but the existing target may still be writable itself.
        // Without a target the refusal stands.
        if (out < 0 && (e == EACCES || e == EPERM) && exists)
            direct = true;
    }
    if (direct) {
        // No O_CREAT, as the target exists on this path. O_TRUNC empties it at once, so a later
        // failure cannot bring the old contents back.
        out = ::open(dst.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        e = errno;
    }
    if (out < 0)
        return fail(FileAccess::Write, target, e, kind);

    // Gives up the half-written file; `access` and `file` say what failed.
    auto abandon = [&](FileAccess access, const QString &file, int why, bool open) {
        // `open` is false once close() has been called: the descriptor's number may already belong
        // to another file. `why` is passed by value, so close() and unlink() cannot disturb the
        // errno being reported.
        if (open)
            ::close(out);
        // When writing through there is no temporary file, and the target itself is not removed.
        if (!direct)
            ::unlink(part.constData());
        // `kind` describes the target, so a failure on the source is worded with the plain "文件".
        return fail(access, file, why, access == FileAccess::Write ? kind : QString());
    };
    char buf[65536];
    for (;;) {
        const ssize_t n = next(buf, sizeof buf);
        if (n < 0)
            return abandon(FileAccess::Read, source, errno, true);
        if (n == 0)
            break;
        // write() may take less than it is given: if 40000 of 65536 bytes go out, the next call
        // offers the remaining 25536. An interrupted call is simply repeated.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return abandon(FileAccess::Write, target, errno, true);
            }
            done += w;
        }
    }
    // Devices and pipes cannot be synchronised: nothing is lost by that.
    if (::fsync(out) != 0 && errno != EINVAL && errno != EROFS)
        return abandon(FileAccess::Write, target, errno, true);
    // Some file systems report a failed write only on closing, so the result counts before the
    // rename.
    if (::close(out) != 0)
        return abandon(FileAccess::Write, target, errno, false);
    // The last step, after the data has been synchronised and closed: until it succeeds the old
    // file stands under its name untouched.
    if (!direct && ::rename(part.constData(), dst.constData()) != 0)
        return abandon(FileAccess::Write, target, errno, false);
    return true;
}

} // namespace

bool placeFile(const QString &source, const QString &target, const QString &kind, QString *error)
{
    // Opened before the target is touched, so an unreadable source leaves the target as it was.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error)
            *error = fileErrorText(FileAccess::Read, source, errno);
        return false;
    }
    // The callback only borrows the descriptor; it is closed here whether the writing succeeded or
    // not.
    const bool ok = writeInPlace(
        target, kind,
        [in](char *buf, size_t size) {
            ssize_t n;
            do
                n = ::read(in, buf, size);
            while (n < 0 && errno == EINTR);
            // On -1 errno is still that of read(), which writeInPlace() reports against `source`.
            return n;
        },
        source, error);
    ::close(in);
    return ok;
}

bool saveFile(const QString &target, const QByteArray &bytes, const QString &kind, QString *error)
{
    // How far `bytes` has been handed out. 100000 bytes go out as 65536, then 34464, then 0 for
    // the end; an empty array gives an empty file. This callback never fails, so the empty source
    // name is not used.
    qsizetype at = 0;
    return writeInPlace(
        target, kind,
        [&](char *buf, size_t size) {
            const qsizetype n = qMin<qsizetype>(qsizetype(size), bytes.size() - at);
            std::memcpy(buf, bytes.constData() + at, size_t(n));
            at += n;
            return ssize_t(n);
        },
        QString(), error);
}

QString xmlFaultReason(const QXmlStreamReader &reader)
{
    switch (reader.error()) {
    case QXmlStreamReader::NoError:
        return QString();
    // The text given to raiseError() by the code that was reading; passed on unchanged.
    case QXmlStreamReader::CustomError:
        return reader.errorString();
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("内容在中途结束，文件不完整。");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("在只应有文字的地方出现了元素，文件不正确。");
    // The only kind that needs a closer look: entity trouble is told from other faults by the
    // error text below.
    case QXmlStreamReader::NotWellFormedError:
        break;
    }
    // Entities are what a crafted file uses to blow itself up when read.
    if (reader.errorString().contains(QLatin1String("entit"), Qt::CaseInsensitive))
        return QStringLiteral("其中的实体声明或引用不正确，或展开后过大，文件不能读取。");
    return QStringLiteral("内容的格式不正确，文件已损坏。");
}

} // namespace kv
