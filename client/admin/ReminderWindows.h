#pragma once
// The event reminder windows: the list (Tfrmsjtx, "事件提醒"), adding
// (Tfrmsjtx_add, "新增提醒") with its member picker (Tfrmsjtx_add_search),
// editing (Tfrmsjtx_edit, "提醒修改") and the search (Tfrmsjtx_search,
// "查找"). Their rules and writes are in Reminders.h.
#include "client/admin/AdminCommon.h"
#include "client/admin/Reminders.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace kv {
class DataGrid;
}

class Tfrmsjtx : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsjtx(QWidget *parent = nullptr);

    kv::DataGrid *DBGridEh1 = nullptr;
    QToolButton *TBtnAdd = nullptr;
    QToolButton *TBtnEdit = nullptr;
    QToolButton *TBtnDelete = nullptr;
    QToolButton *TBtnSearch = nullptr;
    QToolButton *TBtnAll = nullptr;
    QToolButton *TBtnToday = nullptr;
    QToolButton *TBtnExport = nullptr;
    QToolButton *TBtnPrint = nullptr;
    QToolButton *TBtnClose = nullptr;

    // Runs the list with `condition` (empty: all reminders) and keeps it as
    // the list's current statement.
    bool runList(const kv::admin::Statement &condition);
    // Re-runs the current statement, keeping the current reminder.
    bool reloadList();

public slots:
    void FormShow();
    void TBtnAddClick();
    void TBtnEditClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnAllClick();
    void TBtnTodayClick();
    void TBtnExportClick();
    void TBtnPrintClick();
    void TBtnCloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    kv::admin::Statement m_condition;
    bool m_shown = false;
};

// The add and edit windows share their controls.
class TReminderEditor : public QDialog {
    Q_OBJECT
public:
    TReminderEditor(bool editing, QWidget *parent);

    // member
    QLineEdit *Edthykh = nullptr;        // add only: card number / name / pinyin
    QPushButton *BtnSearch = nullptr;    // add only
    QPushButton *BtnClear = nullptr;     // add only
    QLabel *Lblhykh = nullptr;
    QLabel *Lblhyxm = nullptr;
    QLabel *Lblbirthday = nullptr;
    QLabel *Lblmobile = nullptr;
    QLineEdit *Edttxnr = nullptr;
    QComboBox *Cmbtxfs = nullptr;
    // one panel per kind
    QWidget *Panel_once = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QWidget *Panel_birthday = nullptr;
    QLabel *Lblbirthday2 = nullptr;
    QLineEdit *Edtts = nullptr;
    QWidget *Panel_week = nullptr;
    QCheckBox *ChkWeek[7] = {};          // Sunday first
    QWidget *Panel_month = nullptr;
    QComboBox *Cmbmonthday = nullptr;
    QWidget *Panel_year = nullptr;
    QComboBox *Cmbyearmonth = nullptr;
    QComboBox *Cmbyearday = nullptr;
    // edit only
    QComboBox *Cmbsflx = nullptr;
    QLineEdit *Edtlxjg = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Shows the member in the labels (the birthday only when it names a day).
    void setMember(const QString &hykh, const QString &hyxm, const kv::admin::MemberBirthday &birthday,
                   const QString &mobile);
    // What the window holds.
    kv::admin::ReminderInput input() const;

public slots:
    void CmbtxfsChange();
    void BtnOkClick();
    void BtnCancelClick() { reject(); }

protected:
    // Saves the checked input; false keeps the window open.
    virtual bool save(const kv::admin::ReminderInput &in) = 0;
    void focusRefused(kv::admin::ReminderFocus f);
    bool m_editing;
    kv::admin::MemberBirthday m_birthday;
};

class Tfrmsjtx_add : public TReminderEditor {
    Q_OBJECT
public:
    // `list`: the list window re-run after the save (may be null).
    explicit Tfrmsjtx_add(Tfrmsjtx *list, QWidget *parent = nullptr);

    qint64 savedId() const { return m_savedId; }

public slots:
    void FormShow();
    void EdthykhEnter();
    void BtnSearchClick();
    void BtnClearClick();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;
    bool save(const kv::admin::ReminderInput &in) override;

private:
    // Runs the member lookup; the rows found (at most a few are read).
    int lookup(QString *error);
    // The lookup with its messages: the rows found, 0 when none (told) or
    // when the read failed (shown).
    int lookupOrSay(const QString &noneText);
    void pickRow(int row);
    Tfrmsjtx *m_list;
    kv::DataGrid *m_found = nullptr;     // the members the lookup found
    qint64 m_savedId = 0;
    bool m_shown = false;
    bool m_closed = false;
};

// The member picker of the add window: the members its lookup found.
class Tfrmsjtx_add_search : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsjtx_add_search(Tfrmsjtx_add *owner);

    kv::DataGrid *DBGridEh1 = nullptr;
    QPushButton *BtnOk = nullptr;        // 确定(F5)
    QPushButton *BtnCancel = nullptr;    // 取消(F4)

public slots:
    void BtnOkClick();
    void BtnCancelClick() { reject(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Tfrmsjtx_add *m_owner;
};

class Tfrmsjtx_edit : public TReminderEditor {
    Q_OBJECT
public:
    // The reminder `id` as the list row holds it.
    Tfrmsjtx_edit(qint64 id, QWidget *parent = nullptr);

    // Fills the window from a list row (the list's field values).
    void fill(const QString &hykh, const QString &hyxm, const kv::admin::MemberBirthday &birthday,
              const QString &mobile, int txzt, const QString &txnr, const QString &lxjg, int txfs,
              const QString &txsj, const QString &txsjmc, const QVariant &birthdayTs);

    // The reminder was deleted at another till when it was to be saved.
    bool reminderGone() const { return m_gone; }

protected:
    bool save(const kv::admin::ReminderInput &in) override;

private:
    qint64 m_id;
    bool m_gone = false;
};

class Tfrmsjtx_search : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsjtx_search(QWidget *parent = nullptr);

    QRadioButton *RbFuzzy = nullptr;     // 模糊查询
    QRadioButton *RbExact = nullptr;     // 精确查询
    QComboBox *CmbBasis = nullptr;       // 查询依据
    QLineEdit *EdtValue = nullptr;
    QComboBox *CmbValue = nullptr;
    QDateEdit *DateFrom = nullptr;
    QLabel *LblTo = nullptr;
    QDateEdit *DateTo = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The condition of an accepted search.
    kv::admin::Statement condition() const { return m_condition; }

public slots:
    void CmbBasisChange();
    void BtnSearchClick();

private:
    kv::admin::Statement m_condition;
};
