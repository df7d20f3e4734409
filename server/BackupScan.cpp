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

const QByteArray kSandboxMarker = QByteArrayLiteral("/*M!999999\\- enable the sandbox mode */");

// The client's commands by name (a statement beginning with one of them is
// run by the client, not sent to the server).
const std::array<const char *, 25> kClientCommands = {
    "charset", "clear",  "connect", "delimiter", "edit",   "ego",       "exit",    "go",     "help",
    "nopager", "notee",  "nowarning", "pager",   "print",  "prompt",    "quit",    "rehash", "resetconnection",
    "sandbox", "source", "status",  "system",    "tee",    "use",       "warnings"};

// The dump tool's statements that set the SQL mode, each on a line of its
// own and taken only as written, character for character. The first sets
// the mode the dump's strings are written for; the second gives the session
// back the mode it began with.
const QByteArray kDumpModeSet =
    QByteArrayLiteral("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;");
const QByteArray kDumpModeBack = QByteArrayLiteral("/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;");
// Its statements on the character set the server reads statements in (and
// the other two it saves and gives back with it), likewise; the only sets
// named are those in which no character holds the byte of an ASCII one.
const std::array<const char *, 12> kDumpCharsetLines = {
    "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;",
    "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;",
    "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;",
    "/*!40101 SET NAMES utf8mb4 */;",
    "/*!40101 SET NAMES utf8 */;",
    "/*!40101 SET @saved_cs_client     = @@character_set_client */;",
    "/*!40101 SET character_set_client = utf8mb4 */;",
    "/*!40101 SET character_set_client = utf8 */;",
    "/*!40101 SET character_set_client = @saved_cs_client */;",
    "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;",
    "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;",
    "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;"};
// Bytes of a line kept to compare it with those statements.
constexpr qsizetype kKeptLineBytes = 128;

// Executable comments that every server runs: without a version, or with a
// version of five digits below this one. MariaDB skips the five-digit
// versions from here up (they are MySQL's) and any six-digit one above its
// own; MySQL skips every /*M! comment.
constexpr int kSureVersionBelow = 50700;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 || u == 0x7F) && !isSpace(c);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWordChar(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || c >= 0x80;
}

bool allDigits(const QByteArray &w)
{
    for (char c : w)
        if (!isDigit(c))
            return false;
    return !w.isEmpty();
}

enum class Tok { Word, Number, Name, String, Var, Dot, Punct };

struct Token {
    Tok type = Tok::Punct;
    QByteArray text;   // code upper-cased, strings and quoted names as written
};

// What a statement naming `name` (upper-cased) may change of how the client
// and the server read the statements after it.
enum class Touches { Nothing, Charset, SqlMode };

Touches touches(const QByteArray &name, bool setStatement)
{
    if (name.contains("SQL_MODE"))
        return Touches::SqlMode;
    if (name.contains("CHARACTER_SET") || name.contains("COLLATION") || name.contains("CS_CLIENT"))
        return Touches::Charset;
    // SET NAMES, SET CHARACTER SET, SET CHARSET.
    if (setStatement && (name == "NAMES" || name == "CHARACTER" || name == "CHARSET"))
        return Touches::Charset;
    return Touches::Nothing;
}

} // namespace

struct BackupScanner::State {
    QByteArray buf;
    qsizetype pos = 0;
    bool failed = false;
    QString why;

    qint64 line = 1;
    qint64 lineBytes = 0;
    QByteArray lineHead;        // the line's first bytes, as written
    bool lineStart = true;
    bool firstLine = true;
    bool skipLine = false;      // the sandbox marker on the first line
    bool lineComment = false;   // "-- " or "#" to the end of the line
    bool block = false;         // /* */
    char quote = 0;             // ' " ` while in a string or quoted name
    bool escape = false;
    QByteArray quoted;
    QByteArray word;
    bool varWord = false;

