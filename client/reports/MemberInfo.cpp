#include "client/reports/MemberInfo.h"

#include "client/core/CardReader.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberWindow.h"
#include "client/reports/QueryDefs.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kv::reports;

Tfrmhyxxinfo::Tfrmhyxxinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyxxinfo"));
    setWindowTitle(QStringLiteral("会员情况查询"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(980, 560);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split);

    GroupBox1 = new QGroupBox(QStringLiteral("相关选项"), split);
    auto *lv = new QVBoxLayout(GroupBox1);
    TreeView1 = new QTreeWidget(GroupBox1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setAutoExpandDelay(0);
    lv->addWidget(TreeView1);

    GroupBox2 = new QGroupBox(QStringLiteral(" 会员资料列表 "), split);
    auto *rv = new QVBoxLayout(GroupBox2);
    auto *note = new QLabel(QStringLiteral("（红色表示不可用会员和到期会员）"), GroupBox2);
    note->setStyleSheet(QStringLiteral("color: red"));
    rv->addWidget(note);
    auto *panel = new QHBoxLayout;
    auto edit = [&](const char *label, const char *name) {
        panel->addWidget(new QLabel(QString::fromUtf8(label), GroupBox2));
        auto *e = new QLineEdit(GroupBox2);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(110);
        panel->addWidget(e);
        return e;
    };
    Edthykh = edit("会员卡号", "Edthykh");
    Edtxm = edit("会员姓名", "Edtxm");
    Edtpyjm = edit("拼音简码", "Edtpyjm");
    auto button = [&](const char *text, const char *name, const char *hint) {
        auto *b = new QPushButton(QString::fromUtf8(text), GroupBox2);
        b->setObjectName(QLatin1String(name));
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        panel->addWidget(b);
        return b;
    };
    Btnsearch = button("查找", "Btnsearch", "查找会员资料");
    BtnMoreSearch = button("高级查找", "BtnMoreSearch", "更多条件查找会员资料");
    BtnExport = button("导出", "BtnExport", "导出会员资料到EXCEL文件");
    BitBtn1 = button("退出", "BitBtn1", nullptr);
    panel->addStretch(1);
    rv->addLayout(panel);

    DBGridEh1 = new kv::DataGrid(GroupBox2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("单击列表头进行排序！鼠标右键刷新显示"));
    rv->addWidget(DBGridEh1, 1);
    m_list = new QueryList(DBGridEh1, defs::memberInfo(), this);
    // The designed widths assume a smaller font.
    for (const kv::GridColumn &c : defs::memberInfo().columns)
        DBGridEh1->setColumnWidth(c.field, kv::members::memberColumnWidth(c.field, c.width, DBGridEh1));

    split->addWidget(GroupBox1);
    split->addWidget(GroupBox2);
    split->setStretchFactor(1, 1);
    split->setSizes({185, 780});

    PopupMenu1 = new QMenu(this);
    QAction *refresh = PopupMenu1->addAction(QStringLiteral("刷新(&R)"));
    refresh->setObjectName(QStringLiteral("Pop_Refresh"));
    connect(refresh, &QAction::triggered, this, &Tfrmhyxxinfo::Pop_RefreshClick);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &Tfrmhyxxinfo::TreeView1Change);
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmhyxxinfo::BtnsearchClick);
    connect(BtnMoreSearch, &QPushButton::clicked, this, &Tfrmhyxxinfo::BtnMoreSearchClick);
    connect(BtnExport, &QPushButton::clicked, this, &Tfrmhyxxinfo::BtnExportClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {Edthykh, Edtxm, Edtpyjm})
        kv::client::onEnter(e, [this] { BtnsearchClick(); });
}

Tfrmhyxxinfo::~Tfrmhyxxinfo() { kv::CloseCardReader(this); }

void Tfrmhyxxinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyxxinfo::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void Tfrmhyxxinfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        kv::ReadCardNumber(this, shopDb(), Edthykh);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tfrmhyxxinfo::loadMembers(const Condition &condition, QString *error)
{
    return m_list->load(condition, error);
}

