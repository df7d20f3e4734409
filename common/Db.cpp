#include "common/Db.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

namespace kv::db {

namespace {

// The lock wait each named connection was opened with.
QMutex g_lockWaitsMutex;
QHash<QString, int> g_lockWaits;

void rememberLockWait(const QString &name, int secs)
{
    QMutexLocker lock(&g_lockWaitsMutex);
    g_lockWaits.insert(name, secs);
}

int lockWaitOf(const QString &name)
{
    QMutexLocker lock(&g_lockWaitsMutex);
    return g_lockWaits.value(name, kLockWaitSecs);
}

bool isMySql(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QMYSQL"); }

// What every session of the shop database runs first: utf8, and the lock
// wait (row locks of InnoDB and the table locks of the server).
bool setUpSession(QSqlDatabase &db, int lockWaitSecs, QString *error)
{
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("SET NAMES utf8"));
    if (ok && lockWaitSecs > 0)
        ok = q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1, SESSION lock_wait_timeout = %1")
                        .arg(lockWaitSecs));
    if (!ok) {
        if (error)
            *error = readable(q.lastError()).text();
        db.close();
    }
    return ok;
}

// The connection `name` for `driver`: the existing one, closed, when it uses
// that driver (so copies held elsewhere stay valid), else a new one.
QSqlDatabase prepareConnection(const QString &driver, const QString &name)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase existing = QSqlDatabase::database(name, false);
        if (existing.driverName() == driver) {
            existing.close();
            return existing;
        }
        existing.close();
        existing = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool isMoney(const QVariant &v) { return v.metaType() == QMetaType::fromType<Money>(); }

// The positions of the placeholders of `sql` (a MariaDB statement): every
// '?' outside quoted texts, backquoted names and comments. The server runs
// what stands in an executable comment (/*! ... */, /*!50110 ... */,
// /*M! ... */, /*M!100100 ... */): it is read as the statement's own text.
QList<qsizetype> placeholders(const QString &sql)
{
    QList<qsizetype> at;
    const qsizetype n = sql.size();
    bool inExecutable = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // To the closing quote; a doubled quote stands for itself, and
            // a backslash escapes the next character in a text.
            for (++i; i < n; ++i) {
                if (c != QLatin1Char('`') && sql.at(i) == QLatin1Char('\\')) {
                    ++i;
                } else if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c)
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char('#')
                   || (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")
                       && (i + 2 >= n || sql.at(i + 2).isSpace()))) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")) {
            qsizetype code = -1;
            if (!inExecutable && sql.mid(i, 3) == QLatin1String("/*!"))
                code = i + 3;
            else if (!inExecutable && sql.mid(i, 4) == QLatin1String("/*M!"))
                code = i + 4;
            if (code >= 0) {
                // The version the code is meant for, then the code itself.
                while (code < n && sql.at(code).isDigit())
                    ++code;
                inExecutable = true;
                i = code - 1;
            } else {
                const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? n : end + 1;
            }
        } else if (inExecutable && c == QLatin1Char('*') && sql.mid(i, 2) == QLatin1String("*/")) {
            inExecutable = false;
            ++i;
        } else if (c == QLatin1Char('?')) {
            at << i;
        }
    }
    return at;
}

} // namespace

QVariant bindable(const QVariant &v)
{
    if (isMoney(v))
        return QVariant(v.value<Money>().toSql());
    return v;
}

std::optional<QString> preparedText(const QSqlDriver *driver, const QString &sql, const QVariantList &binds,
                                    QSqlError *error)
{
    if (!driver || driver->dbmsType() != QSqlDriver::MySqlServer || binds.isEmpty())
        return sql;
    const QList<qsizetype> at = placeholders(sql);
    if (at.size() != binds.size()) {
        // Never run as written: its amounts would be read as doubles.
        if (error)
            *error = QSqlError(QString(),
                               QStringLiteral("语句中有%1个参数位置，却给出了%2个值，语句没有执行：%3")
                                   .arg(at.size())
                                   .arg(binds.size())
                                   .arg(sql.simplified()),
                               QSqlError::StatementError);
        return std::nullopt;
    }
    QString text = sql;
    for (qsizetype k = at.size() - 1; k >= 0; --k)
        if (isMoney(binds.at(k)))
            text.replace(at.at(k), 1, QStringLiteral("CAST(? AS DECIMAL(19,4))"));
    return text;
}

