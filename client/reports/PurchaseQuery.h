#pragma once
// 商品采购情况查询: the purchasing journal as lines (stock-in and return
// lines, returns in red) or summed by goods, with the reprint of the bill of
// the current line, list prints and their template design.
#include "client/reports/QueryFrame.h"

#include <memory>

class QPushButton;
class QRadioButton;
class QStackedWidget;

class Tfrmsprkinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsprkinfo(QWidget *parent = nullptr);

    kv::reports::QueryList *lines() const { return m_lines; }
    kv::reports::QueryList *summary() const { return m_summary; }
    // The visible view's list.
    kv::reports::QueryList *visibleList() const;
    bool summaryView() const;

    // The search dialogs of the two views.
    kv::reports::FieldSearchDialog *makeSearchDialog();
    // The list print of the visible view, filled (null: told why).
    std::unique_ptr<kv::report::Report> listReport();
    // The bill of the current line, filled (null: told why).
    std::unique_ptr<kv::report::Report> billReport();

    QPushButton *TBtnSearch = nullptr, *TBtnRefresh = nullptr, *TBtnExport = nullptr, *TBtnPrint = nullptr,
                *TBtnDesigner = nullptr, *TBtnDJinfo = nullptr, *TBtnClose = nullptr;
    QRadioButton *Rdo1 = nullptr, *Rdo2 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr;

public Q_SLOTS:
    void FormShow();
    void FormClose();
    void Rdo1Click();
    void Rdo2Click();
    void TBtnRefreshClick();
    void TBtnSearchClick();
    void TBtnExportClick();
    void TBtnPrintClick();
    void TBtnDesignerClick();
    void TBtnDJinfoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    bool loadAllOf(kv::reports::QueryList *list);
    kv::reports::QueryList *m_lines = nullptr;
    kv::reports::QueryList *m_summary = nullptr;
    QStackedWidget *m_stack = nullptr;
    bool m_shown = false;
};
