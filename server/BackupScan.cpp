#include "server/BackupScan.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <array>

namespace kvs {

namespace {

// No dump tool writes longer lines (its longest are the extended INSERTs
// of its network buffer, at most 16 MB); the client would split longer ones.
constexpr qint64 kMaxLineBytes = 64LL * 1024 * 1024;
// Bytes looked ahead of the reading position (the first line's marker is the longest).
constexpr qsizetype kLookahead = 64;
constexpr int kKeptTokenBytes = 256;
constexpr int kKeptStatementBytes = 512;

const QByteArray kSandboxMarker = QByteArrayLiteral("/*M!999999\\- enable the sandbox mode */");

// The client's commands by name (a statement beginning with one of them is
// run by the client, not sent to the server).
const std::array<const char *, 25> kClientCommands = {
    "charset", "clear",  "connect", "delimiter", "edit",   "ego",       "exit",    "go",     "help",
    "nopager", "notee",  "nowarning", "pager",   "print",  "prompt",    "quit",    "rehash", "resetconnection",
    "sandbox", "source", "status",  "system",    "tee",    "use",       "warnings"};

// The two statements of the dump tool that change the SQL mode (tokens
// joined by single spaces, code upper-cased).
const std::array<const char *, 2> kDumpSqlModeStatements = {
    "SET @OLD_SQL_MODE = @@SQL_MODE , SQL_MODE = 'NO_AUTO_VALUE_ON_ZERO'", "SET SQL_MODE = @OLD_SQL_MODE"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isWordChar(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || c >= 0x80;
}

bool allDigits(const QByteArray &w)
{
    for (char c : w)
        if (c < '0' || c > '9')
            return false;
    return !w.isEmpty();
}

enum class Tok { Word, Number, Name, String, Var, Dot, Punct };

struct Token {
    Tok type = Tok::Punct;
    QByteArray text;   // code upper-cased, strings and quoted names as written
};

} // namespace

struct BackupScanner::State {
    QByteArray buf;
    qsizetype pos = 0;
    bool failed = false;
    QString why;

    qint64 line = 1;
    qint64 lineBytes = 0;
    bool lineStart = true;
    bool firstLine = true;
    bool skipLine = false;      // a line the client skips whole ("--" or "#" at its start)
    bool lineComment = false;   // "-- " or "#" to the end of the line
    bool block = false;         // /* */
    char quote = 0;             // ' " ` while in a string or quoted name
    bool escape = false;
    QByteArray quoted;
    QByteArray word;
    bool varWord = false;

    // The statement being read.
    qint64 stmtLine = 0;
    int tokens = 0;
    bool judged = false;
    std::array<Token, 4> head;
    bool sqlMode = false;
    QByteArray norm;
    // Qualified names: a name, then a dot, then a name.
    enum class Prev { None, Name, DotAfterName } prev = Prev::None;
    QByteArray prevName;
    qint64 prevLine = 0;

    char peek(qsizetype k) const { return pos + k < buf.size() ? buf.at(pos + k) : '\0'; }
    bool atEnd(qsizetype k) const { return pos + k >= buf.size(); }

    void refuse(const QString &what, qint64 atLine = 0)
    {
        if (failed)
            return;
        failed = true;
        why = QStringLiteral("文件第%1行有%2。").arg(atLine > 0 ? atLine : line).arg(what);
    }

    void run(bool final)
    {
        while (!failed && pos < buf.size() && (final || buf.size() - pos >= kLookahead))
            step();
        if (pos > 0 && (pos >= (1 << 20) || pos == buf.size())) {
            buf.remove(0, pos);
            pos = 0;
        }
    }

    void startLine()
    {
        lineStart = false;
        if (firstLine) {
            firstLine = false;
            if (peek(0) == '\xEF' && peek(1) == '\xBB' && peek(2) == '\xBF')
                pos += 3;   // the client skips a byte order mark
            // The dump tool's first line enables the client's sandbox.
            const qsizetype eol = buf.indexOf('\n', pos);
            const QByteArray first = buf.mid(pos, (eol < 0 ? buf.size() : eol) - pos).trimmed();
            if (first == kSandboxMarker) {
                skipLine = true;
                return;
            }
        }
        // The client skips a line that begins with "#" or "--" outside a
        // string, even inside a /* */ comment.
        if (quote == 0 && (peek(0) == '#' || (peek(0) == '-' && peek(1) == '-')))
            skipLine = true;
    }

    void newLine()
    {
        if (quote) {
            escape = false;   // a backslash at the end of a line escapes nothing
            keep('\n');
        } else {
            endWord();
        }
        lineComment = false;
        skipLine = false;
        lineStart = true;
        ++line;
        lineBytes = 0;
    }

    void keep(char c)
    {
        if (quoted.size() < kKeptTokenBytes)
            quoted += c;
    }

