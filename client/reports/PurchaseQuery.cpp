/*
 * Shows purchases either line by line or summed per goods, and prints, exports and searches
 * whichever view is in front. Each view has its own grid and QueryList, stacked on one another,
 * and visibleList() picks the one that the shared buttons act on. Both list output paths first
 * load the remaining rows through loadAllOf(). From the line view, the current row's bill number
 * also leads to the full slip, read afresh from the database and printed on a stock-in or a return
 * template.
 */
#include "client/reports/PurchaseQuery.h"

#include "client/core/ChineseCapitals.h"
#include "client/core/DbErrors.h"
#include "client/core/Rights.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/kvdata.h"
#include "client/reports/PrintReads.h"
#include "client/reports/QueryDefs.h"
#include "client/reports/ReportSettings.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace kv::reports;

Tfrmsprkinfo::Tfrmsprkinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsprkinfo"));
    setWindowTitle(QStringLiteral("商品采购情况查询    (红色行表示“采购退货单”)"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(1000, 560);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto *panel = new QHBoxLayout;
    // Creates, places and connects a button in one step, so the order of the calls below is the
    // order on the panel.
    auto button = [&](const char *text, const char *name, void (Tfrmsprkinfo::*slot)()) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(79, 43);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        panel->addWidget(b);
        return b;
    };
    TBtnSearch = button("查找(&S)", "TBtnSearch", &Tfrmsprkinfo::TBtnSearchClick);
    TBtnRefresh = button("刷新(&R)", "TBtnRefresh", &Tfrmsprkinfo::TBtnRefreshClick);
    TBtnExport = button("导出Excel(&E)", "TBtnExport", &Tfrmsprkinfo::TBtnExportClick);
    TBtnPrint = button("报表打印(&P)", "TBtnPrint", &Tfrmsprkinfo::TBtnPrintClick);
    TBtnDesigner = button("报表设计(&D)", "TBtnDesigner", &Tfrmsprkinfo::TBtnDesignerClick);
    TBtnDJinfo = button("查看详单(&V)", "TBtnDJinfo", &Tfrmsprkinfo::TBtnDJinfoClick);
    TBtnClose = button("关闭(&X)", "TBtnClose", &Tfrmsprkinfo::reject);
    panel->addSpacing(16);
    Rdo1 = new QRadioButton(QStringLiteral("采购明细"), this);
    Rdo1->setObjectName(QStringLiteral("Rdo1"));
    Rdo2 = new QRadioButton(QStringLiteral("采购汇总"), this);
    Rdo2->setObjectName(QStringLiteral("Rdo2"));
    panel->addWidget(Rdo1);
    panel->addWidget(Rdo2);
    panel->addStretch(1);
    root->addLayout(panel);

    m_stack = new QStackedWidget(this);
    DBGridEh1 = new kv::DataGrid(m_stack);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击查看单据！"));
    DBGridEh2 = new kv::DataGrid(m_stack);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    m_stack->addWidget(DBGridEh1);
    m_stack->addWidget(DBGridEh2);
    root->addWidget(m_stack, 1);
    // One list per grid, so a search or reload in one view leaves the rows of the other alone.
    m_lines = new QueryList(DBGridEh1, defs::purchaseLines(), this);
    m_summary = new QueryList(DBGridEh2, defs::purchaseSummary(), this);

    // clicked is emitted for the user's clicks and not for setChecked(), so the slots can set the
    // buttons themselves without calling each other.
    connect(Rdo1, &QRadioButton::clicked, this, &Tfrmsprkinfo::Rdo1Click);
    connect(Rdo2, &QRadioButton::clicked, this, &Tfrmsprkinfo::Rdo2Click);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &Tfrmsprkinfo::TBtnDJinfoClick);
}

void Tfrmsprkinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loads on the first show only; later show events keep the rows and the search as they are.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmsprkinfo::done(int r)
{
    // Runs for each way of closing the dialog, while the window is still up.
    FormClose();
    QDialog::done(r);
}

// The page in front decides, not the radio buttons, so code that switches views has to change the
// stack as well as the button.
bool Tfrmsprkinfo::summaryView() const { return m_stack->currentWidget() == DBGridEh2; }
QueryList *Tfrmsprkinfo::visibleList() const { return summaryView() ? m_summary : m_lines; }

