#pragma once
// Reads a backup file before any of it is run, as the MariaDB command-line
// client will read it and split it into statements, and as the server will
// then read each of them: line by line, with strings (also spanning lines),
// comments ("#"; "--" before a space or a line end, or at the start of a
// statement; /* */ and optimizer hints, ended by the first "*/" wherever it
// stands), and executable comments /*! */ and /*M! */, whose contents the
// client and a server that runs them treat as code.
//
// A file is taken only when the client would find nothing in it but the
// statements a dump of one database consists of: SET, DROP / CREATE /
// ALTER TABLE, LOCK / UNLOCK TABLES, INSERT, REPLACE and COMMIT, none of
// them naming a table of another database. Refused:
//  - a client command: a backslash command (\! \. \u \C ...) anywhere in
//    code, or a statement that begins with a command word (system, source,
//    use, connect, delimiter, charset, tee, pager, ...);
//  - a statement of another kind (PREPARE and EXECUTE could build any
//    statement at run time), or one that creates, drops or changes a
//    database;
//  - a qualified name (db.table) in code;
//  - a statement naming the SQL mode or the character set the server reads
//    statements in, in any spelling (quoted, as a variable, with @@ and a
//    scope, in an executable comment), other than the dump tool's own, each
//    on a line of its own as the tool writes it: NO_BACKSLASH_ESCAPES,
//    ANSI_QUOTES or a character set such as GBK, whose characters may hold
//    the byte of a backslash, would make the client or the server read
//    strings differently from this reader;
//  - a backslash in a string before the dump's own SQL mode is set or after
//    it is given back (the server's own mode may not make it an escape);
//  - what the client and a server would split differently: a quote in an
//    executable comment that a server may skip (a five-digit version from
//    50700, a six-digit one, /*M!), a comment inside an executable comment,
//    a control character right after "--";
//  - a string or comment still open at the end, a NUL byte, a line longer
//    than any dump tool writes.
// The dump tool's own first line (the marker that enables the client's
// sandbox) is taken. The file is read in pieces, never loaded whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace kvs {

class BackupScanner {
public:
    BackupScanner();
    ~BackupScanner();
    BackupScanner(const BackupScanner &) = delete;
    BackupScanner &operator=(const BackupScanner &) = delete;

    // Reads the next piece of the file; false once the file is refused.
    bool feed(QByteArrayView piece);
    // The end of the file; false when the file is refused.
    bool finish();
    bool refused() const;
    // Why the file was refused: "第N行：..." in our words.
    QString reason() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Scans `file` (see BackupScanner). False with *why when it is refused or
// cannot be read.
bool scanBackupFile(const QString &file, QString *why = nullptr);
// The same on a thread of its own, the event loop of the calling thread
// turning meanwhile (a large file takes a few seconds).
bool scanBackupFileWaiting(const QString &file, QString *why = nullptr);

} // namespace kvs
