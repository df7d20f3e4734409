#include "server/BackupTool.h"

#include "common/Db.h"
#include "common/FileErrors.h"
#include "common/InstallSettings.h"
#include "server/BackupScan.h"
#include "server/ServerDataModule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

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
    QString inputFile;     // stdin, when set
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
    if (!run.inputFile.isEmpty())
        p.setStandardInputFile(run.inputFile);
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

bool helpOffersSandbox(const QByteArray &helpText)
{
    for (const QByteArray &line : helpText.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("--sandbox") && (l.size() == 9 || l.at(9) == ' ' || l.at(9) == '\t'))
            return true;
    }
    return false;
}

QString restoreClient(const DbToolConfig &cfg, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString tool = findDbTool(cfg.binDir, {QStringLiteral("mariadb"), QStringLiteral("mysql")});
    if (tool.isEmpty())
        return fail(QStringLiteral("找不到数据库程序 mariadb，请安装 mariadb-client。"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {QStringLiteral("--no-defaults"), QStringLiteral("--help")});
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
        return fail(QStringLiteral("无法运行数据库程序 %1：").arg(tool) + p.errorString());
    }
    if (!helpOffersSandbox(p.readAll()))
        return fail(QStringLiteral("本机的数据库程序 %1 没有沙盒模式（--sandbox，MariaDB 10.11.8 起才有），"
                                   "用它恢复数据不安全，请先升级数据库程序。")
                        .arg(tool));
    return tool;
}

QString restoreScratchName(const QString &database) { return database + QStringLiteral("_restore"); }

QString restoreRetiredName(const QString &database) { return database + QStringLiteral("_retired"); }

namespace {

const QString kRestoreConn = QStringLiteral("kvserver_restore");

QString ident(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// The account the command-line client loads a backup with: rights on the
// scratch database only, a random password that is never shown or logged
// (it reaches the client through the private option file), created for one
// restore and dropped after it, also when the restore fails.
class LoadAccount {
public:
    explicit LoadAccount(QSqlDatabase &db) : m_db(db) {}
    ~LoadAccount() { drop(); }
    LoadAccount(const LoadAccount &) = delete;
    LoadAccount &operator=(const LoadAccount &) = delete;

    // Creates the account and puts it into *tool. An administrator that may
    // not create accounts (the settings' account of a database on another
    // computer) leaves *tool as it is: its rights are those of the shop
    // database and the restore's scratch databases only.
    bool create(const QString &scratch, DbToolConfig *tool, QString *error)
    {
        dropLeftOvers();
        QString host;
        {
            QSqlQuery q = kv::db::query(m_db);
            if (!kv::db::exec(q, QStringLiteral("select substring_index(user(), '@', -1)"), {}, error) || !q.next())
                return false;
            host = q.value(0).toString();
        }
        const QString user = kLoadAccountPrefix + randomText(12, "0123456789abcdef");
        const QString password = randomText(32, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
        const QString account = kv::db::literal(m_db, user) + QLatin1Char('@') + kv::db::literal(m_db, host);
        QSqlQuery q = kv::db::query(m_db);
        // Only the password's hash reaches the server (and its binary log).
        const QByteArray hash =
            QCryptographicHash::hash(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1),
                                     QCryptographicHash::Sha1)
                .toHex()
                .toUpper();
        QSqlError refused;
        if (!kv::db::exec(q, QStringLiteral("create user ") + account + QStringLiteral(" identified by password ")
                                 + kv::db::literal(m_db, QLatin1Char('*') + QString::fromLatin1(hash)),
                          {}, &refused)) {
            if (error)
                *error = refused.text();
            // 1227: this account may not create accounts.
            return refused.nativeErrorCode() == QLatin1String("1227");
        }
        m_account = account;
        QString pattern = scratch;
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        if (!kv::db::exec(q,
                          QStringLiteral("grant select, insert, update, delete, create, drop, alter, index, "
                                         "lock tables, references on ")
                              + ident(pattern) + QStringLiteral(".* to ") + account,
                          {}, error))
            return false;
        tool->user = user;
        tool->password = password;
        return true;
    }

    void drop()
    {
        if (m_account.isEmpty())
            return;
        QSqlQuery q = kv::db::query(m_db);
        kv::db::exec(q, QStringLiteral("drop user if exists ") + m_account);
        m_account.clear();
    }

private:
    static QString randomText(int length, const char *alphabet)
    {
        const QByteArray chars(alphabet);
        QString out;
        for (int i = 0; i < length; ++i)
            out += QLatin1Char(chars.at(int(QRandomGenerator::system()->bounded(quint32(chars.size())))));
        return out;
    }

    // Accounts of a restore that the server's end cut short.
    void dropLeftOvers()
    {
        QSqlQuery q = kv::db::query(m_db);
        if (!kv::db::exec(q, QStringLiteral("select user, host from mysql.user where user like ?"),
                          {QString(kLoadAccountPrefix).replace(QLatin1Char('_'), QStringLiteral("\\_"))
                           + QLatin1Char('%')}))
            return;   // not readable with this account: nothing of ours there
        QStringList accounts;
        while (q.next())
            accounts << kv::db::literal(m_db, q.value(0).toString()) + QLatin1Char('@')
                    + kv::db::literal(m_db, q.value(1).toString());
        for (const QString &a : accounts)
            kv::db::exec(q, QStringLiteral("drop user if exists ") + a);
    }

    inline static const QString kLoadAccountPrefix = QStringLiteral("kvload_");
    QSqlDatabase &m_db;
    QString m_account;
};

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

bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, sql, {}, error);
}

