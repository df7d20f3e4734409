/*
 * Builds the two pages of the main window, consumption and member list, and runs their buttons,
 * menus and keys. The member shown is held in the labels themselves: a lookup fills them, and the
 * bill list, the sale, the exchange and the return take the card number from Lblhykh. Bills load
 * for that card, and the current bill loads its lines into the second grid. Member commands work
 * on the current row of the member grid instead. m_billsOpen and m_memberListOpen tell whether the
 * last load of each list succeeded, and commands test them before using a row.
 */
#include "client/mainwin/MainViews.h"

#include "client/core/CardReader.h"
#include "client/core/DbKey.h"
#include "client/core/DbErrors.h"
#include "client/mainwin/MainCommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/mainwin/frmMain_hyselect.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/core/DbErrors.h"
#include "client/members/BillDelete.h"
#include "client/members/MemberCommands.h"
#include "client/members/MemberEditPassword.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberStore.h"
#include "client/sales/SaleEntry.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/SalesCommon.h"
#include "common/MessageBox.h"
#include "common/Money.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using kv::lookup::MemberLabels;

namespace {

// Without a data module this returns a default QSqlDatabase, which is not valid, so a query on it
// fails and takes the usual error path instead of dereferencing a null pointer.
QSqlDatabase shopDb() { return DM ? DM->db() : QSqlDatabase(); }

// Qt keeps override cursors on a stack, so these objects may nest, as when BtnhyglClick calls
// loadMemberList. The destructor takes back one entry on an early return as well.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// requireListMember recognises the walk-in customer by this name in hyxm, not by a card number, so
// the text must equal the stored one exactly.
const QString kWalkIn = QStringLiteral("无卡客户");

// Writes a text into a label of an opened window, by the label's name.
void setWindowLabel(QDialog *w, const char *name, const QString &text)
{
    // A window without a QLabel of this name is left unchanged; a misspelt name therefore shows up
    // as an empty label and not as an error.
    if (auto *l = w->findChild<QLabel *>(QLatin1String(name)))
        l->setText(text);
}

// Writes a text into the control of an opened window named `name`: a
// label, an edit or the text of a combo box.
void setWindowText(QDialog *w, const QString &name, const QString &text)
{
    // The search is for a plain QWidget because the caller does not say which kind of control
    // bears the name. If nothing is found, c is null, the three qobject_casts give null and
    // nothing is written.
    QWidget *c = w->findChild<QWidget *>(name);
    if (auto *l = qobject_cast<QLabel *>(c))
        l->setText(text);
    else if (auto *e = qobject_cast<QLineEdit *>(c))
        e->setText(text);
    else if (auto *b = qobject_cast<QComboBox *>(c)) {
        // In a combo box that cannot be edited setCurrentText picks a matching entry and does
        // nothing when the list has none; an editable one takes the text as it is.
        if (b->isEditable())
            b->setEditText(text);
        else
            b->setCurrentText(text);
    }
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TMainViews::TMainViews(QWidget *parent) : QWidget(parent)
{
    // The order below matters: buildConsumptionView creates the labels and the photo button that
    // clearMemberLabels touches, and Panel2 has to be in the stack before it can be made current.
    setObjectName(QStringLiteral("MainViews"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    lay->addWidget(Splitter1);
    Splitter1->addWidget(buildLeftPanel());
    ViewStack = new QStackedWidget(Splitter1);
    ViewStack->addWidget(buildConsumptionView());
    ViewStack->addWidget(buildMemberView());
    Splitter1->addWidget(ViewStack);
    // Extra width goes to the stack at index 1, so the button panel keeps its size when the window
    // grows. Its 121 pixels equal the minimum width set in buildLeftPanel.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({121, 900});
    ViewStack->setCurrentWidget(Panel2);
    clearMemberLabels();
    // After a sale, top-up, count-card use or return has been committed,
    // the member shown is read again and the bill list reloaded.
    kv::sales::setMemberPanelHook([this](const QString &hykh) { memberChanged(hykh); });
}

TMainViews::~TMainViews()
{
    // The hook's lambda holds this. Left in place, a sale committed after this widget is gone
    // would call into freed memory.
    kv::sales::setMemberPanelHook({});
    // Same reason: the hooks set by registerMemberList capture this and read DBGridEh3.
    kv::members::clearMainMemberList();
}

// hykh decides whether the change concerns the member shown; storedAs, when given, is the spelling
// used to read the row. A change to another member leaves the panel as it is, and so does a member
// no longer found; a failed read is shown as an error.
void TMainViews::memberChanged(const QString &hykh, const QString &storedAs)
{
    // The member shown, whatever letter case either spelling has.
    if (hykh.isEmpty() || !kv::client::sameKey(Lblhykh->text(), hykh))
        return;
    MemberLabels l;
    QString error;
    if (!kv::lookup::readMemberLabels(shopDb(), storedAs.isEmpty() ? hykh : storedAs, &l, &error)) {
        if (!error.isEmpty())
            kv::client::showDatabaseError(this, error);
        return;
    }
    // Labels come first: setBillColumnsForCard reads Lbljck and loadBills reads Lblhykh, so
    // running either earlier would use the previous member's card.
    showMemberLabels(l);
    setBillColumnsForCard();
    loadBills();
}

QWidget *TMainViews::buildLeftPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    static_cast<QFrame *>(Panel1)->setFrameShape(QFrame::StyledPanel);
    Panel1->setMinimumWidth(121);
    auto *v = new QVBoxLayout(Panel1);
    Btnhyxf = button(Panel1, "Btnhyxf", QStringLiteral("会员消费"));
    Btnhygl = button(Panel1, "Btnhygl", QStringLiteral("会员管理"));
    for (QPushButton *b : {Btnhyxf, Btnhygl}) {
        b->setMinimumHeight(60);
        v->addWidget(b);
    }
    v->addStretch();
    connect(Btnhyxf, &QPushButton::clicked, this, &TMainViews::BtnhyxfClick);
    connect(Btnhygl, &QPushButton::clicked, this, &TMainViews::BtnhyglClick);
    return Panel1;
}

QWidget *TMainViews::buildConsumptionView()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *v = new QVBoxLayout(Panel2);

    auto *search = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("会员卡号/姓名/拼音简码"), Panel2);
    Edthykh = new QLineEdit(Panel2);
    Edthykh->setObjectName(QStringLiteral("Edthykh"));
    Edthykh->setMinimumWidth(200);
    Btnliulan = button(Panel2, "Btnliulan", QStringLiteral("浏览会员(F9)"));
    Btnaddmember = button(Panel2, "Btnaddmember", QStringLiteral("新增会员(F5)"));
    Btnclear = button(Panel2, "Btnclear", QStringLiteral("清除会员信息(F6)"));
    search->addWidget(Label1);
    search->addWidget(Edthykh);
    search->addWidget(Btnliulan);
    search->addWidget(Btnaddmember);
    search->addWidget(Btnclear);
    search->addStretch();
    v->addLayout(search);

    auto *info = new QGroupBox(QStringLiteral("会员信息"), Panel2);
    info->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(info);
    // Each entry holds the address of a member pointer. The loop below creates the label and
    // stores it through that address, so the Lbl members are unset until it has run.
    struct Row {
        const char *caption;
        QLabel **label;
        const char *name;
    };
    const Row rows[] = {
        {"会员卡号：", &Lblhykh, "Lblhykh"}, {"会员姓名：", &Lblhyxm, "Lblhyxm"},
        {"折 扣 卡：", &Lblzkk, "Lblzkk"},   {"储 值 卡：", &Lblczk, "Lblczk"},
        {"计 次 卡：", &Lbljck, "Lbljck"},   {"会员状态：", &Lblhyzt, "Lblhyzt"},
        {"卡内余额：", &Lblknye, "Lblknye"}, {"累计消费：", &Lblljxfje, "Lblljxfje"},
        {"消费次数：", &Lblljxfcs, "Lblljxfcs"}, {"会员积分：", &Lblhyjf, "Lblhyjf"},
        {"可用次数：", &Lblkycs, "Lblkycs"}, {"到期日期：", &Lbldqrq, "Lbldqrq"},
        {"会员职业：", &Lblhyzy, "Lblhyzy"}, {"会员生日：", &Lblhysr, "Lblhysr"},
        {"证件类型：", &Lblzjlx, "Lblzjlx"}, {"证件号码：", &Lblzjhm, "Lblzjhm"},
        {"联系电话：", &Lbllxdh, "Lbllxdh"}, {"办卡日期：", &Lblbkrq, "Lblbkrq"},
        {"备注信息：", &Lblbz, "Lblbz"},
    };
    // Five captions go under each other before the next pair of columns starts. The nineteen
    // entries need four pairs, columns 0 to 7, which is why the photo box sits in column 8; a
    // twenty-first entry would collide with it.
    constexpr int perColumn = 5;
    int i = 0;
    for (const Row &r : rows) {
        auto *cap = new QLabel(QString::fromUtf8(r.caption), info);
        *r.label = new kv::ValueLabel(info, 110);
        (*r.label)->setObjectName(QLatin1String(r.name));
        (*r.label)->setStyleSheet(QStringLiteral("color: #000080;"));
        // Captions take the even columns and values the odd ones. Entry 7 (Lblljxfje) gives 7 / 5
        // * 2 = 2 and 7 % 5 = 2: caption in column 2, value in column 3, row 2.
        const int col = (i / perColumn) * 2;
        g->addWidget(cap, i % perColumn, col, Qt::AlignRight);
        g->addWidget(*r.label, i % perColumn, col + 1);
        ++i;
    }
    auto *photoBox = new QVBoxLayout;
    Image1 = new QLabel(info);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(110, 130);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    Btnphoto = button(info, "Btnphoto", QStringLiteral("照片放大(&V)"));
    photoBox->addWidget(Image1);
    photoBox->addWidget(Btnphoto);
    g->addLayout(photoBox, 0, 8, perColumn, 1);
    v->addWidget(info);

    auto *billRow = new QHBoxLayout;
    auto *billTitle = new QLabel(QStringLiteral("会员消费详细列表"), Panel2);
    billTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Btnaddxf = button(Panel2, "Btnaddxf", QStringLiteral("增加消费(F3)"));
    Btndhsp = button(Panel2, "Btndhsp", QStringLiteral("积分兑换商品(F4)"));
    billRow->addWidget(billTitle);
    billRow->addStretch();
    billRow->addWidget(Btnaddxf);
    billRow->addWidget(Btndhsp);
    v->addLayout(billRow);

    using kv::ColumnKind;
    using kv::FooterKind;
    auto *split = new QSplitter(Qt::Vertical, Panel2);
    DBGridEh1 = new kv::DataGrid(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Titles and kinds of ysje and xfje are the starting state for a money bill;
    // setBillColumnsForCard changes them for the member shown.
    DBGridEh1->setColumns({{QStringLiteral("xfid"), QStringLiteral("消费单号"), 140},
                           {QStringLiteral("xfrq"), QStringLiteral("消费日期"), 140},
                           {QStringLiteral("ysje"), QStringLiteral("应收金额"), 90, ColumnKind::Money},
                           {QStringLiteral("xfje"), QStringLiteral("实收金额"), 90, ColumnKind::Money},
                           {QStringLiteral("sdjf"), QStringLiteral("所得积分"), 80, ColumnKind::Decimal},
                           {QStringLiteral("czy"), QStringLiteral("操作员"), 90},
                           {QStringLiteral("bz"), QStringLiteral("备注"), 200}});
    DBGridEh1->setKeyField(QStringLiteral("xfid"));
    DBGridEh1->setFooter(QStringLiteral("xfid"), FooterKind::Label, QStringLiteral("单据合计："));
    DBGridEh1->setFooter(QStringLiteral("xfrq"), FooterKind::Count);
    DBGridEh1->setFooter(QStringLiteral("ysje"), FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("xfje"), FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("sdjf"), FooterKind::Sum);
    DBGridEh1->setToolTip(QStringLiteral("双击修改消费记录，右键弹出高级菜单！"));
    // Rows that are not red return an invalid QColor, which stands for no colour of their own.
    DBGridEh1->setRowColorRule([](const kv::GridRowRef &r) {
        return kv::lookup::billRowRed(r.value(QStringLiteral("xfje"))) ? QColor(Qt::red) : QColor();
    });
    DBGridEh2 = new kv::DataGrid(split);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns({{QStringLiteral("xfid"), QStringLiteral("消费单号"), 140},
                           {QStringLiteral("spid"), QStringLiteral("商品编号"), 100},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
                           {QStringLiteral("lb_name"), QStringLiteral("商品类别"), 90},
                           {QStringLiteral("dj"), QStringLiteral("单价"), 70, ColumnKind::Money},
                           {QStringLiteral("zk"), QStringLiteral("折扣"), 60, ColumnKind::Decimal},
                           {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 70, ColumnKind::Money},
                           {QStringLiteral("sl"), QStringLiteral("数量"), 60, ColumnKind::Int},
                           {QStringLiteral("hjje"), QStringLiteral("合计金额"), 80, ColumnKind::Money},
                           {QStringLiteral("sdjf"), QStringLiteral("所得积分"), 70, ColumnKind::Decimal},
                           {QStringLiteral("mxbz"), QStringLiteral("明细备注"), 150}});
    DBGridEh2->setFooter(QStringLiteral("xfid"), FooterKind::Label, QStringLiteral("商品合计："));
    DBGridEh2->setFooter(QStringLiteral("spid"), FooterKind::Count);
    DBGridEh2->setFooter(QStringLiteral("sl"), FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("hjje"), FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("sdjf"), FooterKind::Sum);
    split->addWidget(DBGridEh1);
    split->addWidget(DBGridEh2);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Caption and object name both come from the command's name. A name missing from the command
    // table still gives a working entry, captioned with the name itself.
    auto item = [this](QMenu *m, const char *name, void (TMainViews::*slot)()) {
        const kv::commands::Command *c = kv::commands::findCommand(QLatin1String(name));
        QAction *a = m->addAction(c ? c->caption : QLatin1String(name));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item(PopupMenu1, "pop_addxf", &TMainViews::pop_addxfClick);
    item(PopupMenu1, "pop_editxf", &TMainViews::pop_editxfClick);
    item(PopupMenu1, "pop_deletexf", &TMainViews::pop_deletexfClick);
    item(PopupMenu1, "pop_hyth", &TMainViews::pop_hythClick);
    PopupMenu1->addSeparator();
    item(PopupMenu1, "pop_printxiaopiao", &TMainViews::pop_printxiaopiaoClick);
    item(PopupMenu1, "pop_dhsp", &TMainViews::pop_dhspClick);
    // The frozen columns are a table view of their own and may not exist, so the menu is connected
    // to both views and a null one is skipped. The position arrives in viewport coordinates and is
    // mapped from the viewport; mapping from the view would put the menu off by the header's size.
    for (QTableView *tv : {DBGridEh1->view(), DBGridEh1->frozenView()}) {
        if (!tv)
            continue;
        tv->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tv, &QWidget::customContextMenuRequested, this,
                [this, tv](const QPoint &p) { PopupMenu1->popup(tv->viewport()->mapToGlobal(p)); });
    }

    kv::client::selectAllOnClick(Edthykh);
    kv::client::onEnter(Edthykh, [this] { EdthykhKeyPress(); });
    connect(Btnliulan, &QPushButton::clicked, this, &TMainViews::BtnliulanClick);
    connect(Btnaddmember, &QPushButton::clicked, this, &TMainViews::BtnaddmemberClick);
    connect(Btnclear, &QPushButton::clicked, this, &TMainViews::BtnclearClick);
    connect(Btnphoto, &QPushButton::clicked, this, &TMainViews::BtnphotoClick);
    connect(Btnaddxf, &QPushButton::clicked, this, &TMainViews::BtnaddxfClick);
    connect(Btndhsp, &QPushButton::clicked, this, &TMainViews::BtndhspClick);
    // Both signals lead to the same slot: moving to another bill and loading a new list each need
    // the line grid read again.
    connect(DBGridEh1, &kv::DataGrid::currentRowChanged, this, &TMainViews::DataSource1DataChange);
    connect(DBGridEh1, &kv::DataGrid::loaded, this, &TMainViews::DataSource1DataChange);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &TMainViews::DBGridEh1DblClick);
    return Panel2;
}

QWidget *TMainViews::buildMemberView()
{
    Panel7 = new QWidget(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto *v = new QVBoxLayout(Panel7);
    auto *search = new QHBoxLayout;
    Label5 = new QLabel(QStringLiteral("会员卡号/姓名/拼音简码"), Panel7);
    Edthykh_1 = new QLineEdit(Panel7);
    Edthykh_1->setObjectName(QStringLiteral("Edthykh_1"));
    Edthykh_1->setMinimumWidth(200);
    BtnSearch = button(Panel7, "BtnSearch", QStringLiteral("查询(&S)"));
    Btnchongzhi = button(Panel7, "Btnchongzhi", QStringLiteral("会员充值(F8)"));
    Btnqtcz = button(Panel7, "Btnqtcz", QStringLiteral("会员卡其它操作"));
    search->addWidget(Label5);
    search->addWidget(Edthykh_1);
    search->addWidget(BtnSearch);
    search->addWidget(Btnchongzhi);
    search->addWidget(Btnqtcz);
    search->addStretch();
    v->addLayout(search);

    auto *split = new QSplitter(Qt::Horizontal, Panel7);
    TreeView1 = new QTreeWidget(split);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh3 = new kv::DataGrid(split);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setColumns(kv::members::memberGridColumns());
    DBGridEh3->setKeyField(QStringLiteral("hykh"));
    DBGridEh3->setToolTip(QStringLiteral("单击会员表格的列表头进行排序！\r\n\r\n双击修改会员资料。"));
    DBGridEh3->setRowColorRule([](const kv::GridRowRef &r) {
        return kv::lookup::memberRowRed(r.text(QStringLiteral("hyzt")), r.value(QStringLiteral("dqrq")))
                   ? QColor(Qt::red)
                   : QColor();
    });
    // The list is read a page at a time, in the database's order.
    auto *pager = new kv::GridPager(DBGridEh3);
    pager->setOrderKey(QStringLiteral("id"));
    pager->setErrorHandler([this](const QString &error) { kv::client::showDatabaseError(this, error); });
    split->addWidget(TreeView1);
    split->addWidget(DBGridEh3);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 800});
    v->addWidget(split, 1);

