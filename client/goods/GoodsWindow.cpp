/*
 * Builds the goods list window and its search dialog and connects their controls to the goods
 * queries and write units. A category picked in the tree or a finished search becomes a Filter;
 * loadList keeps it in m_filter and fills the grid, and reloadList reads with it again after a
 * save, a delete or an import. Adding and changing happen in an editor opened by class name
 * through the command table, which reports back with the goodsSaved signal. The add, change,
 * delete and import handlers test the operator's right before anything else.
 */
#include "client/goods/GoodsWindow.h"

#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/share.h"
#include "client/goods/CategoryWidgets.h"
#include "client/goods/GoodsEditor.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::goods;

namespace {

// The field names here tie the grid to the query and to the code below: the footers use bh, spmc
// and kcsl, and openEditor reads the current row by field name. It also reads pyjm and lbid, which
// have no column here, so the goods query has to deliver them as well.
QList<kv::GridColumn> goodsColumns()
{
    using kv::ColumnKind;
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        {QStringLiteral("bh"), QStringLiteral("商品编号"), 80},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
        kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 90}),
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70, ColumnKind::Text, centre},
        {QStringLiteral("dw"), QStringLiteral("单位"), 46, ColumnKind::Text, centre},
        {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 66, ColumnKind::Int, centre},
        {QStringLiteral("jj"), QStringLiteral("预设进价"), 70, ColumnKind::Money},
        {QStringLiteral("sj"), QStringLiteral("预设售价"), 70, ColumnKind::Money},
        {QStringLiteral("zdsj"), QStringLiteral("最低售价"), 70, ColumnKind::Money},
        {QStringLiteral("kcsx"), QStringLiteral("库存上限"), 70, ColumnKind::Int, centre},
        {QStringLiteral("kcxx"), QStringLiteral("库存下限"), 70, ColumnKind::Int, centre},
        {QStringLiteral("bz"), QStringLiteral("备注"), 200},
    };
}

} // namespace

// --- Tfrmspzl ------------------------------------------------------------------