bool prepareBound(QSqlQuery &q, const QString &sql, const QVariantList &binds, QSqlError *error)
{
    const std::optional<QString> text = preparedText(q.driver(), sql, binds, error);
    if (!text)
        return false;
    if (!q.prepare(*text)) {
        if (error)
            *error = lastError(q);
        return false;
    }
    for (const QVariant &v : binds)
        q.addBindValue(bindable(v));
    return true;
}

StatementCursor::StatementCursor()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    const QCursor *shown = QGuiApplication::overrideCursor();
    if (shown && shown->shape() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_on = true;
}

StatementCursor::~StatementCursor()
{
    if (m_on)
        QGuiApplication::restoreOverrideCursor();
}

QSqlDatabase openMySql(const QString &name, const ConnParams &p, QString *error)
{
    QSqlDatabase db = prepareConnection(QStringLiteral("QMYSQL"), name);
    if (!db.isValid()) {
        setError(error, db.lastError().text().isEmpty() ? QStringLiteral("QMYSQL driver not available")
                                                        : db.lastError().text());
        return db;
    }
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setDatabaseName(p.database);
    // A silent reconnect would lose the session's character set and any open
    // transaction: a lost connection must surface as an error. An UPDATE
    // reports the rows it found, changed or not (see foundRows()).
    QString options = QStringLiteral("MYSQL_OPT_RECONNECT=0;CLIENT_FOUND_ROWS");
    if (p.timeoutSecs > 0)
        options += QStringLiteral(";MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                       .arg(p.timeoutSecs);
    db.setConnectOptions(options);
    rememberLockWait(name, p.lockWaitSecs);
    if (!db.open()) {
        setError(error, lastError(db).text());
        return db;
    }
    setUpSession(db, p.lockWaitSecs, error);
    return db;
}

QSqlDatabase openClone(const QString &source, const QString &name, QString *error)
{
    const int wait = lockWaitOf(source);
    QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
    rememberLockWait(name, wait);
    if (!db.open()) {
        setError(error, lastError(db).text());
        return db;
    }
    if (isMySql(db))
        setUpSession(db, wait, error);
    return db;
}

bool reopen(QSqlDatabase &db, QString *error)
{
    if (db.isOpen())
        return true;
    if (!db.open()) {
        setError(error, lastError(db).text());
        return false;
    }
    return !isMySql(db) || setUpSession(db, lockWaitSecs(db), error);
}

int lockWaitSecs(const QSqlDatabase &db) { return lockWaitOf(db.connectionName()); }

QSqlDatabase openSqlite(const QString &name, const QString &file, QString *error)
{
    QSqlDatabase db = prepareConnection(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        setError(error, db.lastError().text().isEmpty() ? QStringLiteral("QSQLITE driver not available")
                                                        : db.lastError().text());
        return db;
    }
    db.setDatabaseName(file);
    if (!db.open())
        setError(error, db.lastError().text());
    return db;
}


bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds, QSqlError *error)
{
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const StatementCursor cursor;
    if (binds.isEmpty()) {
        if (q.exec(sql))
            return true;
    } else {
        QSqlError refused;
        if (!prepareBound(q, sql, binds, &refused)) {
            if (error)
                *error = refused;
            return false;
        }
        if (q.exec())
            return true;
    }
    if (error)
        *error = lastError(q);
    return false;
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error)
{
    QSqlError e;
    const bool ok = exec(q, sql, binds, &e);
    if (!ok)
        setError(error, e.text());
    return ok;
}

bool foundRows(const QSqlQuery &q) { return q.numRowsAffected() > 0; }

QString literal(const QSqlDatabase &db, const QString &value)
{
    QSqlField f(QStringLiteral("v"), QMetaType(QMetaType::QString));
    f.setValue(value);
    return db.driver()->formatValue(f);
}