    auto item = [this](QMenu *m, const char *name, void (TMainViews::*slot)()) {
        const kv::commands::Command *c = kv::commands::findCommand(QLatin1String(name));
        QAction *a = m->addAction(c ? c->caption : QLatin1String(name));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    item(PopupMenu2, "pop_hykgs", &TMainViews::pop_hykgsClick);
    item(PopupMenu2, "pop_unguashi", &TMainViews::pop_unguashiClick);
    item(PopupMenu2, "pop_hyztset", &TMainViews::pop_hyztsetClick);
    PopupMenu2->addSeparator();
    item(PopupMenu2, "pop_hyhk_bk", &TMainViews::pop_hyhk_bkClick);
    item(PopupMenu2, "pop_hyzz", &TMainViews::pop_hyzzClick);
    PopupMenu2->addSeparator();
    QMenu *zero = PopupMenu2->addMenu(QStringLiteral("会员数据清零"));
    zero->setObjectName(QStringLiteral("pop_hysjql"));
    // Counts the entries added so far. Before the first entry it is 0 and becomes 1, so no
    // separator is added; before the third it is 2, which is even, and becomes 3, so one is. This
    // relies on the table listing the two commands of a counter next to each other.
    int zeroItems = 0;
    for (const kv::commands::Command &c : kv::commands::commandTable()) {
        if (c.parent != QStringLiteral("PopupMenu2/会员数据清零"))
            continue;
        // A separator between the counters (current member, all members).
        if (zeroItems++ % 2 == 0 && zeroItems > 1)
            zero->addSeparator();
        QAction *a = zero->addAction(c.caption);
        a->setObjectName(c.item);
        // The lambda runs long after the loop has ended, so it captures a copy of the name and not
        // the loop's reference.
        const QString name = c.item;
        connect(a, &QAction::triggered, this, [this, name] { zeroingClick(name); });
    }
    item(PopupMenu2, "pop_exportmobile", &TMainViews::pop_exportmobileClick);
    item(PopupMenu2, "pop_hyjfinfo", &TMainViews::pop_hyjfinfoClick);
    item(PopupMenu2, "pop_hybillinfo", &TMainViews::pop_hybillinfoClick);
    // A right click opens the menu where the mouse was pressed; BtnqtczClick does the same for a
    // left click at the cursor's position. A button has no viewport, so the point is mapped from
    // the button itself.
    Btnqtcz->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Btnqtcz, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Btnqtcz->mapToGlobal(p)); });

    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    item(PopupMenu4, "pop4_member_add", &TMainViews::pop4_member_addClick);
    item(PopupMenu4, "pop4_member_edit", &TMainViews::pop4_member_editClick);
    item(PopupMenu4, "pop4_member_delete", &TMainViews::pop4_member_deleteClick);
    PopupMenu4->addSeparator();
    item(PopupMenu4, "pop4_member_refresh", &TMainViews::pop4_member_refreshClick);
    for (QTableView *tv : {DBGridEh3->view(), DBGridEh3->frozenView()}) {
        if (!tv)
            continue;
        tv->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tv, &QWidget::customContextMenuRequested, this,
                [this, tv](const QPoint &p) { PopupMenu4->popup(tv->viewport()->mapToGlobal(p)); });
    }

    kv::client::selectAllOnClick(Edthykh_1);
    kv::client::onEnter(Edthykh_1, [this] { Edthykh_1KeyPress(); });
    connect(BtnSearch, &QPushButton::clicked, this, &TMainViews::BtnSearchClick);
    connect(Btnchongzhi, &QPushButton::clicked, this, &TMainViews::BtnchongzhiClick);
    connect(Btnqtcz, &QPushButton::clicked, this, &TMainViews::BtnqtczClick);
    // Selecting a tree node reloads the list at once, and so can code that moves the current item,
    // such as a refill of the tree.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TMainViews::TreeView1Change);
    connect(DBGridEh3, &kv::DataGrid::rowDoubleClicked, this, &TMainViews::DBGridEh3DblClick);
    return Panel7;
}

