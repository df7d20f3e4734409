/*
 * Turns the shipped SQL scripts into statements and runs them, for the shop database on a
 * connection the caller supplies and for the SQLite scratch file on short-lived connections of its
 * own. Both paths go through splitStatements and runStatements, which stops at the first error.
 * For the scratch file, checkTempDatabase gives the verdict and replaceDamagedTempDatabase acts on
 * it by moving the old file away and calling createTempDatabase. Failures come back as a false or
 * empty result, with a text in *error where the caller passed one.
 */
#include "common/Schema.h"

#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/InstallSettings.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace kv::schema {

namespace {

// Must match the marker in the shipped script letter for letter; databaseScript gives up when it
// is not found.
const QString kAdminPassPlaceholder = QStringLiteral("@ADMIN_PASS@");

// Writes *text only on success, so the caller's string is unchanged when the file cannot be
// opened.
bool readUtf8File(const QString &path, QString *text, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString());
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    return true;
}

// The first part of a statement, for error texts.
QString statementHead(const QString &statement)
{
    // Collapses line breaks and runs of spaces first, so the 120 characters kept hold as much of
    // the statement as possible.
    QString head = statement.simplified();
    if (head.size() > 120)
        head = head.left(120) + QStringLiteral("...");
    return head;
}

// Opens no transaction of its own: statements that ran before the failing one are not undone here.
// An empty list counts as success.
bool runStatements(QSqlDatabase db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &s : statements) {
        if (!q.exec(s)) {
            if (error)
                *error = QStringLiteral("%1\n（执行的语句：%2）").arg(kv::db::lastError(q).text(), statementHead(s));
            return false;
        }
    }
    return true;
}

} // namespace

QString databaseScript(QString *error)
{
    QString script;
    if (!readUtf8File(paths::shipped(QStringLiteral("sql/kvmember30.sql")), &script, error))
        return QString();
    // Checked before the replacement, since replacing a missing marker does nothing and the script
    // would load without the configured password.
    if (!script.contains(kAdminPassPlaceholder)) {
        if (error)
            *error = QStringLiteral("数据库脚本中没有写入系统管理员密码的位置。");
        return QString();
    }
    const QString plain = InstallSettings::get().initialAdminPassword.trimmed();
    if (plain.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有设置系统管理员的初始密码（kvmember.conf中的InitialAdminPassword）。");
        return QString();
    }
    const QString cipher = EncryptOperatorPassword(plain);
    // The stored form is Base64; anything else would not belong in the literal.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+=*$"));
    // The pattern needs at least one character, so an empty result of the encryption is refused
    // too.
    if (!base64.match(cipher).hasMatch()) {
        if (error)
            *error = QStringLiteral("无法加密系统管理员的初始密码。");
        return QString();
    }
    script.replace(kAdminPassPlaceholder, cipher);
    return script;
}

// Works line by line and carries the open quote from one line to the next. With the lines "INSERT
// INTO t VALUES ('a;" and "b');" the first semicolon falls inside the quote, so both lines form
// one statement. A semicolon in mid-line does not split, so the script has to end each statement
// at a line end.
QStringList splitStatements(const QString &script)
{
    QStringList statements;
    QString current;
    QChar quote; // the open quote character, null outside quotes
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only outside quotes may a line be dropped: inside a string, a line starting with "--" or
        // an empty one is data. Blank lines within a statement already begun are kept.
        if (quote.isNull()) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("--")))
                continue;
            if (trimmed.isEmpty() && current.trimmed().isEmpty())
                continue;
        }
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (quote.isNull()) {
                if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                    quote = c;
            } else if (c == QLatin1Char('\\') && quote != QLatin1Char('`')) {
                ++i; // an escaped character never closes the quote
            } else if (c == quote) {
                quote = QChar(); // a doubled quote closes and reopens at once
            }
        }
        // Puts back the line break that the split took away, so strings running over several lines
        // keep their content.
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += line;
        if (quote.isNull()) {
            // Looks for the semicolon on a copy, so current keeps its trailing blanks when the
            // statement goes on.
            QString end = current;
            while (!end.isEmpty() && end.back().isSpace())
                end.chop(1);
            if (end.endsWith(QLatin1Char(';'))) {
                end.chop(1);
                end = end.trimmed();
                // A lone semicolon leaves nothing and adds no statement.
                if (!end.isEmpty())
                    statements << end;
                current.clear();
            }
        }
    }
    // Whatever follows the last closing semicolon still counts as a statement, so the final one
    // may lack its own.
    const QString rest = current.trimmed();
    if (!rest.isEmpty())
        statements << rest;
    return statements;
}

// Reads the script directly instead of through databaseScript, so it works without an initial
// password being set.
QStringList tableStatements(QString *error)
{
    QString script;
    if (!readUtf8File(paths::shipped(QStringLiteral("sql/kvmember30.sql")), &script, error))
        return {};
    QStringList out;
    // The prefix test holds because splitStatements has already removed comment lines and blanks
    // ahead of each statement.
    for (const QString &s : splitStatements(script))
        if (s.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive))
            out << s;
    if (out.isEmpty() && error)
        *error = QStringLiteral("数据库脚本中没有数据表。");
    return out;
}

// Everything that can be checked beforehand is checked before the first statement runs, so a bad
// name, a closed connection or an unusable script leaves the server untouched. An existing
// database is kept and the script runs in it. On success the connection stays switched to that
// database.
bool loadDatabase(QSqlDatabase db, const QString &name, QString *error)
{
    // The name stands in statements as an identifier: allow plain names only.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!plainName.match(name).hasMatch()) {
        if (error)
            *error = QStringLiteral("数据库名称“%1”无效。").arg(name);
        return false;
    }
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("数据库连接没有打开。");
        return false;
    }
    const QString script = databaseScript(error);
    if (script.isEmpty())
        return false;
    const QString quoted = QLatin1Char('`') + name + QLatin1Char('`');
    const QStringList setup{
        QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8 COLLATE utf8_general_ci").arg(quoted),
        QStringLiteral("USE %1").arg(quoted),
    };
    // The second call runs only if USE succeeded; otherwise the script would run in whatever
    // database the connection had selected.
    return runStatements(db, setup, error) && runStatements(db, splitStatements(script), error);
}