    void step()
    {
        if (lineStart) {
            startLine();
            return;
        }
        const char c = buf.at(pos);
        if (c == '\0') {
            refuse(QStringLiteral("空字符（不是文本格式的备份）"));
            return;
        }
        if (c == '\n') {
            newLine();
            ++pos;
            return;
        }
        if (++lineBytes > kMaxLineBytes) {
            refuse(QStringLiteral("超过%1MB的一行").arg(kMaxLineBytes >> 20));
            return;
        }
        if (skipLine || lineComment) {
            ++pos;
            return;
        }
        if (block) {
            if (c == '*' && peek(1) == '/') {
                block = false;
                pos += 2;
            } else {
                ++pos;
            }
            return;
        }
        if (quote) {
            ++pos;
            if (escape) {
                escape = false;
                keep(c);
            } else if (c == '\\' && quote != '`') {
                escape = true;
                keep(c);
            } else if (c == quote) {
                quote = 0;   // a doubled quote opens again at once
                token(Tok::String, quoted, c);
            } else {
                keep(c);
            }
            return;
        }
        code(c);
    }

    void code(char c)
    {
        if (c == '\\') {
            const char n = peek(1);
            if (n == '\n' || (n == '\r' && peek(2) == '\n') || atEnd(1)) {
                ++pos;   // at the end of a line it does nothing
                return;
            }
            endWord();
            if (n == 'N') {   // \N is NULL, no command
                token(Tok::Word, QByteArrayLiteral("NULL"));
                pos += 2;
                return;
            }
            if (n == '-') {   // the sandbox command: only restricts the client
                pos += 2;
                return;
            }
            refuse(QStringLiteral("数据库程序的命令（\\%1）").arg(QString::fromLatin1(&n, 1)));
            return;
        }
        if (c == '#') {
            endWord();
            lineComment = true;
            ++pos;
            return;
        }
        if (c == '-' && peek(1) == '-' && (isSpace(peek(2)) || atEnd(2))) {
            endWord();
            lineComment = true;
            pos += 2;
            return;
        }
        if (c == '/' && peek(1) == '*') {
            endWord();
            // Executable comments are code for the client and the server:
            // only their opening (with its version number) is skipped.
            qsizetype skip = 0;
            if (peek(2) == '!')
                skip = 3;
            else if (peek(2) == 'M' && peek(3) == '!')
                skip = 4;
            if (skip == 0) {
                block = true;
                pos += 2;
                return;
            }
            pos += skip;
            for (int digits = 0; digits < 6 && peek(0) >= '0' && peek(0) <= '9'; ++digits)
                ++pos;
            return;
        }
        if (c == '*' && peek(1) == '/') {   // the end of an executable comment
            endWord();
            pos += 2;
            return;
        }
        ++pos;
        if (c == '\'' || c == '"' || c == '`') {
            endWord();
            quote = c;
            quoted.clear();
            return;
        }
        if (c == ';') {
            endWord();
            endStatement();
            return;
        }
        if (isSpace(c)) {
            endWord();
            return;
        }
        if (c == '@') {
            if (!varWord)
                endWord();
            varWord = true;
            word += c;
            return;
        }
        if (isWordChar(c) || (c == '.' && varWord)) {
            if (word.size() < kKeptTokenBytes)
                word += c;
            return;
        }
        endWord();
        token(c == '.' ? Tok::Dot : Tok::Punct, QByteArray(1, c));
    }

    void endWord()
    {
        if (word.isEmpty())
            return;
        const Tok type = varWord ? Tok::Var : allDigits(word) ? Tok::Number : Tok::Word;
        token(type, word);
        word.clear();
        varWord = false;
    }

    // `text` as written; code is compared upper-cased.
    void token(Tok type, const QByteArray &text, char closingQuote = 0)
    {
        if (failed)
            return;
        if (closingQuote == '`')
            type = Tok::Name;
        const QByteArray code = closingQuote ? text : text.toUpper();
        if (tokens == 0)
            stmtLine = line;
        if (tokens < int(head.size()))
            head[size_t(tokens)] = {type, code};
        ++tokens;
        if (!judged) {
            judgeKind(false);
            if (failed)
                return;
        }
        if ((type == Tok::Word || type == Tok::Var) && code.contains("SQL_MODE"))
            sqlMode = true;
        if (norm.size() < kKeptStatementBytes) {
            if (!norm.isEmpty())
                norm += ' ';
            norm += closingQuote ? closingQuote + text + closingQuote : code;
        }
        // Qualified names: `db`.`table`, db . table, ...
        switch (type) {
        case Tok::Dot:
            prev = prev == Prev::Name ? Prev::DotAfterName : Prev::None;
            break;
        case Tok::Word:
        case Tok::Name:
            if (prev == Prev::DotAfterName) {
                refuse(QStringLiteral("带数据库名的表名（%1.%2）")
                           .arg(QString::fromUtf8(prevName), QString::fromUtf8(text)),
                       prevLine);
                return;
            }
            prev = Prev::Name;
            prevName = text;
            prevLine = line;
            break;
        default:
            prev = Prev::None;
            break;
        }
    }

    bool headIs(int i, const char *word) const
    {
        return tokens > i && head[size_t(i)].type == Tok::Word && head[size_t(i)].text == word;
    }