// --- state ---------------------------------------------------------------------------

bool TMainViews::consumptionViewShown() const { return ViewStack->currentWidget() == Panel2; }
bool TMainViews::memberViewShown() const { return ViewStack->currentWidget() == Panel7; }

// These are the labels clearMemberLabels empties. A new member label needs an entry here, in the
// rows of buildConsumptionView, in kv::lookup::MemberLabels and in showMemberLabels; left out
// here, it would keep the previous member's text after a clear.
QList<QLabel *> TMainViews::memberLabels() const
{
    return {Lblhykh, Lblhyxm, Lblzkk,  Lblczk,  Lbljck,  Lblhyzt, Lblknye, Lblljxfje, Lblljxfcs, Lblhyjf,
            Lblkycs, Lbldqrq, Lblhyzy, Lblhysr, Lblzjlx, Lblzjhm, Lbllxdh, Lblbkrq,   Lblbz};
}

void TMainViews::showMemberLabels(const MemberLabels &l)
{
    Lblhykh->setText(l.hykh);
    Lblhyxm->setText(l.hyxm);
    Lblzkk->setText(l.zkk);
    Lblczk->setText(l.czk);
    Lbljck->setText(l.jck);
    Lblhyzt->setText(l.hyzt);
    Lblknye->setText(l.knye);
    Lblljxfje->setText(l.ljxfje);
    Lblljxfcs->setText(l.ljxfcs);
    Lblhyjf->setText(l.hyjf);
    Lblkycs->setText(l.kycs);
    Lbldqrq->setText(l.dqrq);
    Lblhyzy->setText(l.hyzy);
    Lblhysr->setText(l.hysr);
    Lblzjlx->setText(l.zjlx);
    Lblzjhm->setText(l.zjhm);
    Lbllxdh->setText(l.lxdh);
    Lblbkrq->setText(l.bkrq);
    Lblbz->setText(l.bz);
    // The old picture goes first, so a member without a photo, or with bytes that do not decode,
    // does not keep the face of the one before.
    Image1->clear();
    m_photo.clear();
    QPixmap pic;
    // m_photo keeps the original bytes and not the scaled picture, because the large viewer
    // decodes them again at full size. It is filled only when decoding worked, so the button below
    // appears just for a photo that can be shown.
    if (!l.photo.isEmpty() && pic.loadFromData(l.photo)) {
        m_photo = l.photo;
        Image1->setPixmap(pic.scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    Btnphoto->setVisible(!m_photo.isEmpty());
}

// Leaves the labels blank. Showing the labels of an empty record would instead put zeros into the
// figures, which means a member was looked for and not found.
void TMainViews::clearMemberLabels()
{
    for (QLabel *l : memberLabels())
        l->clear();
    Image1->clear();
    m_photo.clear();
    Btnphoto->setVisible(false);
}

void TMainViews::setBillColumnsForCard()
{
    // A text other than "不使用" makes this a count card, so the member's labels must be filled
    // before this method is called.
    const bool countCard = Lbljck->text() != QStringLiteral("不使用");
    // A count-card bill has no amount due to show, so ysje is hidden and xfje takes over as the
    // number of uses. For other cards the titles are written back, because the grid keeps what the
    // last member left in it.
    DBGridEh1->setColumnVisible(QStringLiteral("ysje"), !countCard);
    if (!countCard)
        DBGridEh1->setColumnTitle(QStringLiteral("ysje"), QStringLiteral("应收金额"));
    DBGridEh1->setColumnTitle(QStringLiteral("xfje"), countCard ? QStringLiteral("消费次数") : QStringLiteral("实收金额"));
    // A count card's bill holds the number of uses there, not money.
    DBGridEh1->setColumnKind(QStringLiteral("xfje"), countCard ? kv::ColumnKind::Decimal : kv::ColumnKind::Money);
}

void TMainViews::loadBills()
{
    Hourglass h;
    QString error;
    // The card comes from the label, so the bills belong to the member on screen even if the
    // search box has been typed in since.
    m_billsOpen = DBGridEh1->loadQuery(shopDb(), kv::lookup::billsSql(), {Lblhykh->text()}, &error);
    // A signal sent during loadQuery still finds the old m_billsOpen, since the flag is assigned
    // only when the call returns. This call brings the line grid in step with the new value and
    // empties it after a failure.
    DataSource1DataChange();
    if (!m_billsOpen)
        kv::client::showDatabaseError(this, error);
}

void TMainViews::closeConsumptionLists()
{
    // The flag goes down before the grids are cleared, so a signal sent by clear() makes
    // DataSource1DataChange empty the lines and not query for them.
    m_billsOpen = false;
    DBGridEh1->clear();
    DBGridEh2->clear();
}

QPoint TMainViews::lookupWindowPosition() const
{
    // The point just below the left edge of the search box, in screen coordinates, so the lookup
    // window opens like a drop-down under it.
    return Edthykh->mapToGlobal(QPoint(0, Edthykh->height()));
}

void TMainViews::focusLookup() { Edthykh->setFocus(); }

// --- consumption view ------------------------------------------------------------------------

void TMainViews::EdthykhKeyPress()
{
    // The outcomes that end without a member return to the search box and leave the labels as they
    // were. With several matches the lookup window takes over; only a single match goes on past
    // the switch.
    const kv::lookup::LookupResult r = kv::lookup::findMember(shopDb(), Edthykh->text());
    switch (r.kind) {
    case kv::lookup::LookupKind::EmptyText:
        kv::info(this, kv::lookup::kEnterMemberText);
        focusLookup();
        return;
    case kv::lookup::LookupKind::Failed:
        kv::client::showDatabaseError(this, r.error);
        focusLookup();
        return;
    case kv::lookup::LookupKind::NotFound:
        kv::info(this, kv::lookup::kNoMemberText);
        focusLookup();
        return;
    case kv::lookup::LookupKind::Several: {
        TfrmMain_hyselect w(this, this);
        w.move(lookupWindowPosition());
        // The trimmed text goes into the window's own search box, so the operator continues from
        // what was typed.
        w.Edtsearch->setText(r.text);
        w.exec();
        kv::client::reactivate(this);
        return;
    }
    case kv::lookup::LookupKind::One:
        break;
    }
    // The labels are filled before the checks, so an expired or unusable member is still shown.
    // The expiry test needs this order, because it reads the date back from Lbldqrq.
    showMemberLabels(kv::lookup::labelsOf(r.member));
    setBillColumnsForCard();
    // Expiry is tested before the state, so a card that is both expired and unusable gets the
    // expiry message. Both refusals close the lists, because the bills in them could still be
    // those of the previous member.
    if (kv::lookup::expiredAfterDay(Lbldqrq->text())) {
        kv::warn(this, kv::lookup::kLookupExpiredText);
        closeConsumptionLists();
        focusLookup();
        return;
    }
    if (Lblhyzt->text() != QStringLiteral("可用")) {
        kv::warn(this, kv::lookup::kLookupUnusableText);
        closeConsumptionLists();
        focusLookup();
        return;
    }
    // The next step after a successful lookup is usually a sale, so the focus leaves the search
    // box for the button that starts one.
    Btnaddxf->setFocus();
    loadBills();
}

void TMainViews::BtnclearClick()
{
    Edthykh->clear();
    clearMemberLabels();
    closeConsumptionLists();
    focusLookup();
}

void TMainViews::DataSource1DataChange()
{
    // Also reached while the list is closed or has no rows; the lines of an earlier bill must not
    // stay visible then.
    if (!m_billsOpen || DBGridEh1->isEmpty()) {
        DBGridEh2->clear();
        return;
    }
    // Lines are found by the bill number xfid, which linesSql compares with xfsp.xfid.
    const QString xfid = DBGridEh1->currentText(QStringLiteral("xfid"));
    Hourglass h;
    QString error;
    if (!DBGridEh2->loadQuery(shopDb(), kv::lookup::linesSql(), {xfid}, &error))
        kv::client::showDatabaseError(this, error);
}

void TMainViews::BtnliulanClick()
{
    // Unlike the lookup with several matches, the window is opened without a text, whatever stands
    // in the search box.
    TfrmMain_hyselect w(this, this);
    w.move(lookupWindowPosition());
    w.exec();
    kv::client::reactivate(this);
}

void TMainViews::BtnaddmemberClick() { pop4_member_addClick(); }

void TMainViews::BtnphotoClick()
{
    if (m_photo.isEmpty())
        return;
    // The large photo viewer "会员照片大图" (Tfrmviewmemberphoto) shows the
    // picture once it is registered.
    const QByteArray photo = m_photo;
    // The lambda holds its own copy of the bytes, so it does not depend on m_photo, which the next
    // member shown clears. The Image1 it looks for is the opened window's, not the small one of
    // this panel.
    kv::commands::openWindow(QStringLiteral("Tfrmviewmemberphoto"), this, [photo](QDialog *w) {
        QPixmap pic;
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("Image1")); l && pic.loadFromData(photo))
            l->setPixmap(pic);
    });
}

