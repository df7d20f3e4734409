#pragma once
// The windows of the two pick lists of the goods forms, units of measure
// and size names (规格): one implementation for both, told apart by the
// list's description (client/goods/PickListStore.h).
//
// Windows: Tfrmjldw / Tfrmjldw_add / Tfrmjldw_search (units) and
// Tfrmggmc / Tfrmggmc_add / Tfrmggmc_search (sizes, 规格).
#include "client/goods/PickListStore.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QAction;

namespace kv {
class DataGrid;
}

namespace kv::goods {

// --- windows ---------------------------------------------------------------------

class PickListWindow : public QDialog {
    Q_OBJECT
public:
    PickListWindow(const PickListKind &kind, QWidget *parent);
    const PickListKind &kind() const { return m_kind; }
    // Lists every entry (empty text) or those containing `text`.
    bool loadList(const QString &text = QString());

    QToolBar *ToolBar1;
    QAction *TBtnAdd, *TBtnModify, *TBtnDelete, *TBtnSearch, *TBtnRefresh, *TBtnExport, *TBtnClose;
    kv::DataGrid *DBGridEh1;

public Q_SLOTS:
    void FormShow() { loadList(); }
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick() { loadList(); }
    void TBtnExportClick();

private:
    void openEditor(bool add);
    const PickListKind &m_kind;
};

class PickNameDialog : public QDialog {
    Q_OBJECT
public:
    PickNameDialog(const PickListKind &kind, PickListWindow *list, QWidget *parent);
    QLineEdit *Edtname; // object name Edtjldw / Edtggmc
    QPushButton *BtnSave, *BtnExit;

public Q_SLOTS:
    void FormShow();
    void BtnSaveClick();

private:
    const PickListKind &m_kind;
    PickListWindow *m_list;
    bool m_add;
    int m_id = 0;
    QString m_oldName;
};

class PickSearchDialog : public QDialog {
    Q_OBJECT
public:
    PickSearchDialog(const PickListKind &kind, PickListWindow *list, QWidget *parent);
    QLineEdit *Edtsearch; // object name EdtSearchStr / Edtggmc
    QPushButton *BtnSearch, *BtnExit; // BtnSearch's object name BtnSave / BtnSearch

public Q_SLOTS:
    void BtnSearchClick();

private:
    PickListWindow *m_list;
};

} // namespace kv::goods

class Tfrmjldw : public kv::goods::PickListWindow {
    Q_OBJECT
public:
    explicit Tfrmjldw(QWidget *parent = nullptr);
};
class Tfrmggmc : public kv::goods::PickListWindow {
    Q_OBJECT
public:
    explicit Tfrmggmc(QWidget *parent = nullptr);
};
class Tfrmjldw_add : public kv::goods::PickNameDialog {
    Q_OBJECT
public:
    explicit Tfrmjldw_add(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
class Tfrmggmc_add : public kv::goods::PickNameDialog {
    Q_OBJECT
public:
    explicit Tfrmggmc_add(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
class Tfrmjldw_search : public kv::goods::PickSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmjldw_search(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
class Tfrmggmc_search : public kv::goods::PickSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmggmc_search(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
