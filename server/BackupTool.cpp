#include "server/BackupTool.h"

#include "common/Db.h"
#include "common/FileErrors.h"
#include "common/InstallSettings.h"
#include "common/Schema.h"
#include "server/BackupReader.h"
#include "server/ServerDataModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/statvfs.h>

namespace kvs {

QString optionFileValue(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

// The account's option file in the private folder `dir` (mode 0700): the
// file is created empty, restricted to its owner, then written.
bool writeCredentials(const QTemporaryDir &dir, const DbToolConfig &cfg, QString *path, QString *error)
{
    *path = dir.filePath(QStringLiteral("client.cnf"));
    QFile f(*path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("无法写入临时文件：") + f.errorString();
        return false;
    }
    const QString text = QStringLiteral("[client]\nuser=") + optionFileValue(cfg.user)
        + QStringLiteral("\npassword=") + optionFileValue(cfg.password) + QLatin1Char('\n');
    if (f.write(text.toUtf8()) < 0 || !f.flush()) {
        if (error)
            *error = QStringLiteral("无法写入临时文件：") + f.errorString();
        return false;
    }
    return true;
}

struct ToolRun {
    QString program;
    QString what;          // what the tool does, for its errors ("导出数据")
    QStringList args;      // after --defaults-extra-file
    QString outputFile;    // stdout, when set (else discarded)
    int scaleSecs = 6;     // time box of the progress display
};

// The last meaningful lines of a tool's error output.
QString toolMessage(const QByteArray &err)
{
    QStringList lines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines.mid(qMax(0, int(lines.size()) - 6)).join(QLatin1Char('\n'));
}

bool runTool(const DbToolConfig &cfg, const ToolRun &run, const ToolWatch &watch, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("kvbak-XXXXXX")));
    if (!dir.isValid())
        return fail(QStringLiteral("无法创建临时文件夹：") + dir.errorString());
    QString options;
    QString why;
    if (!writeCredentials(dir, cfg, &options, &why))
        return fail(why);

    QStringList args{QStringLiteral("--defaults-extra-file=") + options};
    args << QStringLiteral("--host=") + cfg.host << QStringLiteral("--port=") + QString::number(cfg.port)
         << QStringLiteral("--protocol=TCP") << run.args;

    QProcess p;
    p.setProgram(run.program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(run.outputFile.isEmpty() ? QProcess::nullDevice() : run.outputFile);
    QByteArray errText;
    QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&] { errText += p.readAllStandardError(); });

    const qint64 scaleMs = qMax(1, run.scaleSecs) * 1000LL;
    const qint64 capMs = qMax(1, watch.capSecs) * 1000LL;
    qint64 nextCapMs = capMs;
    bool stoppedByOperator = false;
    QElapsedTimer clock;
    clock.start();
    p.start();
    if (!p.waitForStarted(10000))
        return fail(QStringLiteral("无法启动程序 ") + QFileInfo(run.program).fileName() + QStringLiteral("：")
                    + p.errorString());

    // Waited for until it ends: the time box only scales the progress.
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 ms = clock.elapsed();
        if (watch.progress)
            watch.progress(ms < scaleMs ? int(qMin<qint64>(99, ms * 100 / scaleMs)) : -1);
        if (ms < nextCapMs || !watch.keepWaiting)
            return;
        ticker.stop();
        const bool wait = watch.keepWaiting(int(ms / 60000));
        nextCapMs = clock.elapsed() + capMs;
        if (p.state() == QProcess::NotRunning)
            return;   // ended while the question was open: its result counts
        if (!wait) {
            stoppedByOperator = true;
            loop.quit();
            return;
        }
        ticker.start();
    });
    ticker.start();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    ticker.stop();

    if (stoppedByOperator && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(30000);
        return fail(QStringLiteral("程序 ") + QFileInfo(run.program).fileName()
                    + QStringLiteral(" 运行了%1分钟仍未完成，已按您的要求停止。").arg(clock.elapsed() / 60000));
    }
    if (p.state() != QProcess::NotRunning) {
        // The loop was ended from outside (the program is ending): the
        // tool has not finished, so what it did so far counts for nothing.
        p.kill();
        p.waitForFinished(30000);
        return fail(QStringLiteral("程序 ") + QFileInfo(run.program).fileName()
                    + QStringLiteral(" 没有运行完就被中断了。"));
    }
    errText += p.readAllStandardError();
    // Our sentence first, then the tool's own lines.
    const QString name = QFileInfo(run.program).fileName();
    if (p.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("程序 %1 %2时意外终止。").arg(name, run.what) + QLatin1Char('\n')
                    + toolMessage(errText));
    if (p.exitCode() != 0) {
        const QString msg = toolMessage(errText);
        return fail(QStringLiteral("程序 %1 %2时出错（错误代码 %3）").arg(name, run.what).arg(p.exitCode())
                    + (msg.isEmpty() ? QStringLiteral("。") : QStringLiteral("：\n") + msg));
    }
    if (watch.progress)
        watch.progress(99);
    return true;
}

} // namespace

