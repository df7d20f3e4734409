#pragma once
// The restore window ("数据恢复..."), and the menu command that opens it
// behind its checks and the administrator's password.
#include "server/BackupTool.h"
#include "server/BackupUi.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kvs {

class ClientHub;

class Tfrmdatarestore : public DbMenuDialog {
    Q_OBJECT
public:
    // `hub`: the listening socket and the tills' connections, stopped before
    // the restore (may be null).
    Tfrmdatarestore(const QSqlDatabase &db, ClientHub *hub, QWidget *parent = nullptr);
    void setToolConfig(const DbToolConfig &cfg) { m_cfg = cfg; }

    void FormShow() override;
    void PathSearchBtnClick();
    void BackBtnClick();

    // True after a successful restore: the server must end now.
    bool restored() const { return m_restored; }
    QString safetyFile() const { return m_safety; }

    QLineEdit *RestorePathEdt = nullptr;
    QToolButton *PathSearchBtn = nullptr;
    QLineEdit *Edttime = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BackBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void setBusy(bool busy);

    QSqlDatabase m_db;
    ClientHub *m_hub = nullptr;
    DbToolConfig m_cfg;
    QString m_safety;
    bool m_restored = false;
};

// Refuses while tills are connected (rows of cstate) or still hold database
// sessions, then asks for the administrator's password, then opens the
// restore window. True when the restore succeeded: the server must end.
// The restore works on the database server of `db` unless `cfg` names another.
bool OpenRestoreWindow(QWidget *parent, const QSqlDatabase &db, ClientHub *hub);
bool OpenRestoreWindow(QWidget *parent, const QSqlDatabase &db, ClientHub *hub, const DbToolConfig &cfg);

// The refusal while tills are connected or hold sessions; false (after
// showing why) when the restore must not run. With `hub`, a till that
// announced itself counts before its row is in cstate (the list is written
// off the window's thread).
bool restoreAllowed(QWidget *parent, const QSqlDatabase &db, const DbToolConfig &cfg, const ClientHub *hub = nullptr);

} // namespace kvs
