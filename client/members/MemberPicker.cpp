/*
 * Shows the member list with a category tree and search boxes, and hands the double-clicked member
 * to the window that opened it. Tree and search both end in load(), which refills the grid; the
 * double click takes its row from there, asks pickRefusal and writes the texts into the opener.
 * The opener's flag must be set before that click. Closing clears it, so it has to be set again
 * for the next pick.
 */
#include "client/members/MemberPicker.h"

#include "client/core/MemberLookup.h"
#include "client/core/DbErrors.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberPick.h"
#include "client/members/CardLevels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kv::members;

// Builds all widgets first and connects the signals last. The tree is still empty then, so the
// first list is read when the dialog is first shown and not while it is being built.
Tfrmjf_to_lp_hyselect::Tfrmjf_to_lp_hyselect(QWidget *opener, QWidget *parent)
    : QDialog(parent), m_opener(opener)
{
    setObjectName(QStringLiteral("frmjf_to_lp_hyselect"));
    setWindowTitle(QStringLiteral("会员资料选择"));
    resize(860, 460);
    auto *root = new QHBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split);
    auto *left = new QGroupBox(QStringLiteral("相关选项"), split);
    auto *lv = new QVBoxLayout(left);
    TreeView1 = new QTreeWidget(left);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    lv->addWidget(TreeView1);
    auto *right = new QGroupBox(QStringLiteral("会员资料列表   (鼠标双击会员所在栏选取！)"), split);
    auto *rv = new QVBoxLayout(right);
    auto *bar = new QHBoxLayout;
    auto edit = [&](const char *label, const char *name) {
        bar->addWidget(new QLabel(QString::fromUtf8(label), right));
        auto *e = new QLineEdit(right);
        e->setObjectName(QLatin1String(name));
        // Sends the key presses of the three search boxes through eventFilter, which turns Enter
        // into a search.
        e->installEventFilter(this);
        bar->addWidget(e);
        return e;
    };
    Edthykh = edit("会员卡号", "Edthykh");
    Edtxm = edit("会员姓名", "Edtxm");
    Edtpyjm = edit("拼音简码", "Edtpyjm");
    Btnsearch = new QPushButton(QStringLiteral("查找"), right);
    Btnsearch->setObjectName(QStringLiteral("Btnsearch"));
    Btnsearch->setToolTip(QStringLiteral("查找会员资料"));
    Btnsearch->setDefault(true);
    bar->addWidget(Btnsearch);
    rv->addLayout(bar);
    DBGridEh1 = new kv::DataGrid(right);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setToolTip(QStringLiteral("双击会员所在栏进行修改，单击列表头进行排序！"));
    QList<kv::GridColumn> cols = memberGridColumns();
    const QStringList left_{QStringLiteral("hykh"), QStringLiteral("mobile"), QStringLiteral("zjhm"),
                            QStringLiteral("email"), QStringLiteral("lxdz"), QStringLiteral("zhxfsj"),
                            QStringLiteral("bz")};
    // Overrides the shared column layout for this grid alone: long texts and numbers are set to
    // the left, the rest centred.
    for (kv::GridColumn &c : cols) {
        c.align = left_.contains(c.field) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
        c.width = memberColumnWidth(c.field, c.width, DBGridEh1->view());
    }
    DBGridEh1->setColumns(cols);
    DBGridEh1->setFooter(QStringLiteral("hykh"), kv::FooterKind::Label, QStringLiteral("会员合计："));
    DBGridEh1->setFooter(QStringLiteral("hyxm"), kv::FooterKind::Count);
    // Red marks a member whose state is not the usable one or whose card has expired. The invalid
    // colour returned otherwise means no colour of its own.
    DBGridEh1->setRowColorRule([](const kv::GridRowRef &row) {
        if (row.text(QStringLiteral("hyzt")) != kStateUsable || isExpired(row.value(QStringLiteral("dqrq"))))
            return QColor(Qt::red);
        return QColor();
    });
    rv->addWidget(DBGridEh1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 690});
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &Tfrmjf_to_lp_hyselect::TreeView1Change);
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmjf_to_lp_hyselect::BtnsearchClick);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &Tfrmjf_to_lp_hyselect::DBGridEh1DblClick);
}

Tfrmjf_to_lp_hyselect::~Tfrmjf_to_lp_hyselect() = default;

