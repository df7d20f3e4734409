#pragma once
// The points rule windows: Tfrmxfjf_set "消费金额积分设置" (jfmoney) and
// Tfrmjfcs_set "消费次数积分设置" (jfcs), each a list with add, modify,
// delete and export, and their add/edit dialogs Tfrmxfjf_set_add and
// Tfrmjfcs_set_add. One implementation serves both families; the family
// table in the .cpp holds what differs (titles, messages, file names).
#include "client/sales/PointsRules.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {
class DataGrid;
}

class PointsRulesWindow : public QDialog {
    Q_OBJECT
public:
    PointsRulesWindow(kv::sales::RuleFamily family, QWidget *parent);

    kv::sales::RuleFamily family() const { return m_family; }
    kv::DataGrid *DBGridEh1 = nullptr;
    QPushButton *TBtnAdd = nullptr, *TBtnModify = nullptr, *TBtnDelete = nullptr, *TBtnExport = nullptr,
                *TBtnClose = nullptr;

    // Re-reads the list, keeping the current rule.
    void reload();

public slots:
    void FormShow();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnExportClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void openDialog(bool adding);
    kv::sales::RuleFamily m_family;
    bool m_shown = false;
};

class Tfrmxfjf_set : public PointsRulesWindow {
    Q_OBJECT
public:
    explicit Tfrmxfjf_set(QWidget *parent = nullptr) : PointsRulesWindow(kv::sales::RuleFamily::Amount, parent) {}
};

class Tfrmjfcs_set : public PointsRulesWindow {
    Q_OBJECT
public:
    explicit Tfrmjfcs_set(QWidget *parent = nullptr) : PointsRulesWindow(kv::sales::RuleFamily::Count, parent) {}
};

// The add/edit dialog. Adding: AmountPointsAddMode / CountPointsAddMode
// true; editing: false, with the edited row given by setRow().
class PointsRuleDialog : public QDialog {
    Q_OBJECT
public:
    PointsRuleDialog(kv::sales::RuleFamily family, QWidget *parent);

    QLineEdit *Edtjf = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BtnSave = nullptr, *BtnClose = nullptr;

    // The row edited (edit mode).
    void setRow(int id, const QString &value, bool inForce);
    bool adding() const;
    // Called after every saved rule (the list re-reads itself).
    std::function<void()> saved;

public slots:
    void FormShow();
    void BtnSaveClick();
    // Leaving the value box (amount rules): a text that is no amount is refused.
    bool EdtjfExit();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kv::sales::RuleFamily m_family;
    int m_id = 0;
};

class Tfrmxfjf_set_add : public PointsRuleDialog {
    Q_OBJECT
public:
    explicit Tfrmxfjf_set_add(QWidget *parent = nullptr) : PointsRuleDialog(kv::sales::RuleFamily::Amount, parent) {}
};

class Tfrmjfcs_set_add : public PointsRuleDialog {
    Q_OBJECT
public:
    explicit Tfrmjfcs_set_add(QWidget *parent = nullptr) : PointsRuleDialog(kv::sales::RuleFamily::Count, parent) {}
};