bool createTempDatabase(const QString &path, QString *error)
{
    QString script;
    if (!readUtf8File(paths::shipped(QStringLiteral("sql/temp.sql")), &script, error))
        return false;
    const QStringList statements = splitStatements(script);

    // Built beside the target under another name, then put in its place, so
    // a failure never leaves a half-made temp.mdb.
    const QString building = path + QStringLiteral(".new");
    // A file left by an interrupted run would already hold tables and make the script's statements
    // collide with them.
    QFile::remove(building);
    static QAtomicInt counter;
    // The number gives each call a connection name of its own, as addDatabase replaces a
    // connection already registered under the same name.
    const QString connection = QStringLiteral("kv_schema_temp_%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The handle lives in this inner block because Qt requires it to be gone before
        // removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(building);
        if (!db.open()) {
            if (error)
                *error = QStringLiteral("无法创建文件“%1”：%2").arg(building, db.lastError().text());
        } else {
            ok = runStatements(db, statements, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok) {
        QFile::remove(building);
        return false;
    }
    // QFile::rename does not overwrite, so the old file has to go first. This point is reached
    // only when the new file is complete and closed.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(building);
        if (error)
            *error = QStringLiteral("无法替换文件“%1”。").arg(path);
        return false;
    }
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        if (error)
            *error = QStringLiteral("无法创建文件“%1”。").arg(path);
        return false;
    }
    return true;
}

namespace {

// SQLite's own codes for a file that is no database or a malformed one
// (the extended codes carry the primary one in their low byte).
bool isDamageError(const QSqlError &e)
{
    bool ok = false;
    // The mask reduces an extended code to its primary one: 267 & 0xff is 11. A code that is not a
    // number leaves ok false and does not count as damage.
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */);
}

// The files SQLite keeps beside a database while it writes.
const char *const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

// Starts from Unchecked and leaves it only on evidence, so a file that cannot be opened or is
// locked is not reported as damaged. An empty file passes quick_check but holds no tables, and
// therefore comes out as Damaged.
TempDatabaseState checkTempDatabase(const QString &path)
{
    static QAtomicInt counter;
    const QString connection = QStringLiteral("kv_schema_check_%1").arg(counter.fetchAndAddRelaxed(1));
    TempDatabaseState state = TempDatabaseState::Unchecked;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            {
                // The query has its own block so that it is destroyed before the connection is
                // closed and removed.
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("pragma quick_check"))) {
                    if (isDamageError(q.lastError()))
                        state = TempDatabaseState::Damaged;
                } else {
                    QStringList findings;
                    while (q.next())
                        findings << q.value(0).toString();
                    // A sound database gives exactly one row, "ok"; other rows describe problems,
                    // and no row at all is treated as damage too.
                    if (findings != QStringList{QStringLiteral("ok")}) {
                        state = TempDatabaseState::Damaged;
                    } else if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' "
                                                      "and name in ('tempxfsp', 'templssp')"))) {
                        if (isDamageError(q.lastError()))
                            state = TempDatabaseState::Damaged;
                    } else {
                        // Each of the two names can occur once at most, so 2 means both tables
                        // exist.
                        state = q.next() && q.value(0).toInt() == 2 ? TempDatabaseState::Sound
                                                                    : TempDatabaseState::Damaged;
                    }
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return state;
}

bool replaceDamagedTempDatabase(const QString &path, const QDateTime &now, QString *aside, QString *error)
{
    const QFileInfo info(path);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Leftover journals also make a name unusable, because SQLite would take them as belonging to
    // the file moved there.
    auto taken = [](const QString &name) {
        if (QFileInfo::exists(name))
            return true;
        for (const char *suffix : kJournalSuffixes)
            if (QFileInfo::exists(name + QLatin1String(suffix)))
                return true;
        return false;
    };
    QString target;
    // The first try carries no number; if it is taken, "-2" follows the stamp, then "-3":
    // temp-损坏-<stamp>.mdb, temp-损坏-<stamp>-2.mdb. The suffix stays last.
    for (int n = 1;; ++n) {
        const QString name = info.completeBaseName() + QStringLiteral("-损坏-") + stamp
                             + (n > 1 ? QStringLiteral("-%1").arg(n) : QString())
                             + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
        target = info.dir().filePath(name);
        if (!taken(target))
            break;
    }
    // The database moves before its journals, so a failure here leaves everything as it was.
    if (!QFile::rename(path, target)) {
        if (error)
            *error = QStringLiteral("无法把文件“%1”改名为“%2”。")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target));
        return false;
    }
    // A journal left beside the new file would be played back into it.
    for (const char *suffix : kJournalSuffixes) {
        const QString journal = path + QLatin1String(suffix);
        // Journals take the new database name so that they stay paired with the file set aside;
        // one that cannot be renamed is deleted.
        if (QFileInfo::exists(journal) && !QFile::rename(journal, target + QLatin1String(suffix))
            && !QFile::remove(journal)) {
            if (error)
                *error = QStringLiteral("无法移走文件“%1”。").arg(QDir::toNativeSeparators(journal));
            return false;
        }
    }
    // Set before the new file is made, so the caller learns where the old one went even if that
    // last step fails.
    if (aside)
        *aside = target;
    return createTempDatabase(path, error);
}

} // namespace kv::schema
