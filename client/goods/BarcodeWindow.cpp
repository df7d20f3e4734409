/*
 * Lets the operator collect goods from changing lists and print labels for them. The tree, the
 * search box and the print button all go through loadList, which remembers the filter, fills the
 * grid and marks the ticked rows again. The set m_ticks is what counts; the grid's tick column
 * only shows it, so goods stay ticked while another list is displayed. Printing reloads the
 * current list first, then reads the label data and opens the preview.
 */
#include "client/goods/BarcodeWindow.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/CategoryWidgets.h"
#include "client/goods/GoodsLists.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using namespace kv::goods;

Tfrmprintbarcode::Tfrmprintbarcode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmprintbarcode"));
    setWindowTitle(QStringLiteral("打印商品条形码"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(1000, 540);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    root->addWidget(Splitter1);

    auto *left = new QGroupBox(QStringLiteral("商品类别"), Splitter1);
    auto *lv = new QVBoxLayout(left);
    TreeView1 = new CategoryTree(left);
    TreeView1->setToolTip(QString());
    lv->addWidget(TreeView1);

    auto *right = new QGroupBox(QStringLiteral("商品资料列表   (鼠标单击要打印的商品前方框内选取！)"), Splitter1);
    auto *rv = new QVBoxLayout(right);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("商品编号/名称/简码/条码查询"), right));
    Edtstr = namedEdit(right, "Edtstr");
    kv::client::selectAllOnClick(Edtstr);
    bar->addWidget(Edtstr, 1);
    Btnsearch = namedButton(right, "查找(&S)", "Btnsearch");
    bar->addWidget(Btnsearch);
    Rad1 = namedRadio(right, "商品编号", "Rad1");
    Rad2 = namedRadio(right, "条形码", "Rad2");
    bar->addWidget(Rad1);
    bar->addWidget(Rad2);
    Cmbtmfs = new QComboBox(right);
    Cmbtmfs->setObjectName(QStringLiteral("Cmbtmfs"));
    Cmbtmfs->addItems(symbologyNames());
    Cmbtmfs->setCurrentIndex(0);
    bar->addWidget(Cmbtmfs);
    Btnprint = namedButton(right, "打印条码(&P)", "Btnprint");
    bar->addWidget(Btnprint);
    rv->addLayout(bar);

    using kv::ColumnKind;
    DBGridEh1 = new kv::DataGrid(right);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setColumns({
        {QStringLiteral("tmselect"), QStringLiteral("打印条码"), 62, ColumnKind::Bool, Qt::AlignCenter},
        {QStringLiteral("bh"), QStringLiteral("商品编号"), 90},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
        kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 110}),
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), 80},
        {QStringLiteral("dw"), QStringLiteral("单位"), 56},
        {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 76, ColumnKind::Int},
    });
    DBGridEh1->setFooter(QStringLiteral("bh"), kv::FooterKind::Label, QStringLiteral("品种合计："));
    DBGridEh1->setFooter(QStringLiteral("spmc"), kv::FooterKind::Count);
    DBGridEh1->setToolTip(QStringLiteral("右键选择全选或全清"));
    rv->addWidget(DBGridEh1);
    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1->addAction(QStringLiteral("全选")), &QAction::triggered, this,
            &Tfrmprintbarcode::printbarcode_select_allClick);
    connect(PopupMenu1->addAction(QStringLiteral("全清")), &QAction::triggered, this,
            &Tfrmprintbarcode::printbarcode_unselect_allClick);
    QTableView *view = DBGridEh1->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates, so the viewport has to map
    // it to the screen.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &p) { PopupMenu1->popup(view->viewport()->mapToGlobal(p)); });
    // The new state comes from m_ticks and not from the cell, so the set and the display cannot
    // drift apart. Clicks in other columns change nothing.
    connect(view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == DBGridEh1->columnOf(QStringLiteral("tmselect")))
            setTicked(index.row(), !m_ticks.contains(DBGridEh1->text(index.row(), QStringLiteral("bh"))));
    });

    Splitter1->addWidget(left);
    Splitter1->addWidget(right);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 820});
    connect(TreeView1, &CategoryTree::currentCategoryChanged, this, &Tfrmprintbarcode::TreeView1Change);
    // The list follows each change of the text. Enter and the button run the same search again for
    // an unchanged text, for instance to see new data.
    connect(Edtstr, &QLineEdit::textChanged, this, &Tfrmprintbarcode::BtnsearchClick);
    kv::client::onEnter(Edtstr, [this] { BtnsearchClick(); });
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmprintbarcode::BtnsearchClick);
    connect(Btnprint, &QPushButton::clicked, this, &Tfrmprintbarcode::BtnprintClick);
    // In a dialog, Enter in the search box would otherwise also press an auto-default button.
    for (QPushButton *b : {Btnsearch, Btnprint})
        b->setAutoDefault(false);
    onFirstShow(this, [this] { FormShow(); }, true);
}