DbToolConfig DbToolConfig::forConnection(const QSqlDatabase &db)
{
    const kv::InstallSettings &is = kv::InstallSettings::get();
    DbToolConfig c;
    c.binDir = configuredMariaDbDir();
    c.host = db.hostName().isEmpty() ? QStringLiteral("127.0.0.1") : db.hostName();
    c.port = db.port() > 0 ? db.port() : is.databasePort;
    c.user = db.userName();
    c.password = db.password();
    c.database = db.databaseName().isEmpty() ? is.databaseName : db.databaseName();
    c.lockWaitSecs = kv::db::lockWaitSecs(db);
    return c;
}

kv::db::ConnParams DbToolConfig::serverParams() const
{
    kv::db::ConnParams p;
    p.host = host;
    p.port = port;
    p.user = user;
    p.password = password;
    p.database = QString();
    p.lockWaitSecs = lockWaitSecs;
    return p;
}

QString findDbTool(const QString &binDir, const QStringList &names)
{
    for (const QString &name : names) {
        if (!binDir.isEmpty()) {
            const QString p = QDir(binDir).filePath(name);
            if (QFileInfo(p).isExecutable())
                return p;
        }
        QString p = QStandardPaths::findExecutable(name);
        if (p.isEmpty())
            p = QStandardPaths::findExecutable(
                name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/bin")});
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

bool isCompleteDump(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size <= 0)
        return false;
    f.seek(qMax<qint64>(0, size - 512));
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray l = it->trimmed();
        if (l.isEmpty())
            continue;
        return l.startsWith("-- Dump completed");
    }
    return false;
}

bool dumpDatabase(const DbToolConfig &cfg, const QString &file, int scaleSecs, const ToolWatch &watch,
                  QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString tool = findDbTool(cfg.binDir, {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    if (tool.isEmpty())
        return fail(QStringLiteral("找不到数据库备份程序 mariadb-dump。"));

    const QString kind = QStringLiteral("备份文件");
    const QFileInfo target(file);
    // Created readable by the owner only: the dump holds every record.
    QTemporaryFile part(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        return fail(kv::fileErrorText(kv::FileAccess::Write, file, part, kind));
    part.close();
    // The tool says a full disk in English only: a dump that stopped with
    // no room left on the folder's disk is told in our words.
    auto diskFull = [&] {
        struct statvfs vfs;
        return ::statvfs(QFile::encodeName(target.absolutePath()).constData(), &vfs) == 0 && vfs.f_bavail == 0;
    };

    ToolRun run;
    run.program = tool;
    run.what = QStringLiteral("导出数据");
    run.args = {QStringLiteral("--single-transaction"), QStringLiteral("--routines"), QStringLiteral("--triggers"),
                cfg.database};
    run.outputFile = part.fileName();
    run.scaleSecs = scaleSecs;
    QString why;
    if (!runTool(cfg, run, watch, &why))
        return fail(diskFull() ? kv::fileErrorText(kv::FileAccess::Write, file, ENOSPC, kind) : why);
    if (!isCompleteDump(part.fileName()))
        return fail(diskFull() ? kv::fileErrorText(kv::FileAccess::Write, file, ENOSPC, kind)
                               : QStringLiteral("备份文件不完整，备份没有成功。"));
    // Replaces an earlier file of the same name in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(file).constData()) != 0)
        return fail(kv::fileErrorText(kv::FileAccess::Write, file, errno, kind));
    part.setAutoRemove(false);
    return true;
}

QString restoreScratchName(const QString &database) { return database + QStringLiteral("_restore"); }

QString restoreRetiredName(const QString &database) { return database + QStringLiteral("_retired"); }

namespace {

QString ident(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, sql, {}, error);
}

QStringList baseTables(const QSqlDatabase &db, const QString &schema, bool *ok, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    QStringList out;
    *ok = kv::db::exec(q,
                       QStringLiteral("select table_name from information_schema.tables where table_schema=? "
                                      "and table_type='BASE TABLE' order by table_name"),
                       {schema}, error);
    while (*ok && q.next())
        out << q.value(0).toString();
    return out;
}

// A connection of its own to the database server `cfg` names, for work
// on a thread of its own: opened and removed on that thread.
class OwnConnection {
public:
    OwnConnection(const DbToolConfig &cfg, const QString &database, QString *error)
        : m_name(QStringLiteral("kvserver_restore_%1").arg(s_count.fetchAndAddRelaxed(1)))
    {
        kv::db::ConnParams p = cfg.serverParams();
        p.database = database;
        m_db = kv::db::openMySql(m_name, p, error);
    }
    ~OwnConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }

private:
    inline static QAtomicInt s_count;
    QString m_name;
    QSqlDatabase m_db;
};

// Runs `work` on a thread of its own while the calling thread's event
// loop turns (windows repaint, timers and sockets are served). Every
// 100 ms watch.progress gets the share of `total` that *done has reached
// (0-99). After the safety cap, keepWaiting is asked; a "no" sets *stop,
// and `work` is expected to end soon after. When the loop is ended from
// outside (the program is ending) *stop is set likewise; the thread is
// always waited for.
bool runOnThread(const std::function<bool()> &work, const ToolWatch &watch, const std::atomic<qint64> *done,
                 qint64 total, std::atomic_bool *stop)
{
    bool ok = false;
    QThread *thread = QThread::create([&] { ok = work(); });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    const qint64 capMs = qMax(1, watch.capSecs) * 1000LL;
    qint64 nextCapMs = capMs;
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (watch.progress && done && total > 0)
            watch.progress(int(qMin<qint64>(99, done->load(std::memory_order_relaxed) * 100 / total)));
        if (clock.elapsed() < nextCapMs || !watch.keepWaiting || stop->load())
            return;
        ticker.stop();
        const bool wait = watch.keepWaiting(int(clock.elapsed() / 60000));
        nextCapMs = clock.elapsed() + capMs;
        if (!wait)
            stop->store(true);
        ticker.start();
    });
    thread->start();
    ticker.start();
    if (!thread->isFinished())
        loop.exec();
    ticker.stop();
    if (!thread->isFinished())
        stop->store(true);   // the loop was ended from outside
    thread->wait();
    delete thread;
    return ok;
}

// The shop's tables in `scratch`, made as a new database gets them: the
// system's own definitions with every upgrade, never the file's.
bool makeScratchTables(QSqlDatabase &db, const QString &scratch, QString *error)
{
    QString err;
    const QStringList statements = kv::schema::tableStatements(&err);
    if (statements.isEmpty() || !run(db, QStringLiteral("use ") + ident(scratch), &err)) {
        if (error)
            *error = err;
        return false;
    }
    for (const QString &s : statements)
        if (!run(db, s, error))
            return false;
    return upgradeDatabase(db, scratch, error);
}

// The rows every shop database holds: the walk-in customer, the
// administrator and the settings row.
QList<SeedRow> shopSeedRows()
{
    return {{QStringLiteral("hyxx"), QStringLiteral("hykh"), QStringLiteral("0000"),
             QStringLiteral("无卡客户（会员卡号“0000”）")},
            {QStringLiteral("operator"), QStringLiteral("czy"), QStringLiteral("系统管理员"),
             QStringLiteral("操作员“系统管理员”")},
            {QStringLiteral("baseset"), QString(), QString(), QStringLiteral("系统设置")}};
}

// Runs an INSERT of ours. Prepared only with `binds`, and then its text
// holds no literal (RowBatch): nothing in it is taken for a placeholder.
bool insertRows(QSqlDatabase &db, const QByteArray &sql, const QVariantList &binds, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    const QString text = QString::fromUtf8(sql);
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(text);
    } else {
        ok = q.prepare(text);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok && error)
        *error = kv::db::lastError(q);
    return ok;
}

