#pragma once
// The goods pickers of the stock-in and purchase-return slips: a searchable
// goods list above, the lines picked since the picker opened below (kept in
// the till's scratch table templssp), moved onto the slip's pending lines,
// all or none, when the picker closes with saving.
#include "client/purchasing/PurchaseReads.h"
#include "client/purchasing/SlipLines.h"

#include <QDialog>
#include <QVariantList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kv {
class DataGrid;
}

namespace kv::purchasing {

class GoodsPicker : public QDialog {
    Q_OBJECT
public:
    // The lines go to the pending lines of `slipNo` on this till.
    GoodsPicker(const LineTable &lines, QWidget *parent = nullptr);

    kv::DataGrid *DBGridEh1 = nullptr; // goods
    kv::DataGrid *DBGridEh2 = nullptr; // picked lines
    QLineEdit *Edtspmc = nullptr, *Edtspid = nullptr, *Edtbarcode = nullptr, *Edtpyjm = nullptr;
    QComboBox *Cmbsplb = nullptr, *Edtspgg = nullptr;
    QPushButton *Btnsearch = nullptr, *Btnclear = nullptr, *Btnok = nullptr, *Btnclose = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;
    // The lines moved onto the slip by the last closing (0: none).
    int transferred() const { return m_transferred; }

public Q_SLOTS:
    void FormShow();
    void BtnsearchClick();
    void BtnclearClick();
    void BtnokClick();
    void BtncloseClick();
    void SubMenu_SelectClick();  // 选取商品(&S), double click on a goods row
    void SubMenu_ShowAllClick(); // 显示所有(&A)
    void SubMenu_EditClick();    // 修改(&E), double click on a picked line
    void SubMenu_DeleteClick();  // 删除当前(&D)
    void SubMenu_DeleteAllClick(); // 删除所有(&A)
    void CmbsplbExit();
    // Reloads the picked lines.
    void loadPicked();

protected:
    // The goods list with the search conditions (all when `all`).
    bool loadGoods(bool all);
    virtual QString goodsSql(const std::optional<PickerSearch> &search, QVariantList *binds) const = 0;
    virtual void pick() = 0;
    virtual void editPicked() = 0;
    virtual QString noGoodsText() const = 0;
    virtual QString slipNo() const = 0;
    // Moves the picked lines onto the slip; false (shown) when it failed.
    bool transfer();
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Whether the picker may close (asks about picked lines; moves them on Yes).
    bool mayClose();
    void addSearchRow(QGridLayout *grid, int row, int col, const QString &caption, QWidget *box);

    LineTable m_lines;
    bool m_shown = false;
    bool m_closing = false;
    int m_transferred = 0;
    QGridLayout *m_search = nullptr;
};

// "选择入库商品": every goods record.
class Tfrmrksp_select : public GoodsPicker {
    Q_OBJECT
public:
    explicit Tfrmrksp_select(QWidget *parent = nullptr);
protected:
    QString goodsSql(const std::optional<PickerSearch> &search, QVariantList *binds) const override;
    void pick() override;
    void editPicked() override;
    QString noGoodsText() const override { return QStringLiteral("表格里没有可选择的商品数据！"); }
    QString slipNo() const override;
};

// "选择退货商品": the goods in stock from the slip's supplier.
class Tfrmthsp_select : public GoodsPicker {
    Q_OBJECT
public:
    explicit Tfrmthsp_select(QWidget *parent = nullptr);
    QCheckBox *CheckBox1 = nullptr; // 只显示有库存的商品
public Q_SLOTS:
    void CheckBox1Click();
protected:
    QString goodsSql(const std::optional<PickerSearch> &search, QVariantList *binds) const override;
    void pick() override;
    void editPicked() override;
    QString noGoodsText() const override { return QStringLiteral("表格内没有要选择的商品！"); }
    QString slipNo() const override;
};

} // namespace kv::purchasing
