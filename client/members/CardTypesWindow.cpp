/*
 * Lets the user keep the three kinds of member card levels, one tab and grid per kind, with a
 * shared editor dialog for adding and modifying them. A LevelKind value runs through nearly every
 * method and picks the grid, the columns, the table and the wording, while the database work is
 * left to the functions of CardLevels.h. The list window opens the editor modally, and the editor,
 * once it has saved, goes back through the global frmhyk_set to reload the grid and find the saved
 * row. Picking a level writes its name into the member editor behind frmhygl_add and closes the
 * window.
 */
#include "client/members/CardTypesWindow.h"

#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/members/MemberEditor.h"
#include "common/Db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::members;
using kv::DataGrid;
using kv::GridColumn;

// Set by the constructor and cleared by the destructor. The level editor tests it for null before
// it refreshes the list.
Tfrmhyk_set *frmhyk_set = nullptr;

namespace {

// Holds pointers to string literals, so copies stay valid for the whole run. The tab and file
// names are Chinese and have to go through fromUtf8.
struct KindInfo {
    const char *suffix;     // Zkk, Czk, Jck
    const char *tab;
    const char *fileName;
};

// Count is served by the default branch, which also gives every path a return value. A new kind
// would silently get the Count texts here until it has its own case.
KindInfo info(LevelKind k)
{
    switch (k) {
    case LevelKind::Discount: return {"Zkk", "折扣卡设置", "会员折扣卡资料"};
    case LevelKind::Stored: return {"Czk", "储值卡设置", "会员储值卡资料"};
    default: return {"Jck", "计次卡设置", "会员计次卡资料"};
    }
}

// The first column has to stay the level's name, because buildTab puts the grid's footer under
// whichever field comes first. The field names must match what levelListSql returns for the kind.
QList<GridColumn> columnsOf(LevelKind k)
{
    using K = kv::ColumnKind;
    switch (k) {
    case LevelKind::Discount:
        return {{QStringLiteral("zkkjb"), QStringLiteral("折扣卡级别"), 110},
                {QStringLiteral("zk"), QStringLiteral("享受折扣"), 80, K::Decimal},
                {QStringLiteral("sjjf1"), QStringLiteral("升级积分(从)"), 90, K::Decimal},
                {QStringLiteral("sjjf2"), QStringLiteral("到升级积分(之间)"), 110, K::Decimal}};
    case LevelKind::Stored:
        return {{QStringLiteral("czkjb"), QStringLiteral("储值卡级别"), 110},
                {QStringLiteral("czkzl"), QStringLiteral("储值卡种类"), 100},
                {QStringLiteral("yhsm"), QStringLiteral("优惠说明"), 180}};
    default:
        return {{QStringLiteral("jckjb"), QStringLiteral("计次卡名称"), 110},
                {QStringLiteral("yhsm"), QStringLiteral("优惠说明"), 280}};
    }
}

// The numbering Discount 0, Stored 1, Count 2 is repeated by the order in which the constructor
// adds the tabs, by the two arrays in Tfrmhyk_set::FormShow and by the caption rows of the editor.
// Change them together.
int tabIndex(LevelKind k) { return k == LevelKind::Discount ? 0 : k == LevelKind::Stored ? 1 : 2; }

} // namespace

Tfrmhyk_set::Tfrmhyk_set(QWidget *parent) : QDialog(parent)
{
    frmhyk_set = this;
    setObjectName(QStringLiteral("frmhyk_set"));
    setWindowTitle(QStringLiteral("会员卡设置"));
    resize(560, 380);
    auto *root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    root->addWidget(PageControl1);
    for (LevelKind k : {LevelKind::Discount, LevelKind::Stored, LevelKind::Count})
        PageControl1->addTab(buildTab(k), QString::fromUtf8(info(k).tab));
}

Tfrmhyk_set::~Tfrmhyk_set()
{
    // A window created later may have taken over the pointer. Clearing it only when it is still
    // our own keeps the newer window reachable for the editor.
    if (frmhyk_set == this)
        frmhyk_set = nullptr;
}

