#pragma once
// The member return (Tfrmhyth, "会员退货") with its goods picker
// (Tfrmhyth_spinfo) and line editor (Tfrmhyth_edit).
#include "client/sales/MemberBillForm.h"
#include "client/sales/MemberReturnStore.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace kv {
class DataGrid;
}

class Tfrmhyth : public TMemberBillForm {
    Q_OBJECT
public:
    explicit Tfrmhyth(QWidget *parent = nullptr);
    ~Tfrmhyth() override;

    QLabel *Lblxfdh = nullptr; // the bill number
    // the return
    QDateTimeEdit *DTxfrq = nullptr;
    QLineEdit *Edtspid = nullptr, *Edtshitui = nullptr, *Edtmemo = nullptr;
    QComboBox *Edtxfjetojf = nullptr;
    QRadioButton *Rad_xianjin = nullptr, *Rad_czk = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;
    QPushButton *Btnsearch = nullptr, *Btnedit = nullptr, *Btndelete = nullptr, *BtnSave = nullptr,
                *Btnclose = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // The key of this return's lines: the bill number and the till's name.
    QString lineKey() const;
    // The discount rate of the member (Lblhyzk).
    kv::Money memberRate() const;
    // The ratio box as a ratio; nullopt (the operator told) when it holds none.
    std::optional<kv::sales::Ratio> ratioForNewLine();
    // Adds one unit of the goods as a new line and shows the lines; false
    // when refused or failed (the operator was told).
    bool addGoods(const kv::gifts::ReturnGoods &goods);
    // Re-reads the lines; the refund box shows their sum when `setRefund`.
    void reloadLines(bool setRefund);

public slots:
    void FormShow();
    void DTxfrqChange();
    void EdtspidKeyPress();
    void EdtxfjetojfExit();
    void EdtxfjetojfChange();
    void EdtshituiExit();
    void BtnsearchClick();
    void BtneditClick();
    void BtndeleteClick();
    void SubMenu_DeleteAllClick();
    void BtnSaveClick();
    void BtncloseClick() { reject(); }
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void savePressed() override { BtnSaveClick(); }
    void done(int r) override;

private:
    QString m_key; // the key the lines are stored under
    bool m_shown = false;
    bool m_closed = false;
};

extern Tfrmhyth *frmhyth;

class Tfrmhyth_spinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyth_spinfo(Tfrmhyth *ret, QWidget *parent = nullptr);

    QLineEdit *Edtsearch = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;
    QPushButton *BtnOk = nullptr, *BtnClose = nullptr;

public slots:
    void FormShow();
    void EdtsearchChange();
    void BtnOkClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Tfrmhyth *m_return;
};

class Tfrmhyth_edit : public QDialog {
    Q_OBJECT
public:
    // Edits `line` of the return window `ret`.
    Tfrmhyth_edit(Tfrmhyth *ret, const kv::gifts::ReturnLine &line, QWidget *parent = nullptr);

    QLabel *Lblspmc = nullptr, *Lblspid = nullptr, *Lblbarcode = nullptr, *Lblspgg = nullptr, *Lblkcsl = nullptr,
           *Lblydj = nullptr, *Lblyzk = nullptr;
    QLineEdit *Edtxdj = nullptr, *Edtsl = nullptr, *Edtxzk = nullptr, *Edtzhehoudj = nullptr, *Edtsumzje = nullptr,
              *Edtmxbz = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;

public slots:
    // Leaving a box: its check, then the recalculation; false when refused.
    bool EdtxdjExit();
    bool EdtslExit();
    bool EdtxzkExit();
    bool EdtzhehoudjExit();
    bool EdtsumzjeExit();
    void BtnokClick();

private:
    // The box's own check when it is left (an empty box may get its
    // neutral value); false when refused (told, focus back).
    bool checkBox(QLineEdit *e);
    // The check, then `recalc` over the figures.
    bool leave(QLineEdit *e, bool (*recalc)(kv::gifts::ReturnFigures &));
    kv::gifts::ReturnFigures figures() const;
    void showFigures(const kv::gifts::ReturnFigures &f);
    Tfrmhyth *m_return;
    kv::gifts::ReturnLine m_line;
};