void TMainViews::DBGridEh1DblClick() { pop_editxfClick(); }

// Turns the page and nothing more: member, bills and search text stay as they were left.
void TMainViews::BtnhyxfClick() { ViewStack->setCurrentWidget(Panel2); }

void TMainViews::BtnhyglClick()
{
    ViewStack->setCurrentWidget(Panel7);
    Hourglass h;
    // A lost connection fails every step: it is told once.
    const kv::client::LostConnectionShownOnce once;
    // Tree, grid layout and rows are set up in this order on each call. If filling the tree moves
    // its current item, TreeView1Change loads a list of its own; the last step then settles on the
    // unfiltered one.
    kv::members::LoadTree(TreeView1, shopDb());
    kv::members::LoadGirdView(DBGridEh3, shopDb(), this);
    loadMemberList(kv::members::memberListSql(), {});
}

void TMainViews::Edthykh_1KeyPress() { BtnSearchClick(); }

void TMainViews::BtnSearchClick()
{
    const QString text = Edthykh_1->text().trimmed();
    // Statement and binds are made from the same text because both depend on whether it is empty:
    // empty gives no condition and no values, other text gives three of each.
    loadMemberList(kv::lookup::memberSearchSql(text), kv::lookup::memberSearchBinds(text));
}

void TMainViews::TreeView1Change()
{
    const kv::members::TreeFilter f = kv::members::treeFilterOf(TreeView1->currentItem());
    // A node without a column stands for the whole list. Otherwise the column name becomes part of
    // the statement, while the node's value travels as a bound value.
    if (f.column.isEmpty())
        loadMemberList(kv::members::memberListSql(), {});
    else
        loadMemberList(kv::members::memberListSql(f.column), {f.value});
}

