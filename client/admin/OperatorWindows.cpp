/*
 * Drives three dialogs over the operator table: granting rights, adding or deleting operators, and
 * changing a password. Each dialog gathers input and hands it to the functions of OperatorStore.h,
 * and what showOutcome() returns for their Outcome decides whether the dialog goes on. The two
 * dialogs with a list load it on their first show; a row brings along the id used for reads and
 * writes, while its czy text serves for questions and name checks. In the rights dialog the tree
 * is the only holder of edited rights: it is filled from the current row and read back on
 * granting, so its order must match RightColumns().
 */
#include "client/admin/OperatorWindows.h"

#include "client/admin/AdminCommon.h"
#include "client/admin/OperatorStore.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kv::admin;

namespace {

void showText(QWidget *parent, const QString &text, const QString &caption, kv::MsgIcon icon)
{
    kv::showMessage(parent, text, caption, icon);
}

// The id is the key field and not a column, yet both dialogs fetch it with currentValue("id") to
// address the operator, so the list query has to keep returning it. Footers differ between the
// callers and are set by them.
kv::DataGrid *operatorGrid(QWidget *parent)
{
    auto *grid = new kv::DataGrid(parent);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setColumns({{QStringLiteral("czy"), QStringLiteral("操作员列表"), 120, kv::ColumnKind::Text,
                       Qt::AlignCenter}});
    grid->setKeyField(QStringLiteral("id"));
    return grid;
}

// False means that the load failed and the error has already been shown, so a caller must not
// report it again.
bool loadOperators(QWidget *window, kv::DataGrid *grid)
{
    const Statement s = operatorListStatement();
    QString error;
    if (!grid->loadQuery(database(), s.sql, s.binds, &error)) {
        kv::client::showDatabaseError(window, error);
        return false;
    }
    return true;
}

} // namespace

// --- Tfrmsetquanxian -------------------------------------------------------

Tfrmsetquanxian::Tfrmsetquanxian(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetquanxian"));
    setWindowTitle(QStringLiteral("操作员及权限设置"));
    setFixedSize(520, 436);
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("操作员列表"), this);
    auto *l1 = new QVBoxLayout(GroupBox1);
    DBGridEh1 = operatorGrid(GroupBox1);
    DBGridEh1->setFooter(QStringLiteral("czy"), kv::FooterKind::Text);
    l1->addWidget(DBGridEh1);
    GroupBox1->setFixedWidth(170);
    row->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("操作员权限列表"), this);
    auto *l2 = new QVBoxLayout(GroupBox2);
    TreeView1 = new QTreeWidget(GroupBox2);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // The long captions ("供货商供货情况及帐务查询--设计流水显示报表") differ only
    // at their ends: shown whole, the tree scrolls sideways.
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const QStringList &columns = kv::rights::RightColumns();
    const QStringList &captions = RightCaptions();
    // The index runs on across the groups and is not reset. With counts 8 and 25, the first group
    // takes entries 0 to 7 and the second 8 to 32. The counts must therefore add up to the length
    // of both lists (102), since at() needs a valid index.
    int index = 0;
    for (const RightGroup &g : RightGroups()) {
        auto *group = new QTreeWidgetItem(TreeView1, {g.caption});
        // ItemIsAutoTristate makes Qt derive the group's tick from its children and pass a click
        // on the group down to them. The group's own state is never saved; checkedRights() reads
        // the children alone.
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        group->setCheckState(0, Qt::Unchecked);
        for (int i = 0; i < g.count; ++i, ++index) {
            auto *node = new QTreeWidgetItem(group, {captions.at(index)});
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // The column name travels with the node so that rightNode() can find it without
            // relying on the caption or the position.
            node->setData(0, Qt::UserRole, columns.at(index));
            node->setCheckState(0, Qt::Unchecked);
        }
    }
    TreeView1->expandAll();
    l2->addWidget(TreeView1);
    row->addWidget(GroupBox2, 1);
    root->addLayout(row, 1);

    BitBtn1 = namedButton(this, QStringLiteral("授权(&S)"), "BitBtn1");
    BitBtn2 = namedButton(this, QStringLiteral("退出(&X)"), "BitBtn2");
    root->addLayout(buttonRow({BitBtn1, BitBtn2}));
    kv::client::noDefaultButtons(this);

    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmsetquanxian::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrmsetquanxian::BitBtn2Click);
    // Before FormShow() has set m_shown, row changes are ignored and no rights are read for a
    // window that is not on screen yet. Afterwards each change of row replaces the ticks with the
    // stored rights of the new operator, so ticks that were not granted do not carry over to
    // another row.
    connect(DBGridEh1, &kv::DataGrid::currentRowChanged, this, [this](int) {
        if (m_shown)
            LoadOperatorRights();
    });
}

