/*
 * The category window with its tree, search box and buttons, and the modal dialog that adds or
 * renames a category. Writes go to the database first, and on success the tree is patched in place
 * without a reload. The window passes the mode through share::CategoryAddMode, which the dialog
 * copies when it is built, and the old name through share::OldCategoryName, which is read at
 * saving. The tree changes act on the selected node, so the selection must not move while a dialog
 * or question is open.
 */
#include "client/goods/CategoryWindow.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Pinyin.h"
#include "client/core/share.h"
#include "client/goods/CategoryWidgets.h"
#include "common/StrUtil.h"
#include "common/WaitCursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace kv::goods;

// --- Tfrmsplb --------------------------------------------------------------------

Tfrmsplb::Tfrmsplb(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsplb"));
    setWindowTitle(QStringLiteral("商品类别设置"));
    resize(420, 480);
    Edtsearch = namedEdit(this, "Edtsearch");
    Edtsearch->setToolTip(QStringLiteral("输入商品类别名称或名称拼音简码查找"));
    kv::client::selectAllOnClick(Edtsearch);
    TreeView1 = new CategoryTree(this);
    BtnAddlb = namedButton(this, "新建(&A)", "BtnAddlb");
    BtnEdtlb = namedButton(this, "修改(&E)", "BtnEdtlb");
    BtnDeletelb = namedButton(this, "删除(&D)", "BtnDeletelb");
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");
    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1->addAction(QStringLiteral("新建类别")), &QAction::triggered, this, &Tfrmsplb::BtnAddlbClick);
    connect(PopupMenu1->addAction(QStringLiteral("修改类别")), &QAction::triggered, this, &Tfrmsplb::BtnEdtlbClick);
    connect(PopupMenu1->addAction(QStringLiteral("删除类别")), &QAction::triggered, this,
            &Tfrmsplb::BtnDeletelbClick);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position arrives in viewport coordinates, so the viewport maps it and
    // not the tree itself.
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(p)); });

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查找分类名称："), this));
    search->addWidget(Edtsearch);
    auto *left = new QVBoxLayout;
    left->addLayout(search);
    left->addWidget(TreeView1);
    auto *buttons = new QVBoxLayout;
    buttons->addSpacing(30);
    for (QPushButton *b : {BtnAddlb, BtnEdtlb, BtnDeletelb})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnExit);
    auto *root = new QHBoxLayout(this);
    root->addLayout(left, 1);
    root->addLayout(buttons);
    kv::client::noDefaultButtons(this);

    connect(Edtsearch, &QLineEdit::textChanged, this, &Tfrmsplb::EdtsearchChange);
    connect(BtnAddlb, &QPushButton::clicked, this, &Tfrmsplb::BtnAddlbClick);
    connect(BtnEdtlb, &QPushButton::clicked, this, &Tfrmsplb::BtnEdtlbClick);
    connect(BtnDeletelb, &QPushButton::clicked, this, &Tfrmsplb::BtnDeletelbClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    onFirstShow(this, [this] { FormShow(); }, true);
}

void Tfrmsplb::LoadTree() { TreeView1->LoadTree(); }

// Runs on each change of the search text, and a non-empty text without a quote makes the tree read
// its levels anew.
void Tfrmsplb::EdtsearchChange()
{
    TreeView1->EdtsearchChange(this, Edtsearch->text(), QStringLiteral("商品类别名称栏内不能出现引号，否则无法快速查找！"));
}

// An empty table and a failed read both give false, each with its own message, so a caller only
// has to return. The count includes the root's row, so a table with just the root passes here and
// the callers' root checks stop it.
bool Tfrmsplb::anyCategory(const QString &noneText)
{
    QSqlError err;
    const std::optional<int> n = categoryCount(shopDb(), &err);
    if (!n) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    if (*n == 0) {
        kv::info(this, noneText);
        return false;
    }
    return true;
}

void Tfrmsplb::BtnAddlbClick()
{
    // Set before the dialog is built, since its constructor copies the flag.
    share::CategoryAddMode = true;
    Tfrmsplb_add dlg(TreeView1, this);
    // BtnSaveClick() passes this label's text to addCategory() as the parent's name. Without a
    // selection it is the root, which is also where addChildToSelected() then puts the node.
    dlg.Lbllbname->setText(TreeView1->currentItem() ? TreeView1->selectedName() : kRootCategory);
    dlg.exec();
}

void Tfrmsplb::BtnEdtlbClick()
{
    if (!anyCategory(QStringLiteral("没有要修改的商品类别数据！")))
        return;
    if (!TreeView1->currentItem() || TreeView1->isRootSelected()) {
        kv::error(this, QStringLiteral("【所有类别】为系统默认，不能被修改！"));
        return;
    }
    share::CategoryAddMode = false;
    const QString name = TreeView1->selectedName();
    share::OldCategoryName = name;
    Tfrmsplb_add dlg(TreeView1, this);
    QTreeWidgetItem *parent = TreeView1->currentItem()->parent();
    dlg.Lbllbname->setText(parent ? parent->text(0) : kRootCategory);
    // The name goes in first: setting it fires EdtlbmcChange(), which fills in generated initials,
    // and the next line puts the stored ones back over them. In the other order, initials edited
    // by hand would be lost on saving.
    dlg.Edtlbmc->setText(name);
    dlg.Edtpyjm->setText(categoryPinyin(shopDb(), name));
    dlg.exec();
}