    void endStatement()
    {
        if (tokens > 0 && !judged)
            judgeKind(true);
        if (!failed && sqlMode)
            judgeSqlMode();
        tokens = 0;
        judged = false;
        sqlMode = false;
        norm.clear();
        prev = Prev::None;
    }

    // The kind of the statement, as soon as its first words tell it (a
    // command is found at its line even when no ";" follows).
    void judgeKind(bool atEnd)
    {
        const Token &t0 = head[0];
        const QString first = QString::fromUtf8(t0.text);
        judged = true;
        if (t0.type == Tok::Punct && t0.text == "?") {
            refuse(QStringLiteral("数据库程序的命令（?）"), stmtLine);
            return;
        }
        if (t0.type != Tok::Word) {
            refuse(QStringLiteral("备份文件中不会有的语句（%1）").arg(first), stmtLine);
            return;
        }
        if (t0.text == "USE") {
            refuse(QStringLiteral("切换或改动数据库的语句（USE）"), stmtLine);
            return;
        }
        for (const char *cmd : kClientCommands) {
            if (t0.text == QByteArray(cmd).toUpper()) {
                refuse(QStringLiteral("数据库程序的命令（%1）").arg(QString::fromLatin1(cmd)), stmtLine);
                return;
            }
        }
        const bool ddl = t0.text == "CREATE" || t0.text == "DROP" || t0.text == "ALTER";
        const bool locking = t0.text == "LOCK" || t0.text == "UNLOCK";
        // These need their next words.
        if (!atEnd && (ddl || locking) && tokens < (t0.text == "CREATE" && headIs(1, "OR") ? 4 : 2)) {
            judged = false;
            return;
        }
        auto isDatabase = [&](int i) { return headIs(i, "DATABASE") || headIs(i, "SCHEMA"); };
        if ((ddl && isDatabase(1)) || (t0.text == "CREATE" && headIs(1, "OR") && headIs(2, "REPLACE") && isDatabase(3))) {
            refuse(QStringLiteral("切换或改动数据库的语句（%1 %2）").arg(first, QString::fromUtf8(head[1].text)),
                   stmtLine);
            return;
        }
        const bool table = headIs(1, "TABLE");
        const bool dumpStatement = t0.text == "SET" || t0.text == "INSERT" || t0.text == "REPLACE"
            || t0.text == "COMMIT" || (locking && (table || headIs(1, "TABLES"))) || (ddl && table);
        if (!dumpStatement) {
            const QString second = tokens > 1 && head[1].type == Tok::Word
                ? QLatin1Char(' ') + QString::fromUtf8(head[1].text)
                : QString();
            refuse(QStringLiteral("备份文件中不会有的语句（%1%2）").arg(first, second), stmtLine);
        }
    }

    void judgeSqlMode()
    {
        for (const char *allowed : kDumpSqlModeStatements)
            if (norm == allowed)
                return;
        refuse(QStringLiteral("改变SQL模式的语句"), stmtLine);
    }

    void finish()
    {
        run(true);
        if (failed)
            return;
        if (quote) {
            refuse(QStringLiteral("没有结束的%1（文件不完整）")
                       .arg(quote == '`' ? QStringLiteral("名称") : QStringLiteral("字符串")));
            return;
        }
        if (block) {
            refuse(QStringLiteral("没有结束的注释（文件不完整）"));
            return;
        }
        endWord();
        endStatement();
    }
};

BackupScanner::BackupScanner() : d(std::make_unique<State>()) {}

BackupScanner::~BackupScanner() = default;

bool BackupScanner::feed(QByteArrayView piece)
{
    if (d->failed)
        return false;
    d->buf.append(piece.data(), piece.size());
    d->run(false);
    return !d->failed;
}

bool BackupScanner::finish()
{
    if (!d->failed)
        d->finish();
    return !d->failed;
}

bool BackupScanner::refused() const { return d->failed; }

QString BackupScanner::reason() const { return d->why; }

bool scanBackupFile(const QString &file, QString *why)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("无法读取文件：") + file + QStringLiteral("（") + f.errorString() + QStringLiteral("）");
        return false;
    }
    BackupScanner scanner;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    bool ok = true;
    while (ok) {
        const qint64 n = f.read(piece.data(), piece.size());
        if (n < 0) {
            if (why)
                *why = QStringLiteral("无法读取文件：") + file + QStringLiteral("（") + f.errorString()
                    + QStringLiteral("）");
            return false;
        }
        if (n == 0)
            break;
        ok = scanner.feed(QByteArrayView(piece.constData(), n));
    }
    if (ok)
        ok = scanner.finish();
    if (!ok && why)
        *why = scanner.reason();
    return ok;
}

bool scanBackupFileWaiting(const QString &file, QString *why)
{
    bool ok = false;
    QString reason;
    QThread *thread = QThread::create([&] { ok = scanBackupFile(file, &reason); });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    // The loop may have been ended from outside (the program is ending).
    thread->wait();
    delete thread;
    if (!ok && why)
        *why = reason;
    return ok;
}

} // namespace kvs
