#pragma once
// The money dialogs of the purchasing windows: the part payment (refund)
// agreed on a slip being entered, and paying a stock-in slip on account or
// receiving a refund on a purchase-return slip on account.
#include "client/purchasing/SlipQueries.h"

#include <QDate>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::purchasing {

// "采购入库--向供货商支付部分款" / "采购退货--供货商部分退款": how much of the
// slip's total is paid (refunded) now. Changes nothing in the database;
// the slip window takes the amount and the way when it is confirmed.
class PartAmountDialog : public QDialog {
    Q_OBJECT
public:
    PartAmountDialog(bool stockIn, QWidget *parent = nullptr);
    // Slip number, payable (refundable) total and the amount agreed so far.
    void setSlip(const QString &slipNo, Money payable, const QString &agreed);
    // After 确定 and Yes: the amount text (trimmed) and the way it makes.
    QString amountText() const;
    QString way() const;

    QLabel *Lblid = nullptr, *Lblyingfu = nullptr, *Lblweifu = nullptr; // 应付 (应退), 未付 (未退)
    QLineEdit *Edtbenci = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;

public Q_SLOTS:
    void EdtbenciChange();
    bool EdtbenciExit();
    void BtnokClick();

protected:
    void done(int result) override;

private:
    bool m_stockIn;
    Money m_payable; // as the label shows it
};

class Tfrmzhifubufen : public PartAmountDialog {
    Q_OBJECT
public:
    explicit Tfrmzhifubufen(QWidget *parent = nullptr) : PartAmountDialog(true, parent) {}
};

class Tfrmtuikuanbufen : public PartAmountDialog {
    Q_OBJECT
public:
    explicit Tfrmtuikuanbufen(QWidget *parent = nullptr) : PartAmountDialog(false, parent) {}
    QLabel *&Lblyingtui = Lblyingfu;
    QLabel *&Lblweitui = Lblweifu;
};

// "给供货商应付款" / "供货商给我公司退款": one payment (refund) on a slip on
// account, booked with the slip locked and read again.
class SettleDialog : public QDialog {
    Q_OBJECT
public:
    SettleDialog(const SlipKind &kind, QWidget *parent = nullptr);
    struct Slip {
        QString number;
        QDate date;
        QString supplier;
        Money due, settled, open;
    };
    void setSlip(const Slip &s);
    // The number booked by the last successful confirmation.
    QString bookedNumber() const { return m_booked; }

    QLabel *lblNumber = nullptr;                        // lblfkdh / lbltkdh
    QLabel *LblSlip = nullptr, *LblDate = nullptr, *Lblghs = nullptr; // Lblrkdh/Lbldjid, Lblrkrq/Lblkdrq
    QLabel *LblDue = nullptr, *LblSettled = nullptr, *LblOpen = nullptr;
    QLineEdit *EdtAmount = nullptr;                     // Edtbcfk / Edtbctk
    QLabel *LblRest = nullptr;                          // Lblsywf / Lblsywt
    QLineEdit *Edtbz = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;
    // The refusal of a settled slip, in the opener's words.
    QString settledText;

public Q_SLOTS:
    void FormShow();
    bool EdtAmountExit();
    void BtnokClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // The amount typed; the slip's exact open amount while the proposal is untouched.
    std::optional<Money> amount() const;
    Money limit() const; // what may be paid at most
    // After a refusal: the slip's figures as stored.
    void showStored(const SlipFigures &f);
    const SlipKind &m_kind;
    bool m_payment;
    Slip m_slip;
    QString m_proposal;
    QString m_booked;
    bool m_shown = false;
};

class Tfrmghsyfk_fk : public SettleDialog {
    Q_OBJECT
public:
    explicit Tfrmghsyfk_fk(QWidget *parent = nullptr) : SettleDialog(kStockInKind, parent) {}
    QLabel *&lblfkdh = lblNumber;
    QLineEdit *&Edtbcfk = EdtAmount;
    QLabel *&Lblsywf = LblRest;
};

class Tfrmghsysk_sk : public SettleDialog {
    Q_OBJECT
public:
    explicit Tfrmghsysk_sk(QWidget *parent = nullptr) : SettleDialog(kReturnKind, parent) {}
    QLabel *&lbltkdh = lblNumber;
    QLineEdit *&Edtbctk = EdtAmount;
    QLabel *&Lblsywt = LblRest;
};

} // namespace kv::purchasing