void Tfrmsplb::BtnDeletelbClick()
{
    if (!anyCategory(QStringLiteral("没有要删除的商品类别数据！")))
        return;
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item || TreeView1->isRootSelected()) {
        kv::error(this, QStringLiteral("【所有类别】为系统默认，不能被删除！"));
        return;
    }
    const QString name = item->text(0);
    // Children are counted in the database, not in the tree: a child added
    // at another till since the tree was read counts too.
    const Outcome check = checkCategoryDeletable(shopDb(), name);
    if (!check.ok()) {
        kv::client::showOutcome(this, check);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除商品类别名称【%1】吗？").arg(name)))
        return;
    kv::WaitCursor wait;
    // A child may have been added while the question was open, so deleteCategory() checks again;
    // if it refuses, the node stays in the tree.
    const Outcome o = deleteCategory(shopDb(), name);
    wait.restore();
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    TreeView1->removeSelected();
}

// --- Tfrmsplb_add -------------------------------------------------------------------

Tfrmsplb_add::Tfrmsplb_add(CategoryTree *tree, QWidget *parent)
    : QDialog(parent), m_tree(tree), m_add(share::CategoryAddMode)
{
    setObjectName(QStringLiteral("frmsplb_add"));
    Edtlbmc = namedEdit(this, "Edtlbmc");
    Edtpyjm = namedEdit(this, "Edtpyjm");
    Lbllbname = new QLabel(this);
    Lbllbname->setObjectName(QStringLiteral("Lbllbname"));
    Lbllbname->setStyleSheet(QStringLiteral("color: blue"));
    BtnSave = namedButton(this, "保存(&S)", "BtnSave");
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");
    const QSqlDatabase db = shopDb();
    kv::client::limitToColumn(Edtlbmc, db, QStringLiteral("splb"), QStringLiteral("lb_name"));
    kv::client::limitToColumn(Edtpyjm, db, QStringLiteral("splb"), QStringLiteral("pyjm"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("类别名称："), this), 0, 0);
    grid->addWidget(Edtlbmc, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("上级类别："), this), 1, 0);
    grid->addWidget(Lbllbname, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("拼音简码："), this), 2, 0);
    grid->addWidget(Edtpyjm, 2, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);
    kv::client::noDefaultButtons(this);
    enterMovesFocus(Edtlbmc, Edtpyjm);
    enterMovesFocus(Edtpyjm, BtnSave);
    connect(Edtlbmc, &QLineEdit::textChanged, this, &Tfrmsplb_add::EdtlbmcChange);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmsplb_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(m_add ? QStringLiteral("新增商品类别名称") : QStringLiteral("修改商品类别名称"));
    onFirstShow(this, [this] { FormShow(); });
}

void Tfrmsplb_add::FormShow()
{
    setWindowTitle(m_add ? QStringLiteral("新增商品类别名称") : QStringLiteral("修改商品类别名称"));
    Edtlbmc->setFocus();
}

// Each change of the name replaces the initials, also those typed by hand, so a code of one's own
// has to be entered after the name. A name of blanks only clears them.
void Tfrmsplb_add::EdtlbmcChange()
{
    const QString name = Edtlbmc->text();
    if (name.trimmed().isEmpty())
        Edtpyjm->clear();
    else
        Edtpyjm->setText(kv::GetPinyinInitials(name).toUpper());
}

// Checks, writes, then updates the tree. A refusal at any step returns with the dialog open and
// the input kept, so the operator can correct it and save again.
void Tfrmsplb_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QString name = Edtlbmc->text().trimmed();
    const QString pyjm = Edtpyjm->text().trimmed();
    if (name.isEmpty()) {
        kv::info(this, QStringLiteral("请填写商品类别名称！"));
        Edtlbmc->setFocus();
        return;
    }
    // The tree's search and the category name box refuse a quote too, so a name containing one
    // could not be typed there.
    if (kv::CountSubstring(name, QStringLiteral("'")) > 0) {
        kv::info(this, QStringLiteral("类别名称中不能出现引号！"));
        Edtlbmc->setFocus();
        return;
    }
    kv::WaitCursor wait;
    // OldCategoryName is read only now and must still hold the name the dialog was opened with. A
    // rename passes no parent, so it does not move the category.
    const Outcome o = m_add ? addCategory(shopDb(), name, pyjm, Lbllbname->text())
                            : renameCategory(shopDb(), share::OldCategoryName, name, pyjm);
    wait.restore();
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    // After an add the dialog stays open for the next one. The selection has not moved to the new
    // node, so the label still names the selected parent and further categories become siblings.
    if (m_add) {
        if (m_tree)
            m_tree->addChildToSelected(name);
        Edtlbmc->clear();
        Edtpyjm->clear();
        Edtlbmc->setFocus();
        return;
    }
    if (m_tree)
        m_tree->renameSelected(name);
    accept();
}
