#pragma once
// "添加商品明细" (Tfrmcgrk_new_add): a goods item the catalogue does not hold
// yet, recorded together with its first line on the stock-in slip being
// entered, both in one write unit (addGoodsWithLine, StockInStore.h).
#include "client/purchasing/LineMath.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv::goods {
class CategoryNameBox;
}

namespace kv::purchasing {

class LineBoxes;

class Tfrmcgrk_new_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmcgrk_new_add(QWidget *parent = nullptr);

    QLineEdit *Edtspbh = nullptr, *Edtspmc = nullptr, *Edtpyjm = nullptr, *Edtbarcode = nullptr;
    kv::goods::CategoryNameBox *Edtlb = nullptr;
    QComboBox *Edtspgg = nullptr, *Edtdw = nullptr;
    QLineEdit *Edtjj = nullptr, *Edtsj = nullptr, *Edtzdsj = nullptr, *Edtkcsx = nullptr, *Edtkcxx = nullptr,
              *Edtbz = nullptr;
    QLineEdit *Edtjhjg = nullptr, *Edtjhsl = nullptr, *Edtzhekou = nullptr, *Edtzhehoudj = nullptr,
              *Edtsumzje = nullptr;
    QPushButton *BtnSave = nullptr, *BtnExit = nullptr;
    QToolButton *BitBtn1 = nullptr;
    LineBoxes *lineBoxes() const { return m_line; }

public Q_SLOTS:
    void FormShow();
    void BitBtn1Click();
    void EdtspmcChange();
    bool EdtjjExit();
    bool EdtsjExit();
    bool EdtzdsjExit();
    void EdtkcsxExit();
    void EdtkcxxExit();
    void BtnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool moneyExit(QLineEdit *box);
    LineBoxes *m_line = nullptr;
    bool m_shown = false;
};

} // namespace kv::purchasing