QSqlQuery query(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error)
{
    QSqlQuery q = query(db);
    if (!exec(q, sql, binds, error))
        return QVariant();
    if (!q.next())
        return QVariant();
    return q.value(0);
}

namespace {

// The text of UTF-8 `bytes`; false when they are not UTF-8. A sequence cut
// at the end (a message cut to its length) is dropped when the rest is
// plainly UTF-8 (it holds a character beyond Latin-1).
bool decodeUtf8(const QByteArray &bytes, QString *text)
{
    auto strict = [](const QByteArray &b, QString *out) {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        *out = dec(b);
        return !dec.hasError();
    };
    if (strict(bytes, text))
        return true;
    // The last lead byte and the continuation bytes after it.
    qsizetype lead = bytes.size() - 1;
    while (lead >= 0 && lead > bytes.size() - 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return false;
    const uchar c = uchar(bytes[lead]);
    const int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (length == 0 || bytes.size() - lead >= length)
        return false;
    QString prefix;
    if (!strict(bytes.left(lead), &prefix))
        return false;
    for (const QChar ch : prefix)
        if (ch.unicode() > 0xFF) {
            *text = prefix;
            return true;
        }
    return false;
}

} // namespace

QString readableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i].unicode() > 0xFF) {
            out += text[i++];
            continue;
        }
        // A run of characters that Latin-1 holds; ASCII reads the same in
        // both, so only a run with a character above U+007F can differ.
        qsizetype j = i;
        bool high = false;
        for (; j < n && text[j].unicode() <= 0xFF; ++j)
            high = high || text[j].unicode() >= 0x80;
        const QString run = text.mid(i, j - i);
        QString decoded;
        out += high && decodeUtf8(run.toLatin1(), &decoded) ? decoded : run;
        i = j;
    }
    return out;
}

QSqlError readable(const QSqlError &e)
{
    if (!e.isValid())
        return e;
    return QSqlError(readableText(e.driverText()), readableText(e.databaseText()), e.type(), e.nativeErrorCode());
}

QSqlError lastError(const QSqlQuery &q)
{
    const QSqlError e = readable(q.lastError());
    if (!isLockWaitTimeout(e))
        return e;
    // The server's English says nothing an operator can act on; what is
    // held is told from the statement.
    return QSqlError(QString(), heldText(q.lastQuery()), e.type(), e.nativeErrorCode());
}

