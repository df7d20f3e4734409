#pragma once
// The operator windows: the rights editor (Tfrmsetquanxian, "操作员及权限设置"),
// adding and deleting operators (Tfrmsetquanxian_add, "添加或删除操作员") and
// the logged-in operator's password (Tfrmsetquanxian_edit, "修改操作员口令").
// Their reads and writes are in OperatorStore.h.
#include <QDialog>
#include <QVector>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {
class DataGrid;
}

class Tfrmsetquanxian : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetquanxian(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;   // operator list (id, czy)
    QGroupBox *GroupBox2 = nullptr;
    QTreeWidget *TreeView1 = nullptr;    // six groups, 102 rights
    QPushButton *BitBtn1 = nullptr;      // 授权(&S)
    QPushButton *BitBtn2 = nullptr;      // 退出(&X)

    // The rights as the tree shows them, in the order of RightColumns().
    QVector<bool> checkedRights() const;
    void setCheckedRights(const QVector<bool> &rights);
    // The node of the right column `column` (nullptr when none).
    QTreeWidgetItem *rightNode(const QString &column) const;
    QTreeWidgetItem *groupNode(int group) const;

public slots:
    void FormShow();
    void LoadOperatorRights();
    void BitBtn1Click();
    void BitBtn2Click() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillList();
    bool m_shown = false;
};

class Tfrmsetquanxian_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetquanxian_add(QWidget *parent = nullptr);

    kv::DataGrid *DBGridEh1 = nullptr;
    QLineEdit *UserEdt = nullptr;
    QLineEdit *PassEdt = nullptr;
    QPushButton *AddBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public slots:
    void FormShow();
    void AddBtnClick();
    void DeleteBtnClick();
    void CancelBtnClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};

class Tfrmsetquanxian_edit : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetquanxian_edit(QWidget *parent = nullptr);

    QLineEdit *EdtName = nullptr;        // the logged-in operator, not editable
    QLineEdit *Edtoldpass = nullptr;
    QLineEdit *Edtnewpass1 = nullptr;
    QLineEdit *Edtnewpass2 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BitBtn2 = nullptr;

public slots:
    void BtnOkClick();
    void BitBtn2Click() { reject(); }
};
