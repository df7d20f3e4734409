#pragma once
// The gift catalogue (Tfrmlpset, "兑换商品资料"), its add and modify dialog
// (Tfrmlpset_add) and its search dialog (Tfrmlpset_search).
#include "client/sales/GiftStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv {
class DataGrid;
}

class Tfrmlpset : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlpset(QWidget *parent = nullptr);
    ~Tfrmlpset() override;

    kv::DataGrid *DBGridEh1 = nullptr;
    QToolButton *TBtnAdd = nullptr, *TBtnModify = nullptr, *TBtnDelete = nullptr, *TBtnSearch = nullptr,
                *TBtnRefresh = nullptr, *TBtnPrint = nullptr, *TBtnExport = nullptr, *TBtnexceltoaccess = nullptr,
                *TBtnClose = nullptr;

    // Runs a list statement (the full one or a search's); false with the
    // error shown when it fails (the grid is then empty).
    bool loadList(const QString &sql, const QVariantList &binds, QString *error = nullptr);
    // The current statement again, keeping the current row.
    void reloadList();

public slots:
    void FormShow();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick() { FormShow(); }
    void TBtnPrintClick();
    void TBtnExportClick();
    void TBtnexceltoaccessClick();
    void TBtnCloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_sql;
    QVariantList m_binds;
    bool m_shown = false;
};

extern Tfrmlpset *frmlpset;

class Tfrmlpset_add : public QDialog {
    Q_OBJECT
public:
    // `list`: the catalogue whose current row is modified (GiftAddMode false)
    // and whose list shows the saved rows.
    explicit Tfrmlpset_add(Tfrmlpset *list, QWidget *parent = nullptr);

    QLineEdit *Edtspid = nullptr, *Edtspmc = nullptr, *Edtpyjm = nullptr, *Edtbarcode = nullptr,
              *Edtkcsl = nullptr, *Edtdhjf = nullptr, *Edtbz = nullptr;
    QPushButton *BtnSave = nullptr, *BtnExit = nullptr;

    bool addMode() const { return m_add; }

public slots:
    void FormShow();
    void EdtspmcChange();
    void EdtkcslExit();
    void EdtdhjfExit();
    void BtnSaveClick();
    void BtnExitClick() { reject(); }

private:
    kv::gifts::GiftInput input() const;
    void emptyBoxes();
    Tfrmlpset *m_list;
    bool m_add;
    kv::gifts::LoadedGift m_gift;
};

class Tfrmlpset_search : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlpset_search(Tfrmlpset *list, QWidget *parent = nullptr);

    QLineEdit *Edtspid = nullptr, *Edtpyjm = nullptr, *Edtspmc = nullptr, *Edtbarcode = nullptr,
              *Edtkcsl = nullptr, *Edtdhjf = nullptr, *Edtbz = nullptr;
    QComboBox *Cmbtiaojian1 = nullptr, *Cmbtiaojian2 = nullptr;
    QPushButton *SearchBtn = nullptr, *BtnExit = nullptr;

public slots:
    void SearchBtnClick();

private:
    Tfrmlpset *m_list;
};
