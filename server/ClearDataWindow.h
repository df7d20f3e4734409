#pragma once
// The clearing window ("数据初始化"): sixteen kinds of business data to
// delete, seven of them within a date range, in one transaction.
#include "server/BackupUi.h"
#include "server/ClearData.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QDateEdit;
class QProgressBar;
class QPushButton;

namespace kvs {

class Tfrmdataclearall : public DbMenuDialog {
    Q_OBJECT
public:
    explicit Tfrmdataclearall(const QSqlDatabase &db, QWidget *parent = nullptr);

    void FormShow() override;
    void BtnInvertClick();
    void BtnClearClick();

    // The sixteen boxes in clearing order.
    QCheckBox *box(int step) const { return m_boxes[size_t(step)]; }
    ClearChoice choice() const;

    QCheckBox *Chkhyjfdh = nullptr;
    QCheckBox *Chkhyjfchange = nullptr;
    QCheckBox *Chkhyxf = nullptr;
    QCheckBox *Chkhycz = nullptr;
    QCheckBox *Chkshouzhi = nullptr;
    QCheckBox *Chkcgrk = nullptr;
    QCheckBox *Chkcgth = nullptr;
    QCheckBox *Chkdhspinfo = nullptr;
    QCheckBox *Chkhyxxinfo = nullptr;
    QCheckBox *Chkghsinfo = nullptr;
    QCheckBox *Chkspzlinfo = nullptr;
    QCheckBox *Chkhyzyinfo = nullptr;
    QCheckBox *Chksjtxinfo = nullptr;
    QCheckBox *Chkhyzjlxinfo = nullptr;
    QCheckBox *Chksplbinfo = nullptr;
    QCheckBox *Chkxqahinfo = nullptr;
    QDateEdit *DTP_From = nullptr;
    QDateEdit *DTP_To = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BtnInvert = nullptr;
    QPushButton *BtnClear = nullptr;
    QPushButton *BtnExit = nullptr;

private:
    QSqlDatabase m_db;
    std::array<QCheckBox *, ClearStepCount> m_boxes{};
};

// The administrator's password, then the clearing window.
void OpenClearDataWindow(QWidget *parent, const QSqlDatabase &db);

} // namespace kvs