void TMainViews::loadMemberList(const QString &sql, const QVariantList &binds)
{
    // Every failure is shown with the driver's text.
    Hourglass h;
    QString error;
    m_memberListOpen = DBGridEh3->loadQuery(shopDb(), sql, binds, &error);
    // Registered after a failed load too; the hooks look at the grid and the flag when they are
    // called, not now.
    registerMemberList();
    if (!m_memberListOpen) {
        // Takes one hourglass off while the message is open and puts it back afterwards, because
        // the destructor of h removes one entry. Without the second call it would take the cursor
        // of an outer caller.
        QApplication::restoreOverrideCursor();
        kv::client::showDatabaseError(this, error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TMainViews::registerMemberList()
{
    kv::members::MemberListHooks hooks;
    // An empty list gives an empty card number, so the code using the hook can tell that no member
    // is current.
    hooks.currentCard = [this] { return DBGridEh3->isEmpty() ? QString() : DBGridEh3->currentText(QStringLiteral("hykh")); };
    hooks.refresh = [this] { rereadMemberList(); };
    kv::members::setMainMemberList(hooks);
}

// Does nothing when the list is not open. The result of the reload becomes the new flag, so after
// a failed reread the commands treat the list as closed until it is loaded again.
void TMainViews::rereadMemberList()
{
    // The same statement, the current member kept.
    if (m_memberListOpen)
        m_memberListOpen = DBGridEh3->pager()->reload();
}

void TMainViews::pop4_member_refreshClick()
{
    // This drops a tree filter or a search and shows the full list, where rereadMemberList would
    // keep them.
    loadMemberList(kv::members::memberListSql(), {});
}

void TMainViews::DBGridEh3DblClick(int row)
{
    // A negative row means that no data row was hit.
    if (row >= 0)
        pop4_member_editClick();
}

// Shows the member with card number 0000 without going through findMember, so neither the expiry
// nor the state check of EdthykhKeyPress applies. The page is turned first because the key works
// from the member view too. As in the lookup, labels come before columns and columns before bills.
void TMainViews::loadWalkInMember()
{
    ViewStack->setCurrentWidget(Panel2);
    Edthykh->setText(QStringLiteral("0000"));
    MemberLabels l;
    QString error;
    kv::lookup::readMemberLabels(shopDb(), Edthykh->text().trimmed(), &l, &error);
    showMemberLabels(l);
    setBillColumnsForCard();
    Btnaddxf->setFocus();
    loadBills();
}

void TMainViews::readCardIntoLookup()
{
    // With the reader setting off F2 does nothing.
    if (kv::ReadCardNumber(window(), shopDb(), Edthykh) != kv::CardRead::Off)
        Edthykh->setFocus();
}

void TMainViews::FormKeyDown(int key, QWidget *focus)
{
    // F3, F4 and F9 turn to the consumption view first, because their commands use its labels or
    // its search box. F6 and F8 do not switch: F6 works in the consumption view alone, F8 outside
    // it.
    switch (key) {
    case Qt::Key_Home:
        loadWalkInMember();
        break;
    case Qt::Key_Delete:
        // Only with the member list focused, so Delete in an edit box stays
        // an editing key.
        if (memberViewShown() && focus && (focus == DBGridEh3 || DBGridEh3->isAncestorOf(focus)))
            pop4_member_deleteClick();
        break;
    case Qt::Key_F2:
        readCardIntoLookup();
        break;
    case Qt::Key_F3:
        BtnhyxfClick();
        BtnaddxfClick();
        break;
    case Qt::Key_F4:
        BtnhyxfClick();
        BtndhspClick();
        break;
    case Qt::Key_F5:
        BtnaddmemberClick();
        break;
    case Qt::Key_F6:
        if (consumptionViewShown())
            BtnclearClick();
        break;
    case Qt::Key_F8:
        if (!consumptionViewShown())
            BtnchongzhiClick();
        break;
    case Qt::Key_F9:
        BtnhyxfClick();
        BtnliulanClick();
        break;
    default:
        break;
    }
}

// --- entry to checkout, exchange, top-up and return ------------------------------------------
// Each tests its right, then reads the member afresh by card number (the
// labels may be older than a change made at another till).

void TMainViews::BtnaddxfClick()
{
    if (!OperatorHasRight(QStringLiteral("base_addxf"), this))
        return;
    // startSale gets the card number even when it is empty and makes its own checks; its outcome
    // says whether the operator should go back to the search box.
    if (kv::sales::startSale(this, Lblhykh->text()) == kv::sales::EntryOutcome::FocusLookup)
        focusLookup();
}

void TMainViews::BtndhspClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hyjfdh"), this))
        return;
    // Tested before the database is read: with no member shown there is no card number to look
    // for.
    if (Lblhykh->text().trimmed().isEmpty()) {
        kv::warn(this, QStringLiteral("没有要兑换商品的会员资料！请检查。"));
        focusLookup();
        return;
    }
    kv::sales::MemberCard m;
    QString error;
    switch (kv::sales::readMemberCard(shopDb(), Lblhykh->text(), &m, &error)) {
    case kv::sales::ReadStatus::Failed:
        kv::client::showDatabaseError(this, error);
        return;
    case kv::sales::ReadStatus::NotFound:
        kv::warn(this, QStringLiteral("会员资料库中没有该会员资料，不能进行积分兑换！"), QStringLiteral("提醒"));
        focusLookup();
        return;
    case kv::sales::ReadStatus::Found:
        break;
    }
    // The refusals run from the most general to the most specific, and the first one that applies
    // is the one told. They use the row just read and not the labels, so a card blocked elsewhere
    // in the meantime is refused.
    if (m.isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能进行积分兑换！"));
        return;
    }
    if (m.expired()) {
        kv::warn(this, QStringLiteral("该会员已到期，不能进行积分兑换！"));
        return;
    }
    if (m.hyzt != QStringLiteral("可用")) {
        kv::warn(this, QStringLiteral("该会员不可用，不能进行积分兑换！"));
        return;
    }
    // An empty text means no objection. The column list names the figures this command works with,
    // here the points hyjf alone.
    if (const QString beyond =
            kv::sales::beyondLimitRefusal(m, {QStringLiteral("hyjf")}, QStringLiteral("不能进行积分兑换"));
        !beyond.isEmpty()) {
        kv::warn(this, beyond);
        return;
    }
    // Set after the last refusal, so an attempt that was turned down does not change the flag.
    share::ExchangeFromMainPanel = true;
    const QString bkrq = Lblbkrq->text(), dqrq = Lbldqrq->text();
    // The lambda refers to m, bkrq and dqrq by reference, so it may run only while this method is
    // still active. The two dates are taken from the labels; the other texts come from the fresh
    // row.
    kv::commands::openWindow(QStringLiteral("Tfrmjf_to_lp"), this, [&](QDialog *w) {
        if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("Edthykh")))
            e->clear();
        // The formats match those of labelsOf: points in the short form, amounts with two
        // decimals, counts as whole numbers. Both windows therefore show a figure the same way.
        const QList<QPair<const char *, QString>> texts = {
            {"Lblhykh", m.hykh},
            {"Lblhyxm", m.hyxm},
            {"Lblhyxb", m.hyxb},
            {"Lblhyzt", m.hyzt},
            {"Lblbkrq", bkrq},
            {"Lbldqrq", dqrq},
            {"Lblhyjf", m.stored(QStringLiteral("hyjf")).toEdit()},
            {"Lblljxfje", m.stored(QStringLiteral("ljxfje")).toDisplay()},
            {"Lblljxfcs", m.stored(QStringLiteral("ljxfcs")).wholeText()},
            {"Lblknye", m.stored(QStringLiteral("knye")).toDisplay()},
            {"Lblljczje", m.stored(QStringLiteral("ljczje")).toDisplay()},
            {"Lblljczcs", m.stored(QStringLiteral("ljczcs")).wholeText()}};
        for (const auto &t : texts)
            setWindowLabel(w, t.first, t.second);
    });
}

