/*
 * Shows what was bought from suppliers and how their accounts stand, on two tabs, with a dialog
 * that narrows the purchase list. Each load follows one path: the window's state becomes a
 * statement with binds, and loadInto runs it into a grid. The first tab has two grids, itemized
 * and summary, with one visible at a time, and both take their conditions from restriction(). The
 * handlers share m_loading, which mutes change signals while code sets the boxes, and m_search,
 * the last search applied. FormShow must run before the first tab has data, and showEvent runs it
 * once.
 */
#include "client/purchasing/SupplyQuery.h"

#include "client/core/DbErrors.h"
#include "client/core/Rights.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/share.h"
#include "client/purchasing/PurchaseUi.h"
#include "common/Db.h"
#include "common/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {

using kv::ColumnKind;
using kv::FooterKind;

// Shared by the three load methods, so a failed query is reported the same way everywhere. The
// result tells the caller whether the grid was loaded; applySearch passes it on to the search
// dialog.
bool loadInto(QWidget *parent, kv::DataGrid *grid, const QString &sql, const QVariantList &binds)
{
    kv::WaitCursor wait;
    QString err;
    if (!grid->loadQuery(database(), sql, binds, &err)) {
        // The wait cursor must go before the error box opens, otherwise it would stay on screen
        // while the user has to read and close the message.
        wait.restore();
        kv::client::showDatabaseError(parent, err);
        return false;
    }
    return true;
}

QComboBox *listBox(QWidget *parent, const char *name, NameList list)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QLatin1String(name));
    b->addItems(ui::listItems(list, parent));
    // Adding items to an empty combo box selects the first one. Index -1 undoes that, so
    // currentText() is empty until the user picks an entry and an untouched box adds no condition
    // by accident.
    b->setCurrentIndex(-1);
    return b;
}

} // namespace

