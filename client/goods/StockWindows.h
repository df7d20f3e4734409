/*
 * Declares two list windows over goods stock and the dialogs that work beside them. Both lists are
 * filled through loadList, which takes a goods filter and falls back to a default-constructed one.
 * The search and cost-price dialogs are given the list window they belong to and keep a pointer to
 * it, while the limit editor gets only a parent.
 */
#pragma once
// Stock alerts (Tfrmspzl_alert "库存警戒商品" with its limit editor and
// search) and stock statistics with the cost price (Tfrmkctj "商品库存统计"
// with its cost-price editor). Goods without a category are on both lists,
// with an empty category name.
#include "client/goods/GoodsLists.h"
#include "common/Money.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace kv {
class DataGrid;
}

class Tfrmspzl_alert : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmspzl_alert(QWidget *parent = nullptr);
    // The default argument and the m_filter member both need the complete Filter type, so
    // GoodsLists.h has to be included here; a forward declaration, enough for the widget pointers,
    // would not compile.
    bool loadList(const kv::goods::Filter &f = {});

    QToolBar *ToolBar1;
    QAction *TBtnModify, *TBtnSearch, *TBtnRefresh, *TBtnExport, *TBtnPrint, *TBtnClose;
    kv::DataGrid *DBGridEh1;

public Q_SLOTS:
    void FormShow() { loadList(); }
    void TBtnModifyClick();
    void TBtnSearchClick();
    // Like FormShow, this passes a default filter and not m_filter, so a refresh does not hand on
    // the conditions of an earlier search.
    void TBtnRefreshClick() { loadList(); }
    void TBtnExportClick();
    void TBtnPrintClick();

private:
    kv::goods::Filter m_filter;
};

class Tfrmspzl_alert_edit : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmspzl_alert_edit(QWidget *parent = nullptr);
    QLabel *Lblspid, *Lblspmc, *Lblspgg, *Lbldw, *Lblbarcode;
    QLineEdit *Edtkcsx, *Edtkcxx;
    QPushButton *BtnSave, *BtnExit;

public Q_SLOTS:
    void BtnSaveClick();
};

class Tfrmspzl_alert_search : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmspzl_alert_search(Tfrmspzl_alert *list, QWidget *parent = nullptr);
    QLineEdit *Edtspid, *Edtspmc, *Edtpyjm, *Edtbarcode;
    QComboBox *Edtspgg, *Edtdw, *Cmbsplb;
    QRadioButton *Opt1, *Opt2;
    QPushButton *BtnSearch, *BtnCancel;

public Q_SLOTS:
    void FormShow();
    void BtnSearchClick();

private:
    // Separate from the Qt parent, which may be null or another widget.
    Tfrmspzl_alert *m_list;
};

class Tfrmkctj : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmkctj(QWidget *parent = nullptr);
    bool loadList(const kv::goods::Filter &f = {});

    QLineEdit *Edtspid, *Edtspmc;
    QComboBox *Cmbgg, *Cmbsplb;
    QPushButton *Btntongji, *BtnRefresh, *BtnExport, *BtnPrint, *BtnClose, *BtnEditCbj;
    kv::DataGrid *DBGridEh1;

public Q_SLOTS:
    void FormShow();
    void BtntongjiClick();
    void BtnRefreshClick();
    void BtnEditCbjClick();
    void BtnExportClick();
    void BtnPrintClick();
};

class Tfrmkctj_cbj : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmkctj_cbj(Tfrmkctj *list, QWidget *parent = nullptr);
    QLabel *Lblspid, *Lblspmc, *Lblbarcode, *Lblspgg, *Lbldw, *Lblcbj;
    QLineEdit *EdtCbj;
    QPushButton *BtnSure, *Btnclose;

public Q_SLOTS:
    // A signal connection drops the bool; only a direct call can use it.
    bool EdtCbjExit();
    void BtnSureClick();

private:
    Tfrmkctj *m_list;
};