void TMainViews::BtnchongzhiClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hychongzhi"), this))
        return;
    // The card comes from the member grid and not from Lblhykh. Without a selected row an empty
    // string is passed on, and no message is given here.
    kv::sales::startTopUpFromMainPanel(this, memberRowSelected() ? currentMember("hykh") : QString());
}

void TMainViews::pop_hythClick()
{
    if (!OperatorHasRight(QStringLiteral("base_hyth"), this))
        return;
    // The return needs a member and bills from the consumption view, so that page is shown before
    // startReturn reports anything. The last argument tells it whether the member has bills in the
    // list.
    if (!consumptionViewShown())
        BtnhyxfClick();
    if (kv::sales::startReturn(this, Lblhykh->text(), m_billsOpen && !DBGridEh1->isEmpty())
        == kv::sales::EntryOutcome::FocusLookup)
        focusLookup();
}

// --- bill commands ---------------------------------------------------------------------------

bool TMainViews::billSelected() const { return m_billsOpen && !DBGridEh1->isEmpty() && DBGridEh1->currentRow() >= 0; }

void TMainViews::refreshMemberAndBills()
{
    MemberLabels l;
    QString error;
    // When the read fails the labels keep their old texts, and the columns and bills are still
    // brought up to date. memberChanged differs here: it returns without loading the bills.
    if (kv::lookup::readMemberLabels(shopDb(), Lblhykh->text(), &l, &error))
        showMemberLabels(l);
    else if (!error.isEmpty())
        kv::client::showDatabaseError(this, error);
    setBillColumnsForCard();
    loadBills();
}