Tfrmspzl::Tfrmspzl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmspzl"));
    setWindowTitle(QStringLiteral("商品资料"));
    // setWindowFlags replaces the whole set, so every title bar button wanted must be named here.
    // It also hides a widget that is already visible, which is why it belongs in the constructor.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(980, 540);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    Splitter2 = new QSplitter(Qt::Horizontal, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    root->addWidget(Splitter2);

    GroupBox1 = new QGroupBox(QStringLiteral("商品类别"), Splitter2);
    auto *lv = new QVBoxLayout(GroupBox1);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("类别名称："), GroupBox1));
    Edtsearch = namedEdit(GroupBox1, "Edtsearch");
    Edtsearch->setToolTip(QStringLiteral("输入类别名称或类别拼音简码查找"));
    kv::client::selectAllOnClick(Edtsearch);
    searchRow->addWidget(Edtsearch);
    lv->addLayout(searchRow);
    TreeView1 = new CategoryTree(GroupBox1);
    TreeView1->setToolTip(QString());
    lv->addWidget(TreeView1);

    GroupBox2 = new QGroupBox(QStringLiteral("商品资料列表"), Splitter2);
    auto *rv = new QVBoxLayout(GroupBox2);
    ToolBar1 = new QToolBar(GroupBox2);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBtnAdd = toolAction(ToolBar1, this, "新增(&N)", "TBtnAdd", &Tfrmspzl::TBtnAddClick);
    TBtnModify = toolAction(ToolBar1, this, "修改(&M)", "TBtnModify", &Tfrmspzl::TBtnModifyClick);
    TBtnDelete = toolAction(ToolBar1, this, "删除(&D)", "TBtnDelete", &Tfrmspzl::TBtnDeleteClick);
    ToolBar1->addSeparator();
    TBtnSearch = toolAction(ToolBar1, this, "查找(&S)", "TBtnSearch", &Tfrmspzl::TBtnSearchClick);
    TBtnRefresh = toolAction(ToolBar1, this, "刷新(&R)", "TBtnRefresh", &Tfrmspzl::TBtnRefreshClick);
    PopupMenu1 = new QMenu(this);
    pop_spzl_print = PopupMenu1->addAction(QStringLiteral("打印商品资料"));
    pop_spzl_print->setObjectName(QStringLiteral("pop_spzl_print"));
    connect(pop_spzl_print, &QAction::triggered, this, &Tfrmspzl::pop_spzl_printClick);
    pop_barcode_print = PopupMenu1->addAction(QStringLiteral("打印条形码"));
    pop_barcode_print->setObjectName(QStringLiteral("pop_barcode_print"));
    connect(pop_barcode_print, &QAction::triggered, this, &Tfrmspzl::pop_barcode_printClick);
    TBtnPrint = new QToolButton(ToolBar1);
    TBtnPrint->setObjectName(QStringLiteral("TBtnPrint"));
    TBtnPrint->setText(QStringLiteral("打印(&P)"));
    TBtnPrint->setMenu(PopupMenu1);
    // The button has no action of its own; InstantPopup opens the menu on a plain click instead of
    // only on a long press.
    TBtnPrint->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(TBtnPrint);
    TBtnExcel = toolAction(ToolBar1, this, "导出(&E)", "TBtnExcel", &Tfrmspzl::TBtnExcelClick);
    TBtnInExcel = toolAction(ToolBar1, this, "导入(&I)", "TBtnInExcel", &Tfrmspzl::TBtnInExcelClick);
    ToolBar1->addSeparator();
    TBtnClose = toolAction(ToolBar1, this, "关闭(&X)", "TBtnClose", &Tfrmspzl::TBtnCloseClick);
    rv->addWidget(ToolBar1);

    DBGridEh1 = new kv::DataGrid(GroupBox2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setColumns(goodsColumns());
    DBGridEh1->setFooter(QStringLiteral("bh"), kv::FooterKind::Label, QStringLiteral("商品合计："));
    DBGridEh1->setFooter(QStringLiteral("spmc"), kv::FooterKind::Count);
    DBGridEh1->setFooter(QStringLiteral("kcsl"), kv::FooterKind::Sum);
    DBGridEh1->setToolTip(QStringLiteral("双击商品所在栏进行修改，单击列表头进行排序！"));
    rv->addWidget(DBGridEh1);
    // The row index is dropped because TBtnModifyClick works on the grid's current row. A double
    // click thus passes the same right check as the toolbar command.
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { TBtnModifyClick(); });

    // Fixes the order in the splitter: the tree is index 0 and the list index 1.
    // setStretchFactor(1, 1) relies on that to give extra window width to the list.
    Splitter2->addWidget(GroupBox1);
    Splitter2->addWidget(GroupBox2);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({190, 790});
    connect(TreeView1, &CategoryTree::currentCategoryChanged, this, &Tfrmspzl::TreeView1Change);
    connect(Edtsearch, &QLineEdit::textChanged, this, &Tfrmspzl::EdtsearchChange);
    // The tree and the list are first read when the window is shown, after all controls exist and
    // the signals are connected.
    onFirstShow(this, [this] { FormShow(); }, true);
}

// Also serves the refresh command. loadList is called without a filter, so a category or search in
// force is dropped and all goods are listed again.
void Tfrmspzl::FormShow()
{
    kv::WaitCursor wait;
    // Filling the tree can change its current category. The flag makes TreeView1Change ignore
    // that, so the list is read once, by the call below, and not in the middle of the load.
    m_loadingTree = true;
    TreeView1->LoadTree();
    m_loadingTree = false;
    loadList();
}

