#pragma once
// The goods editor Tfrmspzl_add ("新增商品" / "修改商品"): adds goods items
// one after the other (the dialog stays open, the category is kept and the
// next number proposed when automatic numbering is on), or changes one
// goods item and closes. The writes are GoodsStore's.
//
//     Tfrmspzl_add dlg(this);
//     dlg.setAddMode(true);
//     dlg.Edtlb->setEditText(categoryName);   // optional
//     dlg.exec();
// or, to edit: dlg.setAddMode(false); dlg.setGoods(record, categoryName);
#include "client/goods/GoodsStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv::goods {
class CategoryNameBox;
}

class Tfrmspzl_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmspzl_add(QWidget *parent = nullptr);

    // True: add (the default, from share::GoodsAddMode); false: edit.
    void setAddMode(bool add) { m_add = add; }
    bool addMode() const { return m_add; }
    // Edit mode: the boxes from a goods row; its number is the old number.
    void setGoods(const kv::goods::GoodsRecord &r, const QString &categoryName);
    QString oldNumber() const { return m_oldNumber; }

    QLineEdit *Edtspbh, *Edtspmc, *Edtpyjm, *Edtbarcode;
    kv::goods::CategoryNameBox *Edtlb;
    QComboBox *Edtspgg, *Edtdw;
    QLineEdit *Edtjj, *Edtsj, *Edtzdsj, *Edtkcsx, *Edtkcxx, *Edtbz;
    QPushButton *BtnSave, *BtnExit;
    QToolButton *BitBtn1;

Q_SIGNALS:
    // A goods item was saved (its number as saved).
    void goodsSaved(const QString &number);

public Q_SLOTS:
    void FormShow();
    void BitBtn1Click();
    void EdtspmcChange();
    void EdtjjExit() { priceExit(Edtjj); }
    void EdtsjExit() { priceExit(Edtsj); }
    void EdtzdsjExit() { priceExit(Edtzdsj); }
    void EdtkcsxExit();
    void EdtkcxxExit();
    void BtnSaveClick();

private:
    bool priceExit(QLineEdit *edit);
    void resetForNext();
    bool m_add = true;
    QString m_oldNumber;
};
