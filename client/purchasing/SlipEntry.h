#pragma once
// The slip windows: "采购入库" (stock-in, Tfrmcgrk) and "采购退货" (purchase
// return, Tfrmcgth). One slip at a time: its number and date, supplier,
// payment (refund) way, note, an optional part payment (refund), and its
// pending goods lines; posted with 完成(&S), after which the window starts
// the next slip.
#include "client/purchasing/SlipPrint.h"

#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kv {
class DataGrid;
}

namespace kv::purchasing {

class SlipEntryWindow : public QDialog {
    Q_OBJECT
public:
    SlipEntryWindow(const SlipKind &kind, QWidget *parent = nullptr);

    // The till whose pending lines the window shows (the till's name).
    QString till() const { return m_till; }
    // Reloads the pending lines of the shown number.
    void loadLines();
    // The print of the slip being entered (what 打印单据 previews).
    Memos printMemos() const;

    QLabel *LblNumber = nullptr;     // Lblrkdh / Lblthdh
    QLabel *LblMoneyNumber = nullptr; // Lblfkdh / Lbltkdh (hidden)
    QDateEdit *DTDate = nullptr;     // DTrkrq / DTthrq
    QComboBox *Cmbgys = nullptr;
    QComboBox *CmbWay = nullptr;     // Cmbfkfs / Cmbtkfs
    QLineEdit *Edtbz = nullptr;
    QLabel *LblPart = nullptr;       // Lblyifu / Lblyitui (hidden)
    kv::DataGrid *DBGridEh1 = nullptr;
    QPushButton *BtnAddSP = nullptr, *BtnEdtSP = nullptr, *BtnDeleteSP = nullptr, *BtnPrintSP = nullptr,
                *BtnSure = nullptr, *BtnClose = nullptr, *BtnPart = nullptr;
    QPushButton *BtnNewSP = nullptr;  // stock-in: 新商品(&N)
    QPushButton *BtnAddGhs = nullptr; // stock-in: 新增 (supplier)
    QMenu *PopupMenu1 = nullptr;

public Q_SLOTS:
    void FormShow();
    void DateChange();
    void CmbgysExit();
    void BtnAddSPClick();
    void BtnEdtSPClick();
    void BtnDeleteSPClick();
    void SubMenu_DeleteAllClick();
    void BtnPartClick();
    void BtnPrintSPClick();
    void BtnSureClick();
    void BtnCloseClick() { close(); }
    void BtnNewSPClick();
    void BtnAddGhsClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Checks of 完成 in their order (supplier given and known, lines unless
    // `skipLines`, part not above the total); false when one refused.
    bool checkSlip(bool skipLines, bool forPrint = false);
    // Asks, then posts; true when posted.
    bool post();
    void drawNumbers();
    void afterLinesChanged();
    // The sum of the lines; nullopt beyond the money type.
    std::optional<Money> total() const;
    // The lines' total is one the program computes with; else refused (shown).
    bool totalWithinLimit();
    Money part() const;
    QString texts(const char *stockIn, const char *ret) const;

    const SlipKind &m_kind;
    bool m_stockIn;
    QString m_till;
    bool m_shown = false;
    bool m_closing = false;
    bool m_postFailed = false; // the last post() reached the database and failed
    QString m_number; // the number the pending lines are keyed by
};

class Tfrmcgrk : public SlipEntryWindow {
    Q_OBJECT
public:
    explicit Tfrmcgrk(QWidget *parent = nullptr);
    QLabel *&Lblrkdh = LblNumber;
    QLabel *&Lblfkdh = LblMoneyNumber;
    QDateEdit *&DTrkrq = DTDate;
    QComboBox *&Cmbfkfs = CmbWay;
    QLabel *&Lblyifu = LblPart;
};

class Tfrmcgth : public SlipEntryWindow {
    Q_OBJECT
public:
    explicit Tfrmcgth(QWidget *parent = nullptr);
    QLabel *&Lblthdh = LblNumber;
    QLabel *&Lbltkdh = LblMoneyNumber;
    QDateEdit *&DTthrq = DTDate;
    QComboBox *&Cmbtkfs = CmbWay;
    QLabel *&Lblyitui = LblPart;
};

} // namespace kv::purchasing