// The operator's name of a column of a unique key.
QString keyCaption(const QString &table, const QString &column)
{
    const QString caption = columnCaption(table, column);
    if (caption.isEmpty() && column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("编号");
    return caption;
}

// The unique key of `b`'s table that the row `i` of `b` repeats, as the
// operator reads it (会员卡号“7001”); empty when it cannot be told. The
// row is written alone into a table of the same columns without keys and
// met with the rows already written on each unique key.
QString repeatedKey(QSqlDatabase &db, const QString &scratch, const RowBatch &b, int i)
{
    const QString table = b.table->name;
    const QString rows = ident(scratch) + QLatin1Char('.') + ident(table);
    const QString probe = ident(scratch) + QStringLiteral(".`kv_restore_row`");
    if (!run(db,
             QStringLiteral("create temporary table ") + probe + QStringLiteral(" as select ")
                 + QString::fromUtf8(b.columns) + QStringLiteral(" from ") + rows + QStringLiteral(" limit 0"),
             nullptr))
        return QString();
    QString out;
    if (insertRows(db, "INSERT INTO " + probe.toUtf8() + " (" + b.columns + ") VALUES " + b.rowValues(i), b.binds,
                   nullptr)) {
        QSqlQuery keys = kv::db::query(db);
        QMap<QString, QStringList> unique;
        if (kv::db::exec(keys,
                         QStringLiteral("select index_name, column_name from information_schema.statistics "
                                        "where table_schema=? and table_name=? and non_unique=0 "
                                        "order by index_name, seq_in_index"),
                         {scratch, table}))
            while (keys.next())
                unique[keys.value(0).toString()] << keys.value(1).toString();
        for (auto it = unique.cbegin(); it != unique.cend() && out.isEmpty(); ++it) {
            QStringList on;
            for (const QString &c : it.value())
                on << QStringLiteral("s.") + ident(c) + QStringLiteral(" = d.") + ident(c);
            QSqlQuery q = kv::db::query(db);
            QStringList selected;
            for (const QString &c : it.value())
                selected << QStringLiteral("d.") + ident(c);
            if (!kv::db::exec(q,
                              QStringLiteral("select ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" from ")
                                  + probe + QStringLiteral(" d join ") + rows + QStringLiteral(" s on ")
                                  + on.join(QStringLiteral(" and ")) + QStringLiteral(" limit 1"))
                || !q.next())
                continue;
            QStringList named;
            for (int k = 0; k < it.value().size(); ++k) {
                const QString caption = keyCaption(table, it.value().at(k));
                const QString value = QStringLiteral("“") + shownText(q.value(k).toString().toUtf8())
                    + QStringLiteral("”");
                named << (caption.isEmpty() ? QStringLiteral("字段“%1”的值").arg(it.value().at(k)) : caption) + value;
            }
            out = named.join(QStringLiteral("、"));
        }
    }
    run(db, QStringLiteral("drop temporary table if exists ") + probe, nullptr);
    return out;
}

// Why the rows of `b` could not be written into `scratch`, in our words
// before the database's. The failed statement wrote none of its rows; a
// batch of several is written again a row at a time to find the row and
// its line. A row repeating a unique key is named by its column and value,
// which says it all: the database's words are left out there.
QString batchRefusal(QSqlDatabase &db, const QString &scratch, const RowBatch &b, QSqlError error)
{
    int failed = b.rows == 1 ? 0 : -1;
    for (int i = 0; b.rows > 1 && i < b.rows; ++i) {
        if (!insertRows(db, b.rowStatement(scratch, i), {}, &error)) {
            failed = i;
            break;
        }
    }
    if (failed < 0)
        return (b.firstLine == b.lastLine
                    ? QStringLiteral("备份文件第%1行的数据不能写入数据表“%3”：").arg(b.firstLine)
                    : QStringLiteral("备份文件第%1行至第%2行的数据不能写入数据表“%3”：").arg(b.firstLine).arg(b.lastLine))
                   .arg(b.table->name)
            + error.text();
    const qint64 line = b.rowLines.value(failed, b.firstLine);
    if (kv::db::isDuplicateKey(error)) {
        const QString repeated = repeatedKey(db, scratch, b, failed);
        if (!repeated.isEmpty())
            return QStringLiteral("备份文件第%1行：数据表“%2”中%3重复，这样的数据不能写入。")
                .arg(line)
                .arg(b.table->name, repeated);
    }
    return QStringLiteral("备份文件第%1行的数据不能写入数据表“%2”：").arg(line).arg(b.table->name) + error.text();
}

// `text` without the names of the restore's scratch databases, which mean
// nothing to the operator: what the database names in them (`hyxx`.`bkrq`)
// is named as the shop's.
QString withoutScratchNames(QString text, const QString &live)
{
    for (const QString &scratch : {restoreScratchName(live), restoreRetiredName(live)}) {
        text.replace(ident(scratch) + QLatin1Char('.'), QString());
        text.replace(scratch + QLatin1Char('.'), QString());
        text.replace(scratch, live);
    }
    return text;
}

// Steps 2 to 5 of restoreDatabase on the open connection `db`.
bool restoreThroughScratch(QSqlDatabase &db, const DbToolConfig &cfg, const QString &file,
                           std::atomic<qint64> *read, std::atomic_bool *stop, QString *error)
{
    const QString live = cfg.database;
    const QString scratch = restoreScratchName(live);
    const QString retired = restoreRetiredName(live);
    auto fail = [&](const QString &why) {
        if (error)
            *error = withoutScratchNames(why, live);
        return false;
    };
    QString err;

    // The live database's character set for the scratch ones.
    QSqlQuery cs = kv::db::query(db);
    if (!kv::db::exec(cs,
                      QStringLiteral("select default_character_set_name, default_collation_name "
                                     "from information_schema.schemata where schema_name=?"),
                      {live}, &err))
        return fail(err);
    if (!cs.next())
        return fail(QStringLiteral("数据库 %1 不存在。").arg(live));
    const QString charset = cs.value(0).toString();
    const QString collation = cs.value(1).toString();
    auto createDatabase = [&](const QString &name) {
        return run(db,
                   QStringLiteral("create database ") + ident(name) + QStringLiteral(" character set ") + charset
                       + QStringLiteral(" collate ") + collation,
                   &err);
    };
    auto dropScratch = [&] { run(db, QStringLiteral("drop database if exists ") + ident(scratch), nullptr); };

    // Left-overs of an earlier restore that was stopped go first.
    if (!dropRestoreLeftovers(db, live, &err) || !createDatabase(scratch))
        return fail(QStringLiteral("无法建立恢复用的临时数据库：") + err);
    if (!makeScratchTables(db, scratch, &err)) {
        dropScratch();
        return fail(QStringLiteral("无法建立恢复用的数据表：") + err);
    }
    ShopSchema schema;
    if (!schema.read(db, scratch, &err)) {
        dropScratch();
        return fail(err);
    }
    schema.setSeedRows(shopSeedRows());

    // The values, through statements of ours. Strict: a value a column
    // cannot hold is refused, never cut; a 0 in a counter column stays 0.
    if (!run(db,
             QStringLiteral("set session sql_mode='NO_AUTO_VALUE_ON_ZERO,STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'"),
             &err)) {
        dropScratch();
        return fail(err);
    }
    const BackupReader::Sink sink = [&](const RowBatch &b, QString *why) {
        QSqlError error;
        if (insertRows(db, b.statement(scratch), b.binds, &error))
            return true;
        *why = batchRefusal(db, scratch, b, error);
        return false;
    };
    QHash<QString, quint64> counters;
    if (!readBackupFile(file, schema, sink, &err, stop, read, &counters)) {
        dropScratch();
        return fail(err);
    }
    // The tables' counters as the backup had them, where they stand above
    // the ones the rows gave (the database keeps each above the largest
    // number of its rows whatever it is given).
    QHash<QString, quint64> loadedCounters;
    {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q,
                          QStringLiteral("select table_name, auto_increment from information_schema.tables "
                                         "where table_schema=? and auto_increment is not null"),
                          {scratch}, &err)) {
            dropScratch();
            return fail(err);
        }
        while (q.next())
            loadedCounters.insert(q.value(0).toString(), q.value(1).toULongLong());
    }
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        if (it.value() <= loadedCounters.value(it.key()))
            continue;
        if (!run(db,
                 QStringLiteral("alter table ") + ident(scratch) + QLatin1Char('.') + ident(it.key())
                     + QStringLiteral(" auto_increment = ") + QString::number(it.value()),
                 &err)) {
            dropScratch();
            return fail(QStringLiteral("无法恢复数据表“%1”的自动编号：").arg(it.key()) + err);
        }
    }

    // The swap: one statement, all or nothing. The shop's tables of the
    // live database move aside and the scratch ones take their place; any
    // other table of the live database stays as it is. A session still
    // holding a table makes it fail after a while instead of waiting for ever.
    bool ok = false;
    const QStringList liveTables = baseTables(db, live, &ok, &err);
    if (!ok) {
        dropScratch();
        return fail(err);
    }
    const QStringList loaded = schema.tableNames();
    if (!createDatabase(retired)) {
        dropScratch();
        return fail(QStringLiteral("无法建立恢复用的临时数据库：") + err);
    }
    QStringList pairs;
    for (const QString &t : loaded)
        if (liveTables.contains(t))
            pairs << ident(live) + QLatin1Char('.') + ident(t) + QStringLiteral(" to ") + ident(retired)
                    + QLatin1Char('.') + ident(t);
    for (const QString &t : loaded)
        pairs << ident(scratch) + QLatin1Char('.') + ident(t) + QStringLiteral(" to ") + ident(live)
                + QLatin1Char('.') + ident(t);
    run(db, QStringLiteral("set session lock_wait_timeout=60"), nullptr);
    if (!run(db, QStringLiteral("rename table ") + pairs.join(QStringLiteral(", ")), &err)) {
        dropScratch();
        run(db, QStringLiteral("drop database if exists ") + ident(retired), nullptr);
        return fail(QStringLiteral("替换数据表失败，当前数据没有改动：") + err);
    }
    // The earlier tables are in the safety dump.
    run(db, QStringLiteral("drop database if exists ") + ident(retired), nullptr);
    dropScratch();
    return true;
}