namespace {

// A statement's own level: the text of quoted strings left out, each
// outermost parenthesised group replaced by "(<n>)", n its place in
// `groups` (which holds its inner text as written).
struct Level {
    QString text;
    QStringList groups;
};

Level splitLevel(const QString &sql)
{
    Level l;
    QString group;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A quoted run, whole (a doubled quote or, in a string, a
            // backslash keeps it going).
            qsizetype j = i + 1;
            while (j < n) {
                if (c != QLatin1Char('`') && sql.at(j) == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QString run = sql.mid(i, j - i + 1);
            if (depth > 0)
                group += run;
            else if (c == QLatin1Char('`'))
                l.text += run; // a name
            else
                l.text += QString(2, c); // a string: its text is no keyword
            i = j;
            continue;
        }
        if (c == QLatin1Char('(')) {
            if (depth++ > 0)
                group += c;
            continue;
        }
        if (c == QLatin1Char(')') && depth > 0) {
            if (--depth > 0) {
                group += c;
                continue;
            }
            l.text += QStringLiteral("(%1)").arg(l.groups.size());
            l.groups << group;
            group.clear();
            continue;
        }
        if (depth > 0)
            group += c;
        else
            l.text += c;
    }
    if (depth > 0) {
        l.text += QStringLiteral("(%1)").arg(l.groups.size());
        l.groups << group;
    }
    return l;
}

QString targetOf(const QString &sql, int nesting)
{
    if (nesting > 16)
        return QString();
    const Level l = splitLevel(sql);
    // A name, perhaps quoted, perhaps after its database's.
    static const QString name = QStringLiteral("(?:`?\\w+`?\\s*\\.\\s*)?`?(\\w+)`?");
    static const QRegularExpression written(
        QStringLiteral("^\\s*(?:update\\s+(?:low_priority\\s+)?(?:ignore\\s+)?"
                       "|(?:insert|replace)\\s+(?:(?:low_priority|delayed|high_priority|ignore)\\s+)*(?:into\\s+)?"
                       "|delete\\s+(?:(?:low_priority|quick|ignore)\\s+)*from\\s+)")
            + name,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression read(QStringLiteral("\\bfrom\\s+(?:\\((\\d+)\\)|") + name + QLatin1Char(')'),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grouped(QStringLiteral("^\\s*\\((\\d+)\\)"));
    QRegularExpressionMatch m = written.match(l.text);
    if (m.hasMatch())
        return m.captured(1);
    m = read.match(l.text);
    if (m.hasMatch()) {
        if (!m.captured(2).isEmpty())
            return m.captured(2);
        // A derived table: what its own statement reads.
        return targetOf(l.groups.value(m.captured(1).toInt()), nesting + 1);
    }
    // A statement in parentheses (the first of a union).
    m = grouped.match(l.text);
    if (m.hasMatch())
        return targetOf(l.groups.value(m.captured(1).toInt()), nesting + 1);
    return QString();
}

const QString kHeldTail = QStringLiteral("正在被其它电脑使用，请稍后再试！");

// What the rows of a table are to the operator.
QString heldSubject(const QString &table)
{
    static const QHash<QString, QString> subjects = [] {
        QHash<QString, QString> h;
        h.insert(QStringLiteral("hyxx"), QStringLiteral("该会员"));
        for (const char *t : {"kcxx", "sprkinfo", "dhsp"})
            h.insert(QLatin1String(t), QStringLiteral("该商品"));
        for (const char *t : {"ghsxx", "ghsyfyt"})
            h.insert(QLatin1String(t), QStringLiteral("该供货商"));
        for (const char *t : {"xfxx", "xfsp", "rkd", "rkinfo", "thd", "thinfo", "spzhd", "ghsyfkinfo", "ghsytkinfo",
                              "chongzhi", "jifen", "hyjfinfo", "szjl"})
            h.insert(QLatin1String(t), QStringLiteral("该单据"));
        return h;
    }();
    return subjects.value(table.toLower());
}

} // namespace

QString withoutLockWait(const QString &sql)
{
    return QStringLiteral("SET STATEMENT lock_wait_timeout = 0, innodb_lock_wait_timeout = 0 FOR ") + sql;
}

QString targetTable(const QString &sql) { return targetOf(sql, 0); }

QString heldText(const QString &sql)
{
    const QString subject = heldSubject(targetTable(sql));
    return subject.isEmpty() ? kDataHeldElsewhereText : subject + kHeldTail;
}

bool isHeldText(const QString &text) { return text.endsWith(kHeldTail); }

QSqlError lastError(const QSqlDatabase &db) { return readable(db.lastError()); }

namespace {
int nativeCode(const QSqlError &e)
{
    bool ok = false;
    const int n = e.nativeErrorCode().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

bool isDuplicateKey(const QSqlError &e) { return nativeCode(e) == 1062; }

bool isDeadlock(const QSqlError &e) { return nativeCode(e) == 1213; }

bool isLockWaitTimeout(const QSqlError &e) { return nativeCode(e) == 1205; }

bool isConnectionLost(const QSqlError &e)
{
    switch (nativeCode(e)) {
    case 2002: case 2003: case 2006: case 2013: case 2055: case 1927: case 4031:
        return true;
    default:
        return e.type() == QSqlError::ConnectionError;
    }
}

bool isConnectionLostText(const QString &text)
{
    static const char *const kTexts[] = {"gone away", "Lost connection", "Can't connect to",
                                         "Connection was killed", "disconnected by the server"};
    for (const char *t : kTexts)
        if (text.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isConnectionLost(const QSqlDatabase &db)
{
    return !db.isValid() || !db.isOpen() || isConnectionLost(db.lastError());
}

} // namespace kv::db
