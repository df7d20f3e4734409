#pragma once
// The points exchange window (Tfrmjf_to_lp, "会员积分兑换"): a member, the
// gifts picked for the exchange (pending jifen lines under this window's
// exchange key), the voucher, and the completion that takes the points and
// the stock.
#include "common/Money.h"

#include <QDialog>
#include <QSqlRecord>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kv {
class DataGrid;
}
namespace kv::report {
class Report;
}

class Tfrmjf_to_lp : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmjf_to_lp(QWidget *parent = nullptr);
    ~Tfrmjf_to_lp() override;

    QLineEdit *Edthykh = nullptr;
    QPushButton *Btnsearch = nullptr, *Btnclearhyxx = nullptr, *Btnjifenhistory = nullptr;
    QLabel *Lblhykh = nullptr, *Lblhyxm = nullptr, *Lblhyxb = nullptr, *Lblhyzt = nullptr, *Lblbkrq = nullptr,
           *Lbldqrq = nullptr, *Lblhyjf = nullptr, *Lblljxfje = nullptr, *Lblknye = nullptr, *Lblljczje = nullptr,
           *Lblljxfcs = nullptr, *Lblljczcs = nullptr;
    QLabel *Lbllpdhid = nullptr; // the exchange id (hidden)
    kv::DataGrid *DBGridEh1 = nullptr;
    QPushButton *BtnAddSP = nullptr, *BtnEdtSP = nullptr, *BtnDeleteSP = nullptr, *BtnPrintSP = nullptr,
                *BtnSure = nullptr, *BtnClose = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // The key of this exchange's lines (exchange id + the till's name).
    QString exchangeKey() const;
    // Fills the member labels from a member row.
    void showMember(const QSqlRecord &member);
    // The voucher with its memos and lines (null when the template is
    // missing; the operator was told).
    std::unique_ptr<kv::report::Report> voucher();

public slots:
    void FormShow();
    void EdthykhKeyPress();
    void BtnsearchClick();
    void BtnclearhyxxClick();
    void BtnAddSPClick();
    void BtnEdtSPClick();
    void BtnDeleteSPClick();
    void SubMenu_DeleteAllClick();
    void BtnPrintSPClick();
    void BtnSureClick();
    void BtnjifenhistoryClick();
    void BtnCloseClick() { close(); }
    void FormClose();
    // Reads the exchange's lines again.
    void reloadLines();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    // Who checks: the completion, the voucher, the close question's Yes.
    enum class CheckFor { Complete, Voucher, Close };
    // The checks before the exchange is asked for (or its voucher shown),
    // in the order and with the texts of `who`; true when they pass.
    bool checkComplete(CheckFor who);
    // Runs SaveExchange and what follows it; true when completed.
    bool SaveExchange();
    // The close question; true when the window may close.
    bool FormCloseQuery();
    bool hasMember() const;
    // The member's points as the window shows them (as stored).
    kv::WideAmount shownPoints() const;
    bool m_shown = false;
    bool m_closed = false;
    bool m_asking = false;
};

extern Tfrmjf_to_lp *frmjf_to_lp;
