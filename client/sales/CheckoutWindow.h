#pragma once
// The checkout window Tfrmhyxf ("新增会员消费"): one bill per opening for
// the member its opener filled in (Lblhykh ... Lblxfcs, see CardPassword.h).
// Goods lines are collected in the till's scratch table (SaleScratch.h)
// under the bill number followed by the till's name; the posting
// (SalePosting.h) runs directly or through the settlement dialog, and a
// posted bill closes the window.
#include "client/sales/SalePosting.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/SaleScratch.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class Tfrmhyxf_money_select;

namespace kv {
class DataGrid;
}

class Tfrmhyxf : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxf(QWidget *parent = nullptr);
    ~Tfrmhyxf() override;

    // --- member summary (filled by the opener) ---
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblzkk = nullptr, *Lblczk = nullptr, *Lblknye = nullptr,
           *Lblye_jf = nullptr, *Lblhyzk = nullptr, *Lblzk_cs = nullptr, *Lblljxf = nullptr, *Lblxfcs = nullptr;
    // --- the bill ---
    QDateEdit *DTxfrq = nullptr;
    QLabel *Lblxfdh = nullptr;
    QLineEdit *Edtspid = nullptr;
    QPushButton *Btnsearch = nullptr, *Btnviewinfo = nullptr, *Btnedit = nullptr, *Btndelete = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Menu_add = nullptr, *Menu_edit = nullptr, *Menu_delete = nullptr, *Menu_deleteall = nullptr;
    QLineEdit *Edtmemo = nullptr;
    QComboBox *Edtxfjetojf = nullptr;
    QLineEdit *Edtshishou = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *Btnchongzhi = nullptr, *BtnSave = nullptr, *Btnclose = nullptr;

    // The key of this bill's scratch lines.
    QString billKey() const;
    kv::sales::ScratchLines *scratch() const { return m_scratch.get(); }
    // Lines of this bill as the grid shows them (re-read).
    void reloadLines();
    // Edtshishou := the amount due of the bill (its total to the cent).
    void showTotal();
    // The member's discount rate and the points ratio in force.
    kv::Money memberRate() const;
    std::optional<kv::sales::Ratio> ratio() const;
    bool storedValueMember() const;
    bool discountMember() const;

    // A picked goods item: checks the stock (kcxx.kcsl, less every scratch
    // line of the goods) and appends `quantity` units by the line rule.
    // Messages go to `parent`. `keepLowest` applies the lowest-price rule.
    bool addGoods(QWidget *parent, const QString &spid, qint64 quantity, bool keepLowest);

    // The posting of the settlement dialog: amount due, tendered, payment
    // way (with the balance the operator was shown) and receipt choice.
    // True when the bill was booked (the dialog then closes, and this
    // window with it).
    bool postSettlement(Tfrmhyxf_money_select *dialog, kv::Money due, kv::Money tendered, bool card,
                        kv::Money balanceSeen, bool print);
    bool posted() const { return m_posted; }
    // The member's balance from the database (the settlement dialog's checks).
    std::optional<kv::Money> freshBalance(QWidget *parent);

    // Tests: the settlement dialog is run through this instead of modally.
    static void setSettlementRunner(std::function<void(Tfrmhyxf_money_select *)> runner);

public slots:
    void FormShow();
    void DTxfrqChange();
    void EdtspidKeyPress(); // Enter in the goods box
    void BtnsearchClick();
    void BtnviewinfoClick();
    void BtneditClick();
    void BtndeleteClick();
    void Menu_deleteallClick();
    void EdtxfjetojfChange();
    bool EdtxfjetojfExit();
    bool EdtshishouExit();
    void BtnSaveClick();
    void BtnchongzhiClick();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QString nextNumber();
    bool postDirect();
    // Books the request; shows its refusal or failure; after a commit
    // refreshes the main window, shows the cash back and upgrade, prints,
    // and closes.
    bool book(kv::sales::SaleRequest req, QWidget *messageParent, const std::function<bool(const kv::sales::PostedSale &)> &askAgain,
              const std::function<kv::report::Report(const kv::sales::PostedSale &)> &receipt, bool print);
    kv::sales::SaleRequest baseRequest(const QList<kv::sales::ScratchLine> &lines) const;
    // The receipt of a booked sale; `change` only in the settlement dialog.
    kv::report::Report receiptOf(const kv::sales::PostedSale &r, kv::Money due, kv::Money received,
                                 std::optional<kv::Money> change, const QList<kv::sales::SaleLine> &lines) const;

    std::unique_ptr<kv::sales::ScratchLines> m_scratch;
    QString m_till;
    QString m_key;          // the key the lines are stored under
    bool m_shown = false;
    bool m_posted = false;
    bool m_closing = false;
};
