#pragma once
// The goods window Tfrmspzl ("商品资料"): the category tree on the left, the
// goods of the selected category (or of a search) on the right, and the
// commands on them; and its search dialog Tfrmspzl_search ("商品资料查询").
#include "client/goods/GoodsLists.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolBar;
class QToolButton;

namespace kv {
class DataGrid;
}
namespace kv::goods {
class CategoryNameBox;
class CategoryTree;
}

class Tfrmspzl : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmspzl(QWidget *parent = nullptr);

    // Lists the goods meeting `f` (all goods for an empty filter), keeping
    // the current goods item. False (shown) on a failed read.
    bool loadList(const kv::goods::Filter &f = {});
    // Reads the list again with the filter in force.
    void reloadList();

    QGroupBox *GroupBox1, *GroupBox2;
    QLineEdit *Edtsearch;
    kv::goods::CategoryTree *TreeView1;
    QSplitter *Splitter2;
    QToolBar *ToolBar1;
    QAction *TBtnAdd, *TBtnModify, *TBtnDelete, *TBtnSearch, *TBtnRefresh, *TBtnExcel, *TBtnInExcel, *TBtnClose;
    QToolButton *TBtnPrint;
    QMenu *PopupMenu1;
    QAction *pop_spzl_print, *pop_barcode_print;
    kv::DataGrid *DBGridEh1;

public Q_SLOTS:
    void FormShow();
    void TreeView1Change(const QString &name, bool isRoot);
    void EdtsearchChange();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick() { FormShow(); }
    void pop_spzl_printClick();
    void pop_barcode_printClick();
    void TBtnExcelClick();
    void TBtnInExcelClick();
    void TBtnCloseClick() { reject(); }

private:
    void openEditor(bool add);
    kv::goods::Filter m_filter;
    bool m_loadingTree = false;
};

class Tfrmspzl_search : public QDialog {
    Q_OBJECT
public:
    // `list`: the goods window whose list the search reloads.
    explicit Tfrmspzl_search(Tfrmspzl *list, QWidget *parent = nullptr);

    QLineEdit *Edtspbh, *Edtspmc, *Edtpyjm, *Edtbarcode, *Edtvalue;
    kv::goods::CategoryNameBox *Edtlb;
    QComboBox *Edtdw, *Edtspgg, *Cmbtiaojian;
    QCheckBox *Check1;
    QDateEdit *DT1, *DT2;
    QRadioButton *Opt1, *Opt2;
    QPushButton *BtnSearch, *BtnCancel;

public Q_SLOTS:
    void FormShow();
    void BtnSearchClick();

private:
    Tfrmspzl *m_list;
};
