#pragma once
// The lists of posted slips: the stock-in and purchase-return slip
// management (lines of the current slip below; pay or refund, history,
// delete), the supplier payables and refunds due (payments or refunds of
// the current slip below; pay or refund, lines window); their search
// dialogs; and the windows of one slip's money records or lines.
#include "client/core/kit/grid/GridTypes.h"
#include "client/purchasing/PurchaseReads.h"
#include "client/purchasing/SlipPrint.h"

#include <QDialog>
#include <QVariantList>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace kv {
class DataGrid;
}

namespace kv::purchasing {

// ---------------------------------------------------------------------------
// Search dialogs: one field, contains or equals, or a range of days.

class SlipSearchDialog : public QDialog {
    Q_OBJECT
public:
    enum class Input { Text, Combo, Dates };
    struct Field {
        QString caption;
        QString column;     // "rkinfo.spid", "rkd.rkrq", ...
        Input input;
        std::optional<NameList> items; // the items of a combo; none: the ways
    };
    // `byLines`: the slips with a posted line meeting the condition;
    // otherwise the slips whose header meets it.
    SlipSearchDialog(const SlipKind &kind, const QString &group, const QList<Field> &fields, bool byLines,
                     QWidget *parent);
    // Runs the search's list in the opener (set by the opener).
    std::function<bool(const QString &sql, const QVariantList &binds)> search;

    QRadioButton *Opt1 = nullptr, *Opt2 = nullptr;
    QComboBox *TiaoJianCmb = nullptr;
    QLineEdit *SearchStrEdt = nullptr;
    QComboBox *CmbValue = nullptr; // Cmbfkfs / Cmbtkfs
    QDateEdit *DTP1 = nullptr, *DTP2 = nullptr;
    QPushButton *SearchBtn = nullptr, *CancelBtn = nullptr;

public Q_SLOTS:
    void TiaoJianCmbChange();
    void SearchBtnClick();

private:
    const SlipKind &m_kind;
    QList<Field> m_fields;
    bool m_byLines;
    QLabel *m_to = nullptr;
};

class Tfrmcgrk_manage_search : public SlipSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmcgrk_manage_search(QWidget *parent = nullptr);
};
class Tfrmcgth_manage_search : public SlipSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmcgth_manage_search(QWidget *parent = nullptr);
};
class Tfrmghsyfk_search : public SlipSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmghsyfk_search(QWidget *parent = nullptr);
};
class Tfrmghsysk_search : public SlipSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmghsysk_search(QWidget *parent = nullptr);
};

// ---------------------------------------------------------------------------
// One grid of records of a slip with export, grid print and close.

class RecordListDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString caption, printTitle, printEmpty, exportEmpty, exportQuestion, exportFile;
    };
    RecordListDialog(const Texts &texts, const QList<kv::GridColumn> &columns, QWidget *parent);
    // Loads the records (bind: the slip number); false on a failed read (shown).
    bool load(const QString &sql, const QString &slipNo);

    QToolBar *ToolBar1 = nullptr;
    QAction *TBtnExport = nullptr, *TBtnPrint = nullptr, *TBtnClose = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;

public Q_SLOTS:
    void TBtnExportClick();
    void TBtnPrintClick();

private:
    Texts m_texts;
};

// "向供货商付款记录" / "供货商给我公司退款记录".
class Tfrmcgrk_fk_history : public RecordListDialog {
    Q_OBJECT
public:
    explicit Tfrmcgrk_fk_history(QWidget *parent = nullptr);
};
class Tfrmcgth_tk_history : public RecordListDialog {
    Q_OBJECT
public:
    explicit Tfrmcgth_tk_history(QWidget *parent = nullptr);
};
// The lines of a slip of the payables / refunds due.
class Tfrmghsfk_rkinfo : public RecordListDialog {
    Q_OBJECT
public:
    explicit Tfrmghsfk_rkinfo(QWidget *parent = nullptr);
};
class Tfrmghsysk_thinfo : public RecordListDialog {
    Q_OBJECT
public:
    explicit Tfrmghsysk_thinfo(QWidget *parent = nullptr);
};

// ---------------------------------------------------------------------------
// The slip lists.

class SlipListWindow : public QDialog {
    Q_OBJECT
public:
    // `manage`: the slip management (lines below, history, delete);
    // otherwise the payables / refunds due (money records below).
    SlipListWindow(const SlipKind &kind, bool manage, QWidget *parent = nullptr);

    // The list (all slips, or a search's); keeps the current slip.
    bool loadList(const QString &sql = QString(), const QVariantList &binds = {});
    // The lower grid for the current slip.
    void loadDetail();
    // The print of the current slip (its template's objects).
    Memos singleMemos() const;
    QString currentNumber() const;

    QToolBar *ToolBar1 = nullptr;
    QAction *TBtnSettle = nullptr;  // 付款(&F) / 退款(&T)
    QAction *TBtnHistory = nullptr; // manage: 付款记录(&I) / 退款记录(&I); accounts: 进货详单(&I) / 退货详单(&I)
    QAction *TBtnDelete = nullptr;  // manage only
    QAction *TBtnSearch = nullptr, *TBtnRefresh = nullptr, *TBtnExport = nullptr, *TBtnClose = nullptr;
    QToolButton *TBtnPrint = nullptr, *TBtnDesign = nullptr;
    QAction *PrintSingle = nullptr, *PrintAll = nullptr, *DesignSingle = nullptr, *DesignAll = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr; // slips
    kv::DataGrid *DBGridEh2 = nullptr; // lines or money records
    QMenu *PopupMenu1 = nullptr;       // accounts: the lines window

public Q_SLOTS:
    void FormShow();
    void TBtnSettleClick();
    void TBtnHistoryClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick() { loadList(); }
    void TBtnExportClick();
    void PrintSingleClick();
    void PrintAllClick();
    void DesignSingleClick();
    void DesignAllClick();

protected:
    void showEvent(QShowEvent *event) override;
    QString t(const char *stockInManage, const char *returnManage, const char *payables, const char *refunds) const;
    QString singleTemplate() const;
    QString allTemplate() const;
    QString designRight() const;

    const SlipKind &m_kind;
    bool m_stockIn;
    bool m_manage;
    bool m_shown = false;
    QString m_listSql;
    QVariantList m_listBinds;
};

class Tfrmcgrk_manage : public SlipListWindow {
    Q_OBJECT
public:
    explicit Tfrmcgrk_manage(QWidget *parent = nullptr) : SlipListWindow(kStockInKind, true, parent) {}
};
class Tfrmcgth_manage : public SlipListWindow {
    Q_OBJECT
public:
    explicit Tfrmcgth_manage(QWidget *parent = nullptr) : SlipListWindow(kReturnKind, true, parent) {}
};
class Tfrmghsyfk : public SlipListWindow {
    Q_OBJECT
public:
    explicit Tfrmghsyfk(QWidget *parent = nullptr) : SlipListWindow(kStockInKind, false, parent) {}
};
class Tfrmghsysk : public SlipListWindow {
    Q_OBJECT
public:
    explicit Tfrmghsysk(QWidget *parent = nullptr) : SlipListWindow(kReturnKind, false, parent) {}
};

} // namespace kv::purchasing