void Tfrmhyxxinfo::FormShow()
{
    {
        kv::WaitCursor wait;
        // Building the tree selects "性别", which lists all members.
        kv::members::LoadTree(TreeView1, shopDb());
    }
    if (!m_list->isOpen()) {
        QString err;
        if (!loadMembers(Condition(), &err))
            kv::client::showDatabaseError(this, err);
    }
    kv::OpenCardReader(this, shopDb(), kv::CardReaderOpen::CaptionAndBeep);
}

void Tfrmhyxxinfo::FormClose()
{
    m_list->close();
    kv::CloseCardReader(this);
    if (DM)
        DM->closeScratchQuery();
}

void Tfrmhyxxinfo::TreeView1Change()
{
    const kv::members::TreeFilter f = kv::members::treeFilterOf(TreeView1->currentItem());
    Condition c;
    if (!f.column.isEmpty())
        c.add(f.column + QStringLiteral(" = ?"), {f.value});
    QString err;
    if (!loadMembers(c, &err))
        kv::client::showDatabaseError(this, err);
}

Condition Tfrmhyxxinfo::quickCondition() const
{
    Condition c;
    const QString card = Edthykh->text().trimmed();
    const QString name = Edtxm->text().trimmed();
    const QString initials = Edtpyjm->text().trimmed();
    if (card.isEmpty() && name.isEmpty() && initials.isEmpty())
        c.add(QStringLiteral("hykh like ?"), {QStringLiteral("%%")});
    if (!card.isEmpty())
        addTextPiece(c, QStringLiteral("hykh"), card, true);
    if (!name.isEmpty())
        addTextPiece(c, QStringLiteral("hyxm"), name, false);
    if (!initials.isEmpty())
        addTextPiece(c, QStringLiteral("pyjm"), initials, true);
    return c;
}