void Tfrmjf_to_lp_hyselect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event can come more than once, for instance when a minimised window is restored; the
    // flag keeps the tree from being filled again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmjf_to_lp_hyselect::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadTree(TreeView1, database()); // selecting "性别" lists all members
    QApplication::restoreOverrideCursor();
}

// The wait cursor is a stack in Qt. While FormShow fills the tree this runs inside it and pushes a
// second one, so each push needs its own restore. The restore comes before the error box, which
// would otherwise stand under a wait cursor.
void Tfrmjf_to_lp_hyselect::load(const QString &sql, const QVariantList &binds)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString err;
    const bool ok = DBGridEh1->loadQuery(database(), sql, binds, &err);
    QApplication::restoreOverrideCursor();
    if (!ok)
        kv::client::showDatabaseError(this, err, kv::client::kMemberNotReadText);
}

void Tfrmjf_to_lp_hyselect::TreeView1Change()
{
    // No column means a node without a filter, which lists all members; otherwise the node's value
    // is bound and does not become part of the SQL.
    const TreeFilter f = treeFilterOf(TreeView1->currentItem());
    if (f.column.isEmpty())
        load(memberListSql(), {});
    else
        load(memberListSql(f.column), {f.value});
}

// Searches by the three boxes alone; the category chosen in the tree does not narrow the result.
void Tfrmjf_to_lp_hyselect::BtnsearchClick()
{
    QVariantList binds;
    const QString sql = memberSearchSql(Edthykh->text(), Edtxm->text(), Edtpyjm->text(), &binds);
    load(sql, binds);
}

void Tfrmjf_to_lp_hyselect::DBGridEh1DblClick(int row)
{
    if (row < 0 || row >= DBGridEh1->rowCount())
        return;
    const PickedMember pm = pickedFromGrid(*DBGridEh1, row);
    // Has to be read before accept(), which runs FormClose and sets the opener back to None.
    const PickOpener opener = currentPickOpener();
    // A refused member leaves the dialog open, so that another one can be picked.
    if (const std::optional<Refusal> r = pickRefusal(opener, pm)) {
        showRefusal(this, *r);
        return;
    }
    // The pointer becomes null by itself if the opener is destroyed while the dialog is open; the
    // pick then just closes the dialog.
    if (QWidget *w = m_opener.data()) {
        writePickTexts(w, opener, pm);
        if (opener == PickOpener::TopUp) {
            const QSqlDatabase db = database();
            auto *yhfs = w->findChild<QLabel *>(QStringLiteral("Lblyhfs"));
            // The terms of the stored-value level, then of the count level.
            const struct {
                QString level;
                LevelKind kind;
                const char *radio;
            } kinds[] = {{pm.czk, LevelKind::Stored, "Rad_Czk"}, {pm.jck, LevelKind::Count, "Rad_Jck"}};
            // A level not in use is skipped. Were both in use, the count level would come last, so
            // its terms would stay in the label.
            for (const auto &k : kinds) {
                if (!kv::lookup::cardInUse(k.level))
                    continue;
                if (yhfs)
                    yhfs->setText(levelTerms(db, k.kind, k.level));
                if (auto *b = w->findChild<QAbstractButton *>(QLatin1String(k.radio)))
                    b->setChecked(true);
            }
            auto *amount = w->findChild<QLineEdit *>(QStringLiteral("Edtczje"));
            // Called by name, so the opener must declare it as a slot or an invokable method. It
            // runs after the terms and radio button are set, and only when an amount already
            // stands in the box.
            if (amount && !amount->text().trimmed().isEmpty())
                QMetaObject::invokeMethod(w, "EdtczjeChange");
        }
        const QString focus = pickFocusControl(opener);
        if (!focus.isEmpty())
            if (auto *f = w->findChild<QWidget *>(focus))
                f->setFocus();
    }
    accept();
}

void Tfrmjf_to_lp_hyselect::FormClose()
{
    setPickOpener(PickOpener::None);
    DBGridEh1->clearSort();
    DBGridEh1->clear();
}

// Accepting and rejecting both pass through here, so the cleanup needs no other place.
void Tfrmjf_to_lp_hyselect::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void Tfrmjf_to_lp_hyselect::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true keeps Enter from travelling on to the dialog, where the default button would
// start the same search a second time.
bool Tfrmjf_to_lp_hyselect::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == Edthykh || watched == Edtxm || watched == Edtpyjm)) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            BtnsearchClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
