#pragma once
// The dialogs of the checkout window: the settlement dialog
// Tfrmhyxf_money_select ("会员结账收款"), the quick goods search
// Tfrmhyxf_spinfo, the goods browser Tfrmhyxf_sp_select ("选择消费商品")
// and the line editor Tfrmhyxf_edit ("修改消费明细信息").
#include "client/sales/SaleLines.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Tfrmhyxf;

namespace kv {
class DataGrid;
}

class Tfrmhyxf_money_select : public QDialog {
    Q_OBJECT
public:
    Tfrmhyxf_money_select(Tfrmhyxf *checkout, kv::Money due, bool cardAllowed);

    QLabel *Lblyingshou = nullptr, *Lblzhaoling = nullptr;
    QLineEdit *Edtshishou = nullptr;
    QRadioButton *Rad1 = nullptr, *Rad2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

    kv::Money due() const { return m_due; }

public slots:
    void FormShow();
    void EdtshishouChange();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tfrmhyxf *m_checkout;
    kv::Money m_due;
    bool m_shown = false;
};

// The quick search under the goods box: one unit of the chosen goods.
class Tfrmhyxf_spinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxf_spinfo(Tfrmhyxf *checkout);

    kv::DataGrid *DBGridEh1 = nullptr;
    QLineEdit *Edtsearch = nullptr;
    QPushButton *BtnSave = nullptr, *BtnExit = nullptr;

public slots:
    void FormShow();
    void EdtsearchChange();
    void BtnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tfrmhyxf *m_checkout;
    bool m_shown = false;
};

// The goods browser: any goods with a quantity each, the bill's lines beside.
class Tfrmhyxf_sp_select : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxf_sp_select(Tfrmhyxf *checkout);

    QLineEdit *Edtsearch = nullptr;
    QLineEdit *Edtxfsl = nullptr;
    QPushButton *BtnAdd = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr; // goods
    kv::DataGrid *DBGridEh2 = nullptr; // the bill's lines
    QPushButton *BtnDelete = nullptr, *BtnSave = nullptr, *BtnClose = nullptr;

    void reloadPicked();

public slots:
    void FormShow();
    void EdtsearchChange();
    void CheckBox1Click();
    void BtnAddClick();
    void BtnDeleteClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    Tfrmhyxf *m_checkout;
    bool m_shown = false;
};

class Tfrmhyxf_edit : public QDialog {
    Q_OBJECT
public:
    // Edits the scratch line `rowid` of the checkout.
    Tfrmhyxf_edit(Tfrmhyxf *checkout, qint64 rowid, const kv::sales::SaleLine &line);

    QLabel *Lblspid = nullptr, *Lblspmc = nullptr, *Lblbarcode = nullptr, *Lblspgg = nullptr, *Lblkcsl = nullptr,
           *Lblzdsj = nullptr, *Lblydj = nullptr, *Lblyzk = nullptr;
    QLineEdit *Edtmxbz = nullptr, *Edtxdj = nullptr, *Edtsl = nullptr, *Edtxzk = nullptr, *Edtzhehoudj = nullptr,
              *Edtsumzje = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;

    // Reads the goods labels (kcxx); false when the read failed (shown).
    bool loadGoods();

public slots:
    // Leaving a box: its check and the recomputation; false when refused.
    bool leave(QLineEdit *box);
    void BtnokClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kv::sales::LineEdit state() const;
    void showState(const kv::sales::LineEdit &e);
    QLineEdit *boxOf(kv::sales::LineBox b) const;
    kv::sales::LineBox boxKind(QLineEdit *e) const;
    bool refuse(const kv::sales::LineRefusal &r);

    Tfrmhyxf *m_checkout;
    qint64 m_rowid;
    kv::sales::SaleLine m_line;
    bool m_refusing = false;
    bool m_filling = false;
    QLineEdit *m_typedIn = nullptr; // the box typed in since it was last left
};
