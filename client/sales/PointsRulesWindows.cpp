/*
 * Builds the list window and the add/edit dialog for both families of points rules, with the
 * texts, the column and the accepted keys taken from one record per family. openDialog() sets a
 * shared add flag before it creates the dialog, passes the current row on for an edit and waits in
 * exec(). The dialog checks the typed value, calls saveRule() and then runs its saved callback,
 * which reloads the list behind it. Deleting goes from the list directly to deleteRule().
 */
#include "client/sales/PointsRulesWindows.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/SalesCommon.h"
#include "client/sales/SalesWidgets.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using kv::sales::plainButton;
using kv::sales::RuleFamily;

namespace {

// What differs between the two families of rules.
struct FamilyTexts {
    // Also the field name of the grid's value column, since the table and its value column share a
    // name.
    const char *table;
    const char *listCaption;
    const char *columnTitle;
    const char *before, *after; // around the dialog's value box
    const char *emptyValue;
    const char *deleteBefore, *deleteAfter;
    const char *exportName;
    const char *keys; // accepted text
};

// The key pattern takes at most four decimals: 12.3456 can be typed, 12.34567 cannot. It also lets
// an empty text and a lone point through, so the text still has to be parsed.
const FamilyTexts kAmount{"jfmoney",
                          "消费金额积分设置",
                          "每消费X元，积1分",
                          "每消费：",
                          "元，积1分",
                          "请填写金额！",
                          "确实要删除金额积分标准“每消费",
                          "元，积1分”吗？",
                          "消费金额积分设置资料",
                          "^[0-9]*\\.?[0-9]{0,4}$"};
// The key pattern takes up to nine digits and no decimal point, because a use earns whole points.
const FamilyTexts kCount{"jfcs",
                         "消费次数积分设置",
                         "每消费1次，积X分",
                         "每消费1次，积：",
                         "分",
                         "请填写积分标准！",
                         "确实要删除积分标准“每消费1次，积",
                         "分”吗？",
                         "消费次数积分设置资料",
                         "^[0-9]{0,9}$"};

const FamilyTexts &textsOf(RuleFamily f) { return f == RuleFamily::Amount ? kAmount : kCount; }
// The captions above are UTF-8 and must be read as such; QLatin1String suits just the ASCII
// entries, the table name and the key pattern.
QString S(const char *s) { return QString::fromUtf8(s); }


// Returns a reference to the shared flag itself: openDialog() assigns through it, and the dialog
// reads it back in adding().
bool &addMode(RuleFamily f) { return f == RuleFamily::Amount ? share::AmountPointsAddMode : share::CountPointsAddMode; }

} // namespace

// --- list window ---------------------------------------------------------------------------

PointsRulesWindow::PointsRulesWindow(RuleFamily family, QWidget *parent) : QDialog(parent), m_family(family)
{
    const FamilyTexts &t = textsOf(family);
    setObjectName(family == RuleFamily::Amount ? QStringLiteral("frmxfjf_set") : QStringLiteral("frmjfcs_set"));
    setWindowTitle(S(t.listCaption));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    TBtnAdd = plainButton(this, "新增(&N)", "TBtnAdd");
    TBtnModify = plainButton(this, "修改(&M)", "TBtnModify");
    TBtnDelete = plainButton(this, "删除(&D)", "TBtnDelete");
    TBtnExport = plainButton(this, "导出(&E)", "TBtnExport");
    TBtnClose = plainButton(this, "关闭(&X)", "TBtnClose");
    for (QPushButton *b : {TBtnAdd, TBtnModify, TBtnDelete, TBtnExport, TBtnClose})
        bar->addWidget(b);
    bar->addStretch();
    root->addLayout(bar);
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({{QLatin1String(t.table), S(t.columnTitle), 150, kv::ColumnKind::Decimal},
                           {QStringLiteral("isselect"), QStringLiteral("是否为默认积分标准"), 130, kv::ColumnKind::Bool}});
    // The edit and delete handlers take the rule's id from the current row, so the query has to
    // deliver this field although no column shows it.
    DBGridEh1->setKeyField(QStringLiteral("id"));
    root->addWidget(DBGridEh1);
    resize(420, 360);
    connect(TBtnAdd, &QPushButton::clicked, this, &PointsRulesWindow::TBtnAddClick);
    connect(TBtnModify, &QPushButton::clicked, this, &PointsRulesWindow::TBtnModifyClick);
    connect(TBtnDelete, &QPushButton::clicked, this, &PointsRulesWindow::TBtnDeleteClick);
    connect(TBtnExport, &QPushButton::clicked, this, &PointsRulesWindow::TBtnExportClick);
    connect(TBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A negative row number is no row of the list and opens nothing.
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            TBtnModifyClick();
    });
}

void PointsRulesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come again after the window was hidden; only the first one loads the list.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void PointsRulesWindow::FormShow() { reload(); }

void PointsRulesWindow::reload()
{
    QString error;
    if (!DBGridEh1->loadQuery(kv::sales::database(), kv::sales::ruleListSql(m_family), {}, &error))
        kv::client::showDatabaseError(this, error);
}

void PointsRulesWindow::openDialog(bool adding)
{
    // The flag must be set before the dialog is created, because the dialog's constructor already
    // reads it for the title.
    addMode(m_family) = adding;
    std::unique_ptr<PointsRuleDialog> d;
    if (m_family == RuleFamily::Amount)
        d = std::make_unique<Tfrmxfjf_set_add>(this);
    else
        d = std::make_unique<Tfrmjfcs_set_add>(this);
    // These values are as old as the last reload. saveRule() reads the row again, so a rule
    // deleted meanwhile is noticed there.
    if (!adding)
        d->setRow(DBGridEh1->currentValue(QStringLiteral("id")).toInt(),
                  kv::WideAmount::fromVariant(DBGridEh1->currentValue(QLatin1String(textsOf(m_family).table))).toEdit(),
                  DBGridEh1->currentValue(QStringLiteral("isselect")).toInt() == 1);
    // Runs while exec() is still waiting, so after each rule added the list is up to date behind
    // the open dialog.
    d->saved = [this] { reload(); };
    d->exec();
    // The dialog is destroyed before this window is made active again.
    d.reset();
    kv::client::reactivate(this);
}

void PointsRulesWindow::TBtnAddClick() { openDialog(true); }

void PointsRulesWindow::TBtnModifyClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kv::sales::noRuleToEditText(m_family));
        return;
    }
    openDialog(false);
}

void PointsRulesWindow::TBtnDeleteClick()
{
    const FamilyTexts &t = textsOf(m_family);
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kv::sales::kNoRuleToDeleteText);
        return;
    }
    // An early answer from the rows last read. deleteRule() counts again in the table: if the list
    // shows two rules and another till has deleted one, the refusal comes from there.
    if (DBGridEh1->rowCount() == 1) {
        kv::warn(this, kv::sales::kKeepOneRuleText);
        return;
    }
    const QString value = kv::WideAmount::fromVariant(DBGridEh1->currentValue(QLatin1String(t.table))).toEdit();
    if (!kv::ask(this, S(t.deleteBefore) + value + S(t.deleteAfter)))
        return;
    kv::WaitCursor wait;
    const kv::db::Outcome o =
        kv::sales::deleteRule(kv::sales::database(), m_family, DBGridEh1->currentValue(QStringLiteral("id")).toInt());
    // The normal cursor comes back before a message may open.
    wait.restore();
    kv::client::showOutcome(this, o);
    // Reloads after a refusal too, since a rule that was already gone means the list is out of
    // date.
    reload();
}

void PointsRulesWindow::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的数据！"), S(textsOf(m_family).exportName));
}

// The close button and the window's own close both arrive here through reject(), so the sort is
// cleared whichever way the window ends.
void PointsRulesWindow::done(int r)
{
    DBGridEh1->clearSort();
    QDialog::done(r);
}

// --- add/edit dialog ----------------------------------------------------------------------

