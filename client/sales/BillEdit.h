#pragma once
// The bill editor (Tfrmhyxf_sp_edit, "修改会员消费"): a stored bill's
// points from a ratio, its cashier and remark, and the reprint of its
// receipt. The opener names the bill in Lblxfdh and fills the member labels;
// the window reads the bill and its lines itself.
#include "client/sales/MemberBillForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {
class DataGrid;
}

class Tfrmhyxf_sp_edit : public TMemberBillForm {
    Q_OBJECT
public:
    explicit Tfrmhyxf_sp_edit(QWidget *parent = nullptr);
    ~Tfrmhyxf_sp_edit() override;

    QLabel *Lblxfdh = nullptr;
    QDateEdit *DTxfrq = nullptr;
    QLineEdit *Edtshishou = nullptr, *Edtyingshou = nullptr, *Edtmemo = nullptr;
    QComboBox *Edtczy = nullptr, *Edtxfjetojf = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr; // the bill's lines (FDQuery7)
    QPushButton *BtnSave = nullptr, *BtnPrint = nullptr, *BtnClose = nullptr;

public slots:
    void FormShow();
    void EdtxfjetojfExit();
    void BtnSaveClick();
    void BtnPrintClick();
    void BtnCloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void savePressed() override { BtnSaveClick(); }
    void printPressed() override { BtnPrintClick(); }

private:
    bool m_shown = false;
    QString m_storedRatio; // the bill's ratio as read when shown
};

extern Tfrmhyxf_sp_edit *frmhyxf_sp_edit;