// Builds the page of one kind: a toolbar whose slots belong to that kind, then the grid. As a side
// effect it stores the grid and the select button in the members that gridOf and FormShow read
// later.
QWidget *Tfrmhyk_set::buildTab(LevelKind k)
{
    auto *page = new QWidget(PageControl1);
    auto *v = new QVBoxLayout(page);
    auto *bar = new QToolBar(page);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QString sfx = QString::fromLatin1(info(k).suffix);
    // Builds one toolbar button. The kind's suffix completes the object name, so "TBtnAdd_"
    // becomes TBtnAdd_Zkk on the discount tab. The button is returned because the select button
    // has to be kept for FormShow.
    auto button = [&](const char *text, const char *name, auto slot) {
        auto *b = new QToolButton(bar);
        b->setText(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name) + sfx);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    QToolButton *sel = nullptr;
    if (k == LevelKind::Discount) {
        button(" 新  增 ", "TBtnAdd_", &Tfrmhyk_set::TBtnAdd_ZkkClick);
        button(" 修  改 ", "TBtnModify_", &Tfrmhyk_set::TBtnModify_ZkkClick);
        button(" 删  除 ", "TBtnDelete_", &Tfrmhyk_set::TBtnDelete_ZkkClick);
        button(" 导  出 ", "TBtnExport_", &Tfrmhyk_set::TBtnExport_ZkkClick);
        sel = TBtnSelect_Zkk = button("选择", "TBtnSelect_", &Tfrmhyk_set::TBtnSelect_ZkkClick);
        button(" 关  闭 ", "TBtnClose_", &Tfrmhyk_set::TBtnClose_ZkkClick);
    } else if (k == LevelKind::Stored) {
        button(" 新  增 ", "TBtnAdd_", &Tfrmhyk_set::TBtnAdd_CzkClick);
        button(" 修  改 ", "TBtnModify_", &Tfrmhyk_set::TBtnModify_CzkClick);
        button(" 删  除 ", "TBtnDelete_", &Tfrmhyk_set::TBtnDelete_CzkClick);
        button(" 导  出 ", "TBtnExport_", &Tfrmhyk_set::TBtnExport_CzkClick);
        sel = TBtnSelect_Czk = button("选择", "TBtnSelect_", &Tfrmhyk_set::TBtnSelect_CzkClick);
        button(" 关  闭 ", "TBtnClose_", &Tfrmhyk_set::TBtnClose_CzkClick);
    } else {
        button(" 新  增 ", "TBtnAdd_", &Tfrmhyk_set::TBtnAdd_JckClick);
        button(" 修  改 ", "TBtnModify_", &Tfrmhyk_set::TBtnModify_JckClick);
        button(" 删  除 ", "TBtnDelete_", &Tfrmhyk_set::TBtnDelete_JckClick);
        button(" 导  出 ", "TBtnExport_", &Tfrmhyk_set::TBtnExport_JckClick);
        sel = TBtnSelect_Jck = button("选择", "TBtnSelect_", &Tfrmhyk_set::TBtnSelect_JckClick);
        button(" 关  闭 ", "TBtnClose_", &Tfrmhyk_set::TBtnClose_JckClick);
    }
    Q_UNUSED(sel);
    v->addWidget(bar);
    auto *grid = new DataGrid(page);
    // Tab indexes start at 0 and the grid names at 1, so the stored value tab (index 1) gets
    // DBGridEh2, the same name as its member.
    grid->setObjectName(QStringLiteral("DBGridEh%1").arg(tabIndex(k) + 1));
    QList<GridColumn> cols = columnsOf(k);
    // The loop variable is a reference so that the new width lands in cols. The configured width
    // is the minimum: a description column of 180 grows only when the sample text plus 14 pixels
    // is wider in the grid's font.
    for (GridColumn &c : cols)
        if (c.field == QLatin1String("yhsm")) // room for a whole description in this font
            c.width = qMax(c.width, grid->fontMetrics().horizontalAdvance(
                                        QStringLiteral("累计消费1000元，转换成现金50元")) + 14);
    grid->setColumns(cols);
    // The id is not a visible column, yet modify, remove and the editor's locate call identify a
    // level by it, so the list query has to deliver it.
    grid->setKeyField(QStringLiteral("id"));
    grid->setToolTip(QStringLiteral("双击表格修改，单击列表头进行排序！"));
    grid->setFooter(columnsOf(k).first().field, kv::FooterKind::CountText);
    v->addWidget(grid);
    // The row number passed by the signal is ignored, since modify works on the grid's current
    // row. The kind is captured by value because the lambda outlives this call.
    connect(grid, &DataGrid::rowDoubleClicked, this, [this, k](int) { modify(k); });
    (k == LevelKind::Discount ? DBGridEh1 : k == LevelKind::Stored ? DBGridEh2 : DBGridEh3) = grid;
    return page;
}