    // The client's statement buffer holds something (code since the last
    // ";"), and since which line (0: only the sandbox marker, a comment to
    // every server).
    bool pending = false;
    qint64 pendingLine = 0;
    // In an executable comment, and whether a server may skip it.
    bool exec = false;
    bool execUnsure = false;
    QByteArray execOpening;
    // The dump's own SQL mode is set: backslashes escape in strings. Before
    // it the mode is the server's, which may read them otherwise.
    bool dumpMode = false;

    // The statement being read.
    qint64 stmtLine = 0;
    int tokens = 0;
    bool judged = false;
    std::array<Token, 4> head;
    Touches touched = Touches::Nothing;
    Tok lastType = Tok::Punct;
    QByteArray lastText;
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

    // Moves past `n` bytes of the current line.
    void advance(qsizetype n)
    {
        const qsizetype room = kKeptLineBytes + 1 - lineHead.size();
        if (room > 0)
            lineHead.append(buf.constData() + pos, qMin(n, qMin(room, buf.size() - pos)));
        pos += n;
        lineBytes += n;
    }

    void markPending()
    {
        // After the sandbox marker alone (pendingLine 0) the first code
        // tells where the statement begins.
        if (!pending || pendingLine == 0) {
            pending = true;
            pendingLine = line;
        }
    }