// Also the refresh of the line view: it loads with an empty condition, so an earlier search is
// dropped.
void Tfrmsprkinfo::FormShow()
{
    m_stack->setCurrentWidget(DBGridEh1);
    Rdo1->setChecked(true);
    QString err;
    if (!m_lines->load(Condition(), &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmsprkinfo::FormClose()
{
    // Both lists are closed, whichever is in front, since each may have been loaded while the
    // window was open.
    m_lines->close();
    m_summary->close();
    if (DM)
        DM->closeScratchQuery();
}

void Tfrmsprkinfo::Rdo1Click()
{
    // Only brings the page to the front. Unlike Rdo2Click() it loads nothing, so the lines come
    // back with their last search.
    Rdo1->setChecked(true);
    m_stack->setCurrentWidget(DBGridEh1);
}

void Tfrmsprkinfo::Rdo2Click()
{
    // Every switch to the summary lists all goods again.
    Rdo2->setChecked(true);
    // The page is switched before loading; if the load fails, the summary is already in front when
    // the message appears.
    m_stack->setCurrentWidget(DBGridEh2);
    QString err;
    if (!m_summary->load(Condition(), &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmsprkinfo::TBtnRefreshClick()
{
    // Either branch reloads with an empty condition, so a refresh shows the view without the
    // restriction of a search.
    if (summaryView())
        Rdo2Click();
    else
        FormShow();
}

FieldSearchDialog *Tfrmsprkinfo::makeSearchDialog()
{
    const bool summary = summaryView();
    const FieldSearchDef d = defs::purchaseSearch(summary);
    // The target is fixed when the dialog is made, so its searches go to the view it was opened
    // from, with fields that match that view. The list is a child of this window, as is the
    // dialog, so the captured pointer stays valid.
    QueryList *target = summary ? m_summary : m_lines;
    return new FieldSearchDialog(
        d, [target](const Condition &c, QString *err) { return target->load(c, err); }, this);
}

void Tfrmsprkinfo::TBtnSearchClick() { runModal(makeSearchDialog()); }

// Shows the error itself; callers just stop on false.
bool Tfrmsprkinfo::loadAllOf(QueryList *list)
{
    QString err;
    if (!list->loadAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

void Tfrmsprkinfo::TBtnExportClick()
{
    QueryList *list = visibleList();
    if (!loadAllOf(list))
        return;
    // Grid, file name and texts come from the same list, so the export matches the view in front.
    kv::ExportGridToExcel(this, list->grid(), list->def().exportEmpty, list->def().exportFile,
                          list->def().exportQuestion);
}

// The report for the view in front, filled and ready to preview. A null result means there is
// nothing to print or a step failed, and the caller does nothing more.
std::unique_ptr<kv::report::Report> Tfrmsprkinfo::listReport()
{
    QueryList *list = visibleList();
    // Tested before loadAllOf(), so an empty or unopened list gets its own message and no query is
    // run.
    if (!list->isOpen() || list->grid()->rowCount() == 0) {
        kv::info(this, list->def().printEmpty);
        return nullptr;
    }
    if (!loadAllOf(list))
        return nullptr;
    std::unique_ptr<kv::report::Report> rep = kv::report::loadTemplate(this, list->def().templateFile);
    if (!rep)
        return rep;
    kv::WaitCursor wait;
    // The report's data is taken from the grid, which is why the remaining rows had to be loaded
    // above. The row count passed to listMemos() is read after that too: with 200 rows shown out
    // of 350, it is 350.
    rep->setData(kv::report::MemoryDataSource::fromGrid(*list->grid()));
    for (const auto &m : kv::report::listMemos(shopDb(), list->def().templateFile, list->grid()->rowCount()))
        rep->setMemo(m.first, m.second);
    return rep;
}

void Tfrmsprkinfo::TBtnPrintClick()
{
    std::unique_ptr<kv::report::Report> rep = listReport();
    // `rep` owns the report and keeps it alive until the preview call returns.
    if (rep)
        previewReportJob(this, *rep, windowTitle());
}

void Tfrmsprkinfo::TBtnDesignerClick()
{
    const bool summary = summaryView();
    // The two views have separate rights, so an operator may be allowed to design one template and
    // not the other. The right is checked before the designer opens.
    if (!OperatorHasRight(summary ? QStringLiteral("tjcx_spcginfo_designer_hz")
                                  : QStringLiteral("tjcx_spcginfo_designer_ls"),
                          this))
        return;
    // The file names are written out here, while listReport() takes its template from the list's
    // def(); the two have to agree for a design to show up in print.
    kv::report::designTemplate(this, summary ? QStringLiteral("cgrk_th_hz.fr3") : QStringLiteral("cgrk_th_ls.fr3"));
}

// The slip of the current line's bill, or null when there is nothing to show or a step failed. The
// total in capitals is made from the absolute value, so a sum of -120.00 gives the words for
// 120.00.
std::unique_ptr<kv::report::Report> Tfrmsprkinfo::billReport()
{
    // A summary row adds up goods over many bills and so has no single slip to open.
    if (summaryView()) {
        kv::info(this, QStringLiteral("汇总显示下不能查看详单！请转到“采购明细”显示。"));
        return nullptr;
    }
    // Rows alone are not enough: without a current row there is no bill number to read.
    if (!m_lines->isOpen() || DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0) {
        kv::info(this, QStringLiteral("采购明细中没有数据！"), QStringLiteral("提醒"));
        return nullptr;
    }
    const QSqlDatabase db = shopDb();
    PurchaseBill bill;
    QString company;
    QString err;
    // The second read runs only when the first succeeded, so `err` holds the text of the one that
    // failed.
    if (!readPurchaseBill(db, DBGridEh1->currentText(QStringLiteral("djh")), &bill, &err)
        || !readSetting(db, QStringLiteral("gs_name"), &company, &err)) {
        kv::client::showDatabaseError(this, err);
        return nullptr;
    }
    const bool stockIn = bill.stockIn;
    // The kind of slip chooses the template and, below, the memo names. A stock-in takes cgrkd.fr3
    // with Meo_Rkdh, a return cgthd.fr3 with Meo_Thdh; the two sets must not be mixed.
    std::unique_ptr<kv::report::Report> rep =
        kv::report::loadTemplate(this, stockIn ? QStringLiteral("cgrkd.fr3") : QStringLiteral("cgthd.fr3"));
    if (!rep)
        return rep;
    rep->setMemo(QStringLiteral("Meo_Name"), company);
    rep->setMemo(QStringLiteral("Meo_Ghs"), bill.supplier);
    rep->setMemo(stockIn ? QStringLiteral("Meo_Rkdh") : QStringLiteral("Meo_Thdh"), bill.slipNo);
    rep->setMemo(stockIn ? QStringLiteral("Meo_fkfs") : QStringLiteral("Meo_tkfs"), bill.payWay);
    // No amount in capitals for a total beyond the money type.
    rep->setMemo(QStringLiteral("Meo_Hj"), bill.total ? kv::ConvertAmountToCapitals(bill.total->abs()) : QString());
    rep->setMemo(QStringLiteral("Meo_Bz"), bill.note);
    rep->setMemo(QStringLiteral("Meo_czy"), bill.operatorName);
    // The three amounts come from the slip's head row as stored and are not worked out from the
    // lines.
    rep->setMemo(stockIn ? QStringLiteral("Meo_yfje") : QStringLiteral("Meo_ytje"), bill.due.toDisplay());
    rep->setMemo(stockIn ? QStringLiteral("Meo_yf") : QStringLiteral("Meo_yt"), bill.paid.toDisplay());
    rep->setMemo(stockIn ? QStringLiteral("Meo_wfje") : QStringLiteral("Meo_wtje"), bill.owed.toDisplay());
    rep->setData(bill.lines);
    return rep;
}

void Tfrmsprkinfo::TBtnDJinfoClick()
{
    // Reached from the button and from a double click on a line; billReport() has already told the
    // user why when it returns null.
    std::unique_ptr<kv::report::Report> rep = billReport();
    if (rep)
        previewReportJob(this, *rep, windowTitle());
}