// Usable for a kind only after buildTab has stored its grid, which holds for all three once the
// constructor is done.
DataGrid *Tfrmhyk_set::gridOf(LevelKind kind) const
{
    return kind == LevelKind::Discount ? DBGridEh1 : kind == LevelKind::Stored ? DBGridEh2 : DBGridEh3;
}

void Tfrmhyk_set::reload(LevelKind kind)
{
    QString err;
    if (!gridOf(kind)->loadQuery(database(), levelListSql(kind), {}, &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmhyk_set::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog is shown again, so the flag limits the loading
    // and the choice of tab to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyk_set::FormShow()
{
    // Override cursors are stacked, so this call needs its matching restoreOverrideCursor below.
    // An early return put in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (LevelKind k : {LevelKind::Discount, LevelKind::Stored, LevelKind::Count})
        reload(k);
    // Both arrays are in tab order, so one index serves the flag, the button and the tab.
    const bool flags[] = {share::SelectDiscountCardType, share::SelectStoredCardType, share::SelectCountCardType};
    QToolButton *selects[] = {TBtnSelect_Zkk, TBtnSelect_Czk, TBtnSelect_Jck};
    // With no flag set nobody is waiting for a choice: the select buttons are disabled and the
    // first tab is shown.
    if (!flags[0] && !flags[1] && !flags[2]) {
        for (QToolButton *b : selects)
            b->setEnabled(false);
        PageControl1->setCurrentIndex(0);
    } else {
        // With several flags set the last one decides the tab. If Discount and Count are set, i =
        // 0 shows tab 0, then i = 2 replaces it with tab 2, and both buttons are enabled.
        for (int i = 0; i < 3; ++i)
            if (flags[i]) {
                selects[i]->setEnabled(true);
                PageControl1->setCurrentIndex(i);
            }
    }
    QApplication::restoreOverrideCursor();
}

// An empty id means adding. The mode flag in share is set before the editor is constructed,
// because the constructor already runs the editor's FormShow. Nothing is reloaded after exec,
// since the editor refreshes the grid itself on each successful save.
void Tfrmhyk_set::openEditor(LevelKind kind, std::optional<qint64> id)
{
    const bool addMode = !id.has_value();
    if (kind == LevelKind::Discount) {
        share::DiscountCardAddMode = addMode;
        Tfrmhyk_set_zkk_add w(id, this);
        w.exec();
    } else if (kind == LevelKind::Stored) {
        share::StoredCardAddMode = addMode;
        Tfrmhyk_set_czk_add w(id, this);
        w.exec();
    } else {
        share::CountCardAddMode = addMode;
        Tfrmhyk_set_jck_add w(id, this);
        w.exec();
    }
}

void Tfrmhyk_set::add(LevelKind kind) { openEditor(kind, std::nullopt); }

void Tfrmhyk_set::modify(LevelKind kind)
{
    DataGrid *g = gridOf(kind);
    const QString noun = levelNoun(kind);
    // Without a current row there is no id to read below, so an empty grid and a missing selection
    // end with the same message.
    if (g->isEmpty() || g->currentRow() < 0) {
        kv::info(this, QStringLiteral("没有要修改的") + noun + QStringLiteral("数据！"));
        return;
    }
    // Double clicks and the modify button both come through here, so this one test covers both
    // ways to the walk-in level.
    if (kind == LevelKind::Discount && g->currentText(QStringLiteral("zkkjb")) == kWalkInName) {
        kv::warn(this, QStringLiteral("无卡客户是系统的默认类别，不能修改！"));
        return;
    }
    openEditor(kind, g->currentValue(QStringLiteral("id")).toLongLong());
}

// The cheap refusals come first and the question last, so the user is not asked to confirm a
// deletion that is already known to be impossible.
void Tfrmhyk_set::remove(LevelKind kind)
{
    DataGrid *g = gridOf(kind);
    if (g->isEmpty() || g->currentRow() < 0) {
        kv::info(this, noLevelToDeleteText(kind));
        return;
    }
    const QString name = g->currentText(levelNameColumn(kind));
    if (kind == LevelKind::Discount && name == kWalkInName) {
        kv::warn(this, kWalkInLevelText);
        return;
    }
    QSqlError error;
    const std::optional<int> using_ = membersUsingLevel(database(), kind, name, &error);
    // A failed read gives nullopt, which must be kept apart from 0. Treated as "no members", it
    // would let the deletion go ahead on an unknown count.
    if (!using_) {
        kv::client::showDatabaseError(this, error);
        return;
    }
    if (*using_ > 0) {
        kv::warn(this, levelInUseText(kind));
        return;
    }
    // Drops the two characters 会员 because the question supplies them itself: 会员折扣卡 becomes 折扣卡,
    // and the text reads 确实要删除会员折扣卡.
    const QString shortNoun = levelNoun(kind).mid(2); // 折扣卡 / 储值卡 / 计次卡
    if (!kv::ask(this, QStringLiteral("确实要删除会员") + shortNoun + QStringLiteral("〖") + name + QStringLiteral("〗吗？")))
        return;
    // Refused: in use or deleted at another till since the list was read.
    kv::client::showOutcome(this, deleteLevel(database(), kind, g->currentValue(QStringLiteral("id")).toLongLong()));
    // Runs after a refusal too, so that a level already deleted elsewhere disappears from the
    // list.
    reload(kind);
}

void Tfrmhyk_set::exportKind(LevelKind kind)
{
    const KindInfo i = info(kind);
    kv::ExportGridToExcel(this, gridOf(kind),
                          QStringLiteral("表格内没有要导出的") + levelNoun(kind) + QStringLiteral("数据！"),
                          QString::fromUtf8(i.fileName));
}

void Tfrmhyk_set::select(LevelKind kind)
{
    DataGrid *g = gridOf(kind);
    if (g->isEmpty() || g->currentRow() < 0) {
        kv::info(this, QStringLiteral("没有可选取的") + levelNoun(kind) + QStringLiteral("数据！"));
        return;
    }
    // Read before accept(), which goes through done() and clears the sorting of the grids.
    const QString name = g->currentText(levelNameColumn(kind));
    Tfrmhygl_add *target = frmhygl_add;
    // Without an open member editor the choice has nowhere to go, and the window just closes.
    if (target) {
        QComboBox *box = kind == LevelKind::Discount ? target->Cmbzkk
                         : kind == LevelKind::Stored ? target->Cmbczk
                                                     : target->Cmbjck;
        box->setCurrentText(name);
    }
    accept();
    // Asks about the text the combo box holds now, not about name, so the check box follows what
    // the member editor really shows.
    if (target && kind == LevelKind::Discount)
        target->Chk_Zdsj->setVisible(kv::lookup::cardInUse(target->Cmbzkk->currentText()));
}

void Tfrmhyk_set::FormClose()
{
    for (LevelKind k : {LevelKind::Discount, LevelKind::Stored, LevelKind::Count})
        gridOf(k)->clearSort();
}

// QDialog's accept(), reject() and closing by the title bar all end in done(), so the sorting is
// cleared whichever way the window is left.
void Tfrmhyk_set::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void Tfrmhyk_set::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Editors

namespace {

// The validator restricts the characters, not the form: with point set, "1.2.3" can still be
// typed, which is why the fields are parsed when they are left. A minus sign cannot be typed. The
// validator belongs to the edit and goes with it.
QLineEdit *numberEdit(QWidget *parent, const char *name, bool point)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(point ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*")), e));
    return e;
}

QString shortText(const QVariant &v) { return kv::WideAmount::fromVariant(v).toEdit(); }

} // namespace

// Creates only the fields of its own kind, so other methods have to look at m_kind before they use
// one. An id means modifying that level, none means adding.
TfrmLevelEditor::TfrmLevelEditor(LevelKind kind, std::optional<qint64> id, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_id(id)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    // Packs several widgets into one holder, which the form layout takes as a single row. It also
    // lets EdtczkzlChange show or hide Panel1 and Panel2 with their labels in one call.
    auto row = [](QWidget *p, std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws)
            h->addWidget(w);
        h->addStretch(1);
        auto *holder = new QWidget(p);
        h->setContentsMargins(0, 0, 0, 0);
        holder->setLayout(h);
        return holder;
    };
    auto lbl = [this](const char *t) { return new QLabel(QString::fromUtf8(t), this); };
    if (kind == LevelKind::Discount) {
        setObjectName(QStringLiteral("frmhyk_set_zkk_add"));
        Edtzkkmc = new QLineEdit(this);
        Edtzkkmc->setObjectName(QStringLiteral("Edtzkkmc"));
        Edtzhekou = numberEdit(this, "Edtzhekou", true);
        Edtsjjf1 = numberEdit(this, "Edtsjjf1", false);
        Edtsjjf2 = numberEdit(this, "Edtsjjf2", false);
        form->addRow(QStringLiteral("折扣卡名称："), Edtzkkmc);
        form->addRow(QStringLiteral("享受折扣率："), Edtzhekou);
        form->addRow(QStringLiteral("升级积分："), row(this, {Edtsjjf1, lbl("分到"), Edtsjjf2, lbl("分之间")}));
        auto *hint = lbl("提示：折扣为1即不打折；0.9为打九折");
        hint->setStyleSheet(QStringLiteral("color: blue"));
        form->addRow(hint);
    } else if (kind == LevelKind::Stored) {
        setObjectName(QStringLiteral("frmhyk_set_czk_add"));
        Edtczkmc = new QLineEdit(this);
        Edtczkmc->setObjectName(QStringLiteral("Edtczkmc"));
        Edtczkzl = new QComboBox(this);
        Edtczkzl->setObjectName(QStringLiteral("Edtczkzl"));
        Edtczkzl->addItems({QStringLiteral("存款优惠"), QStringLiteral("消费金额转现金")});
        Edtckyh_money = numberEdit(this, "Edtckyh_money", true);
        Edtxftoxj_money = numberEdit(this, "Edtxftoxj_money", true);
        Edtxftoxj_xianjin = numberEdit(this, "Edtxftoxj_xianjin", true);
        Panel1 = row(this, {lbl("缴费100元，实际存放卡中"), Edtckyh_money, lbl("元")});
        Panel1->setObjectName(QStringLiteral("Panel1"));
        Panel2 = row(this, {lbl("累计消费"), Edtxftoxj_money, lbl("元，转换成现金"), Edtxftoxj_xianjin});
        Panel2->setObjectName(QStringLiteral("Panel2"));
        form->addRow(QStringLiteral("储值卡名称："), Edtczkmc);
        form->addRow(QStringLiteral("储值卡种类："), Edtczkzl);
        form->addRow(Panel1);
        form->addRow(Panel2);
        connect(Edtczkzl, &QComboBox::currentIndexChanged, this, &TfrmLevelEditor::EdtczkzlChange);
    } else {
        setObjectName(QStringLiteral("frmhyk_set_jck_add"));
        Edtjckmc = new QLineEdit(this);
        Edtjckmc->setObjectName(QStringLiteral("Edtjckmc"));
        Edtjc_money = numberEdit(this, "Edtjc_money", true);
        Edtcs = numberEdit(this, "Edtcs", false);
        form->addRow(QStringLiteral("计次卡名称："), Edtjckmc);
        form->addRow(row(this, {lbl("缴费"), Edtjc_money, lbl("元，可消费"), Edtcs, lbl("次")}));
    }
    BtnSave = kv::client::enterButton(this, "保存(&S)", "BtnSave");
    BtnExit = kv::client::enterButton(this, "退出(&X)", "BtnExit");
    root->addLayout(buttonRow({BtnSave, BtnExit}));
    connect(BtnSave, &QPushButton::clicked, this, &TfrmLevelEditor::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmLevelEditor::BtnExitClick);
    // findChildren sees only widgets that exist already, but at any depth, so this must come after
    // all fields and buttons are made and still reaches those inside the row holders.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    FormShow();
}

QLineEdit *TfrmLevelEditor::nameEdit() const
{
    return m_kind == LevelKind::Discount ? Edtzkkmc : m_kind == LevelKind::Stored ? Edtczkmc : Edtjckmc;
}

// Sets the title, the length limit of the name and, when modifying, the stored values. The limit
// is set before the early return so that it holds for adding too.
void TfrmLevelEditor::FormShow()
{
    static const char *captions[3][2] = {{"新增会员折扣卡", "修改会员折扣卡"},
                                         {"新增会员储值卡", "修改会员储值卡"},
                                         {"新增会员计次卡", "修改会员计次卡"}};
    const int k = tabIndex(m_kind);
    setWindowTitle(QString::fromUtf8(captions[k][m_id ? 1 : 0]));
    if (m_kind == LevelKind::Stored) {
        Edtczkzl->setCurrentIndex(0);
        // Called directly because the combo box is already at index 0 after its items were added,
        // and an unchanged index sends no signal. Without the call both panels would be visible.
        EdtczkzlChange();
    }
    kv::client::limitToColumn(nameEdit(), database(), levelTable(m_kind), levelNameColumn(m_kind));
    if (!m_id)
        return;
    QSqlError error;
    const std::optional<QSqlRecord> q = readLevel(database(), m_kind, *m_id, &error);
    // No record and no valid error means the level is gone. The fields then stay empty without a
    // message.
    if (!q) {
        if (error.isValid())
            kv::client::showDatabaseError(this, error);
        return;
    }
    if (m_kind == LevelKind::Discount) {
        Edtzkkmc->setText(q->value(QStringLiteral("zkkjb")).toString());
        Edtzhekou->setText(shortText(q->value(QStringLiteral("zk"))));
        Edtsjjf1->setText(shortText(q->value(QStringLiteral("sjjf1"))));
        Edtsjjf2->setText(shortText(q->value(QStringLiteral("sjjf2"))));
    } else if (m_kind == LevelKind::Stored) {
        Edtczkmc->setText(q->value(QStringLiteral("czkjb")).toString());
        // Anything other than 1, a null included, counts as kind 0, so the index fits the two
        // entries of the combo box.
        const int type = q->value(QStringLiteral("yhzl_type")).toInt() == 1 ? 1 : 0;
        Edtczkzl->setCurrentIndex(type);
        EdtczkzlChange();
        // For kind 0 the table holds a factor per yuan, while the field asks for the amount stored
        // per 100 paid: a yhl of 1.2 is shown as 120.
        if (type == 0)
            Edtckyh_money->setText((kv::WideAmount::fromVariant(q->value(QStringLiteral("yhl"))) * 100).toEdit());
        else {
            Edtxftoxj_money->setText(shortText(q->value(QStringLiteral("ljxf"))));
            Edtxftoxj_xianjin->setText(shortText(q->value(QStringLiteral("yhje"))));
        }
    } else {
        Edtjckmc->setText(q->value(QStringLiteral("jckjb")).toString());
        Edtjc_money->setText(shortText(q->value(QStringLiteral("ljxf"))));
        Edtcs->setText(shortText(q->value(QStringLiteral("cs"))));
    }
}

void TfrmLevelEditor::EdtczkzlChange()
{
    const bool deposit = Edtczkzl->currentIndex() == 0;
    Panel1->setVisible(deposit);
    Panel2->setVisible(!deposit);
}

bool TfrmLevelEditor::EdtzhekouExit()
{
    if (Edtzhekou->text().isEmpty()) {
        Edtzhekou->setText(QStringLiteral("1"));
        return true;
    }
    const std::optional<kv::Money> m = kv::Money::parse(Edtzhekou->text());
    if (!m) {
        kv::showMessage(this, kv::client::notMoneyText(Edtzhekou->text(), QStringLiteral("输入的数据不合法！请检查。")),
                        QStringLiteral("提示"), kv::MsgIcon::Error);
        Edtzhekou->setFocus();
        return false;
    }
    if (*m > kv::Money::fromInt(1)) {
        kv::warn(this, QStringLiteral("折扣率不能大于1，如果不打折，请输入1！"));
        Edtzhekou->setFocus();
        return false;
    }
    return true;
}

// Differs from AmountExit only in the empty case: a points limit left blank becomes 0.
bool TfrmLevelEditor::PointsExit(QLineEdit *e)
{
    if (e->text().isEmpty()) {
        e->setText(QStringLiteral("0"));
        return true;
    }
    return AmountExit(e);
}

// Empty text is accepted, so passing through an untouched field with Tab or Enter raises no
// message.
bool TfrmLevelEditor::AmountExit(QLineEdit *e)
{
    if (e->text().isEmpty() || kv::Money::parse(e->text()))
        return true;
    kv::showMessage(this, kv::client::notMoneyText(e->text(), QStringLiteral("输入的数据不合法！请检查。")),
                    QStringLiteral("提示"), kv::MsgIcon::Error);
    e->setFocus();
    return false;
}

void TfrmLevelEditor::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QSqlDatabase db = database();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The braces below fill the input structs by position, so the texts must stay in the order of
    // the struct members in CardLevels.h. They are passed as typed, and an empty m_id makes the
    // save functions add a level.
    kv::db::Result<qint64> r;
    if (m_kind == LevelKind::Discount)
        r = saveDiscountLevel(db, {Edtzkkmc->text(), Edtzhekou->text(), Edtsjjf1->text(), Edtsjjf2->text()}, m_id);
    else if (m_kind == LevelKind::Stored)
        r = saveStoredLevel(db,
                            {Edtczkmc->text(), Edtczkzl->currentIndex(), Edtckyh_money->text(),
                             Edtxftoxj_money->text(), Edtxftoxj_xianjin->text()},
                            m_id);
    else
        r = saveCountLevel(db, {Edtjckmc->text(), Edtjc_money->text(), Edtcs->text()}, m_id);
    // Restored before showOutcome, so that a message does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    // After a failure the editor stays open with everything the user typed.
    if (!kv::client::showOutcome(this, r))
        return;
    // The result's value is the level's id for adding as well, so the grid can move to a row that
    // did not exist before the reload.
    if (frmhyk_set) {
        frmhyk_set->reload(m_kind);
        frmhyk_set->gridOf(m_kind)->locate(QStringLiteral("id"), r.value);
    }
    if (!m_id) {
        kv::info(this, QStringLiteral("保存成功！"), QStringLiteral("提醒"));
        // After adding a discount level the editor stays open and empty for the next one. The
        // other kinds, and every modification, go on to close it.
        if (m_kind == LevelKind::Discount) {
            for (QLineEdit *e : {Edtzkkmc, Edtzhekou, Edtsjjf1, Edtsjjf2})
                e->clear();
            Edtzkkmc->setFocus();
            return;
        }
    } else {
        kv::info(this, QStringLiteral("修改成功！"), QStringLiteral("提醒"));
    }
    // Must be set before accept(): hiding the dialog takes the focus from the current field, and
    // the event filter would otherwise queue a check for it.
    m_closing = true;
    accept();
}

// Sees the events of every child widget before the widget does. It checks number fields when they
// lose the focus and makes Enter move from field to field.
bool TfrmLevelEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_closing) {
        auto *e = qobject_cast<QLineEdit *>(watched);
        if (e && e != nameEdit()) {
            // The check waits until the event loop runs again, because a message box or setFocus
            // in the middle of a focus change would interfere with it. With this as context
            // object, the call is dropped if the editor is destroyed first.
            QTimer::singleShot(0, this, [this, e] {
                // The editor may have been closed between the focus change and this call, for
                // instance by the exit button.
                if (!isVisible() || m_closing)
                    return;
                // Each field gets its own rule for empty and invalid text. Edtcs is left out, as
                // its validator admits digits only.
                if (e == Edtzhekou)
                    EdtzhekouExit();
                else if (e == Edtsjjf1 || e == Edtsjjf2)
                    PointsExit(e);
                else if (e != Edtcs)
                    AmountExit(e);
            });
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            // Set before reject() for the same reason as in BtnSaveClick: no field check may
            // follow the closing.
            m_closing = true;
            reject();
            return true;
        }
        // Buttons are exempt so that Enter on them still reaches the button itself.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !qobject_cast<QPushButton *>(watched)) {
            // The last field to fill in depends on the kind and, for stored value cards, on the
            // visible panel: Edtckyh_money for index 0, Edtxftoxj_xianjin for index 1. From there
            // Enter goes straight to the save button.
            QWidget *last = m_kind == LevelKind::Discount ? static_cast<QWidget *>(Edtsjjf2)
                            : m_kind == LevelKind::Count  ? static_cast<QWidget *>(Edtcs)
                            : Edtczkzl->currentIndex() == 0 ? static_cast<QWidget *>(Edtckyh_money)
                                                            : static_cast<QWidget *>(Edtxftoxj_xianjin);
            if (watched == last)
                BtnSave->setFocus();
            else
                focusNextChild();
            // Consumes the key, so that QDialog does not also press its default button while the
            // user is still moving through the fields.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
