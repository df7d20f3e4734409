#pragma once
// What went wrong with a file, in our words. The usual failures of the file
// system (no permission, a read-only disk, a full disk, a folder that does
// not exist) are said in Chinese, naming the file; any other failure names
// the file and gives the system's own text after it. Also the faults of an
// XML reader (a damaged workbook part or report template), in our words
// with the place.
#include <QByteArray>
#include <QString>

class QFileDevice;
class QXmlStreamReader;

namespace kv {

enum class FileAccess { Read, Write };

// The reason alone, for a system error number (errno): "磁盘空间已满，……".
// An unknown number gives "系统提示：" and the system's text; 0 gives "".
QString fileErrorReason(FileAccess access, int systemError);

// The whole sentence: "无法保存<kind>“<file>”：<reason>" (writing) or
// "无法读取<kind>“<file>”：<reason>" (reading); `kind` names what the file
// is ("Excel文件", "备份文件"), "文件" when empty.
QString fileErrorText(FileAccess access, const QString &file, int systemError, const QString &kind = QString());

// The same for a QFile or QTemporaryFile that could not be opened: the
// system error is told by the device's error text. (After a failed write
// or commit Qt may have dropped that text: write with saveFile().)
QString fileErrorText(FileAccess access, const QString &file, const QFileDevice &device,
                      const QString &kind = QString());

// The system error number that a file error text of Qt or of the C library
// stands for ("Permission denied" is EACCES); 0 when it stands for none of
// the failures a file meets.
int systemErrorOf(const QString &text);

// Puts the finished file `source` (a temporary file of ours) in place as
// `target`: written beside it under a temporary name, then renamed over it,
// so that a failure leaves an earlier file of that name as it was (where
// the folder takes no new file but the file itself may be written, the file
// is written directly). False with our sentence in `error` (fileErrorText
// of `target`, of the kind given).
bool placeFile(const QString &source, const QString &target, const QString &kind, QString *error);

// Writes `bytes` as `target` the same way (a failure leaves an earlier file
// as it was), telling what went wrong as placeFile() does.
bool saveFile(const QString &target, const QByteArray &bytes, const QString &kind, QString *error);

// Why an XML reader stopped with an error, in our words, without the place
// (the caller says where: the part, the line): "内容在中途结束，文件不完整。".
// A custom error raised by our own code keeps its text.
QString xmlFaultReason(const QXmlStreamReader &reader);

} // namespace kv