// The filter is stored before the read, so after a failed read reloadList tries the new filter,
// not the former one. Callers need only test the result: the error has already been shown here.
bool Tfrmspzl::loadList(const Filter &f)
{
    m_filter = f;
    kv::WaitCursor wait;
    QString err;
    if (!loadGoodsList(DBGridEh1, shopDb(), f, &err)) {
        // Ends the wait cursor before the message box opens, so the operator does not have to
        // answer it under an hourglass.
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

// Passes m_filter itself by reference, so inside loadList the parameter and the member are the
// same object.
void Tfrmspzl::reloadList() { loadList(m_filter); }

// The root stands for all goods and gives an empty filter; another node gives the filter
// categoryNodeFilter builds from its name. Either one replaces the filter of an earlier search.
void Tfrmspzl::TreeView1Change(const QString &name, bool isRoot)
{
    if (m_loadingTree)
        return;
    loadList(isRoot ? Filter() : categoryNodeFilter(name));
}

// Runs at each change of the text. The tree does the lookup; the goods list follows only through
// currentCategoryChanged, when the tree's current category moves.
void Tfrmspzl::EdtsearchChange()
{
    TreeView1->EdtsearchChange(this, Edtsearch->text(), QStringLiteral("类别名称栏内不能出现引号，否则无法快速查找！"));
}

// Opens the one editor window for both a new goods item and the current row. In edit mode the
// record is taken from the grid, not read again, so it is as old as the last list read.
void Tfrmspzl::openEditor(bool add)
{
    // The shared flag has to be set before openWindow and is cleared after it returns. The early
    // return on a failed category read needs no reset: it happens only in edit mode, where the
    // flag is already false.
    share::GoodsAddMode = add;
    GoodsRecord r;
    QString category;
    if (add) {
        // A new item starts in the category selected in the tree. With the root selected the name
        // stays empty, and so does the editor's category box.
        if (!TreeView1->isRootSelected())
            category = TreeView1->selectedName();
    } else {
        r.bh = DBGridEh1->currentText(QStringLiteral("bh"));
        r.spmc = DBGridEh1->currentText(QStringLiteral("spmc"));
        r.pyjm = DBGridEh1->currentText(QStringLiteral("pyjm"));
        r.sptm = DBGridEh1->currentText(QStringLiteral("sptm"));
        r.spgg = DBGridEh1->currentText(QStringLiteral("spgg"));
        r.dw = DBGridEh1->currentText(QStringLiteral("dw"));
        r.bz = DBGridEh1->currentText(QStringLiteral("bz"));
        // A price beyond the money type is shown below as stored.
        r.jj = DBGridEh1->currentMoney(QStringLiteral("jj")).value_or(kv::Money());
        r.sj = DBGridEh1->currentMoney(QStringLiteral("sj")).value_or(kv::Money());
        r.zdsj = DBGridEh1->currentMoney(QStringLiteral("zdsj")).value_or(kv::Money());
        r.kcsx = DBGridEh1->currentValue(QStringLiteral("kcsx")).toInt();
        r.kcxx = DBGridEh1->currentValue(QStringLiteral("kcxx")).toInt();
        r.lbid = DBGridEh1->currentValue(QStringLiteral("lbid")).toInt();
        QSqlError err;
        // The row carries only the category's id, while the editor shows its name. No value is
        // treated as a failed read, and the editor is not opened, so the item is never edited with
        // an unknown category.
        const std::optional<QString> name = categoryNameById(shopDb(), r.lbid, &err);
        if (!name) {
            kv::client::showDatabaseError(this, err);
            return;
        }
        category = *name;
    }
    // The callback captures r, category and add by reference, so it may use them only while this
    // call runs. The name must match the one given in registerGoodsWindows.
    kv::commands::openWindow(QStringLiteral("Tfrmspzl_add"), this, [&](QDialog *d) {
        auto *editor = qobject_cast<Tfrmspzl_add *>(d);
        if (!editor)
            return;
        editor->setAddMode(add);
        if (add) {
            editor->Edtlb->setEditText(category);
        } else {
            editor->setGoods(r, category);
            // The prices as stored, beyond the money type too: the editor
            // saves such a price only once it is one the program computes with.
            const QPair<QLineEdit *, const char *> prices[] = {
                {editor->Edtjj, "jj"}, {editor->Edtsj, "sj"}, {editor->Edtzdsj, "zdsj"}};
            // Has to come after setGoods, so that the stored text is what stays in the boxes and
            // not the default r holds for a price that does not fit Money.
            for (const auto &p : prices) {
                const QVariant stored = DBGridEh1->currentValue(QLatin1String(p.second));
                p.first->setText(kv::WideAmount::fromVariant(stored).toEdit());
            }
        }
        // Runs later, on a save, and therefore captures only this. The reload comes first because
        // a newly added item has no row to locate until then.
        connect(editor, &Tfrmspzl_add::goodsSaved, this, [this](const QString &bh) {
            reloadList();
            DBGridEh1->locate(QStringLiteral("bh"), bh);
        });
    });
    share::GoodsAddMode = false;
}

void Tfrmspzl::TBtnAddClick()
{
    if (!OperatorHasRight(QStringLiteral("base_spzlgl_add"), this))
        return;
    openEditor(true);
}

void Tfrmspzl::TBtnModifyClick()
{
    if (!OperatorHasRight(QStringLiteral("base_spzlgl_edit"), this))
        return;
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有要修改的商品资料！"));
        return;
    }
    openEditor(false);
}

// Deletability is tested twice: once before the question, to spare the operator a pointless one,
// and again by deleteGoods on the locked row, since another till may have used the item while the
// question was open.
void Tfrmspzl::TBtnDeleteClick()
{
    if (!OperatorHasRight(QStringLiteral("base_spzlgl_delete"), this))
        return;
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有要删除的商品资料！"));
        return;
    }
    // Number and name are copied before the question, so the item deleted is the one the question
    // named, whatever the grid does meanwhile.
    const QString bh = DBGridEh1->currentText(QStringLiteral("bh"));
    const QString name = DBGridEh1->currentText(QStringLiteral("spmc"));
    // Goods in use are refused before the question.
    const Outcome check = checkGoodsDeletable(shopDb(), bh);
    if (!check.ok()) {
        kv::client::showOutcome(this, check);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除商品【%1】吗？").arg(name)))
        return;
    // Starts only after the question is answered, and is restored before a refusal is shown.
    kv::WaitCursor wait;
    const Outcome o = deleteGoods(shopDb(), bh);
    wait.restore();
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    reloadList();
}

void Tfrmspzl::TBtnSearchClick()
{
    // The dialog receives this window as the list to reload and as its parent. exec blocks until
    // it closes, so the list pointer stays valid throughout.
    Tfrmspzl_search dlg(this, this);
    dlg.exec();
}

void Tfrmspzl::pop_spzl_printClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("商品资料信息列表"), QStringLiteral("表格内没有要打印的商品数据！"));
}