void Tfrmsetquanxian::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them, and every show after the first, keeps the operator's place in the
    // list and the ticks not yet granted.
    if (!m_shown && !event->spontaneous())
        FormShow();
}

// The result of the load is not needed here: an error has been shown by then, and the footer is
// rewritten from the rows the grid holds in either case. Three rows give "  共 3 人".
void Tfrmsetquanxian::fillList()
{
    loadOperators(this, DBGridEh1);
    DBGridEh1->setFooterText(QStringLiteral("czy"),
                             QStringLiteral("  共 %1 人").arg(DBGridEh1->rowCount()));
}

void Tfrmsetquanxian::FormShow()
{
    // Set before the list is filled, so that the row handler already works while rows are loaded
    // and selected.
    m_shown = true;
    fillList();
    // A row the grid has already made current is kept; only a list without one starts at the top.
    if (DBGridEh1->rowCount() > 0 && DBGridEh1->currentRow() < 0)
        DBGridEh1->setCurrentRow(0);
    // Called directly because a row change cannot be counted on: with an empty list there is none,
    // and the tree still has to be cleared.
    LoadOperatorRights();
}

void Tfrmsetquanxian::LoadOperatorRights()
{
    // Without a current row there is no id to read, so every right is shown as not granted.
    if (DBGridEh1->currentRow() < 0) {
        setCheckedRights(QVector<bool>(kv::rights::RightColumns().size(), false));
        return;
    }
    kv::WaitCursor wait;
    QVector<bool> rights;
    QSqlError error;
    if (!readRights(database(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong(), &rights, &error)) {
        // The normal cursor comes back before the message box opens, which would otherwise wait
        // for a click under the wait cursor.
        wait.restore();
        kv::client::showDatabaseError(this, error);
    }
    // A failed read or a deleted operator shows nothing granted.
    setCheckedRights(rights);
}

// Walks groups and children in the order the constructor added them, so entry n belongs to
// RightColumns()[n]. The vector carries no names: sorting or regrouping the tree would grant the
// wrong rights on the next save.
QVector<bool> Tfrmsetquanxian::checkedRights() const
{
    QVector<bool> rights;
    for (int g = 0; g < TreeView1->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = TreeView1->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            rights << (group->child(i)->checkState(0) == Qt::Checked);
    }
    return rights;
}

// Uses the same walk as checkedRights(). value() yields false past the end of the vector, so a
// short or empty one unticks the remaining rights instead of failing. The groups' ticks follow by
// themselves.
void Tfrmsetquanxian::setCheckedRights(const QVector<bool> &rights)
{
    int index = 0;
    for (int g = 0; g < TreeView1->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = TreeView1->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i, ++index)
            group->child(i)->setCheckState(0, rights.value(index) ? Qt::Checked : Qt::Unchecked);
    }
}

// Compares the column name kept under Qt::UserRole, exactly and with case; the groups carry no
// such name and are not searched.
QTreeWidgetItem *Tfrmsetquanxian::rightNode(const QString &column) const
{
    for (int g = 0; g < TreeView1->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = TreeView1->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, Qt::UserRole).toString() == column)
                return group->child(i);
    }
    return nullptr;
}

// Qt returns nullptr for an index outside the tree, so callers must test the result.
QTreeWidgetItem *Tfrmsetquanxian::groupNode(int group) const
{
    return TreeView1->topLevelItem(group);
}