void Tfrmhyxxinfo::BtnsearchClick()
{
    QString err;
    if (!loadMembers(quickCondition(), &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmhyxxinfo::Pop_RefreshClick()
{
    Edthykh->clear();
    Edtxm->clear();
    Edtpyjm->clear();
    BtnsearchClick();
}

void Tfrmhyxxinfo::BtnMoreSearchClick()
{
    share::MemberSearchFromList = false;
    runModal(new Tfrmhyxxinfo_search(this));
}

void Tfrmhyxxinfo::BtnExportClick()
{
    QString err;
    if (!m_list->loadAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的会员数据！"), QStringLiteral("会员资料"));
}

// ---- 高级查询 --------------------------------------------------------------------------------

namespace {

SearchField textField(const char *name, const char *label, const char *column,
                      SearchField::Kind kind = SearchField::Edit, const QStringList &items = {},
                      const QString &sql = QString())
{
    SearchField f;
    f.kind = kind;
    f.name = QLatin1String(name);
    f.label = QString::fromUtf8(label);
    f.column = QLatin1String(column);
    f.items = items;
    f.itemsSql = sql;
    return f;
}

SearchField numberField(const char *suffix, const char *label, const char *column, const char *message)
{
    SearchField f = textField("", label, column, SearchField::Number);
    f.name = QStringLiteral("Cmbtj_") + QLatin1String(suffix);
    f.message = QString::fromUtf8(message);
    return f;
}

SearchField rangeField(const char *name, const char *check, const char *column,
                       SearchField::Kind kind = SearchField::DateRange)
{
    SearchField f = textField(name, check, column, kind);
    f.check = QString::fromUtf8(check);
    f.daysBack = 30;
    f.dateColumn = true;
    return f;
}

} // namespace

FieldSearchDef Tfrmhyxxinfo_search::definition()
{
    FieldSearchDef d;
    d.dialogClass = QStringLiteral("Tfrmhyxxinfo_search");
    d.caption = QStringLiteral("高级查询");
    d.group = QStringLiteral("会员资料查询");
    d.columnsPerRow = 3;
    d.cardReader = true;
    const QStringList none;
    d.fields = {
        textField("Edthykh", "会员卡号", "hykh"),
        textField("Edthyxm", "会员姓名", "hyxm"),
        textField("Edtpyjm", "拼音简码", "pyjm"),
        textField("Edthyxb", "性    别", "hyxb", SearchField::Combo, {QStringLiteral("男"), QStringLiteral("女")}),
        textField("Edthyzt", "会员状态", "hyzt", SearchField::Combo,
                  {QStringLiteral("可用"), QStringLiteral("停用"), QStringLiteral("挂失")}),
        textField("Edtsrlx", "生日类型", "birth_type", SearchField::Combo,
                  {QStringLiteral("不管理"), QStringLiteral("农历"), QStringLiteral("公历")}),
        textField("Edtzkk", "折扣卡类型", "zkk", SearchField::Combo, none, defs::discountTypesSql()),
        textField("Edtczk", "储值卡类型", "czk", SearchField::Combo, none, defs::storedTypesSql()),
        textField("Edtjck", "计次卡类型", "jck", SearchField::Combo, none, defs::countTypesSql()),
        textField("Edtemail", "电子邮件", "email"),
        textField("Edtlxdz", "联系地址", "lxdz"),
        textField("Edtjsr", "介 绍 人", "jsr"),
        textField("Edtbz", "备    注", "bz"),
        textField("Edthyzy", "会员职业", "hyzy", SearchField::Combo, none,
                  QStringLiteral("select hyzy from hyzy order by id")),
        textField("Edtzjlx", "证件类型", "zjlx", SearchField::Combo, none,
                  QStringLiteral("select zjmc from hyzjlx order by id")),
        textField("Edtzjhm", "证件号码", "zjhm"),
        textField("Edtlxdh", "联系电话", "mobile"),
        textField("Edtxqah", "兴趣爱好", "xqah", SearchField::Combo, none,
                  QStringLiteral("select xqah from hyxqah order by id")),
        numberField("jf", "会员积分", "hyjf", "请输入会员积分！"),
        numberField("ljczje", "累计充值", "ljczje", "请输入累计充值金额！"),
        numberField("ljczcs", "充值次数", "ljczcs", "请输入累计充值次数！"),
        numberField("ljxfje", "累计消费", "ljxfje", "请输入累计消费金额！"),
        numberField("ljxfcs", "消费次数", "ljxfcs", "请输入累计消费次数！"),
        numberField("knye", "卡内余额", "knye", "请输入卡内余额！"),
        numberField("sycs", "剩余次数", "sycs", "请输入剩余次数！"),
        rangeField("birthday", "会员生日", "birthday", SearchField::MonthDay),
        rangeField("bkrq", "办卡日期", "bkrq"),
        rangeField("dqrq", "到期日期", "dqrq"),
        rangeField("zhxfrq", "最后消费", "zhxfsj"),
    };
    return d;
}

namespace {

// The list the dialog reloads: the member window's, or its opener's.
bool runMemberSearch(QWidget *dialogParent, const Condition &c, QString *error)
{
    if (share::MemberSearchFromList) {
        if (!frmhygl) {
            if (error)
                *error = QStringLiteral("会员资料窗口没有打开！");
            return false;
        }
        QString sql = QStringLiteral("select ") + kv::members::memberListColumns() + QStringLiteral(" from hyxx");
        if (!c.isEmpty())
            sql += QStringLiteral(" where ") + c.text();
        sql += QStringLiteral(" order by id");
        return frmhygl->DBGridEh1->loadQuery(shopDb(), sql, c.binds, error);
    }
    auto *info = qobject_cast<Tfrmhyxxinfo *>(dialogParent);
    if (!info) {
        if (error)
            *error = QStringLiteral("会员情况查询窗口没有打开！");
        return false;
    }
    return info->loadMembers(c, error);
}

} // namespace

Tfrmhyxxinfo_search::Tfrmhyxxinfo_search(QWidget *parent)
    : FieldSearchDialog(
          definition(), [parent](const Condition &c, QString *error) { return runMemberSearch(parent, c, error); },
          parent)
{
}
