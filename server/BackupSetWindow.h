#pragma once
// The automatic-backup settings window ("自动备份参数设置"): the backup
// folder, the offer at exit and the daily backup time.
#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace kvs {

class Tfrmdatabackup_set : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdatabackup_set(const QSqlDatabase &db, QWidget *parent = nullptr);

    void FormShow();
    void PathSearchBtnClick();
    void BtnSaveClick();

    QLineEdit *BackPathEdt = nullptr;
    QPushButton *PathSearchBtn = nullptr;
    QCheckBox *Chk_AutoBackUp = nullptr;
    QCheckBox *Chk_BackUP1 = nullptr;
    QTimeEdit *DT_BackUp1 = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;

protected:
    void showEvent(class QShowEvent *e) override;

private:
    QSqlDatabase m_db;
    bool m_shown = false;
};

} // namespace kvs
