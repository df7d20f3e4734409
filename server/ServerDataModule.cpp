#include "server/ServerDataModule.h"

#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/IniFile.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "common/Schema.h"
#include "server/BackupTool.h"
#include "server/DatabaseWatch.h"
#include "server/MariaDbService.h"
#include "server/SerDataSetWindow.h"
#include "server/ServerErrors.h"
#include "server/ServerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>

namespace kvs {

using kv::db::literal;

TDM *DM = nullptr;

const QString TDM::kConnName = QStringLiteral("kvserver_FDCon1");

namespace {

const QString kSetupConn = QStringLiteral("kvserver_setup");

bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, sql, {}, error);
}

} // namespace

QString configuredMariaDbDir()
{
    kv::IniFile conf(kv::paths::shipped(QStringLiteral("kvmember.conf")));
    const QString dir = conf.value(QStringLiteral("Install"), QStringLiteral("MariaDbDir")).trimmed();
    if (!dir.isEmpty())
        return dir;
    const QString own = kv::paths::inHome(QStringLiteral("mysql/bin"));
    if (QFileInfo(QDir(own).filePath(QStringLiteral("mariadbd"))).isExecutable())
        return own;
    return QString();
}

bool upgradeDatabase(QSqlDatabase rootDb, const QString &database, QString *error)
{
    const QString schema = rootDb.driver()->escapeIdentifier(database, QSqlDriver::TableName);
    auto alter = [&](const char *table, const QString &changes) {
        return run(rootDb, QStringLiteral("alter table ") + schema + QLatin1Char('.') + QLatin1String(table)
                               + QLatin1Char(' ') + changes,
                   error);
    };
    // The name index of the member lookup and the card-level indexes (see
    // the hyxx block of the script), and the indexes the sums of a period
    // read alone (xfxx, xfsp). A database that has them already is left as
    // it is.
    return alter("hyxx", QStringLiteral("add column if not exists `hyxm_other` VARCHAR(50) AS "
                                        "(IF(`hyxm` REGEXP '[^一-龥]', `hyxm`, NULL)) PERSISTENT INVISIBLE, "
                                        "add key if not exists `ix_hyxx_hyxm_other` (`hyxm_other`), "
                                        "add key if not exists `ix_hyxx_zkk` (`zkk`), "
                                        "add key if not exists `ix_hyxx_czk` (`czk`), "
                                        "add key if not exists `ix_hyxx_jck` (`jck`)"))
           && alter("xfxx", QStringLiteral("drop key if exists `ix_xfxx_xfrq`, drop key if exists `ix_xfxx_czy_xfrq`, "
                                           "drop key if exists `ix_xfxx_czy_sums`, "
                                           "add key if not exists `ix_xfxx_xfrq_sums` "
                                           "(`xfrq`, `czy`, `xj`, `czk`, `xfje`, `sdjf`), "
                                           "add key if not exists `ix_xfxx_czy_xfrq_sums` "
                                           "(`czy`, `xfrq`, `id`, `xj`, `czk`, `xfje`, `sdjf`)"))
           && alter("xfsp", QStringLiteral("add key if not exists `ix_xfsp_lbid_sums` (`lbid`, `sl`, `hjje`, `sdjf`), "
                                           "add key if not exists `ix_xfsp_xfrq_sums` "
                                           "(`xfrq`, `xfid`, `sl`, `hjje`, `sdjf`)"));
}

bool grantRestoreScratch(QSqlDatabase rootDb, const kv::InstallSettings &s, QString *error)
{
    if (s.remoteDbUser.isEmpty())
        return true;
    // A restore loads the backup into a scratch database and swaps the
    // tables in from there; the account restores in remote mode.
    const QString account = literal(rootDb, s.remoteDbUser) + QStringLiteral("@'%'");
    for (const QString &scratch : {restoreScratchName(s.databaseName), restoreRetiredName(s.databaseName)}) {
        QString pattern = scratch;
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        if (!run(rootDb,
                 QStringLiteral("grant all privileges on ")
                     + rootDb.driver()->escapeIdentifier(pattern, QSqlDriver::TableName) + QStringLiteral(".* to ")
                     + account,
                 error))
            return false;
    }
    return true;
}

