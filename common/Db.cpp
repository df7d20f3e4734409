#include "common/Db.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace kv::db {

namespace {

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

QVariant bindable(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toSqlVariant();
    return v;
}

} // namespace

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
    if (!db.open()) {
        setError(error, db.lastError().text());
        return db;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET NAMES utf8"))) {
        setError(error, q.lastError().text());
        db.close();
        return db;
    }
    return db;
}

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


bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error)
{
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : binds)
                q.addBindValue(bindable(v));
            ok = q.exec();
        }
    }
    if (!ok)
        setError(error, q.lastError().text());
    return ok;
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds, QSqlError *error)
{
    const bool ok = exec(q, sql, binds, static_cast<QString *>(nullptr));
    if (!ok && error)
        *error = q.lastError();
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
int nativeCode(const QSqlError &e)
{
    bool ok = false;
    const int n = e.nativeErrorCode().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

bool isDuplicateKey(const QSqlError &e) { return nativeCode(e) == 1062; }

bool isDeadlock(const QSqlError &e)
{
    const int n = nativeCode(e);
    return n == 1213 || n == 1205;
}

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