    void startLine()
    {
        lineStart = false;
        if (!firstLine)
            return;
        firstLine = false;
        if (peek(0) == '\xEF' && peek(1) == '\xBB' && peek(2) == '\xBF')
            pos += 3;   // the client skips a byte order mark
        // The dump tool's first line enables the client's sandbox; the
        // client keeps the rest of it as the start of the next statement.
        const qsizetype eol = buf.indexOf('\n', pos);
        const QByteArray first = buf.mid(pos, (eol < 0 ? buf.size() : eol) - pos).trimmed();
        if (first == kSandboxMarker) {
            skipLine = true;
            pending = true;
            pendingLine = 0;
        }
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
        lineHead.clear();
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
        if (lineBytes >= kMaxLineBytes) {
            refuse(QStringLiteral("超过%1MB的一行").arg(kMaxLineBytes >> 20));
            return;
        }
        if (skipLine || lineComment) {
            advance(1);
            return;
        }
        if (block) {
            // A comment ends at the first "*/", wherever it stands (a line
            // beginning with "--" or "#" inside it is no comment of its own).
            if (c == '*' && peek(1) == '/') {
                block = false;
                advance(2);
            } else {
                advance(1);
            }
            return;
        }
        if (quote) {
            advance(1);
            if (escape) {
                escape = false;
                keep(c);
            } else if (c == '\\' && quote != '`') {
                if (!dumpMode) {
                    refuse(QStringLiteral("备份设定的SQL模式之外的字符串中的反斜杠（服务器自己的SQL模式可能不把它当作转义符）"));
                    return;
                }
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
                advance(1);   // at the end of a line it does nothing
                return;
            }
            endWord();
            if (n == 'N') {   // \N is NULL, no command
                markPending();
                token(Tok::Word, QByteArrayLiteral("NULL"));
                advance(2);
                return;
            }
            if (n == '-') {   // the sandbox command: only restricts the client
                advance(2);
                return;
            }
            refuse(QStringLiteral("数据库程序的命令（\\%1）").arg(QString::fromLatin1(&n, 1)));
            return;
        }
        // "#" begins a comment to the end of the line; "--" does when a
        // space, a line end or the file's end follows, or when it begins a
        // statement (the client's rule; the server's sees a control
        // character after "--" as a comment too).
        const bool dashes = c == '-' && peek(1) == '-';
        if (c == '#' || (dashes && (!pending || atEnd(2) || isSpace(peek(2))))) {
            if (exec) {
                refuse(QStringLiteral("版本注释（%1）中的注释").arg(QString::fromLatin1(execOpening)));
                return;
            }
            endWord();
            lineComment = true;
            advance(c == '#' ? 1 : 2);
            return;
        }
        if (dashes && isControl(peek(2))) {
            refuse(QStringLiteral("“--”后紧跟的控制字符（数据库服务器把其后的内容当作注释）"));
            return;
        }
        if (c == '/' && peek(1) == '*') {
            if (exec) {
                refuse(QStringLiteral("版本注释（%1）中的注释").arg(QString::fromLatin1(execOpening)));
                return;
            }
            endWord();
            // Executable comments are code for the client and for a server
            // that runs them: only their opening (with its version number)
            // is skipped.
            qsizetype skip = 0;
            bool mariaDbOnly = false;
            if (peek(2) == '!') {
                skip = 3;
            } else if (peek(2) == 'M' && peek(3) == '!') {
                skip = 4;
                mariaDbOnly = true;
            }
            if (skip == 0) {   // also an optimizer hint /*+ */: the client drops it
                block = true;
                advance(2);
                return;
            }
            int digits = 0;
            while (digits < 7 && isDigit(peek(skip + digits)))
                ++digits;
            const int version = digits == 5 ? buf.mid(pos + skip, 5).toInt() : -1;
            exec = true;
            execUnsure = mariaDbOnly || !(digits == 0 || (digits == 5 && version < kSureVersionBelow));
            execOpening = buf.mid(pos, skip + digits);
            markPending();
            // The server reads a version of five or six digits; fewer are code.
            advance(skip + (digits >= 5 ? qMin(digits, 6) : 0));
            return;
        }
        if (exec && c == '*' && peek(1) == '/') {   // the end of an executable comment
            endWord();
            exec = false;
            advance(2);
            return;
        }
        advance(1);
        if (isSpace(c)) {
            endWord();
            return;
        }
        if (c == ';') {
            endWord();
            endStatement();
            return;
        }
        markPending();
        if (c == '\'' || c == '"' || c == '`') {
            // A server that skips the comment reads no string there, the
            // client does: the two would see the rest differently.
            if (exec && execUnsure) {
                refuse(QStringLiteral("数据库服务器可能跳过的版本注释（%1）中的引号")
                           .arg(QString::fromLatin1(execOpening)));
                return;
            }
            endWord();
            quote = c;
            quoted.clear();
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
        // Names: words, quoted names and variables, also a variable named
        // by a string (@'name', whose backslashes the server drops).
        QByteArray name;
        if (type == Tok::Word || type == Tok::Var)
            name = code;
        else if (type == Tok::Name)
            name = text.toUpper();
        else if (type == Tok::String && lastType == Tok::Var && lastText.endsWith('@'))
            name = QByteArray(text).replace('\\', QByteArray()).toUpper();
        if (!name.isEmpty()) {
            const Touches t = touches(name, headIs(0, "SET"));
            if (t > touched)
                touched = t;
        }
        lastType = type;
        lastText = code;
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
        if (!failed && touched != Touches::Nothing)
            judgeSessionChange();
        tokens = 0;
        judged = false;
        touched = Touches::Nothing;
        lastType = Tok::Punct;
        lastText.clear();
        prev = Prev::None;
        pending = false;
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

    // A statement naming the SQL mode or the character set: only the dump
    // tool's own, on a line of its own as the tool writes it.
    void judgeSessionChange()
    {
        const bool ownLine = pendingLine == line && lineHead.size() <= kKeptLineBytes;
        if (ownLine) {
            if (lineHead == kDumpModeSet) {
                dumpMode = true;
                return;
            }
            if (lineHead == kDumpModeBack) {
                dumpMode = false;
                return;
            }
            for (const char *allowed : kDumpCharsetLines)
                if (lineHead == allowed)
                    return;
        }
        refuse(touched == Touches::SqlMode ? QStringLiteral("改变SQL模式的语句") : QStringLiteral("改变字符集的语句"),
               stmtLine);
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
        if (block || exec) {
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
