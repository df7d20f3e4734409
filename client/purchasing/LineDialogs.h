#pragma once
// The goods line dialogs of stock-in and purchase-return slips: price,
// quantity, discount, discounted price and amount of one line, each box
// checked and the others recomputed when it is left (and again on 确定 for
// a box typed into and not left); and the purchase history of a goods item.
#include "client/purchasing/LineBoxes.h"
#include "client/purchasing/PurchaseReads.h"
#include "client/purchasing/SlipLines.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {
class DataGrid;
}

namespace kv::purchasing {

class GoodsLineDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { StockIn, Return };
    // `recomputeOnPrice`: leaving the price box recomputes (the line
    // dialog), or only checks it (the line editor).
    GoodsLineDialog(Kind kind, bool recomputeOnPrice, QWidget *parent = nullptr);

    // The goods shown in the labels.
    void setGoods(const SlipLine &goods);
    // The five boxes (written in their short form).
    void setValues(const LineValues &v);
    LineValues values() const { return m_boxes->values(); }
    SlipLine line() const;

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Lblspid = nullptr, *Lblspmc = nullptr, *Lblbarcode = nullptr, *Lblspgg = nullptr, *Lbldw = nullptr;
    QLineEdit *Edtprice = nullptr, *Edtqty = nullptr; // 进货/退货单价, 进货/退货数量
    QLineEdit *Edtzhekou = nullptr, *Edtzhehoudj = nullptr, *Edtsumzje = nullptr;
    QPushButton *Btnok = nullptr, *Btnclose = nullptr;
    QPushButton *BitBtn1 = nullptr; // 该商品进货记录(&H), where the dialog has it

public Q_SLOTS:
    // Exit checks of the five boxes; false when the box's value was refused
    // (message shown, focus back in the box).
    bool EdtpriceExit() { return m_boxes->priceExit(); }
    bool EdtqtyExit() { return m_boxes->quantityExit(); }
    bool EdtzhekouExit() { return m_boxes->discountExit(); }
    bool EdtzhehoudjExit() { return m_boxes->unitPriceExit(); }
    bool EdtsumzjeExit() { return m_boxes->amountExit(); }
    void BtnokClick();
    void BtncloseClick() { reject(); }
    void BitBtn1Click();

protected:
    // What 确定 does once the boxes are right.
    virtual void confirm() = 0;
    void refuse(QLineEdit *box, const QString &text, MsgIcon icon = MsgIcon::Error,
                const QString &caption = QStringLiteral("提示"))
    {
        m_boxes->refuse(box, text, icon, caption);
    }
    // Writes the boxes to the edited line `id`: a pending line of the slip,
    // or a line of the picker. False when it was not written (shown; a line
    // gone meanwhile closes the dialog).
    bool saveEditedLine(bool pending, qint64 id);
    void addInfoRow(const QString &caption, QLabel *label);
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

    Kind m_kind;
    LineBoxes *m_boxes = nullptr;
    SlipLine m_goods;

private:
    QGridLayout *m_info = nullptr;
    int m_infoRows = 0;
};

// Stock-in line dialogs ("填写入库商品信息" / "修改入库商品信息").
class StockInLineDialog : public GoodsLineDialog {
    Q_OBJECT
public:
    StockInLineDialog(bool editor, QWidget *parent = nullptr);
    void setGoodsInfo(const StockInGoodsInfo &info);
    QLabel *Lblkcsx = nullptr, *Lbldqkc = nullptr, *Lblscjj = nullptr, *Lblscjhrq = nullptr;
    QLineEdit *&Edtjhjg = Edtprice;
    QLineEdit *&Edtjhsl = Edtqty;
};

class Tfrmrksp_select_add : public StockInLineDialog {
    Q_OBJECT
public:
    explicit Tfrmrksp_select_add(QWidget *parent = nullptr);
protected:
    void confirm() override; // a new picked line (templssp)
};

class Tfrmrksp_select_edit : public StockInLineDialog {
    Q_OBJECT
public:
    explicit Tfrmrksp_select_edit(QWidget *parent = nullptr);
    // The line changed: a pending slip line (StockInLineEditFromSlip) or a picked line.
    qint64 lineId = 0;
protected:
    void confirm() override;
};

// Purchase-return line dialogs ("填写退货商品信息" / "修改退货商品信息").
class ReturnLineDialog : public GoodsLineDialog {
    Q_OBJECT
public:
    ReturnLineDialog(bool editor, QWidget *parent = nullptr);
    // The quantity that may still be returned.
    void setStockFigure(qint64 stock);
    qint64 stockFigure() const { return m_stock; }
    QLabel *Lblkcsl = nullptr;
    QLabel *Lblkcxx = nullptr; // line dialog only
    QLineEdit *&Edtthjg = Edtprice;
    QLineEdit *&Edtthsl = Edtqty;
protected:
    qint64 m_stock = 0;
};

class Tfrmthsp_select_add : public ReturnLineDialog {
    Q_OBJECT
public:
    explicit Tfrmthsp_select_add(QWidget *parent = nullptr);
protected:
    void confirm() override;
};

class Tfrmthsp_select_edit : public ReturnLineDialog {
    Q_OBJECT
public:
    explicit Tfrmthsp_select_edit(QWidget *parent = nullptr);
    qint64 lineId = 0;
    qint64 oldQuantity = 0; // O: what the line holds now
protected:
    void confirm() override;
    bool quantityAllowed(qint64 q);
};

// The purchase history of one goods item (HistoryKey): its stock-in and
// return journal rows, filtered by supplier.
class Tfrmrksp_select_rkinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmrksp_select_rkinfo(QWidget *parent = nullptr);
    // Loads the rows of the goods item whose supplier contains `supplier`;
    // false on a failed read (shown).
    bool load(const QString &supplier = QString());
    kv::DataGrid *DBGridEh1 = nullptr;
    QComboBox *Cmbghs = nullptr;
    QPushButton *BtnRefresh = nullptr, *BtnClose = nullptr;

public Q_SLOTS:
    void CmbghsChange();
    void CmbghsExit();
    void BtnRefreshClick();
};

// The history button of the line dialogs: "没有该商品的进货记录！" or the window.
void showPurchaseHistory(QWidget *parent, const QString &spid, const QString &spmc);

} // namespace kv::purchasing