void Tfrmsetquanxian::BitBtn1Click()
{
    if (DBGridEh1->currentRow() < 0) {
        showText(this, QStringLiteral("表格内没有要授权的操作员！"), QStringLiteral("提示"), kv::MsgIcon::Information);
        return;
    }
    const QString name = DBGridEh1->currentText(QStringLiteral("czy"));
    // Tested before the question, so that nobody confirms a grant which writeRights() would refuse
    // anyway.
    if (name == kSuperUser) {
        showText(this, kNoGrantToSuperUserText, QStringLiteral("提示"), kv::MsgIcon::Warning);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要给操作员【") + name + QStringLiteral("】授权吗？")))
        return;
    kv::WaitCursor wait;
    const kv::db::Outcome o =
        writeRights(database(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong(), checkedRights());
    wait.restore();
    // Success leaves the ticks as they were saved. A refusal refreshes the list and the tree. A
    // database failure changes nothing on screen, so the ticks stay and the grant can be tried
    // again.
    if (kv::client::showOutcome(this, o)) {
        showText(this, QStringLiteral("该操作员授权成功！"), QStringLiteral("提醒"), kv::MsgIcon::Information);
    } else if (o.isRefused()) {
        // The operator is gone: so is its row in the list.
        fillList();
        // After the reload another row may be current, or none, so the tree is brought in line
        // with whatever the list now shows.
        LoadOperatorRights();
    }
}

// --- Tfrmsetquanxian_add ---------------------------------------------------

Tfrmsetquanxian_add::Tfrmsetquanxian_add(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetquanxian_add"));
    setWindowTitle(QStringLiteral("添加或删除操作员"));
    setFixedSize(351, 295);
    auto *root = new QHBoxLayout(this);
    DBGridEh1 = operatorGrid(this);
    DBGridEh1->setFootersVisible(false);
    DBGridEh1->setFixedWidth(150);
    root->addWidget(DBGridEh1);

    auto *right = new QVBoxLayout;
    auto *form = new QGridLayout;
    UserEdt = new QLineEdit(this);
    UserEdt->setObjectName(QStringLiteral("UserEdt"));
    PassEdt = new QLineEdit(this);
    PassEdt->setObjectName(QStringLiteral("PassEdt"));
    PassEdt->setEchoMode(QLineEdit::Password);
    // The limit comes from the enciphered form and not from the column's width: 94 characters can
    // grow to 252 when stored, so a box that took as many as the column holds would accept too
    // much.
    PassEdt->setMaxLength(kMaxPasswordLength);
    // Passes database() while the dialog is still being built, so the connection has to be set up
    // before the constructor runs.
    kv::client::limitToColumn(UserEdt, database(), QStringLiteral("operator"), QStringLiteral("czy"));
    form->addWidget(new QLabel(QStringLiteral("操作员名："), this), 0, 0);
    form->addWidget(UserEdt, 1, 0);
    form->addWidget(new QLabel(QStringLiteral("登陆密码："), this), 2, 0);
    form->addWidget(PassEdt, 3, 0);
    right->addLayout(form);
    right->addStretch();
    AddBtn = namedButton(this, QStringLiteral("添加(&A)"), "AddBtn");
    DeleteBtn = namedButton(this, QStringLiteral("删除(&D)"), "DeleteBtn");
    CancelBtn = namedButton(this, QStringLiteral("取消(&C)"), "CancelBtn");
    right->addWidget(AddBtn);
    right->addWidget(DeleteBtn);
    right->addWidget(CancelBtn);
    root->addLayout(right, 1);
    kv::client::noDefaultButtons(this);

    connect(AddBtn, &QPushButton::clicked, this, &Tfrmsetquanxian_add::AddBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &Tfrmsetquanxian_add::DeleteBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &Tfrmsetquanxian_add::CancelBtnClick);
    // Enter leads from the name to the password, then to the button, and there it adds the
    // operator. A stray Enter in a box therefore saves nothing.
    kv::client::onEnter(UserEdt, [this] { PassEdt->setFocus(); });
    kv::client::onEnter(PassEdt, [this] { AddBtn->setFocus(); });
    kv::client::onEnter(AddBtn, [this] { AddBtnClick(); });
}

void Tfrmsetquanxian_add::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown && !event->spontaneous())
        FormShow();
}

void Tfrmsetquanxian_add::FormShow()
{
    m_shown = true;
    loadOperators(this, DBGridEh1);
    UserEdt->setFocus();
}

void Tfrmsetquanxian_add::AddBtnClick()
{
    // Two gates stand before the insert: the texts of the dialog, then the checks of
    // addOperator(). When either says no, both boxes keep their content for correction.
    if (!kv::client::savedTextsStorable(this))
        return;
    if (!kv::client::showOutcome(this, addOperator(database(), UserEdt->text(), PassEdt->text())))
        return;
    // addOperator() stores the trimmed name, so the search in the reloaded list needs the same
    // form: " ab " would not be found where "ab" was saved.
    const QString name = UserEdt->text().trimmed();
    loadOperators(this, DBGridEh1);
    DBGridEh1->locate(QStringLiteral("czy"), name);
    showText(this, QStringLiteral("操作员添加成功！"), QStringLiteral("提示"), kv::MsgIcon::Information);
    UserEdt->clear();
    PassEdt->clear();
    UserEdt->setFocus();
}