bool provisionDatabase(QSqlDatabase rootDb, const kv::InstallSettings &s, QString *error)
{
    // Anonymous accounts would shadow the remote account on this computer.
    {
        QSqlQuery q = kv::db::query(rootDb);
        if (!kv::db::exec(q, QStringLiteral("select Host from mysql.user where User=''"), {}, error))
            return false;
        QStringList hosts;
        while (q.next())
            hosts << q.value(0).toString();
        for (const QString &h : hosts)
            if (!run(rootDb, QStringLiteral("drop user ''@") + literal(rootDb, h), error))
                return false;
    }
    if (!kv::schema::loadDatabase(rootDb, s.databaseName, error))
        return false;
    const QString account = literal(rootDb, s.remoteDbUser) + QStringLiteral("@'%'");
    const QString password = literal(rootDb, s.remoteDbPassword);
    const QString dbName = rootDb.driver()->escapeIdentifier(s.databaseName, QSqlDriver::TableName);
    if (!s.remoteDbUser.isEmpty()) {
        if (!run(rootDb, QStringLiteral("create user if not exists ") + account + QStringLiteral(" identified by ") + password,
                 error)
            || !run(rootDb, QStringLiteral("alter user ") + account + QStringLiteral(" identified by ") + password, error)
            || !run(rootDb, QStringLiteral("grant all privileges on ") + dbName + QStringLiteral(".* to ") + account,
                    error))
            return false;
        if (!grantRestoreScratch(rootDb, s, error))
            return false;
    }
    return true;
}

bool writeDefaultSettings(QString *error)
{
    return writeServerSettings(connectionDescription(true, QString(), QString()), QStringLiteral("127.0.0.1"),
                               kDefaultListenPort, QStringLiteral("1"), error);
}

TDM::TDM(QObject *parent) : QObject(parent) {}

TDM::~TDM() { DataModuleDestroy(); }

QSqlDatabase TDM::FDCon1() const { return QSqlDatabase::database(kConnName, false); }

bool TDM::isConnected() const { return QSqlDatabase::contains(kConnName) && FDCon1().isOpen(); }

bool TDM::openDatabase(bool local, const QString &host, QString *error)
{
    const kv::InstallSettings &is = kv::InstallSettings::get();
    kv::db::ConnParams p;
    p.port = is.databasePort;
    p.database = is.databaseName;
    if (local) {
        p.host = QStringLiteral("127.0.0.1");
        p.user = is.localDbUser;
        p.password = is.localDbPassword;
    } else {
        // The database of another computer keeps its own lock wait.
        p.host = host;
        p.user = is.remoteDbUser;
        p.password = is.remoteDbPassword;
        p.lockWaitSecs = 0;
    }
    QString err;
    const QSqlDatabase db = kv::db::openMySql(kConnName, p, &err);
    if (!db.isOpen()) {
        if (error)
            *error = err;
        return false;
    }
    return true;
}

bool TDM::fail(const QString &text)
{
    m_failed = true;
    kv::error(nullptr, text);
    return false;
}

