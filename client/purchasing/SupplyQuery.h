#pragma once
// "供货商供货情况及帐务查询": the purchasing journal line by line or summed
// per goods (page 1, one supplier or a search), and the supplier accounts
// (page 2); prints, template design, exports; and its search dialog.
#include "client/purchasing/SlipQueries.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv {
class DataGrid;
}

namespace kv::purchasing {

class Tfrmghsgh_bill_info : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmghsgh_bill_info(QWidget *parent = nullptr);

    // The first page's views with the current restriction (the supplier
    // box, else the last search).
    bool loadItemized();
    bool loadSummary();
    bool loadAccounts();
    // A search: its restriction replaces the supplier's.
    bool applySearch(const SupplySearch &s);
    const std::optional<SupplySearch> &searchCondition() const { return m_search; }

    QTabWidget *RzPageControl1 = nullptr;
    QComboBox *Cmbghs = nullptr, *Cmbghs_2 = nullptr;
    QRadioButton *Rdo1 = nullptr, *Rdo2 = nullptr;
    QPushButton *TBtnSearch = nullptr, *TBtnRefresh = nullptr, *TBtnPrint = nullptr, *TBtnDesigner = nullptr,
                *TBtnExport = nullptr, *TBtnClose = nullptr;
    QPushButton *TBtnRefresh2 = nullptr, *TBtnPrint2 = nullptr, *TBtnDesigner2 = nullptr, *TBtnExport2 = nullptr,
                *TBtnClose2 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr, *DBGridEh3 = nullptr;

public Q_SLOTS:
    void FormShow();
    void Rdo1Click();
    void Rdo2Click();
    void CmbghsChange();
    void TBtnRefreshClick();
    void TBtnSearchClick();
    void RzPageControl1Change();
    void TBtnRefresh2Click();
    void TBtnPrintClick();
    void TBtnPrint2Click();
    void TBtnDesignerClick();
    void TBtnDesigner2Click();
    void TBtnExportClick();
    void TBtnExport2Click();
    // Opened from the supplier list: that supplier, on page 1 (supply) or 2 (accounts).
    Q_INVOKABLE void openFromSupplierList(const QString &supplier, bool accounts);

protected:
    void showEvent(QShowEvent *event) override;
    SupplyRestriction restriction() const;
    bool m_shown = false;
    bool m_loading = false;
    std::optional<SupplySearch> m_search;
};

class Tfrmghsgh_bill_info_search : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmghsgh_bill_info_search(Tfrmghsgh_bill_info *window);
    QLineEdit *Edtspid = nullptr, *Edtspmc = nullptr, *Edtbarcode = nullptr;
    QComboBox *Cmbghs = nullptr, *Cmbspgg = nullptr;
    QCheckBox *Check1 = nullptr;
    QDateEdit *DTP1 = nullptr, *DTP2 = nullptr;
    QRadioButton *Opt1 = nullptr, *Opt2 = nullptr;
    QPushButton *SearchBtn = nullptr, *CancelBtn = nullptr;
public Q_SLOTS:
    void SearchBtnClick();
private:
    Tfrmghsgh_bill_info *m_window;
};

} // namespace kv::purchasing
