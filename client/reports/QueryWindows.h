#pragma once
// The record query windows of the reports: each one the list window over
// its query (QueryDefs.h), some with a command or a detail list of their own.
#include "client/reports/QueryDefs.h"
#include "client/reports/QueryFrame.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;

// 会员充值记录查询. Opened for one member: the opener sets
// share::TopUpHistoryOfMember and share::HistoryKey (the card number), or
// calls loadMemberHistory() before the window is shown.
class Tfrmhychongzhi_info : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmhychongzhi_info(QWidget *parent = nullptr);
    // Lists the top-ups of one member (the window then shows no others
    // until refresh).
    bool loadMemberHistory(const QString &hykh, QString *error = nullptr);
public Q_SLOTS:
    void FormShow() override;
    void FormClose() override;
    void TBtnRefreshClick() override;
};

// 会员消费汇总查询: the bills, the lines of the current bill, and the reprint
// of the current bill or of the whole list.
class Tfrmhyxfhzinfo : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmhyxfhzinfo(QWidget *parent = nullptr);
    bool ReloadListQuery(const kv::reports::Condition &condition, QString *error = nullptr) override;
    // The current bill on its bill form, filled (null: nothing to print, a
    // template missing or a failed read; the operator was told).
    std::unique_ptr<kv::report::Report> billReport();

    kv::DataGrid *DBGridEh2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *cgrkmanage_print = nullptr, *cgrkmanage_printall = nullptr;
    kv::reports::QueryList *lines() const { return m_lines; }

public Q_SLOTS:
    void FormClose() override;
    void TBtnPrintClick() override;
    void cgrkmanage_printClick();
    void cgrkmanage_printallClick();
    // Reloads the lines of the current bill (closes them when there is none).
    void loadLines();

private:
    kv::reports::QueryList *m_lines = nullptr;
    QSplitter *m_split = nullptr;
};

class Tfrmhyxfmxinfo : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmhyxfmxinfo(QWidget *parent = nullptr)
        : RecordQueryWindow(kv::reports::defs::consumptionLines(), parent) {}
};

class Tfrmhyjckxfmxinfo : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmhyjckxfmxinfo(QWidget *parent = nullptr)
        : RecordQueryWindow(kv::reports::defs::countCardUses(), parent) {}
};

class Tfrmspxfhzinfo : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmspxfhzinfo(QWidget *parent = nullptr)
        : RecordQueryWindow(kv::reports::defs::goodsSummary(), parent) {}
};

class Tfrmspxfmxinfo : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmspxfmxinfo(QWidget *parent = nullptr)
        : RecordQueryWindow(kv::reports::defs::goodsLines(), parent) {}
};

class Tfrmsplbxfhz : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmsplbxfhz(QWidget *parent = nullptr)
        : RecordQueryWindow(kv::reports::defs::categorySummary(), parent) {}
};

class Tfrmhygbfinfo : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmhygbfinfo(QWidget *parent = nullptr)
        : RecordQueryWindow(kv::reports::defs::cardFees(), parent) {}
};

// 其它收支金额查询, with the delete command.
class Tfrmshouru_zhichu_info : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmshouru_zhichu_info(QWidget *parent = nullptr);
    QAction *TBtnDelete = nullptr;
public Q_SLOTS:
    void TBtnDeleteClick();
};

// 收支类型设置: the income and expense items.
class Tfrmszlx_set : public kv::reports::RecordQueryWindow {
    Q_OBJECT
public:
    explicit Tfrmszlx_set(QWidget *parent = nullptr);
    QAction *TBtnAdd = nullptr, *TBtnModify = nullptr, *TBtnDelete = nullptr;
    // The search dialog (name contains, type exact).
    kv::reports::FieldSearchDialog *makeSearchDialog();
public Q_SLOTS:
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick() override;
};

// 新增收支项目 / 修改收支项目.
class Tfrmszlx_set_add : public QDialog {
    Q_OBJECT
public:
    // `list`: the items window whose list and footer follow the saves.
    explicit Tfrmszlx_set_add(Tfrmszlx_set *list, QWidget *parent = nullptr);
    QLineEdit *Edtszxm = nullptr;
    QComboBox *Edtszlx = nullptr;
    QPushButton *BtnSave = nullptr, *BtnExit = nullptr;
public Q_SLOTS:
    void BtnSaveClick();
private:
    Tfrmszlx_set *m_list;
    bool m_add;
    qint64 m_id = 0;
};

// 其它收入/支出: books one amount under an item.
class Tfrmshouru_zhichu : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmshouru_zhichu(QWidget *parent = nullptr);
    QComboBox *Cmbszxm = nullptr;
    QLineEdit *Edtszlx = nullptr;
    QLineEdit *Edtje = nullptr;
    QPlainTextEdit *Edtbz = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;
public Q_SLOTS:
    void FormShow();
    void CmbszxmChange();
    // Leaving the amount: false when it is not a money value (told).
    bool EdtjeExit();
    void BtnokClick();
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