void Tfrmspzl::pop_barcode_printClick() { kv::commands::openWindow(QStringLiteral("Tfrmprintbarcode"), this); }

void Tfrmspzl::TBtnExcelClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出到EXCEL的商品数据！"), QStringLiteral("商品资料"));
}

void Tfrmspzl::TBtnInExcelClick()
{
    if (!OperatorHasRight(QStringLiteral("base_spzlgl_In_excel"), this))
        return;
    kv::commands::openWindow(QStringLiteral("Tfrmspzl_in_excel"), this);
    // Reads the list again however the import window was closed, keeping the filter in force.
    reloadList();
}

// --- Tfrmspzl_search -------------------------------------------------------------

Tfrmspzl_search::Tfrmspzl_search(Tfrmspzl *list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("frmspzl_search"));
    setWindowTitle(QStringLiteral("商品资料查询"));
    Edtspbh = namedEdit(this, "Edtspbh");
    Edtspmc = namedEdit(this, "Edtspmc");
    Edtpyjm = namedEdit(this, "Edtpyjm");
    Edtbarcode = namedEdit(this, "Edtbarcode");
    Edtlb = new CategoryNameBox(this);
    Edtdw = namedCombo(this, "Edtdw");
    Edtspgg = namedCombo(this, "Edtspgg");
    Cmbtiaojian = namedCombo(this, "Cmbtiaojian", false);
    // The first entry is blank, so the box starts with no comparison chosen.
    Cmbtiaojian->addItems({QString(), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
                           QStringLiteral(">="), QStringLiteral("<=")});
    Edtvalue = namedEdit(this, "Edtvalue");
    installNumberKeys(Edtvalue, false);
    // Nine characters hold at most 999999999, which stays below 2147483647, the largest 32-bit
    // int; ten digits could exceed it.
    Edtvalue->setMaxLength(9);
    Check1 = new QCheckBox(QStringLiteral("最近进货"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    DT1 = new QDateEdit(this);
    DT1->setObjectName(QStringLiteral("DT1"));
    DT2 = new QDateEdit(this);
    DT2->setObjectName(QStringLiteral("DT2"));
    for (QDateEdit *d : {DT1, DT2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    Opt1 = namedRadio(this, "模糊查询", "Opt1");
    Opt2 = namedRadio(this, "精确查询", "Opt2");
    BtnSearch = namedButton(this, "查询(&S)", "BtnSearch");
    BtnCancel = namedButton(this, "取消(&C)", "BtnCancel");
    limitToGoodsColumns({{Edtspbh, "bh"}, {Edtspmc, "spmc"}, {Edtpyjm, "pyjm"}, {Edtbarcode, "sptm"}, {Edtdw, "dw"},
                         {Edtspgg, "spgg"}});
    // Handled apart from the boxes above because its text is a name in splb.lb_name, not a goods
    // column.
    kv::client::limitToColumn(Edtlb, shopDb(), QStringLiteral("splb"), QStringLiteral("lb_name"));

    auto *grid = new QGridLayout;
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    grid->addWidget(label("商品编号"), 0, 0);
    grid->addWidget(Edtspbh, 0, 1);
    grid->addWidget(label("商品名称"), 0, 2);
    grid->addWidget(Edtspmc, 0, 3);
    grid->addWidget(label("拼音简码"), 1, 0);
    grid->addWidget(Edtpyjm, 1, 1);
    grid->addWidget(label("条 形 码"), 1, 2);
    grid->addWidget(Edtbarcode, 1, 3);
    grid->addWidget(label("所属类别"), 2, 0);
    grid->addWidget(Edtlb, 2, 1);
    grid->addWidget(label("单　　位"), 2, 2);
    grid->addWidget(Edtdw, 2, 3);
    grid->addWidget(label("商品规格"), 3, 0);
    grid->addWidget(Edtspgg, 3, 1);
    grid->addWidget(label("库存数量"), 3, 2);
    auto *stock = new QHBoxLayout;
    stock->addWidget(Cmbtiaojian);
    stock->addWidget(Edtvalue, 1);
    grid->addLayout(stock, 3, 3);
    auto *recent = new QHBoxLayout;
    recent->addWidget(Check1);
    recent->addWidget(DT1);
    recent->addWidget(label("到"));
    recent->addWidget(DT2);
    recent->addStretch(1);
    grid->addLayout(recent, 4, 0, 1, 4);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(3, 150);
    auto *mode = new QGroupBox(QStringLiteral("查询方式"), this);
    auto *mv = new QHBoxLayout(mode);
    mv->addWidget(Opt1);
    mv->addWidget(Opt2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mode);
    buttons->addStretch(1);
    buttons->addWidget(BtnSearch);
    buttons->addWidget(BtnCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);
    // In a QDialog, push buttons are auto-default and would react to Enter. Here Enter moves the
    // focus from box to box, so no button may claim it.
    kv::client::noDefaultButtons(this);
    for (QWidget *w : std::initializer_list<QWidget *>{Edtspbh, Edtspmc, Edtpyjm, Edtbarcode, Edtlb, Edtdw, Edtspgg,
                                                       Cmbtiaojian, Edtvalue})
        enterMovesFocus(w);
    connect(BtnSearch, &QPushButton::clicked, this, &Tfrmspzl_search::BtnSearchClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    onFirstShow(this, [this] { FormShow(); });
}

// Sets the starting state: fuzzy matching and a date range of the last 30 days, for example 1
// March to 31 March. The dates are filled even while Check1 is unticked; s.recent tells the query
// whether it is ticked.
void Tfrmspzl_search::FormShow()
{
    Opt1->setChecked(true);
    DT1->setDate(QDate::currentDate().addDays(-30));
    DT2->setDate(QDate::currentDate());
    Edtlb->fill();
    fillUnitAndSpecBoxes(this, Edtdw, Edtspgg);
    Edtspbh->setFocus();
}

// Hands the boxes over as typed; goodsSearchFilter judges them and builds the filter. The dialog
// closes only when the filter was accepted and the list was read, so after a refusal or a failed
// read the entries remain for another try.
void Tfrmspzl_search::BtnSearchClick()
{
    GoodsSearch s;
    s.bh = Edtspbh->text();
    s.spmc = Edtspmc->text();
    s.pyjm = Edtpyjm->text();
    s.sptm = Edtbarcode->text();
    s.lb = Edtlb->currentText();
    s.dw = Edtdw->currentText();
    s.spgg = Edtspgg->currentText();
    s.exact = Opt2->isChecked();
    s.recent = Check1->isChecked();
    s.from = DT1->date();
    s.to = DT2->date();
    s.stockOperator = Cmbtiaojian->currentText();
    s.stockValue = Edtvalue->text();
    Filter f;
    const Outcome o = goodsSearchFilter(shopDb(), s, &f);
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    // loadList has already shown its error, so nothing more is reported. With no list window the
    // test is skipped and the dialog simply accepts.
    if (m_list && !m_list->loadList(f))
        return;
    accept();
}
