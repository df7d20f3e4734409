#pragma once
// The supplier register: the list "供货商设置", its add and edit dialog, its
// search, and the quick add of the stock-in slip.
#include <QDialog>
#include <QVariantList>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace kv {
class DataGrid;
}

namespace kv::purchasing {

class Tfrmghsxx : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmghsxx(QWidget *parent = nullptr);
    // Runs the list statement with the search's conditions (all when empty).
    bool loadList(const QString &sql = QString(), const QVariantList &binds = {});

    QToolBar *ToolBar1 = nullptr;
    QAction *TBtnAdd = nullptr, *TBtnModify = nullptr, *TBtnDelete = nullptr, *TBtnSearch = nullptr,
            *TBtnRefresh = nullptr, *TBtnExport = nullptr, *TBtnPrint = nullptr, *TBtnGhinfo = nullptr,
            *TBtnBill = nullptr, *TBtnClose = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;

public Q_SLOTS:
    void FormShow();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick();
    void TBtnExportClick();
    void TBtnPrintClick();
    void TBtnGhinfoClick();
    void TBtnBillClick();

protected:
    void showEvent(QShowEvent *event) override;
    void openSupplyQuery(bool accounts);
    // The add and edit dialog (SupplierAddMode); the list follows its saves.
    void openEditor(bool add);
    bool m_shown = false;
};

// "新增供货商资料" / "修改供货商资料" (SupplierAddMode).
class Tfrmghsxx_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmghsxx_add(QWidget *parent = nullptr);
    // Edit mode: the supplier being edited (its stored values fill the boxes).
    void setSupplier(const QStringList &values); // ghsmc, pyjm, lxr, dh, cz, yhzh, lxdz
    // The list to refresh after a save (add: the new row; edit: the row).
    std::function<void(const QString &name)> saved;
    // The list to read again when the supplier edited is gone (deleted at
    // another till); the dialog closes.
    std::function<void()> gone;

    QLineEdit *Edtghsmc = nullptr, *Edtpyjm = nullptr, *Edtlxr = nullptr, *Edtphone = nullptr, *Edtfax = nullptr,
              *Edtbankid = nullptr, *Edtaddress = nullptr;
    QPushButton *BtnSave = nullptr, *BtnExit = nullptr;

public Q_SLOTS:
    void EdtghsmcChange();
    void BtnSaveClick();

protected:
    bool m_addMode = true;
    QString m_oldName;
};

// "新增供货商" of the stock-in slip: adds only; the slip's supplier list is
// rebuilt when it closes (its text kept).
class Tfrmaddghs : public Tfrmghsxx_add {
    Q_OBJECT
public:
    explicit Tfrmaddghs(QWidget *parent = nullptr);
    QComboBox *supplierBox = nullptr; // the slip window's Cmbgys
protected:
    void done(int result) override;
};

class Tfrmghsxx_search : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmghsxx_search(Tfrmghsxx *list);
    QLineEdit *Edtghsmc = nullptr, *Edtpyjm = nullptr, *Edtlxr = nullptr, *Edtphone = nullptr, *Edtbankid = nullptr,
              *Edtaddress = nullptr;
    QPushButton *BtnSave = nullptr, *BtnExit = nullptr;
public Q_SLOTS:
    void BtnSaveClick();
private:
    Tfrmghsxx *m_list;
};

} // namespace kv::purchasing
