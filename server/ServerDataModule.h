#pragma once
// The server's data module: prepares, initialises and starts its MariaDB
// instance, reads the settings file and opens the database connection that
// every server window uses; at exit it closes the connection and stops the
// instance, waiting until the process has ended.
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kv {
struct InstallSettings;
}

namespace kvs {

class DatabaseWatch;
class MariaDbService;

class TDM : public QObject {
    Q_OBJECT
public:
    static const QString kConnName;

    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The start sequence; `status` shows the splash texts. False: the
    // program must end (the reason has been shown, or the settings were saved).
    bool DataModuleCreate(const std::function<void(const QString &)> &status);
    // The stop sequence: closes the connection, stops the instance and waits.
    void DataModuleDestroy();

    QSqlDatabase FDCon1() const;
    bool isConnected() const;
    // Opens FDCon1: the local account at 127.0.0.1, or the remote account at `host`.
    bool openDatabase(bool local, const QString &host, QString *error = nullptr);
    MariaDbService *service() const { return m_service; }
    // Watches the instance from the end of a successful start until the
    // stop sequence (restarts it and reconnects FDCon1 when it ends).
    DatabaseWatch *watch() const { return m_watch; }
    // True when this start initialised an empty data folder.
    bool freshInstall() const { return m_fresh; }
    // True when the start failed with an error (shown to the operator).
    bool failed() const { return m_failed; }
    // The program is asked to end (SIGTERM): the start goes no further.
    void requestStop() { m_stopRequested = true; }

    QString DbServerHost;     // database host from the settings (remote mode)
    bool LocalDbMode = false; // the database is on this computer
    QString DsnText;          // the stored connection description

private:
    bool fail(const QString &text);
    bool ensureDatabase(QString *error);
    // The connection is open at the start: the restore's left-overs go,
    // the instance is watched.
    void started();

    MariaDbService *m_service = nullptr;
    DatabaseWatch *m_watch = nullptr;
    bool m_fresh = false;
    bool m_failed = false;
    bool m_stopRequested = false;
};

// The data module of this run (set by main()).
extern TDM *DM;

// Folder of the MariaDB programs configured for this installation
// (MariaDbDir of kvmember.conf, else mysql/bin in the home folder when it
// holds mariadbd); empty: found on the PATH.
QString configuredMariaDbDir();

// Loads the shop database into a new instance and creates the remote
// account with rights on that database only (through `rootDb`, a
// connection of the local administrator). Anonymous accounts are removed.
bool provisionDatabase(QSqlDatabase rootDb, const kv::InstallSettings &settings, QString *error = nullptr);

// Brings a database made by an earlier version up to the script: the name
// index of the member lookup, the indexes of the sums of a period.
bool upgradeDatabase(QSqlDatabase rootDb, const QString &database, QString *error = nullptr);
// Gives the remote account its rights on the scratch databases of a restore.
bool grantRestoreScratch(QSqlDatabase rootDb, const kv::InstallSettings &settings, QString *error = nullptr);

// Writes the settings of a fresh installation whose database is on this
// computer: host 127.0.0.1, port 23000, Stage 1.
bool writeDefaultSettings(QString *error = nullptr);

} // namespace kvs