void TMainViews::pop_editxfClick()
{
    if (!OperatorHasRight(QStringLiteral("base_editxf"), this))
        return;
    if (!billSelected()) {
        kv::info(this, QStringLiteral("没有可修改的消费记录！"), QStringLiteral("提醒"));
        return;
    }
    // The xfje of a count card is a number of uses and not an amount, so the money editor cannot
    // handle such a bill.
    if (kv::lookup::cardInUse(Lbljck->text())) {
        kv::warn(this, QStringLiteral("计次卡消费不能修改！"));
        return;
    }
    // The discount rate of the member's discount card ("1" without one).
    QString rate = QStringLiteral("1");
    const bool discount = kv::lookup::cardInUse(Lblzkk->text());
    if (discount) {
        QString error;
        // No value means that the rate could not be read. The editor is not opened then, because
        // with the default of 1 the bill would be worked out without the member's discount.
        const std::optional<kv::Money> zk = kv::sales::discountRate(shopDb(), Lblzkk->text(), &error);
        if (!zk) {
            kv::client::showDatabaseError(this, error);
            return;
        }
        rate = zk->toEdit();
    }
    const auto cur = [this](const char *f) { return DBGridEh1->currentValue(QLatin1String(f)); };
    // The texts are gathered before the window opens, from the labels for the member and from the
    // current row for the bill. With a discount card the Lblknye of the editor receives the points
    // instead of the balance, and the entry added below changes its caption to match.
    QList<QPair<QString, QString>> texts = {
        {QStringLiteral("Lblhykh"), Lblhykh->text()},
        {QStringLiteral("Lblhyname"), Lblhyxm->text()},
        {QStringLiteral("Lblzkk"), Lblzkk->text()},
        {QStringLiteral("Lblhyzk"), rate},
        {QStringLiteral("Lblczk"), Lblczk->text()},
        {QStringLiteral("Lblknye"), discount ? Lblhyjf->text() : Lblknye->text()},
        {QStringLiteral("Lblljxf"), Lblljxfje->text()},
        {QStringLiteral("Lblxfcs"), Lblljxfcs->text()},
        {QStringLiteral("Lblxfdh"), cur("xfid").toString()},
        {QStringLiteral("Edtshishou"), kv::WideAmount::fromVariant(cur("xfje")).toDisplay()},
        {QStringLiteral("Edtyingshou"), kv::WideAmount::fromVariant(cur("ysje")).toDisplay()},
        {QStringLiteral("Edtmemo"), cur("bz").toString()},
        {QStringLiteral("Edtczy"), cur("czy").toString()},
        {QStringLiteral("Edtxfjetojf"), cur("jf_bl").toString()},
    };
    if (discount)
        texts.append({QStringLiteral("Lblye_jf"), QStringLiteral("会员积分：")});
    // Only the first ten characters are parsed, so a time after the date does no harm: "2024-05-10
    // 14:30:00" gives 2024-05-10. A value that is not a date leaves the editor's own date in
    // place.
    const QDate date = QDate::fromString(cur("xfrq").toString().left(10), QStringLiteral("yyyy-MM-dd"));
    const bool opened = kv::commands::openWindow(QStringLiteral("Tfrmhyxf_sp_edit"), this, [&](QDialog *w) {
        for (const auto &t : texts)
            setWindowText(w, t.first, t.second);
        if (auto *d = w->findChild<QDateEdit *>(QStringLiteral("DTxfrq")); d && date.isValid())
            d->setDate(date);
    });
    // The editor saves the bill itself; the list shows what it stored.
    if (opened && m_billsOpen)
        loadBills();
}

void TMainViews::pop_deletexfClick()
{
    if (!OperatorHasRight(QStringLiteral("base_deletexf"), this))
        return;
    if (!billSelected()) {
        kv::info(this, QStringLiteral("没有要删除的消费记录！"));
        return;
    }
    if (kv::lookup::cardInUse(Lbljck->text())) {
        kv::warn(this, kv::members::kCountCardBillText);
        return;
    }
    // A negative amount marks a return, by the same rule that draws the row red. An amount of 0
    // passes.
    if (kv::WideAmount::fromVariant(DBGridEh1->currentValue(QStringLiteral("xfje"))) < kv::WideAmount()) {
        kv::warn(this, kv::members::kReturnBillText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除这条消费记录吗？")))
        return;
    // The bill number is taken before the deletion, while the row is still the current one.
    const QString xfid = DBGridEh1->currentText(QStringLiteral("xfid"));
    // Declared outside the block so that the wait cursor ends with the block, before showOutcome
    // may put up a message.
    kv::db::Outcome deleted;
    {
        kv::WaitCursor wait;
        deleted = kv::members::deleteBill(shopDb(), xfid, share::LoginOperator);
    }
    // Only an outcome counted as failed stops here. One that showOutcome does not accept but that
    // is not a failure still goes on to the reread, so the screen follows the database.
    if (!kv::client::showOutcome(this, deleted) && deleted.isFailed())
        return;
    // The member's figures and bills as stored now.
    refreshMemberAndBills();
}

void TMainViews::pop_printxiaopiaoClick()
{
    if (!billSelected()) {
        kv::info(this, QStringLiteral("表格内没有可打印的消费记录！"), QStringLiteral("提醒"));
        return;
    }
    // The receipt of the stored bill (count-card receipt for a count-card
    // member), printed at once with the operator who reprints.
    kv::sales::reprintStoredBill(this, shopDb(), DBGridEh1->currentText(QStringLiteral("xfid")), share::LoginOperator);
}

// --- member commands -------------------------------------------------------------------------

void TMainViews::BtnqtczClick() { PopupMenu2->popup(QCursor::pos()); }

QString TMainViews::currentMember(const char *field) const
{
    return DBGridEh3->currentText(QLatin1String(field));
}

// The counterpart of billSelected for the member grid; currentMember should be relied on only
// after this is true.
bool TMainViews::memberRowSelected() const
{
    return m_memberListOpen && !DBGridEh3->isEmpty() && DBGridEh3->currentRow() >= 0;
}

// Returns true when the command may go on, and has already told the operator the reason when it
// returns false. An empty walkInText skips the walk-in test, for commands that may be used on that
// member.
bool TMainViews::requireListMember(const QString &emptyText, const QString &walkInText)
{
    if (!memberRowSelected()) {
        kv::info(this, emptyText);
        return false;
    }
    if (!walkInText.isEmpty() && currentMember("hyxm") == kWalkIn) {
        kv::warn(this, walkInText);
        return false;
    }
    return true;
}

void TMainViews::pop_hykgsClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hygs"), this))
        return;
    if (!requireListMember(QStringLiteral("表格内没有要挂失的会员资料！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能挂失！")))
        return;
    if (currentMember("hyzt") == QStringLiteral("挂失")) {
        kv::warn(this, QStringLiteral("该会员已经挂失了！"));
        return;
    }
    // Reporting a loss and lifting it open the same window, Tfrmguashi_pass; this flag tells the
    // two apart, so it has to be set before the window opens.
    share::LossReportMode = true;
    const QString hykh = currentMember("hykh"), hyxm = currentMember("hyxm");
    kv::commands::openWindow(QStringLiteral("Tfrmguashi_pass"), this, [&](QDialog *w) {
        setWindowLabel(w, "Lblhykh", hykh);
        setWindowLabel(w, "Lblhyxm", hyxm);
    });
}

void TMainViews::pop_unguashiClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_unhygs"), this))
        return;
    if (!requireListMember(QStringLiteral("表格内没有要取消挂失的会员资料！")))
        return;
    // The mirror image of the check in pop_hykgsClick: only a card in state "挂失" can be released.
    if (currentMember("hyzt") != QStringLiteral("挂失")) {
        kv::warn(this, QStringLiteral("该会员卡没有挂失！"));
        return;
    }
    // Written explicitly, because an earlier loss report leaves the flag true.
    share::LossReportMode = false;
    const QString hykh = currentMember("hykh"), hyxm = currentMember("hyxm");
    kv::commands::openWindow(QStringLiteral("Tfrmguashi_pass"), this, [&](QDialog *w) {
        setWindowLabel(w, "Lblhykh", hykh);
        setWindowLabel(w, "Lblhyxm", hyxm);
    });
}

