#pragma once
// The automatic-backup settings window ("自动备份参数设置"): the backup
// folder, the offer at exit and the daily backup time.
#include "server/BackupUi.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace kvs {

class Tfrmdatabackup_set : public DbMenuDialog {
    Q_OBJECT
public:
    explicit Tfrmdatabackup_set(const QSqlDatabase &db, QWidget *parent = nullptr);

    void FormShow() override;
    void PathSearchBtnClick();
    void BtnSaveClick();

    QLineEdit *BackPathEdt = nullptr;
    QPushButton *PathSearchBtn = nullptr;
    QCheckBox *Chk_AutoBackUp = nullptr;
    QCheckBox *Chk_BackUP1 = nullptr;
    QTimeEdit *DT_BackUp1 = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;

private:
    QSqlDatabase m_db;
};

} // namespace kvs