void Tfrmprintbarcode::FormShow()
{
    kv::WaitCursor wait;
    Rad2->setChecked(true);
    // Filling the tree can change its current category. The flag makes TreeView1Change ignore
    // that, so the list is loaded once, below, without a filter.
    m_loadingTree = true;
    TreeView1->LoadTree();
    m_loadingTree = false;
    loadList(Filter());
}

// Returns false when the list or the ticked goods could not be read. The filter is stored before
// the query runs, so after a failure BtnprintClick tries the same list again.
bool Tfrmprintbarcode::loadList(const Filter &f)
{
    m_filterConditions = f.conditions;
    m_filterBinds = f.binds;
    if (!loadGrid(this, DBGridEh1, labelListSql(f), f.binds))
        return false;
    if (!m_ticks.isEmpty()) {
        // The ticked numbers as the database holds them now: another till may
        // have written one in another letter case (the same goods to the
        // database), and the list shows it so.
        QSqlError err;
        // Only the numbers are used from this result. A ticked number for which no item comes back
        // drops out of the set; on an error the set stays as it was, but the new rows are left
        // unmarked.
        const auto ticked = labelItems(shopDb(), QStringList(m_ticks.begin(), m_ticks.end()), false, &err);
        if (!ticked) {
            kv::client::showDatabaseError(this, err);
            return false;
        }
        m_ticks.clear();
        for (const LabelItem &i : *ticked)
            m_ticks.insert(i.bh);
    }
    // Ticked goods that the filter leaves out have no row to mark, yet they remain in the set and
    // are printed.
    if (!m_ticks.isEmpty())
        for (int row = 0; row < DBGridEh1->rowCount(); ++row)
            if (m_ticks.contains(DBGridEh1->text(row, QStringLiteral("bh"))))
                DBGridEh1->setValue(row, QStringLiteral("tmselect"), 1);
    return true;
}

// The set and the cell change together here. A row outside the grid is ignored, and ticking a
// number twice keeps one entry, hence one label item request.
void Tfrmprintbarcode::setTicked(int row, bool on)
{
    if (row < 0 || row >= DBGridEh1->rowCount())
        return;
    const QString bh = DBGridEh1->text(row, QStringLiteral("bh"));
    if (on)
        m_ticks.insert(bh);
    else
        m_ticks.remove(bh);
    DBGridEh1->setValue(row, QStringLiteral("tmselect"), on ? 1 : 0);
}

void Tfrmprintbarcode::TreeView1Change(const QString &name, bool isRoot)
{
    if (m_loadingTree)
        return;
    loadList(isRoot ? Filter() : categoryNodeFilter(name));
}

// A search replaces the category filter instead of narrowing it, and choosing a category replaces
// the search while its text stays in the box.
void Tfrmprintbarcode::BtnsearchClick() { loadList(labelSearchFilter(Edtstr->text())); }

// Adds the listed rows to the ticks already there: select all in one category, then in a second,
// and both are ticked.
void Tfrmprintbarcode::printbarcode_select_allClick()
{
    kv::WaitCursor wait;
    for (int row = 0; row < DBGridEh1->rowCount(); ++row)
        setTicked(row, true);
}

// Clears the listed rows only; ticks on goods outside the current list survive and still print.
void Tfrmprintbarcode::printbarcode_unselect_allClick()
{
    kv::WaitCursor wait;
    for (int row = 0; row < DBGridEh1->rowCount(); ++row)
        setTicked(row, false);
}

// On failure the error has been shown and the list is left empty. The set has no order, so the
// numbers are passed on in no fixed order.
bool Tfrmprintbarcode::readLabels(QList<LabelItem> *items)
{
    items->clear();
    const QStringList ticked(m_ticks.begin(), m_ticks.end());
    QSqlError err;
    // This flag is the opposite of LabelOptions::byNumber in BtnprintClick; both follow Rad1, so
    // the data read and the bars drawn agree.
    const auto labels = labelItems(shopDb(), ticked, !Rad1->isChecked(), &err);
    if (!labels) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    *items = *labels;
    return true;
}

void Tfrmprintbarcode::BtnprintClick()
{
    // The test looks at the displayed list, so an empty list stops printing even when goods
    // outside it are ticked.
    if (DBGridEh1->isEmpty()) {
        kv::warn(this, QStringLiteral("表格内没有要打印的数据！"));
        return;
    }
    // Reloading refreshes the ticks from the database, which is why the test for an empty set
    // comes after it: the last ticked item may just have dropped out. If the reload fails, nothing
    // is printed.
    Filter f;
    f.conditions = m_filterConditions;
    f.binds = m_filterBinds;
    if (!loadList(f))
        return;
    if (m_ticks.isEmpty()) {
        kv::warn(this, QStringLiteral("还没有选择要打印条形码的商品！"));
        return;
    }
    QList<LabelItem> items;
    if (!readLabels(&items))
        return;
    LabelOptions o;
    o.symbology = symbologyAt(Cmbtmfs->currentIndex());
    o.byNumber = Rad1->isChecked();
    previewLabels(this, items, o);
}