void TMainViews::pop_hyztsetClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hyztset"), this))
        return;
    if (!requireListMember(QStringLiteral("表格内没有要设置会员状态的会员资料！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能设置会员的状态！")))
        return;
    // The three flags name the place the window was opened from. They are written together, so one
    // left true by an earlier opening elsewhere does not stand beside this one.
    share::StatusSetFromMenu = false;
    share::StatusSetFromMemberList = false;
    share::StatusSetFromMainPopup = true;
    // The member's data is copied from the row before the window opens; PickOpener::Status tells
    // writePickTexts which window it is filling.
    const kv::members::PickedMember m = kv::members::currentListMember(*DBGridEh3);
    kv::commands::openWindow(QStringLiteral("Tfrmhyzt_set"), this, [&m](QDialog *w) {
        kv::members::writePickTexts(w, kv::members::PickOpener::Status, m);
    });
}

void TMainViews::pop_hyhk_bkClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hyhk_bk"), this))
        return;
    if (!requireListMember(QStringLiteral("表格内没有要换卡、补卡的会员资料！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能换卡或补卡！")))
        return;
    // The same three-way mark as for the status window, with flags of its own: the two not meant
    // are cleared and the main popup's is set.
    share::CardChangeFromMenu = false;
    share::CardChangeFromMemberList = false;
    share::CardChangeFromMainPopup = true;
    const kv::members::PickedMember m = kv::members::currentListMember(*DBGridEh3);
    kv::commands::openWindow(QStringLiteral("Tfrmhyhk_bk"), this, [&m](QDialog *w) {
        kv::members::writePickTexts(w, kv::members::PickOpener::CardChange, m);
    });
}

void TMainViews::pop_hyzzClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hyzz"), this))
        return;
    if (!requireListMember(QStringLiteral("表格内没有要转帐的会员资料！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能转帐！")))
        return;
    // Tested before the state, so a member without a stored-value card is told that reason even
    // when the card is also reported lost or stopped.
    if (!kv::lookup::cardInUse(currentMember("czk"))) {
        kv::warn(this, QStringLiteral("只有“储值卡”才能转帐！"));
        return;
    }
    if (currentMember("hyzt") == QStringLiteral("挂失")) {
        kv::warn(this, QStringLiteral("该会员已挂失，不能转帐！"));
        return;
    }
    if (currentMember("hyzt") == QStringLiteral("停用")) {
        kv::warn(this, QStringLiteral("该会员已停用，不能转帐！"));
        return;
    }
    const kv::members::PickedMember m = kv::members::currentListMember(*DBGridEh3);
    // The transfer opens Tfrminputpass first; PickOpener::Transfer marks that the texts written
    // there belong to a transfer.
    kv::commands::openWindow(QStringLiteral("Tfrminputpass"), this, [&m](QDialog *w) {
        kv::members::writePickTexts(w, kv::members::PickOpener::Transfer, m);
    });
}

void TMainViews::pop_exportmobileClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_exportmobile"), this))
        return;
    kv::commands::openWindow(QStringLiteral("Tfrmhygl_exportmobile"), this);
}

void TMainViews::pop_hyjfinfoClick()
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hyjfinfo"), this))
        return;
    // No walk-in text is passed, so the points history opens for the walk-in customer too.
    if (!requireListMember(QStringLiteral("表格内没有可查看积分变化的会员！")))
        return;
    kv::members::openPointsHistory(this, currentMember("hykh"));
}

void TMainViews::pop_hybillinfoClick()
{
    if (!requireListMember(QStringLiteral("表格内没有要查看账务信息的会员资料！")))
        return;
    kv::members::openBillInfo(this, kv::members::currentListMember(*DBGridEh3));
}

void TMainViews::pop4_member_addClick()
{
    if (!OperatorHasRight(QStringLiteral("base_addhy"), this))
        return;
    // Set once the right has been granted and before the window opens. F5, the button, the grid's
    // menu and the main menu all arrive here, so they open the window in the same mode.
    share::MemberAddMode = true;
    kv::commands::openWindow(QStringLiteral("Tfrmhygl_add"), this);
}

void TMainViews::pop4_member_editClick()
{
    if (!OperatorHasRight(QStringLiteral("base_edithy"), this))
        return;
    if (!requireListMember(QStringLiteral("没有要修改的会员数据！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能被修改！")))
        return;
    // Set only after the right and the row have been checked. The editor gets card number and name
    // as values read from the row at this moment.
    share::MemberEditFromMain = true;
    kv::members::openMemberEditor(this, currentMember("hykh"), currentMember("hyxm"));
}

void TMainViews::pop4_member_deleteClick()
{
    if (!OperatorHasRight(QStringLiteral("base_deletehy"), this))
        return;
    if (!requireListMember(QStringLiteral("没有要删除的会员数据！"),
                           QStringLiteral("“无卡客户”是系统默认客户，不能删除！")))
        return;
    // The name in the question comes from the current row, and the card deleted below is read from
    // that row after the answer, so nothing may move the row in between.
    if (!kv::ask(this, QStringLiteral("确实要删除会员〖") + currentMember("hyxm") + QStringLiteral("〗吗？")))
        return;
    kv::client::showOutcome(this, kv::members::deleteMember(shopDb(), currentMember("hykh")));
    // The lists are read again whatever the outcome was, so a member already removed elsewhere
    // disappears from the grid as well.
    kv::members::refreshMemberLists();
}

void TMainViews::zeroingClick(const QString &item)
{
    bool all = false;
    // The item name is the one the submenu took from the command table. It yields the counter and,
    // through all, whether the current member or all members are meant; a name without a counter
    // does nothing.
    const kv::members::CounterInfo *c = kv::members::counterOfCommand(item, &all);
    if (!c)
        return;
    // The list state goes along with the grid, and the callback rereads the same statement, so
    // filter and current member stay after the zeroing.
    kv::members::runZeroing(this, DBGridEh3, m_memberListOpen, c->counter, all, [this] { rereadMemberList(); });
}
