#pragma once
// Choosing the gifts of a points exchange: the gift picker
// (Tfrmjf_to_lp_select), its quantity dialog (Tfrmjf_to_lp_select_add) and
// the line editor (Tfrmjf_to_lp_select_edit) that changes the quantity of a
// picked line or of a pending line of the exchange window.
//
// The picker keeps what is chosen in temp.mdb (templssp) and hands it to the
// exchange (jifen lines under share::ExchangeId + the till's name) when
// it closes.
#include "common/Money.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kv {
class DataGrid;
}

class Tfrmjf_to_lp_select : public QDialog {
    Q_OBJECT
public:
    // `hykh`, `memberName` and `memberPoints` (as stored): the exchange
    // window's member (Lblhykh, Lblhyxm, Lblhyjf).
    Tfrmjf_to_lp_select(const QString &hykh, const QString &memberName, const kv::WideAmount &memberPoints,
                        QWidget *parent = nullptr);
    ~Tfrmjf_to_lp_select() override;

    QLineEdit *Edtspid = nullptr, *Edtbarcode = nullptr, *Edtspmc = nullptr, *Edtpyjm = nullptr;
    QPushButton *Btnsearch = nullptr, *Btnclear = nullptr, *Btnok = nullptr, *Btnclose = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr; // gifts
    kv::DataGrid *DBGridEh2 = nullptr; // chosen lines (templssp)
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;

    QString exchangeKey() const;
    // The picker was confirmed ("确定(&O)") and not cancelled since.
    bool confirmed() const { return m_confirmed; }

public slots:
    void FormShow();
    void BtnsearchClick();
    void BtnclearClick();
    void CheckBox1Click();
    void SubMenu_ShowAllClick();
    // Chooses the current gift (double click, "选取商品(&S)").
    void SubMenu_SelectClick();
    void SubMenu_EditClick();
    void SubMenu_DeleteClick();
    void SubMenu_DeleteAllClick();
    void BtnokClick();
    void BtncloseClick();
    // Re-reads the chosen lines.
    void reloadPicked();

protected:
    void showEvent(QShowEvent *event) override;
    // Esc runs "取消(&C)" (the mark is cleared, chosen lines are asked about).
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    bool loadGifts(const QString &sql, const QVariantList &binds = {});
    // The transfer of the chosen lines; false (shown) on a failure.
    bool transfer();
    QString m_hykh, m_name;
    kv::WideAmount m_points;
    bool m_confirmed = false;
    bool m_shown = false;
    bool m_closing = false;
};

// The quantity dialog "选择商品" and the line editor "修改兑换商品信息"
// share one layout.
class TfrmExchangeQuantity : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExchangeQuantity(QWidget *parent = nullptr);

    QLabel *Lblspmc = nullptr, *Lblspid = nullptr, *Lblbarcode = nullptr, *Lbldqkc = nullptr, *Lbldhjf = nullptr,
           *Lblhyjf = nullptr, *Lblsxjf = nullptr;
    QLineEdit *Edtsl = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;

    // The shown figures.
    kv::Money unitPoints() const { return m_unit; }
    qint64 available() const { return m_available; }
    // The member's points as stored (shown so; refused naming the limit
    // when beyond the money type).
    void setFigures(const QString &spid, const QString &spmc, const QString &sptm, qint64 available,
                    kv::Money unitPoints, const QString &memberName, const kv::WideAmount &memberPoints,
                    int quantity);

public slots:
    void EdtslChange();
    // Leaving the quantity box; false when refused.
    virtual bool EdtslExit();

protected:
    kv::Money m_unit;
    QString m_memberName;
    kv::WideAmount m_member;
    qint64 m_available = 0;
};

class Tfrmjf_to_lp_select_add : public TfrmExchangeQuantity {
    Q_OBJECT
public:
    // The exchange key and the gift being chosen.
    Tfrmjf_to_lp_select_add(const QString &key, QWidget *parent = nullptr);

public slots:
    void BtnokClick();

private:
    QString m_key;
};

class Tfrmjf_to_lp_select_edit : public TfrmExchangeQuantity {
    Q_OBJECT
public:
    enum class Source { Picked, Pending };
    // `source`: a chosen line of the picker (templssp row `id`) or a pending
    // line of the exchange window (jifen row `id`). `otherUnits`: units of
    // the same gift in the other picked lines (picker only).
    Tfrmjf_to_lp_select_edit(Source source, qint64 id, const QString &key, qint64 otherUnits,
                             QWidget *parent = nullptr);

    QLabel *Lbloldjf = nullptr; // the line's points before the edit (hidden)

    void setOldPoints(kv::Money points);

public slots:
    bool EdtslExit() override;
    void BtnokClick();

private:
    Source m_source;
    qint64 m_id;
    QString m_key;
    qint64 m_other;
    kv::Money m_old;
};