bool TDM::ensureDatabase(QString *error)
{
    // Our own instance holds the shop database from its first start on: a
    // new (or unfinished) one gets the schema, seed rows and remote account.
    const kv::InstallSettings &is = kv::InstallSettings::get();
    kv::db::ConnParams p;
    p.port = is.databasePort;
    p.user = is.localDbUser;
    p.password = m_fresh ? QString() : is.localDbPassword;
    p.database = QString();
    bool ok = true;
    {
        QString err;
        QSqlDatabase db = kv::db::openMySql(kSetupConn, p, &err);
        if (!db.isOpen() && !m_fresh && !is.localDbPassword.isEmpty()) {
            p.password = QString();   // set up before its password was set
            db = kv::db::openMySql(kSetupConn, p, &err);
        }
        if (!db.isOpen()) {
            // Not reachable with the local account: another administrator
            // runs this instance; the settings decide how to connect.
            if (m_fresh) {
                ok = false;
                if (error)
                    *error = err;
            }
        } else {
            const QVariant n = kv::db::scalar(
                db, QStringLiteral("select count(*) from information_schema.schemata where schema_name=?"),
                {is.databaseName}, &err);
            if (!n.isValid()) {
                ok = false;
            } else if (n.toInt() > 0) {
                // Installations set up before the restore used a scratch
                // database get its rights now (a failure only matters to a
                // later restore, which then reports it).
                grantRestoreScratch(db, is, nullptr);
                ok = upgradeDatabase(db, is.databaseName, &err);
            } else {
                ok = provisionDatabase(db, is, &err);
                if (ok && !is.localDbPassword.isEmpty() && p.password.isEmpty()) {
                    QSqlQuery q = kv::db::query(db);
                    ok = kv::db::exec(q, QStringLiteral("select Host from mysql.user where User=?"), {is.localDbUser},
                                      &err);
                    QStringList hosts;
                    while (ok && q.next())
                        hosts << q.value(0).toString();
                    for (const QString &h : hosts)
                        if (ok)
                            ok = run(db,
                                     QStringLiteral("alter user ") + literal(db, is.localDbUser) + QLatin1Char('@')
                                         + literal(db, h) + QStringLiteral(" identified by ")
                                         + literal(db, is.localDbPassword),
                                     &err);
                }
            }
            if (!ok && error)
                *error = err;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(kSetupConn);
    return ok;
}

bool TDM::DataModuleCreate(const std::function<void(const QString &)> &status)
{
    auto say = [&](const QString &t) {
        if (status)
            status(t);
    };
    const kv::InstallSettings &is = kv::InstallSettings::get();
    MariaDbConfig cfg;
    cfg.home = kv::paths::home();
    cfg.binDir = configuredMariaDbDir();
    cfg.port = is.databasePort;
    cfg.adminUser = is.localDbUser;
    cfg.adminPassword = is.localDbPassword;
    delete m_watch;
    m_watch = nullptr;
    delete m_service;
    m_service = new MariaDbService(cfg, this);
    m_watch = new DatabaseWatch(
        m_service, [this](QString *e) { return openDatabase(LocalDbMode, DbServerHost, e); }, this);

    QString err;
    if (!m_service->writeOptionFile(&err))
        return fail(err);
    say(QStringLiteral("开始加载数据库..."));
    m_fresh = m_service->needsInitialisation();
    if (m_stopRequested)
        return false;
    if (m_fresh && !m_service->initialise(&err))
        return fail(err);
    say(QStringLiteral("数据库加载完成"));
    say(QStringLiteral("开始启动MySql服务..."));
    if (m_stopRequested)
        return false;
    if (!m_service->start(&err))
        return fail(err);
    if (!ensureDatabase(&err))
        return fail(QStringLiteral("数据库初始化失败：") + err);
    say(QStringLiteral("MySql服务启动完成，准备启动软件..."));

    if (!settingsFileExists() && m_fresh) {
        // A new installation on this computer: the database is our own.
        if (!writeDefaultSettings(&err))
            return fail(err);
    }
    // A file with the port alone (set after a run without settings) asks
    // for the connection like a missing one; so does a file that cannot be
    // read (too large, damaged), once that is said.
    const ServerSettings s = readServerSettings();
    if (s.unreadable)
        kv::warn(nullptr, kUnreadableSettingsText);
    if (!s.unreadable && !s.stage.trimmed().isEmpty()) {
        DsnText = s.dsn;
        DbServerHost = s.server;
        LocalDbMode = s.stage.trimmed().toInt() == 1;
        if (!openDatabase(LocalDbMode, DbServerHost, &err))
            return fail(failureText(QStringLiteral("连接数据库失败！"), err));
        started();
        return true;
    }

    if (m_stopRequested)
        return false;
    TfrmSerData_Set w(this);
    w.exec();
    if (w.saved())
        return false;   // the operator starts the program again
    if (!isConnected())
        return false;
    // Closed after a successful test without saving: the tested values hold for this run.
    LocalDbMode = w.testedLocal();
    DbServerHost = w.testedHost();
    DsnText = w.testedDescription();
    started();
    return true;
}

void TDM::started()
{
    // A restore that was killed left a part of the shop's data in its
    // scratch database: gone before anyone works. Should that fail, the
    // next restore drops it first all the same.
    dropRestoreLeftovers(FDCon1(), kv::InstallSettings::get().databaseName);
    m_watch->start();
}

void TDM::DataModuleDestroy()
{
    if (m_watch)
        m_watch->stop();   // the stop below is asked for
    if (QSqlDatabase::contains(kConnName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnName);
    }
    if (m_service && m_service->pid() > 0) {
        QString err;
        if (!m_service->stop(&err))
            kv::error(nullptr, err);
    }
}

} // namespace kvs