// The names of the tables the system's schema makes.
QStringList schemaTableNames(QString *error)
{
    static const QRegularExpression name(QStringLiteral("^CREATE TABLE `([^`]+)`"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &s : kv::schema::tableStatements(error)) {
        const QRegularExpressionMatch m = name.match(s);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

qint64 fileSize(const QString &file) { return qMax<qint64>(1, QFileInfo(file).size()); }

} // namespace

bool checkBackupFile(const DbToolConfig &cfg, const QString &file, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("找不到文件：") + file);
    if (!isCompleteDump(file))
        return fail(QStringLiteral("备份文件不完整。"));
    std::atomic_bool stop{false};
    QString reason;
    const bool ok = runOnThread(
        [&] {
            // The shop's tables as the live database has them (the
            // system's tables, with every upgrade); the load reads the file
            // again against the scratch database's.
            QString err;
            OwnConnection conn(cfg, QString(), &err);
            ShopSchema schema;
            const QStringList names = schemaTableNames(&err);
            if (names.isEmpty() || !conn.isOpen() || !schema.read(conn.db(), cfg.database, &err)) {
                reason = QStringLiteral("读不到本店数据库的数据表：") + err;
                return false;
            }
            schema.keepOnly(names);
            schema.setSeedRows(shopSeedRows());
            return readBackupFile(file, schema, {}, &reason, &stop);
        },
        ToolWatch(), nullptr, 0, &stop);
    return ok || fail(reason);
}

bool dropRestoreLeftovers(const QSqlDatabase &db, const QString &database, QString *error)
{
    QSqlDatabase d = db;
    return run(d, QStringLiteral("drop database if exists ") + ident(restoreScratchName(database)), error)
        && run(d, QStringLiteral("drop database if exists ") + ident(restoreRetiredName(database)), error);
}

bool restoreDatabase(const DbToolConfig &cfg, const QString &file, const ToolWatch &watch, QString *error)
{
    QString why;
    if (!isCompleteDump(file)) {
        if (error)
            *error = QStringLiteral("备份文件不完整，为了数据安全不能恢复！");
        return false;
    }
    std::atomic_bool stop{false};
    std::atomic<qint64> read{0};
    const bool ok = runOnThread(
        [&] {
            OwnConnection conn(cfg, QString(), &why);
            return conn.isOpen() && restoreThroughScratch(conn.db(), cfg, file, &read, &stop, &why);
        },
        watch, &read, fileSize(file), &stop);
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace kvs
