#pragma once
// The backup window ("数据备份"), and the backups that run without it: the
// daily automatic backup and the offer at exit.
#include "server/BackupTool.h"
#include "server/BackupUi.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kvs {

class Tfrmdatabackup : public DbMenuDialog {
    Q_OBJECT
public:
    explicit Tfrmdatabackup(const QSqlDatabase &db, QWidget *parent = nullptr);
    // The database server and tools the dump uses (default: those of `db`).
    void setToolConfig(const DbToolConfig &cfg) { m_cfg = cfg; }

    void FormShow() override;
    void PathSearchBtnClick();
    void BackBtnClick();
    void BtnBackUp_SetClick();

    // The file of the last successful backup of this window.
    QString backupFile() const { return m_file; }

    QLineEdit *BackPathEdt = nullptr;
    QToolButton *PathSearchBtn = nullptr;
    QLabel *Lbllastback = nullptr;
    QLineEdit *Edttime = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BackBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *BtnBackUp_Set = nullptr;

private:
    void setBusy(bool busy);

    QSqlDatabase m_db;
    DbToolConfig m_cfg;
    QString m_file;
};

// The automatic backup with a wait cursor; a failure shows its error. Does
// nothing while `db` is closed. True when a backup was made.
// The dump runs on the database server of `db` unless `cfg` names another.
bool RunAutoBackup(QWidget *parent, const QSqlDatabase &db);
bool RunAutoBackup(QWidget *parent, const QSqlDatabase &db, const DbToolConfig &cfg);

// The offer at exit: when exit_back_hint is on, asks and runs the automatic
// backup on Yes. The server exits whatever the answer.
void BackupOfferAtExit(QWidget *parent, const QSqlDatabase &db);
void BackupOfferAtExit(QWidget *parent, const QSqlDatabase &db, const DbToolConfig &cfg);

} // namespace kvs