Tfrmghsgh_bill_info::Tfrmghsgh_bill_info(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmghsgh_bill_info"));
    setWindowTitle(QStringLiteral("供货商供货情况及帐务查询"));
    // Setting the flags explicitly makes the dialog a window of its own with minimize and maximize
    // buttons, which a plain dialog does not necessarily get.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(1000, 560);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));

    auto *page1 = new QWidget(RzPageControl1);
    Cmbghs = ui::supplierBox(page1, "Cmbghs");
    // Rdo1 and Rdo2 have the same parent, so Qt makes them exclusive: checking one unchecks the
    // other. The handlers rely on this and test Rdo1 alone, taking "not Rdo1" as the summary view.
    Rdo1 = new QRadioButton(QStringLiteral("流水显示"), page1);
    Rdo1->setObjectName(QStringLiteral("Rdo1"));
    Rdo2 = new QRadioButton(QStringLiteral("汇总显示"), page1);
    Rdo2->setObjectName(QStringLiteral("Rdo2"));
    TBtnSearch = ui::button(page1, QStringLiteral("查找"), "TBtnSearch");
    TBtnRefresh = ui::button(page1, QStringLiteral("刷新"), "TBtnRefresh");
    TBtnPrint = ui::button(page1, QStringLiteral("报表打印"), "TBtnPrint");
    TBtnDesigner = ui::button(page1, QStringLiteral("报表设计"), "TBtnDesigner");
    TBtnExport = ui::button(page1, QStringLiteral("导出Excel"), "TBtnExport");
    TBtnClose = ui::button(page1, QStringLiteral("关闭"), "TBtnClose");
    auto *bar1 = new QHBoxLayout;
    bar1->addWidget(new QLabel(QStringLiteral("供货商："), page1));
    bar1->addWidget(Cmbghs);
    bar1->addWidget(Rdo1);
    bar1->addWidget(Rdo2);
    for (QPushButton *b : {TBtnSearch, TBtnRefresh, TBtnPrint, TBtnDesigner, TBtnExport, TBtnClose})
        bar1->addWidget(b);
    bar1->addStretch();
    DBGridEh1 = ui::grid(page1, "DBGridEh1",
                         {{QStringLiteral("djh"), QStringLiteral("单据号"), 120},
                          {QStringLiteral("kdrq"), QStringLiteral("开单日期"), 80, ColumnKind::Date},
                          {QStringLiteral("spid"), QStringLiteral("商品编号"), 80},
                          {QStringLiteral("spmc"), QStringLiteral("商品名称"), 120},
                          kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 90}),
                          {QStringLiteral("spgg"), QStringLiteral("商品规格"), 80},
                          {QStringLiteral("dj"), QStringLiteral("单价"), 66, ColumnKind::Money},
                          {QStringLiteral("zk"), QStringLiteral("折扣"), 42, ColumnKind::Decimal},
                          {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 66, ColumnKind::Money},
                          {QStringLiteral("sl"), QStringLiteral("数量"), 40, ColumnKind::Int},
                          {QStringLiteral("zje"), QStringLiteral("总金额"), 66, ColumnKind::Money},
                          {QStringLiteral("dw"), QStringLiteral("单位"), 46},
                          {QStringLiteral("ghs"), QStringLiteral("供货商名称"), 120}});
    DBGridEh1->setFooter(QStringLiteral("djh"), FooterKind::Label, QStringLiteral("单据合计："));
    DBGridEh1->setFooter(QStringLiteral("kdrq"), FooterKind::Count);
    DBGridEh1->setFooter(QStringLiteral("sl"), FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("zje"), FooterKind::Sum);
    DBGridEh2 = ui::grid(page1, "DBGridEh2",
                         {{QStringLiteral("spid"), QStringLiteral("商品编号"), 90},
                          {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
                          kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 110}),
                          {QStringLiteral("spgg"), QStringLiteral("商品规格"), 90},
                          {QStringLiteral("dw"), QStringLiteral("单位"), 56},
                          {QStringLiteral("sl"), QStringLiteral("供货数量"), 66, ColumnKind::Int},
                          {QStringLiteral("zje"), QStringLiteral("供货总金额"), 120, ColumnKind::Money},
                          {QStringLiteral("kcsl"), QStringLiteral("当前库存数量"), 100, ColumnKind::Int}});
    DBGridEh2->setFooter(QStringLiteral("spid"), FooterKind::Label, QStringLiteral("商品合计："));
    DBGridEh2->setFooter(QStringLiteral("spmc"), FooterKind::Count);
    DBGridEh2->setFooter(QStringLiteral("sl"), FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("zje"), FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("kcsl"), FooterKind::Sum);
    // Both grids sit in the same layout with the same stretch. A hidden widget takes no room
    // there, so the visible one fills the page; starting with this one hidden matches the itemized
    // view that FormShow selects.
    DBGridEh2->hide();
    auto *p1 = new QVBoxLayout(page1);
    p1->addLayout(bar1);
    p1->addWidget(DBGridEh1, 1);
    p1->addWidget(DBGridEh2, 1);
    RzPageControl1->addTab(page1, QStringLiteral("供货商供货情况"));

    auto *page2 = new QWidget(RzPageControl1);
    Cmbghs_2 = ui::supplierBox(page2, "Cmbghs_2");
    TBtnRefresh2 = ui::button(page2, QStringLiteral("刷新"), "TBtnRefresh2");
    TBtnPrint2 = ui::button(page2, QStringLiteral("报表打印"), "TBtnPrint2");
    TBtnDesigner2 = ui::button(page2, QStringLiteral("报表设计"), "TBtnDesigner2");
    TBtnExport2 = ui::button(page2, QStringLiteral("导出Excel"), "TBtnExport2");
    TBtnClose2 = ui::button(page2, QStringLiteral("关闭"), "TBtnClose2");
    auto *bar2 = new QHBoxLayout;
    bar2->addWidget(new QLabel(QStringLiteral("供货商："), page2));
    bar2->addWidget(Cmbghs_2);
    for (QPushButton *b : {TBtnRefresh2, TBtnPrint2, TBtnDesigner2, TBtnExport2, TBtnClose2})
        bar2->addWidget(b);
    bar2->addStretch();
    QList<kv::GridColumn> accounts{{QStringLiteral("ghsmc"), QStringLiteral("供货商名称"), 160}};
    // One table drives both the money columns and their footer sums, so a column added here gets
    // its total too. The six pairs plus the name column give seven columns. The captions go
    // through fromUtf8 because they are not Latin-1, while the field names are plain ASCII.
    const QPair<const char *, const char *> money[] = {{"jhzje", "应付总金额"}, {"yfzje", "已付总金额"},
                                                       {"wfzje", "未付总金额"}, {"thzje", "应退总金额"},
                                                       {"ytzje", "已退总金额"}, {"wtzje", "未退总金额"}};
    for (const auto &m : money)
        accounts.append({QLatin1String(m.first), QString::fromUtf8(m.second), 104, ColumnKind::Money});
    DBGridEh3 = ui::grid(page2, "DBGridEh3", accounts);
    DBGridEh3->setFooter(QStringLiteral("ghsmc"), FooterKind::Label, QStringLiteral("合计："));
    for (const auto &m : money)
        DBGridEh3->setFooter(QLatin1String(m.first), FooterKind::Sum);
    auto *p2 = new QVBoxLayout(page2);
    p2->addLayout(bar2);
    p2->addWidget(DBGridEh3, 1);
    RzPageControl1->addTab(page2, QStringLiteral("供货商帐务情况"));

    auto *main = new QVBoxLayout(this);
    main->addWidget(RzPageControl1);

    // The signals are connected last, when every widget exists. Adding the first tab already makes
    // QTabWidget emit currentChanged, and an earlier connection would run the handler on a
    // half-built window.
    connect(Rdo1, &QRadioButton::clicked, this, &Tfrmghsgh_bill_info::Rdo1Click);
    connect(Rdo2, &QRadioButton::clicked, this, &Tfrmghsgh_bill_info::Rdo2Click);
    connect(Cmbghs, &QComboBox::editTextChanged, this, &Tfrmghsgh_bill_info::CmbghsChange);
    // Typing a supplier on the accounts tab and switching tabs share one slot, since both mean
    // "reload the accounts if that tab is in front". The slot takes no argument, so Qt drops the
    // text or the index that the signals carry.
    connect(Cmbghs_2, &QComboBox::editTextChanged, this, &Tfrmghsgh_bill_info::RzPageControl1Change);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &Tfrmghsgh_bill_info::RzPageControl1Change);
    connect(TBtnSearch, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnSearchClick);
    connect(TBtnRefresh, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnRefreshClick);
    connect(TBtnPrint, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnPrintClick);
    connect(TBtnDesigner, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnDesignerClick);
    connect(TBtnExport, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnExportClick);
    connect(TBtnRefresh2, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnRefresh2Click);
    connect(TBtnPrint2, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnPrint2Click);
    connect(TBtnDesigner2, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnDesigner2Click);
    connect(TBtnExport2, &QPushButton::clicked, this, &Tfrmghsgh_bill_info::TBtnExport2Click);
    connect(TBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(TBtnClose2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmghsgh_bill_info::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window appears, including when it is restored from
    // minimized. The flag limits FormShow to the first one; without it, a restore would drop the
    // search and jump back to the itemized view.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Presets the tab and the supplier for a caller that already knows both. Clearing
// SupplierBillFromMenu keeps a later FormShow from switching back to the first tab. Only the
// accounts are loaded here; the purchase list is loaded by FormShow through Rdo1Click.
void Tfrmghsgh_bill_info::openFromSupplierList(const QString &supplier, bool accounts)
{
    share::SupplierBillFromMenu = false;
    // Without the flag, the tab change and the two text changes could each start a query of their
    // own, on top of the explicit load below.
    m_loading = true;
    RzPageControl1->setCurrentIndex(accounts ? 1 : 0);
    Cmbghs->setEditText(supplier);
    Cmbghs_2->setEditText(supplier);
    m_loading = false;
    if (accounts)
        loadAccounts();
}

void Tfrmghsgh_bill_info::FormShow()
{
    kv::WaitCursor wait;
    m_loading = true;
    // Only an opening from the menu forces the first tab. Otherwise the tab chosen by
    // openFromSupplierList stays in front.
    if (share::SupplierBillFromMenu)
        RzPageControl1->setCurrentIndex(0);
    m_search.reset();
    ui::fillSuppliers(Cmbghs);
    ui::fillSuppliers(Cmbghs_2);
    m_loading = false;
    // setChecked() does not emit clicked, so Rdo1Click has to be called by hand to show the right
    // grid and run the first load.
    Rdo1->setChecked(true);
    Rdo1Click();
}

// Decides which filter wins: a supplier in the box excludes the search, and the search counts only
// when the box is blank. For example, the text "  A " gives supplier "A" and a default search,
// while "   " trims to nothing and m_search is used.
SupplyRestriction Tfrmghsgh_bill_info::restriction() const
{
    SupplyRestriction r;
    r.supplier = Cmbghs->currentText().trimmed();
    if (r.supplier.isEmpty())
        r.search = m_search;
    return r;
}

bool Tfrmghsgh_bill_info::loadItemized()
{
    QVariantList binds;
    const QString sql = supplyItemizedSql(restriction(), &binds);
    return loadInto(this, DBGridEh1, sql, binds);
}

bool Tfrmghsgh_bill_info::loadSummary()
{
    QVariantList binds;
    const QString sql = supplySummarySql(restriction(), &binds);
    return loadInto(this, DBGridEh2, sql, binds);
}

bool Tfrmghsgh_bill_info::loadAccounts()
{
    QVariantList binds;
    const QString sql = supplierAccountsSql(Cmbghs_2->currentText(), &binds);
    return loadInto(this, DBGridEh3, sql, binds);
}

// Reached by a click, even on a button already checked, and from FormShow; each time the list is
// queried again. The other grid is emptied so that it keeps no rows from an earlier filter while
// hidden.
void Tfrmghsgh_bill_info::Rdo1Click()
{
    share::SupplierBillItemized = true;
    DBGridEh2->clear();
    DBGridEh2->hide();
    DBGridEh1->show();
    loadItemized();
}

void Tfrmghsgh_bill_info::Rdo2Click()
{
    share::SupplierBillItemized = false;
    DBGridEh1->hide();
    DBGridEh2->show();
    DBGridEh1->clear();
    loadSummary();
}

// Runs at each edit of the text, so typing a name of three letters queries three times. An empty
// box changes nothing: the rows shown stay until a refresh or a search. Any other text also
// discards the stored search, so clearing the box later does not bring it back.
void Tfrmghsgh_bill_info::CmbghsChange()
{
    if (m_loading || Cmbghs->currentText().trimmed().isEmpty())
        return;
    m_search.reset();
    if (Rdo1->isChecked())
        loadItemized();
    else
        loadSummary();
}

// Drops both filters, the search and the supplier, and reloads the current view in full. The view
// itself, itemized or summary, is kept.
void Tfrmghsgh_bill_info::TBtnRefreshClick()
{
    m_search.reset();
    m_loading = true;
    Cmbghs->setEditText(QString());
    m_loading = false;
    if (Rdo1->isChecked())
        loadItemized();
    else
        loadSummary();
}

bool Tfrmghsgh_bill_info::applySearch(const SupplySearch &s)
{
    // The search is stored before the load and stays in force afterwards, so switching between
    // Rdo1 and Rdo2 shows the same selection in the other form.
    m_search = s;
    m_loading = true;
    // The supplier box must be emptied, since restriction() ignores the search as long as the box
    // holds text.
    Cmbghs->setEditText(QString());
    m_loading = false;
    return share::SupplierBillItemized ? loadItemized() : loadSummary();
}

void Tfrmghsgh_bill_info::TBtnSearchClick()
{
    // applySearch picks the view from this shared flag and not from the radio button, so the two
    // are brought in line before the dialog opens.
    share::SupplierBillItemized = Rdo1->isChecked();
    Tfrmghsgh_bill_info_search dlg(this);
    dlg.exec();
}

// The index test keeps the accounts from being queried while the first tab is in front. Unlike
// CmbghsChange, an empty supplier text is not skipped here, so clearing the box reloads the list.
void Tfrmghsgh_bill_info::RzPageControl1Change()
{
    if (!m_loading && RzPageControl1->currentIndex() == 1)
        loadAccounts();
}

void Tfrmghsgh_bill_info::TBtnRefresh2Click()
{
    // With the accounts tab in front, clearing the text would already trigger a load through
    // RzPageControl1Change. The flag stops that, so the query runs once.
    m_loading = true;
    Cmbghs_2->setEditText(QString());
    m_loading = false;
    loadAccounts();
}

// Prints the rows the visible grid holds now, without a new query, so the paper matches the
// screen. The grid, the template and the empty-list message all follow Rdo1 and have to change
// together.
void Tfrmghsgh_bill_info::TBtnPrintClick()
{
    const bool itemized = Rdo1->isChecked();
    kv::DataGrid *g = itemized ? DBGridEh1 : DBGridEh2;
    const QString file = itemized ? QStringLiteral("ghsghinfo_ls.fr3") : QStringLiteral("ghsghinfo_hz.fr3");
    kv::report::printTemplate(this, file, kv::report::MemoryDataSource::fromGrid(*g),
                              itemized ? QStringLiteral("表格内没有要打印的供货流水数据！")
                                       : QStringLiteral("表格内没有要打印的供货汇总数据！"),
                              kv::report::listMemos(database(), file, g->rowCount()));
}

void Tfrmghsgh_bill_info::TBtnPrint2Click()
{
    const QString file = QStringLiteral("ghsbillinfo.fr3");
    kv::report::printTemplate(this, file, kv::report::MemoryDataSource::fromGrid(*DBGridEh3),
                              QStringLiteral("表格内没有要打印的供货商帐务情况数据！"),
                              kv::report::listMemos(database(), file, DBGridEh3->rowCount()));
}

// Each view has its own right and its own template. The file names must stay the same as in
// TBtnPrintClick, or a layout edited here would not be the one printed.
void Tfrmghsgh_bill_info::TBtnDesignerClick()
{
    const bool itemized = Rdo1->isChecked();
    if (OperatorHasRight(itemized ? QStringLiteral("tjcx_ghsbill_designer_gh_ls")
                                  : QStringLiteral("tjcx_ghsbill_designer_gh_hz"),
                         this))
        kv::report::designTemplate(this, itemized ? QStringLiteral("ghsghinfo_ls.fr3")
                                                  : QStringLiteral("ghsghinfo_hz.fr3"));
}

void Tfrmghsgh_bill_info::TBtnDesigner2Click()
{
    if (OperatorHasRight(QStringLiteral("tjcx_ghsbill_designer_billinfo"), this))
        kv::report::designTemplate(this, QStringLiteral("ghsbillinfo.fr3"));
}

// Exports only the view selected by Rdo1. The other grid was cleared when the view changed, so it
// would have nothing to offer.
void Tfrmghsgh_bill_info::TBtnExportClick()
{
    if (Rdo1->isChecked())
        kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的供货流水数据！"),
                              QStringLiteral("供货商供货流水数据"), QStringLiteral("确实要导出供货商供货流水数据到EXCEL文件吗？"));
    else
        kv::ExportGridToExcel(this, DBGridEh2, QStringLiteral("表格内没有要导出的供货汇总数据！"),
                              QStringLiteral("供货商供货汇总数据"), QStringLiteral("确实要导出供货商供货汇总数据到EXCEL文件吗？"));
}

void Tfrmghsgh_bill_info::TBtnExport2Click()
{
    kv::ExportGridToExcel(this, DBGridEh3, QStringLiteral("表格内没有要导出的供货商帐务情况数据！"),
                          QStringLiteral("供货商帐务情况数据"), QStringLiteral("确实要导出供货商帐务情况数据到EXCEL文件吗？"));
}

// ---------------------------------------------------------------------------

Tfrmghsgh_bill_info_search::Tfrmghsgh_bill_info_search(Tfrmghsgh_bill_info *window)
    : QDialog(window), m_window(window)
{
    setObjectName(QStringLiteral("frmghsgh_bill_info_search"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *box = new QGroupBox(QStringLiteral("供货商供货情况查询"), this);
    Edtspid = ui::edit(box, "Edtspid");
    Edtspmc = ui::edit(box, "Edtspmc");
    Cmbghs = listBox(box, "Cmbghs", NameList::Suppliers);
    Edtbarcode = ui::edit(box, "Edtbarcode");
    Cmbspgg = listBox(box, "Cmbspgg", NameList::Specs);
    Check1 = new QCheckBox(QStringLiteral("开单日期："), box);
    Check1->setObjectName(QStringLiteral("Check1"));
    // The proposed period runs from 30 days ago to today; on 31 March it starts on 1 March. It is
    // only a proposal, because Check1 starts unchecked.
    DTP1 = ui::dateEdit(box, "DTP1", QDate::currentDate().addDays(-30));
    DTP2 = ui::dateEdit(box, "DTP2", QDate::currentDate());
    Opt1 = new QRadioButton(QStringLiteral("模糊查询"), box);
    Opt1->setObjectName(QStringLiteral("Opt1"));
    Opt1->setChecked(true);
    Opt2 = new QRadioButton(QStringLiteral("精确查询"), box);
    Opt2->setObjectName(QStringLiteral("Opt2"));
    auto *grid = new QGridLayout(box);
    const QPair<QString, QWidget *> rows[] = {{QStringLiteral("商品编号："), Edtspid},
                                              {QStringLiteral("商品名称："), Edtspmc},
                                              {QStringLiteral("供 货 商："), Cmbghs},
                                              {QStringLiteral("条 形 码："), Edtbarcode},
                                              {QStringLiteral("商品规格："), Cmbspgg}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(row.first, box), r, 0);
        // The field spans columns 1 to 3 so that the date row below can put two dates and the word
        // between them in the same width. The increment sits in the last use of r: the five fields
        // take rows 0 to 4, the dates row 5 and the query mode row 6.
        grid->addWidget(row.second, r++, 1, 1, 3);
    }
    grid->addWidget(Check1, r, 0);
    grid->addWidget(DTP1, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), box), r, 2);
    grid->addWidget(DTP2, r++, 3);
    grid->addWidget(new QLabel(QStringLiteral("查询方式："), box), r, 0);
    grid->addWidget(Opt1, r, 1);
    grid->addWidget(Opt2, r, 3);
    SearchBtn = ui::button(this, QStringLiteral("查询(&S)"), "SearchBtn");
    SearchBtn->setDefault(true);
    CancelBtn = ui::button(this, QStringLiteral("取消(&C)"), "CancelBtn");
    auto *buttons = kv::client::buttonRow({SearchBtn, CancelBtn});
    auto *main = new QVBoxLayout(this);
    main->addWidget(box);
    main->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(SearchBtn, &QPushButton::clicked, this, &Tfrmghsgh_bill_info_search::SearchBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmghsgh_bill_info_search::SearchBtnClick()
{
    SupplySearch s;
    s.spid = Edtspid->text();
    s.spmc = Edtspmc->text();
    s.ghs = Cmbghs->currentText();
    s.sptm = Edtbarcode->text();
    s.spgg = Cmbspgg->currentText();
    s.exact = Opt2->isChecked();
    // The two dates are always copied, even when the box is unchecked; byDate alone says whether
    // they are meant as a condition.
    s.byDate = Check1->isChecked();
    s.from = DTP1->date();
    s.to = DTP2->date();
    // The dialog closes only when the list was loaded. After a failed query it stays open with its
    // entries, so the user can change them and try again.
    if (m_window->applySearch(s))
        accept();
}

} // namespace kv::purchasing