// Steps 2 to 5 of restoreDatabase on the open connection `db`.
bool restoreThroughScratch(QSqlDatabase &db, const DbToolConfig &cfg, const QString &tool, const QString &file,
                           int scaleSecs, const ToolWatch &watch, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString live = cfg.database;
    const QString scratch = restoreScratchName(live);
    const QString retired = restoreRetiredName(live);
    QString err;

    // The live database's character set for the scratch one.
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

    // Left-overs of an earlier restore that was stopped go first.
    if (!run(db, QStringLiteral("drop database if exists ") + ident(scratch), &err)
        || !run(db, QStringLiteral("drop database if exists ") + ident(retired), &err)
        || !run(db,
                QStringLiteral("create database ") + ident(scratch) + QStringLiteral(" character set ") + charset
                    + QStringLiteral(" collate ") + collation,
                &err))
        return fail(QStringLiteral("无法建立恢复用的临时数据库：") + err);

    auto dropScratch = [&] {
        // A loading session may still run on the server after its client
        // was stopped: it ends before its database goes.
        QSqlQuery q = kv::db::query(db);
        QList<qint64> ids;
        if (kv::db::exec(q,
                         QStringLiteral("select id from information_schema.processlist "
                                        "where db=? and id<>connection_id()"),
                         {scratch}))
            while (q.next())
                ids << q.value(0).toLongLong();
        for (qint64 id : ids)
            run(db, QStringLiteral("kill %1").arg(id), nullptr);
        run(db, QStringLiteral("drop database if exists ") + ident(scratch), nullptr);
    };

    DbToolConfig loadCfg = cfg;
    LoadAccount account(db);
    if (!account.create(scratch, &loadCfg, &err)) {
        dropScratch();
        return fail(QStringLiteral("无法建立恢复用的数据库账户：") + err);
    }
    ToolRun r;
    r.program = tool;
    r.what = QStringLiteral("载入备份文件");
    // In its sandbox the client runs no command that reaches files or
    // programs, reads no local file into a table, and runs only statements
    // for the scratch database.
    r.args = {QStringLiteral("--sandbox"), QStringLiteral("--local-infile=0"),
              QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--one-database"), scratch};
    r.inputFile = file;
    r.scaleSecs = scaleSecs;
    ToolWatch inner = watch;
    if (watch.progress)
        inner.progress = [&](int p) { watch.progress(p < 0 ? -1 : qMin(95, p)); };
    const bool ran = runTool(loadCfg, r, inner, &err);
    account.drop();
    if (!ran) {
        dropScratch();
        return fail(err);
    }

    // Checks: every live table, and the seed rows.
    bool ok = false;
    const QStringList liveTables = baseTables(db, live, &ok, &err);
    if (!ok) {
        dropScratch();
        return fail(err);
    }
    const QStringList loaded = baseTables(db, scratch, &ok, &err);
    if (!ok) {
        dropScratch();
        return fail(err);
    }
    QStringList missing;
    for (const QString &t : liveTables)
        if (!loaded.contains(t))
            missing << t;
    if (!missing.isEmpty()) {
        dropScratch();
        return fail(QStringLiteral("备份文件中缺少数据表：") + missing.join(QStringLiteral("、"))
                    + QStringLiteral("，为了数据安全不能恢复！"));
    }
    const struct {
        const char *table, *where;
    } seeds[] = {{"hyxx", "hykh='0000'"}, {"operator", "czy='系统管理员'"}, {"baseset", "1=1"}};
    for (const auto &seed : seeds) {
        if (!liveTables.contains(QLatin1String(seed.table)))
            continue;
        const QVariant n = kv::db::scalar(db,
                                          QStringLiteral("select count(*) from ") + ident(scratch)
                                              + QLatin1Char('.') + ident(QLatin1String(seed.table))
                                              + QStringLiteral(" where ") + QString::fromUtf8(seed.where),
                                          {}, &err);
        if (!n.isValid()) {
            dropScratch();
            return fail(err);
        }
        if (n.toInt() == 0) {
            dropScratch();
            return fail(QStringLiteral("备份文件中缺少初始数据（数据表 %1），为了数据安全不能恢复！")
                            .arg(QLatin1String(seed.table)));
        }
    }

    // The swap: one statement, all or nothing. A session still holding a
    // table makes it fail after a while instead of waiting for ever.
    if (!run(db, QStringLiteral("create database ") + ident(retired) + QStringLiteral(" character set ") + charset
                     + QStringLiteral(" collate ") + collation,
             &err)) {
        dropScratch();
        return fail(QStringLiteral("无法建立恢复用的临时数据库：") + err);
    }
    QStringList pairs;
    for (const QString &t : liveTables)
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

} // namespace

bool restoreDatabase(const DbToolConfig &cfg, const QString &file, int scaleSecs, const ToolWatch &watch,
                     QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString why;
    const QString tool = restoreClient(cfg, &why);
    if (tool.isEmpty())
        return fail(why);
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("找不到文件：") + file);
    if (!isCompleteDump(file))
        return fail(QStringLiteral("备份文件不完整，为了数据安全不能恢复！"));
    if (!scanBackupFileWaiting(file, &why))
        return fail(QStringLiteral("备份文件不合法，为了数据安全不能恢复：") + why);

    bool ok = false;
    {
        QSqlDatabase db = kv::db::openMySql(kRestoreConn, cfg.serverParams(), &why);
        if (db.isOpen())
            ok = restoreThroughScratch(db, cfg, tool, file, scaleSecs, watch, &why);
        db.close();
    }
    QSqlDatabase::removeDatabase(kRestoreConn);
    return ok || fail(why);
}

} // namespace kvs
