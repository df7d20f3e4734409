#pragma once
// The category window Tfrmsplb ("商品类别设置") with its tree, and the add
// and rename dialog Tfrmsplb_add. The writes are CategoryStore's.
#include "client/goods/CategoryStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kv::goods {
class CategoryTree;
}

class Tfrmsplb : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsplb(QWidget *parent = nullptr);

    void LoadTree();

    QLineEdit *Edtsearch;
    kv::goods::CategoryTree *TreeView1;
    QMenu *PopupMenu1;
    QPushButton *BtnAddlb, *BtnEdtlb, *BtnDeletelb, *BtnExit;

public Q_SLOTS:
    void FormShow() { LoadTree(); }
    void EdtsearchChange();
    void BtnAddlbClick();
    void BtnEdtlbClick();
    void BtnDeletelbClick();

private:
    // splb holds a row; otherwise `noneText` is shown (or the failed read).
    bool anyCategory(const QString &noneText);
};

class Tfrmsplb_add : public QDialog {
    Q_OBJECT
public:
    // `tree`: the category window's tree, changed after a save.
    explicit Tfrmsplb_add(kv::goods::CategoryTree *tree, QWidget *parent = nullptr);

    QLineEdit *Edtlbmc, *Edtpyjm;
    QLabel *Lbllbname;
    QPushButton *BtnSave, *BtnExit;

public Q_SLOTS:
    void FormShow();
    void EdtlbmcChange();
    void BtnSaveClick();

private:
    kv::goods::CategoryTree *m_tree;
    bool m_add = true;
};