void Tfrmsetquanxian_add::DeleteBtnClick()
{
    if (DBGridEh1->currentRow() < 0) {
        showText(this, kNoOperatorToDeleteText, QStringLiteral("提示"), kv::MsgIcon::Information);
        return;
    }
    const QString name = DBGridEh1->currentText(QStringLiteral("czy"));
    // Asked first so that the question appears only for an operator who may be deleted.
    // deleteOperator() applies the same rules again, so this call is a courtesy to the user and
    // not the guard.
    if (!kv::client::showOutcome(this, operatorDeletable(name, share::LoginOperator)))
        return;
    if (!kv::ask(this, QStringLiteral("确实要删除操作员〖") + name + QStringLiteral("〗吗？")))
        return;
    const kv::db::Outcome o =
        deleteOperator(database(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong(), name,
                       share::LoginOperator);
    // Deleted at another till since the list was read: said so, and the row
    // leaves the list as well.
    if (!kv::client::showOutcome(this, o) && o.isFailed())
        return;
    // Reached after a deletion and after a refusal. Only a database failure returns above, and it
    // leaves the list as it was.
    loadOperators(this, DBGridEh1);
}

// --- Tfrmsetquanxian_edit --------------------------------------------------

Tfrmsetquanxian_edit::Tfrmsetquanxian_edit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetquanxian_edit"));
    setWindowTitle(QStringLiteral("修改操作员口令"));
    setFixedSize(302, 207);
    auto *root = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    // Builds one box of the form. A password box is masked and limited to what the stored form can
    // hold.
    auto box = [this](const char *name, bool password) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (password) {
            e->setEchoMode(QLineEdit::Password);
            e->setMaxLength(kMaxPasswordLength);
        }
        return e;
    };
    EdtName = box("EdtName", false);
    // This class never fills the box. Whoever opens the dialog puts the operator's name there
    // first, because BtnOkClick() takes from it the name whose password is changed.
    EdtName->setEnabled(false);
    Edtoldpass = box("Edtoldpass", true);
    Edtnewpass1 = box("Edtnewpass1", true);
    Edtnewpass2 = box("Edtnewpass2", true);
    // Labels and boxes are paired by position, and the loop below counts to a fixed 4; a further
    // row needs an entry in both arrays and a new bound.
    const char *labels[] = {"操作员名称：", "原 密 码：", "新 密 码：", "确认密码："};
    QLineEdit *edits[] = {EdtName, Edtoldpass, Edtnewpass1, Edtnewpass2};
    for (int i = 0; i < 4; ++i) {
        form->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i, 0, Qt::AlignRight);
        form->addWidget(edits[i], i, 1);
    }
    root->addLayout(form);
    root->addStretch();
    BtnOk = namedButton(this, QStringLiteral("确定(&O)"), "BtnOk");
    BitBtn2 = namedButton(this, QStringLiteral("取消(&C)"), "BitBtn2");
    root->addLayout(buttonRow({BtnOk, BitBtn2}));
    kv::client::noDefaultButtons(this);

    connect(BtnOk, &QPushButton::clicked, this, &Tfrmsetquanxian_edit::BtnOkClick);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrmsetquanxian_edit::BitBtn2Click);
    kv::client::onEnter(Edtoldpass, [this] { Edtnewpass1->setFocus(); });
    kv::client::onEnter(Edtnewpass1, [this] { Edtnewpass2->setFocus(); });
    kv::client::onEnter(Edtnewpass2, [this] { BtnOk->setFocus(); });
    kv::client::onEnter(BtnOk, [this] { BtnOkClick(); });
}

// All checks, the old password's included, are made by changePassword(). A refusal or failure
// leaves the dialog open with its entries; accept() runs only once the new password is stored.
void Tfrmsetquanxian_edit::BtnOkClick()
{
    const kv::db::Outcome o = changePassword(database(), EdtName->text(), Edtoldpass->text(), Edtnewpass1->text(),
                                             Edtnewpass2->text());
    if (!kv::client::showOutcome(this, o))
        return;
    showText(this, QStringLiteral("操作员密码修改成功！请牢记新密码。"), QStringLiteral("提示"),
             kv::MsgIcon::Information);
    accept();
}