PointsRuleDialog::PointsRuleDialog(RuleFamily family, QWidget *parent) : QDialog(parent), m_family(family)
{
    const FamilyTexts &t = textsOf(family);
    setObjectName(family == RuleFamily::Amount ? QStringLiteral("frmxfjf_set_add")
                                               : QStringLiteral("frmjfcs_set_add"));
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(S(t.before), this));
    Edtjf = new QLineEdit(this);
    Edtjf->setObjectName(QStringLiteral("Edtjf"));
    // The validator limits what is typed, not what setText() puts in. The line edit is its parent
    // and deletes it.
    Edtjf->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(t.keys)), Edtjf));
    row->addWidget(Edtjf);
    row->addWidget(new QLabel(S(t.after), this));
    root->addLayout(row);
    CheckBox1 = new QCheckBox(QStringLiteral("默认积分标准"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    root->addWidget(CheckBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnSave = plainButton(this, "保存(&S)", "BtnSave");
    BtnClose = plainButton(this, "关闭(&C)", "BtnClose");
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    root->addLayout(buttons);
    connect(BtnSave, &QPushButton::clicked, this, &PointsRuleDialog::BtnSaveClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both controls send their events through eventFilter(), which handles Enter and the check on
    // leaving the value box.
    Edtjf->installEventFilter(this);
    CheckBox1->installEventFilter(this);
    kv::client::selectAllOnClick(Edtjf);
    setWindowTitle(adding() ? QStringLiteral("新增") : QStringLiteral("修改"));
}

// Reads the shared flag at each call rather than a copy, so the flag must not change while the
// dialog is open.
bool PointsRuleDialog::adding() const { return addMode(m_family); }

// Called for an edit, before exec(). On an add m_id plays no part, because the insert does not use
// it.
void PointsRuleDialog::setRow(int id, const QString &value, bool inForce)
{
    m_id = id;
    Edtjf->setText(value);
    CheckBox1->setChecked(inForce);
}

void PointsRuleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void PointsRuleDialog::FormShow()
{
    setWindowTitle(adding() ? QStringLiteral("新增") : QStringLiteral("修改"));
    Edtjf->setFocus();
}

// The check on leaving the value box; false means the focus was put back. An empty box may be
// left, since only saving demands a value. The count family passes at once, its key pattern taking
// nothing but digits.
bool PointsRuleDialog::EdtjfExit()
{
    if (m_family != RuleFamily::Amount)
        return true;
    const QString text = Edtjf->text().trimmed();
    if (!text.isEmpty() && !kv::Money::parse(text)) {
        kv::error(this, kv::client::notMoneyText(text), QStringLiteral("提示"));
        Edtjf->setFocus();
        return false;
    }
    return true;
}

void PointsRuleDialog::BtnSaveClick()
{
    const FamilyTexts &t = textsOf(m_family);
    const QString text = Edtjf->text().trimmed();
    if (text.isEmpty()) {
        kv::info(this, S(t.emptyValue));
        Edtjf->setFocus();
        return;
    }
    // The box may hold text that was never left (a key accelerator saves):
    // the checks of leaving it run again here.
    const std::optional<kv::Money> value = kv::Money::parse(text);
    if (!value) {
        kv::error(this, kv::client::notMoneyText(text), QStringLiteral("提示"));
        Edtjf->setFocus();
        return;
    }
    // An amount of 0 per point makes no rule. A count rule of 0 is accepted and earns nothing: 3
    // uses at 0 points give 0.
    if (m_family == RuleFamily::Amount && value->isZero()) {
        kv::info(this, QStringLiteral("金额不能为0！"));
        Edtjf->setFocus();
        return;
    }
    // The remainder is what bindValue() would cut off: 2.5 leaves half of Scale and is refused
    // instead of being stored as 2.
    if (m_family == RuleFamily::Count && value->raw() % kv::Money::Scale != 0) {
        kv::error(this, kv::sales::kInvalidDataText, QStringLiteral("提示"));
        Edtjf->setFocus();
        return;
    }
    kv::sales::RuleSave save;
    save.family = m_family;
    save.adding = adding();
    save.id = m_id;
    save.value = *value;
    save.makeDefault = CheckBox1->isChecked();
    kv::WaitCursor wait;
    const kv::db::Outcome o = kv::sales::saveRule(kv::sales::database(), save);
    wait.restore();
    if (!kv::client::showOutcome(this, o)) {
        // The refusal is recognised by its text, so saveRule() and this test must go on using the
        // same noRuleToEditText(). After other refusals, such as a duplicate, the dialog stays
        // open with what was typed.
        if (o.isRefused() && o.refusal().text == kv::sales::noRuleToEditText(m_family)) {
            // Deleted at another till since the list was read: nothing saved.
            if (saved)
                saved();
            reject();
        }
        return;
    }
    if (saved)
        saved();
    // After an add the dialog stays open for the next rule. The default box is cleared because a
    // second rule in force would be refused.
    if (save.adding) {
        Edtjf->clear();
        CheckBox1->setChecked(false);
        Edtjf->setFocus();
        return;
    }
    accept();
}

bool PointsRuleDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The check is put off until the focus change is finished, since it may open a message box and
    // move the focus back. With the dialog as context, the call is dropped if the dialog is
    // destroyed first.
    if (event->type() == QEvent::FocusOut && watched == Edtjf) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // Leaving for another control of this dialog (not for a message box).
        if (fe->reason() == Qt::TabFocusReason || fe->reason() == Qt::BacktabFocusReason
            || fe->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, this, [this] { EdtjfExit(); });
    }
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter moves from the value to the check box and on to the save button without saving.
        // Returning true keeps the key from the dialog's own handling of Enter.
        if (kv::client::isEnterKey(k)) {
            if (watched == Edtjf) {
                // setFocus() without a reason reports none of the three reasons tested above, so
                // leaving by Enter does not run the check twice.
                if (EdtjfExit())
                    CheckBox1->setFocus();
                return true;
            }
            if (watched == CheckBox1) {
                BtnSave->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
