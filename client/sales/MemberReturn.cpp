/*
 * Runs a member's goods return with a main window, a goods picker and a line editor. The return
 * lines live in a scratch database under m_key (bill number plus till), and the grid is read again
 * from there after a change, so the table and not the grid is the source. A typed number and the
 * picker both end in addGoods, while the editor writes its line itself and then asks the main
 * window to reload. The opener has to fill the member labels before the window is shown, because
 * FormShow and memberRate read them. Saving posts the scratch lines to the shop database, and
 * closing clears them.
 */
#include "client/sales/MemberReturn.h"

#include "client/core/BillNumbers.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/PointsRules.h"
#include "client/sales/SaleGoods.h"
#include "client/sales/SalesWidgets.h"
#include "common/Db.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

using namespace kv::gifts;
using kv::ColumnKind;
using kv::DataGrid;
using kv::FooterKind;
using kv::Money;
using kv::sales::Ratio;

// The return window now alive, or nullptr. The constructor sets it, and the destructor resets it
// only if it still points to that same window, so a newer window's pointer survives the end of an
// older one.
Tfrmhyth *frmhyth = nullptr;

namespace {


// The refund or a line figure as typed: nullopt when it is no amount.
std::optional<Money> amountOf(const QString &text) { return Money::parse(text.trimmed()); }
} // namespace

// Builds the boxes and wires them, but reads no bill number, rules or lines: that waits for
// FormShow, when the opener has filled the member labels. The panel in GroupBox1 comes from the
// base class and is just placed here.
Tfrmhyth::Tfrmhyth(QWidget *parent) : TMemberBillForm(parent)
{
    frmhyth = this;
    setObjectName(QStringLiteral("frmhyth"));
    setWindowTitle(QStringLiteral("会员退货"));
    resize(860, 600);
    auto *root = new QVBoxLayout(this);

    root->addWidget(GroupBox1);

    auto *bill = new QGridLayout;
    bill->addWidget(new QLabel(QStringLiteral("退货日期："), this), 0, 0);
    DTxfrq = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    DTxfrq->setObjectName(QStringLiteral("DTxfrq"));
    DTxfrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTxfrq->setCalendarPopup(true);
    bill->addWidget(DTxfrq, 0, 1);
    bill->addWidget(new QLabel(QStringLiteral("消费单号："), this), 0, 2);
    Lblxfdh = kv::sales::valueLabel(this, "Lblxfdh");
    // The cast is unchecked and relies on valueLabel creating a kv::ValueLabel behind the QLabel
    // pointer it is stored in.
    static_cast<kv::ValueLabel *>(Lblxfdh)->setRoom(150);
    bill->addWidget(Lblxfdh, 0, 3);
    bill->addWidget(new QLabel(QStringLiteral("请输入商品编号/条形码："), this), 0, 4);
    Edtspid = new QLineEdit(this);
    Edtspid->setObjectName(QStringLiteral("Edtspid"));
    kv::client::limitToColumn(Edtspid, shopDatabase(), QStringLiteral("kcxx"), QStringLiteral("bh"));
    bill->addWidget(Edtspid, 0, 5);
    root->addLayout(bill);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击修改退货商品，右键弹出高级菜单！"));
    setBillLineGrid(DBGridEh1, QStringLiteral("扣除积分"));
    root->addWidget(DBGridEh1, 1);

    auto *pay = new QHBoxLayout;
    pay->addWidget(new QLabel(QStringLiteral("本次退货实退"), this));
    Edtshitui = new QLineEdit(this);
    Edtshitui->setObjectName(QStringLiteral("Edtshitui"));
    Edtshitui->setMaximumWidth(110);
    amountOnly(Edtshitui);
    pay->addWidget(Edtshitui);
    pay->addWidget(new QLabel(QStringLiteral("元  退货"), this));
    Edtxfjetojf = new QComboBox(this);
    Edtxfjetojf->setObjectName(QStringLiteral("Edtxfjetojf"));
    Edtxfjetojf->setEditable(true);
    Edtxfjetojf->setInsertPolicy(QComboBox::NoInsert);
    Edtxfjetojf->setMinimumWidth(100);
    // Accepts either a ratio of up to nine digits with up to four decimals or the exact no-points
    // text. 12.5 passes and 0.00001 does not. An empty box passes too, so the ratio is checked
    // again on leaving the box, on adding a line and on saving.
    Edtxfjetojf->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,4})?|") + kNoPointsBackText), Edtxfjetojf));
    pay->addWidget(Edtxfjetojf);
    pay->addWidget(new QLabel(QStringLiteral("元减1分"), this));
    Rad_xianjin = new QRadioButton(QStringLiteral("现金"), this);
    Rad_xianjin->setObjectName(QStringLiteral("Rad_xianjin"));
    Rad_czk = new QRadioButton(QStringLiteral("储值卡"), this);
    Rad_czk->setObjectName(QStringLiteral("Rad_czk"));
    pay->addSpacing(12);
    pay->addWidget(new QLabel(QStringLiteral("退款方式："), this));
    pay->addWidget(Rad_xianjin);
    pay->addWidget(Rad_czk);
    pay->addStretch(1);
    root->addLayout(pay);
    auto *memo = new QHBoxLayout;
    memo->addWidget(new QLabel(QStringLiteral("备    注："), this));
    Edtmemo = new QLineEdit(this);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    kv::client::limitToColumn(Edtmemo, shopDatabase(), QStringLiteral("xfxx"), QStringLiteral("bz"));
    memo->addWidget(Edtmemo, 1);
    root->addLayout(memo);

    Btnsearch = kv::sales::plainButton(this, "添加退货商品(&F)", "Btnsearch");
    Btnedit = kv::sales::plainButton(this, "修改明细(&E)", "Btnedit");
    Btndelete = kv::sales::plainButton(this, "删除明细(&D)", "Btndelete");
    BtnSave = kv::sales::plainButton(this, "确定(F5)", "BtnSave");
    Btnclose = kv::sales::plainButton(this, "返回(F4)", "Btnclose");
    root->addLayout(buttonRow({Btnsearch, Btnedit, Btndelete, BtnSave, Btnclose}));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("修改退货商品"), this, &Tfrmhyth::BtneditClick);
    PopupMenu1->addAction(QStringLiteral("删除单个商品"), this, &Tfrmhyth::BtndeleteClick);
    PopupMenu1->addAction(QStringLiteral("删除所有商品"), this, &Tfrmhyth::SubMenu_DeleteAllClick);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the table view the reported position is in viewport coordinates,
    // so it is mapped through the viewport. Mapping through the view itself would shift the menu
    // by the height of the column header.
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

    for (QLineEdit *e : {Edtspid, Edtshitui, Edtmemo})
        kv::client::selectAllOnClick(e);
    // Enter walks date, goods number, refund, ratio, remark and then the save button. The goods
    // number box is the exception: with text in it Enter looks the goods up, and it moves on to
    // the refund only when the box is empty.
    kv::client::onEnter(DTxfrq, [this] { Edtspid->setFocus(); });
    kv::client::onEnter(Edtspid, [this] { EdtspidKeyPress(); });
    kv::client::onEnter(Edtshitui, [this] { Edtxfjetojf->setFocus(); });
    kv::client::onEnter(Edtxfjetojf->lineEdit(), [this] { Edtmemo->setFocus(); });
    kv::client::onEnter(Edtmemo, [this] { BtnSave->setFocus(); });
    onLeave(Edtshitui, [this] { EdtshituiExit(); });
    onLeave(Edtxfjetojf->lineEdit(), [this] { EdtxfjetojfExit(); });
    // Connected after the boxes got their first values, so building the window does not run these
    // handlers. FormShow sets values later and therefore blocks the signals itself.
    connect(DTxfrq, &QDateTimeEdit::dateChanged, this, &Tfrmhyth::DTxfrqChange);
    connect(Edtxfjetojf, &QComboBox::currentTextChanged, this, &Tfrmhyth::EdtxfjetojfChange);
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmhyth::BtnsearchClick);
    connect(Btnedit, &QPushButton::clicked, this, &Tfrmhyth::BtneditClick);
    connect(Btndelete, &QPushButton::clicked, this, &Tfrmhyth::BtndeleteClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhyth::BtnSaveClick);
    connect(Btnclose, &QPushButton::clicked, this, &Tfrmhyth::BtncloseClick);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this](int) { BtneditClick(); });
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);
}

// Covers a window destroyed without passing through done(). After a normal close FormClose returns
// at once because m_closed is set.
Tfrmhyth::~Tfrmhyth()
{
    FormClose();
    if (frmhyth == this)
        frmhyth = nullptr;
}

// The key belonging to the number on display, made by appending the till name to it, so two tills
// showing the same number still get different keys. The stored lines are found by m_key, which can
// lag behind this value while the date is being changed.
QString Tfrmhyth::lineKey() const { return Lblxfdh->text() + tillName(); }

// The member's discount rate as a factor, read from the panel at the moment a line is added. "0.9"
// gives 0.9; an empty or unreadable label gives 1, which is full price.
Money Tfrmhyth::memberRate() const { return Money::parse(Lblhyzk->text()).value_or(Money::fromInt(1)); }

// Show events can come more than once in a window's life, for instance after it was minimised.
// m_shown keeps a later one from running FormShow again, which would clear the lines already
// entered.
void Tfrmhyth::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Prepares a new return: number, cash as the way of refund, the points rules, and a scratch table
// without old lines. A failed number or rule lookup is reported and the preparation goes on,
// whereas a scratch database that cannot be opened or cleared ends it.
void Tfrmhyth::FormShow()
{
    const QSqlDatabase db = shopDatabase();
    {
        // Without the blocker a date that changed since construction would run DTxfrqChange, which
        // moves lines from m_key before FormShow has given m_key its value.
        const QSignalBlocker block(DTxfrq);
        DTxfrq->setDateTime(QDateTime::currentDateTime());
    }
    Edtshitui->setText(QStringLiteral("0"));
    QString err;
    Lblxfdh->setText(kv::bills::NextBillNumber(db, kv::bills::kSale, DTxfrq->date(), &err));
    if (!err.isEmpty())
        kv::client::showDatabaseError(this, err);
    Rad_xianjin->setChecked(true);
    // A discount-card member (the walk-in customer too) is refunded in cash.
    Rad_czk->setEnabled(!kv::lookup::cardInUse(Lblzkk->text()));
    {
        const QSignalBlocker block(Edtxfjetojf);
        if (!kv::sales::fillRuleBox(Edtxfjetojf, db, kv::sales::RuleFamily::Amount, kNoPointsBackText, true, &err))
            kv::client::showDatabaseError(this, err);
        // Without any rule nothing is chosen: the operator picks "不扣积分"
        // (or types a ratio) before a line is added.
        if (Edtxfjetojf->count() == 1)
            Edtxfjetojf->setEditText(QString());
    }
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // Old lines have to go before the grid is loaded, otherwise lines left under the same key
    // would show up in this return.
    if (!kv::client::showOutcome(this, clearReturnLines(scratch)))
        return;
    m_key = lineKey();
    reloadLines(false);
    Edtspid->setFocus();
}

// Reads the lines under m_key into the grid again. With setRefund the refund box is overwritten by
// the new amount due, as after adding or editing a line. The other callers pass false, so that the
// operator's typed refund, or the one worked out by a deletion, is kept.
void Tfrmhyth::reloadLines(bool setRefund)
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid() || !DBGridEh1->loadQuery(scratch, returnLinesSql(), {m_key}, &err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (!setRefund)
        return;
    // A sum beyond the money type shows as it is (the box then refuses it).
    const std::optional<Money> due = DBGridEh1->sum(QStringLiteral("hjje"));
    Edtshitui->setText(due ? kv::sales::amountDue(*due).toDisplay()
                           : DBGridEh1->shownSum(QStringLiteral("hjje")).toDisplay());
}

// A new date means a new bill number, and the scratch lines have to move along with it. If no
// number can be had, label, key and lines all stay as they were.
void Tfrmhyth::DTxfrqChange()
{
    QString err;
    const QString number = kv::bills::NextBillNumber(shopDatabase(), kv::bills::kSale, DTxfrq->date(), &err);
    if (!err.isEmpty()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    Lblxfdh->setText(number);
    // The lines follow the number, so that none is left behind.
    const QString key = lineKey();
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (!kv::client::showOutcome(this, rekeyReturnLines(scratch, m_key, key)))
        return;
    // Taken over only after the move succeeded. Until then m_key has to name the key the lines
    // were stored under, or the next reload would look in the wrong place.
    m_key = key;
    reloadLines(false);
}

// The ratio in the box, for a line about to be added or edited. Without a usable one the operator
// is told to choose, the focus goes to the ratio box and nullopt tells the caller to write
// nothing. The line editor calls this too, so an edited line takes the ratio valid now and not the
// one it was added with.
std::optional<Ratio> Tfrmhyth::ratioForNewLine()
{
    const std::optional<Ratio> r = parsePointsRatio(Edtxfjetojf->currentText(), kNoPointsBackText);
    if (!r) {
        showRefusal(this, refusal(kChooseRatioText, kv::MsgIcon::Warning, QStringLiteral("Edtxfjetojf"),
                                  QStringLiteral("提醒")));
        Edtxfjetojf->setFocus();
    }
    return r;
}

// The common end of the number box and the picker. False means that no line was added and the
// operator has already been told why, so the caller keeps its text or stays open. Success resets
// the refund to the new amount due, replacing a figure typed before.
bool Tfrmhyth::addGoods(const ReturnGoods &goods)
{
    const std::optional<Ratio> ratio = ratioForNewLine();
    if (!ratio)
        return false;
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    const kv::db::Outcome added = addReturnLine(scratch, m_key, goods.spid, goods.spmc, goods.sj, memberRate(), *ratio);
    if (!kv::client::showOutcome(this, added))
        return false;
    reloadLines(true);
    return true;
}

// Enter in the goods number box. An empty box means the operator has finished entering goods and
// goes on to the refund. The text is cleared when nothing was found or the line was added; after a
// failed read or a refused line it stays for another try.
void Tfrmhyth::EdtspidKeyPress()
{
    const QString text = Edtspid->text().trimmed();
    if (text.isEmpty()) {
        Edtshitui->setFocus();
        Edtshitui->selectAll();
        return;
    }
    ReturnGoods goods;
    QString err;
    switch (findReturnGoods(shopDatabase(), text, &goods, &err)) {
    case GoodsFound::Failed:
        kv::client::showDatabaseError(this, err);
        return;
    // Here err carries a message for the operator and not a database error, hence the plain
    // warning.
    case GoodsFound::Beyond:
        kv::warn(this, err);
        return;
    case GoodsFound::NotFound:
        kv::info(this, QStringLiteral("没有找到符合该条件的商品信息！"));
        Edtspid->clear();
        Edtspid->setFocus();
        return;
    case GoodsFound::Found:
        break;
    }
    if (addGoods(goods)) {
        Edtspid->clear();
        Edtspid->setFocus();
    }
}

// Reports a bad ratio on leaving the box but changes nothing. Adding a line and saving check the
// ratio again themselves.
void Tfrmhyth::EdtxfjetojfExit()
{
    if (const std::optional<Refusal> r = ratioRefusal(Edtxfjetojf->currentText(), kNoPointsBackText))
        showRefusal(this, *r);
}

// Applies a changed ratio to the lines already entered. It runs on each change of the text, so
// typing 12 recomputes first with 1 and then with 12. An empty text is passed over, since it
// occurs while the operator replaces the old ratio.
void Tfrmhyth::EdtxfjetojfChange()
{
    if (DBGridEh1->isEmpty())
        return;
    const QString t = Edtxfjetojf->currentText().trimmed();
    if (t.isEmpty())
        return;
    // Starts as "no points taken", which is what the no-points text means. A typed 0 is mapped to
    // the same value, so 0 is not handed on as a ratio; 12.5 becomes Ratio{false, 12.5}.
    Ratio ratio{true, Money()};
    if (t != kNoPointsBackText) {
        const std::optional<Money> v = Money::parse(t);
        if (!v || *v < Money()) {
            kv::error(this, kv::client::notMoneyText(t), QStringLiteral("提示"));
            Edtxfjetojf->setFocus();
            return;
        }
        ratio = v->isZero() ? Ratio{true, Money()} : Ratio{false, *v};
    }
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    kv::client::showOutcome(this, recomputeReturnPoints(scratch, m_key, ratio));
    // Done after a failure too, so that the grid shows what the table really holds. The ratio
    // affects points and not amounts, so the refund stays.
    reloadLines(false);
}

// An empty refund becomes 0; a text that is no amount is reported and the focus is brought back.
// Whether the figure matches the amount due is not asked here but on saving.
void Tfrmhyth::EdtshituiExit()
{
    if (Edtshitui->text().trimmed().isEmpty()) {
        Edtshitui->setText(QStringLiteral("0"));
        return;
    }
    if (!amountOf(Edtshitui->text())) {
        kv::error(this, kv::client::notMoneyText(Edtshitui->text()), QStringLiteral("提示"));
        Edtshitui->setFocus();
    }
}

// Opens the picker modally just under the goods number box, 40 pixels to its left. The picker adds
// the line through addGoods while it is still open, so nothing is left to fetch after exec().
void Tfrmhyth::BtnsearchClick()
{
    Tfrmhyth_spinfo picker(this, this);
    const QPoint below = Edtspid->mapToGlobal(QPoint(-40, Edtspid->height() + 2));
    picker.move(below);
    picker.exec();
}

// Hands the current row to the line editor as a copy. The editor writes the change to the scratch
// table and has this window reload, so its result needs no handling here.
void Tfrmhyth::BtneditClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoReturnLineToEditText);
        return;
    }
    ReturnLine line;
    // The id picks the row to update later; goods with the same number can then be told apart when
    // they stand on two lines.
    line.id = DBGridEh1->currentValue(QStringLiteral("id")).toLongLong();
    line.spid = DBGridEh1->currentText(QStringLiteral("spid"));
    line.spmc = DBGridEh1->currentText(QStringLiteral("spmc"));
    // The line's figures as this program wrote them, within the money type.
    line.dj = DBGridEh1->currentMoney(QStringLiteral("dj")).value_or(Money());
    line.sl = DBGridEh1->currentValue(QStringLiteral("sl")).toLongLong();
    line.zk = DBGridEh1->currentMoney(QStringLiteral("zk")).value_or(Money());
    line.zhdj = DBGridEh1->currentMoney(QStringLiteral("zhdj")).value_or(Money());
    line.hjje = DBGridEh1->currentMoney(QStringLiteral("hjje")).value_or(Money());
    line.sdjf = DBGridEh1->currentMoney(QStringLiteral("sdjf")).value_or(Money());
    line.mxbz = DBGridEh1->currentText(QStringLiteral("mxbz"));
    Tfrmhyth_edit editor(this, line, this);
    editor.exec();
}

void Tfrmhyth::BtndeleteClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoReturnLineToDeleteText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除当前选择的退货商品？")))
        return;
    // Refund, line amount and total are read before the deletion, because the reload below changes
    // both the current row and the sum.
    const Money refund = amountOf(Edtshitui->text()).value_or(Money());
    const std::optional<Money> amount = DBGridEh1->currentMoney(QStringLiteral("hjje"));
    const std::optional<Money> before = DBGridEh1->sum(QStringLiteral("hjje"));
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    const qint64 id = DBGridEh1->currentValue(QStringLiteral("id")).toLongLong();
    if (!kv::client::showOutcome(this, deleteReturnLine(scratch, id))) {
        reloadLines(false);
        return;
    }
    // The refund is derived from its value before the deletion, so a refund that differed from the
    // sum is not simply replaced by the new sum. If the line amount or the sum did not fit the
    // money type, or no result comes back, the box keeps its text.
    if (const std::optional<Money> left =
            amount && before ? kv::sales::receivedAfterRemoval(refund, *before, *amount) : std::nullopt)
        Edtshitui->setText(left->toDisplay());
    reloadLines(false);
    // With the last line gone nothing is left to refund, whatever the calculation above gave.
    if (DBGridEh1->isEmpty()) {
        Edtshitui->setText(QStringLiteral("0.00"));
        Edtspid->setFocus();
    }
}

// Deletes the lines under m_key. The grid is reloaded whatever the outcome, and the refund and
// number box are reset only if it is then really empty, so a failed deletion leaves the typed
// refund alone.
void Tfrmhyth::SubMenu_DeleteAllClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoReturnLineToDeleteText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除表格内所有退货商品？")))
        return;
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    kv::client::showOutcome(this, deleteReturnLines(scratch, m_key));
    reloadLines(false);
    if (DBGridEh1->isEmpty()) {
        Edtshitui->setText(QStringLiteral("0.00"));
        Edtspid->clear();
        Edtspid->setFocus();
    }
}

// Checks, asks and posts. The order matters: input errors come first, then the question about a
// refund that differs from the amount due, then the final confirmation. Up to that point nothing
// is written, so each early return leaves the return as it was.
void Tfrmhyth::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("还没有选择退货商品！"));
        Btnsearch->setFocus();
        return;
    }
    if (const std::optional<Refusal> r = ratioRefusal(Edtxfjetojf->currentText(), kNoPointsBackText)) {
        showRefusal(this, *r);
        return;
    }
    // An empty refund counts as 0, as it does on leaving the box; F5 can save while the focus is
    // still in it.
    const std::optional<Money> refund = amountOf(Edtshitui->text().trimmed().isEmpty() ? QStringLiteral("0")
                                                                                         : Edtshitui->text());
    if (!refund) {
        kv::error(this, kv::client::notMoneyText(Edtshitui->text()), QStringLiteral("提示"));
        Edtshitui->setFocus();
        return;
    }
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    // The total is taken from the scratch table that is about to be posted, not from the grid's
    // sum. An unopened scratch database and a failed read both end as nullopt with the reason in
    // err.
    const std::optional<Money> total = scratch.isValid() ? returnDue(scratch, m_key, &err) : std::nullopt;
    if (!total) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // The amount due the operator sees and refunds: the lines' total to the cent.
    const Money due = kv::sales::amountDue(*total);
    // A different refund is allowed but has to be confirmed. With 35.50 due, 30 brings the "less
    // than" question and 40 the "more than" one; on No the focus returns to the refund.
    if (*refund != due) {
        const QString q = *refund > due ? QStringLiteral("本次退货实退金额大于应退金额，是否继续？")
                                         : QStringLiteral("本次退货实退金额小于应退金额，是否继续？");
        if (!kv::ask(this, q, QStringLiteral("提醒"))) {
            Edtshitui->setFocus();
            return;
        }
    }
    // Being checked is not enough: FormShow disables the stored-value choice for a member with a
    // discount card, and a disabled button must not decide the way of refund.
    const bool toCard = Rad_czk->isChecked() && Rad_czk->isEnabled();
    const QString way = toCard ? QStringLiteral("退款到储值卡") : QStringLiteral("现金");
    if (!kv::ask(this, QStringLiteral("会员“%1”退货，消费单号：%2，实退%3元，退款方式：%4，是否确认？")
                           .arg(Lblhyname->text(), Lblxfdh->text(), Edtshitui->text().trimmed(), way)))
        return;

    ReturnInput in;
    in.shownNumber = Lblxfdh->text();
    in.hykh = Lblhykh->text().trimmed();
    in.refund = *refund;
    in.toCard = toCard;
    in.ratioText = Edtxfjetojf->currentText().trimmed();
    in.remark = Edtmemo->text();
    in.operatorName = share::LoginOperator;
    in.till = tillName();
    kv::WaitCursor wait;
    const kv::db::Result<ReturnPosted> r = postMemberReturn(shopDatabase(), scratch, in);
    // The normal cursor is brought back before showOutcome can open a message box.
    wait.restore();
    if (!kv::client::showOutcome(this, r))
        return;
    // The posting's result names the bill; the number sent along was just the one on display.
    Lblxfdh->setText(r.value.number);
    kv::sales::memberChanged(in.hykh);
    accept();
}

// accept(), reject() and the window's close button all arrive here, so this one override is enough
// to clean up before the dialog ends.
void Tfrmhyth::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// Empties the grid and clears the scratch lines, once per window: done() and the destructor both
// call it. m_closed is set before the work, so a second call does nothing even if the clearing
// failed.
void Tfrmhyth::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    DBGridEh1->clearSort();
    DBGridEh1->clear();
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (scratch.isValid())
        kv::client::showOutcome(this, clearReturnLines(scratch));
}


// --- goods picker ---------------------------------------------------------------------------------

Tfrmhyth_spinfo::Tfrmhyth_spinfo(Tfrmhyth *ret, QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint), m_return(ret)
{
    setObjectName(QStringLiteral("frmhyth_spinfo"));
    resize(520, 360);
    auto *frame = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查找商品："), this));
    Edtsearch = new QLineEdit(this);
    Edtsearch->setObjectName(QStringLiteral("Edtsearch"));
    Edtsearch->setToolTip(QStringLiteral("输入商品编号、条码、商品名称、拼音简码等信息查找商品"));
    search->addWidget(Edtsearch, 1);
    frame->addLayout(search);
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击商品所在栏进行选取！"));
    DBGridEh1->setColumns({{QStringLiteral("spid"), QStringLiteral("商品编号"), 110},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 170},
                           {QStringLiteral("sj"), QStringLiteral("单价"), 80, ColumnKind::Money},
                           {QStringLiteral("rksl"), QStringLiteral("库存数量"), 80, ColumnKind::Int}});
    DBGridEh1->setFooter(QStringLiteral("spid"), FooterKind::Label, QStringLiteral("会员合计："));
    DBGridEh1->setFooter(QStringLiteral("spmc"), FooterKind::Count);
    frame->addWidget(DBGridEh1, 1);
    BtnOk = kv::sales::plainButton(this, "确定(F5)", "BtnOk");
    BtnClose = kv::sales::plainButton(this, "取消(F4)", "BtnClose");
    frame->addLayout(buttonRow({BtnOk, BtnClose}));
    connect(Edtsearch, &QLineEdit::textChanged, this, &Tfrmhyth_spinfo::EdtsearchChange);
    connect(BtnOk, &QPushButton::clicked, this, &Tfrmhyth_spinfo::BtnOkClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this](int) { BtnOkClick(); });
    FormShow();
}

void Tfrmhyth_spinfo::FormShow() { EdtsearchChange(); }

// Runs the list query again on every change of the search text, and once with an empty text when
// the picker opens. The typed text goes into the statement builder, which hands back the statement
// and its values separately.
void Tfrmhyth_spinfo::EdtsearchChange()
{
    QString sql;
    QVariantList binds;
    returnGoodsListSql(Edtsearch->text(), &sql, &binds);
    QString err;
    if (!DBGridEh1->loadQuery(shopDatabase(), sql, binds, &err))
        kv::client::showDatabaseError(this, err);
}

// Takes the current row. The picker closes only when addGoods reports a line added; after a
// refusal, such as a missing points ratio, it stays open with the search intact.
void Tfrmhyth_spinfo::BtnOkClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有商品信息，无法选择！"), QStringLiteral("提醒"));
        return;
    }
    // A price outside the range of the money type has no value here. Such goods are refused with
    // the stored figure in the message instead of being added at another price.
    const std::optional<Money> price = DBGridEh1->currentMoney(QStringLiteral("sj"));
    if (!price) {
        kv::warn(this, returnPriceBeyondText(DBGridEh1->currentText(QStringLiteral("spmc")),
                                             DBGridEh1->currentValue(QStringLiteral("sj"))));
        return;
    }
    ReturnGoods goods{DBGridEh1->currentText(QStringLiteral("spid")), DBGridEh1->currentText(QStringLiteral("spmc")),
                      *price};
    kv::WaitCursor wait;
    if (m_return && m_return->addGoods(goods))
        accept();
}

// Enter chooses the row even while the search box has the focus, because a line edit passes that
// key on to its dialog. It is handled before QDialog could turn it into a press of a default
// button. Other keys, Escape among them, keep their usual effect.
void Tfrmhyth_spinfo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F5:
        BtnOkClick();
        return;
    case Qt::Key_F4:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// --- line editor ------------------------------------------------------------------------------------

Tfrmhyth_edit::Tfrmhyth_edit(Tfrmhyth *ret, const ReturnLine &line, QWidget *parent)
    : QDialog(parent), m_return(ret), m_line(line)
{
    setObjectName(QStringLiteral("frmhyth_edit"));
    setWindowTitle(QStringLiteral("修改退货商品信息"));
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    int row = 0;
    auto add = [&](const char *caption, QWidget *w) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        g->addWidget(w, row, 1);
        ++row;
    };
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        kv::client::selectAllOnClick(e);
        return e;
    };
    Lblspmc = kv::sales::valueLabel(this, "Lblspmc");
    Lblspid = kv::sales::valueLabel(this, "Lblspid");
    Lblbarcode = kv::sales::valueLabel(this, "Lblbarcode");
    Lblspgg = kv::sales::valueLabel(this, "Lblspgg");
    Lblkcsl = kv::sales::valueLabel(this, "Lblkcsl");
    Lblydj = kv::sales::valueLabel(this, "Lblydj");
    Lblyzk = kv::sales::valueLabel(this, "Lblyzk");
    Edtxdj = edit("Edtxdj");
    Edtsl = edit("Edtsl");
    Edtxzk = edit("Edtxzk");
    Edtxzk->setToolTip(QStringLiteral("折扣为1即不打折，打9折为0.9"));
    Edtzhehoudj = edit("Edtzhehoudj");
    Edtsumzje = edit("Edtsumzje");
    Edtmxbz = edit("Edtmxbz");
    kv::client::limitToColumn(Edtmxbz, shopDatabase(), QStringLiteral("xfsp"), QStringLiteral("mxbz"));
    amountOnly(Edtxdj);
    digitsOnly(Edtsl, 5);
    amountOnly(Edtxzk, 1);
    amountOnly(Edtzhehoudj);
    amountOnly(Edtsumzje);
    add("商品名称：", Lblspmc);
    add("商品编号：", Lblspid);
    add("条 形 码：", Lblbarcode);
    add("商品规格：", Lblspgg);
    add("库存数量：", Lblkcsl);
    add("原 单 价：", Lblydj);
    add("原 折 扣：", Lblyzk);
    add("现 单 价：", Edtxdj);
    add("数    量：", Edtsl);
    add("现 折 扣：", Edtxzk);
    add("折后单价：", Edtzhehoudj);
    add("合计金额：", Edtsumzje);
    add("明细备注：", Edtmxbz);
    root->addLayout(g);
    Btnok = kv::sales::plainButton(this, "确定(&O)", "Btnok");
    Btnclose = kv::sales::plainButton(this, "取消(&C)", "Btnclose");
    root->addLayout(buttonRow({Btnok, Btnclose}));
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhyth_edit::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    enterMovesFocus({Edtxdj, Edtsl, Edtxzk, Edtzhehoudj, Edtsumzje, Edtmxbz}, Btnok);
    onLeave(Edtxdj, [this] { EdtxdjExit(); });
    onLeave(Edtsl, [this] { EdtslExit(); });
    onLeave(Edtxzk, [this] { EdtxzkExit(); });
    onLeave(Edtzhehoudj, [this] { EdtzhehoudjExit(); });
    onLeave(Edtsumzje, [this] { EdtsumzjeExit(); });
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);

    Lblspmc->setText(line.spmc);
    Lblspid->setText(line.spid);
    kv::sales::SaleGoods goods;
    // Barcode, specification and stock are extra information. If the goods cannot be read these
    // labels stay blank and the line can still be edited.
    if (kv::sales::readSaleGoods(shopDatabase(), line.spid, &goods) == kv::sales::GoodsRead::Found) {
        Lblbarcode->setText(goods.sptm);
        Lblspgg->setText(goods.spgg);
        Lblkcsl->setText(QString::number(goods.kcsl));
    }
    Lblydj->setText(line.dj.toDisplay());
    Lblyzk->setText(line.zk.toEdit());
    Edtxdj->setText(line.dj.toEdit());
    Edtsl->setText(QString::number(line.sl));
    Edtxzk->setText(line.zk.toEdit());
    Edtzhehoudj->setText(line.zhdj.toEdit());
    Edtsumzje->setText(line.hjje.toEdit());
    Edtmxbz->setText(line.mxbz);
}

// Reads the five number boxes. One that cannot be read gets a neutral value: quantity and discount
// 1, price, discounted price and amount 0. With price 10 and an empty quantity the result is p =
// 10, q = 1. A wrong text thus passes silently, which is why checkBox has to run first on the box
// that matters.
ReturnFigures Tfrmhyth_edit::figures() const
{
    ReturnFigures f;
    f.p = amountOf(Edtxdj->text()).value_or(Money());
    f.q = wholeNumber(Edtsl->text(), kMaxReturnQuantity).value_or(1);
    f.z = amountOf(Edtxzk->text()).value_or(Money::fromInt(1));
    f.h = amountOf(Edtzhehoudj->text()).value_or(Money());
    f.s = amountOf(Edtsumzje->text()).value_or(Money());
    return f;
}

// Writes a recalculated set back into the boxes. All five are replaced, including the one just
// left, which thereby gets its uniform format.
void Tfrmhyth_edit::showFigures(const ReturnFigures &f)
{
    Edtxdj->setText(f.p.toEdit());
    Edtsl->setText(QString::number(f.q));
    Edtxzk->setText(f.z.toEdit());
    Edtzhehoudj->setText(f.h.toEdit());
    Edtsumzje->setText(f.s.toEdit());
}

namespace {
// What leaving one of the editor's number boxes checks.
struct BoxRule {
    const char *name;
    const char *emptyValue; // put into an empty box; nullptr: an empty box is refused
    const char *emptyText;  // the refusal of an empty box ("提醒")
    const char *invalidText;
    bool whole;             // a whole quantity, else an amount
};
// BtnokClick takes the discount's message from index 2, so the order of the entries counts.
const BoxRule kBoxRules[] = {
    {"Edtxdj", nullptr, "退货单价不能为空！", "输入的不是货币型数据！请检查。", false},
    {"Edtsl", "1", nullptr, "输入的数据不合法！请检查。", true},
    {"Edtxzk", "1", nullptr, "输入的数据不合法！请检查。如不打折，输入1，打9折，输入0.9", false},
    {"Edtzhehoudj", nullptr, "折后单价不能为空！", "输入的不是货币型数据！请检查。", false},
    {"Edtsumzje", "0", nullptr, "输入的不是货币型数据！请检查。", false},
};
} // namespace

// Checks one box by the rule with its object name; a box without a rule passes. True can also mean
// that the text was replaced by its default, so callers must read the box after this call and not
// before.
bool Tfrmhyth_edit::checkBox(QLineEdit *e)
{
    for (const BoxRule &r : kBoxRules) {
        if (e->objectName() != QLatin1String(r.name))
            continue;
        const QString t = e->text().trimmed();
        // For the quantity a 0 counts as empty and turns into 1. For the amounts 0 is a valid
        // figure, so a price of 0 passes.
        const bool empty = t.isEmpty() || (r.whole && wholeNumber(t) == qint64(0));
        if (empty && r.emptyValue) {
            e->setText(QString::fromLatin1(r.emptyValue));
            return true;
        }
        if (empty) {
            showRefusal(this, refusal(QString::fromUtf8(r.emptyText), kv::MsgIcon::Information, e->objectName(),
                                      QStringLiteral("提醒")));
            return false;
        }
        // The quantity must also stay within kMaxReturnQuantity; figures() would otherwise read a
        // larger one as 1.
        const bool valid = r.whole ? wholeNumber(t, kMaxReturnQuantity).has_value() : amountOf(t).has_value();
        if (!valid) {
            const QString text = QString::fromUtf8(r.invalidText);
            showRefusal(this, refusal(r.whole ? kv::client::readWholeNumber(t, kMaxReturnQuantity).refusal(text)
                                              : kv::client::notMoneyText(t, text),
                                      kv::MsgIcon::Error, e->objectName()));
            return false;
        }
        return true;
    }
    return true;
}

// Common path for leaving a number box: check it, read all figures, let recalc adjust the ones
// that depend on it, show the result. If recalc reports an amount beyond the limit, the boxes keep
// what was typed and the operator is told.
bool Tfrmhyth_edit::leave(QLineEdit *e, bool (*recalc)(ReturnFigures &))
{
    if (!checkBox(e))
        return false;
    ReturnFigures f = figures();
    if (!recalc(f)) {
        showRefusal(this, refusal(kv::client::lineAmountBeyondLimitText(), kv::MsgIcon::Warning, e->objectName()));
        return false;
    }
    showFigures(f);
    return true;
}

// Checked before the comparison, since figures() reads an unreadable price as 0 and the notice
// would then appear for a typing error. The notice does not block: with a line price of 20 and 15
// typed it is shown, and the recalculation follows.
bool Tfrmhyth_edit::EdtxdjExit()
{
    if (!checkBox(Edtxdj))
        return false;
    if (m_line.dj > figures().p)
        kv::info(this, QStringLiteral("退货单价低于原销售单价！"), QStringLiteral("提醒"));
    return leave(Edtxdj, recalcFromPrice);
}

// The box that was left selects the recalculation, so the figure the operator just typed is the
// starting point and the others follow from it.
bool Tfrmhyth_edit::EdtslExit() { return leave(Edtsl, recalcFromQuantity); }
bool Tfrmhyth_edit::EdtxzkExit() { return leave(Edtxzk, recalcFromDiscount); }
bool Tfrmhyth_edit::EdtzhehoudjExit() { return leave(Edtzhehoudj, recalcFromDiscounted); }
bool Tfrmhyth_edit::EdtsumzjeExit() { return leave(Edtsumzje, recalcFromAmount); }

// Checks the boxes, works out the points anew and writes the line. It does not recalculate the
// figures: they are stored as the boxes show them, the recalculation having taken place when a box
// was left.
void Tfrmhyth_edit::BtnokClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const struct {
        QLineEdit *edit;
        const char *text;
    } empties[] = {{Edtxdj, "请输入现退货单价！"}, {Edtsl, "退货数量不能为空！"}};
    for (const auto &e : empties) {
        if (e.edit->text().trimmed().isEmpty()) {
            showRefusal(this, refusal(QString::fromUtf8(e.text), kv::MsgIcon::Information, e.edit->objectName()));
            return;
        }
    }
    // Has to come before the checkBox loop, which would turn a 0 into 1 without a word. The same
    // holds for the empty quantity above and the empty discount below.
    if (wholeNumber(Edtsl->text()) == qint64(0)) {
        showRefusal(this, refusal(QStringLiteral("退货数量不能为0！"), kv::MsgIcon::Information, QStringLiteral("Edtsl")));
        return;
    }
    if (Edtxzk->text().trimmed().isEmpty()) {
        showRefusal(this, refusal(QStringLiteral("请输入现折扣！"), kv::MsgIcon::Information, QStringLiteral("Edtxzk")));
        return;
    }
    if (Edtzhehoudj->text().trimmed().isEmpty()) {
        showRefusal(this, refusal(QStringLiteral("请输入折后单价！"), kv::MsgIcon::Information,
                                  QStringLiteral("Edtzhehoudj")));
        return;
    }
    // Every box once more: a text that is no number is never written.
    for (QLineEdit *e : {Edtxdj, Edtsl, Edtxzk, Edtzhehoudj, Edtsumzje})
        if (!checkBox(e))
            return;
    // The texts have passed checkBox, so amountOf has a value here. The discount is a factor: 0.9
    // is accepted, while 9, typed for the same discount, is refused.
    if (*amountOf(Edtxzk->text()) > Money::fromInt(1)) {
        showRefusal(this, refusal(QString::fromUtf8(kBoxRules[2].invalidText), kv::MsgIcon::Error,
                                  QStringLiteral("Edtxzk")));
        return;
    }
    // An editor without a return window takes no points back. Otherwise a missing ratio stops the
    // change, and the operator has already been told.
    const std::optional<Ratio> ratio = m_return ? m_return->ratioForNewLine() : std::optional<Ratio>(Ratio{true, Money()});
    if (!ratio)
        return;
    const ReturnFigures f = figures();
    // Starts from the original line, so that id and goods number, which the editor does not
    // change, are kept for the update.
    ReturnLine line = m_line;
    line.dj = f.p;
    line.zk = f.z;
    line.sl = f.q;
    line.zhdj = f.h;
    line.hjje = f.s;
    // Points follow from the edited amount and the ratio. A result too large to hold is refused at
    // the amount box, and the line stays as it was.
    const std::optional<Money> points = kv::sales::pointsFor(f.s, *ratio);
    if (!points) {
        showRefusal(this, refusal(kv::limitRefusalText(QStringLiteral("本行的扣除积分"), QStringLiteral("请检查")),
                                  kv::MsgIcon::Warning, QStringLiteral("Edtsumzje")));
        return;
    }
    line.sdjf = *points;
    line.mxbz = Edtmxbz->text().trimmed();
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    const kv::db::Outcome o = updateReturnLine(scratch, line);
    if (!kv::client::showOutcome(this, o)) {
        // A line gone meanwhile: nothing to edit; the return reads its lines again.
        if (o.isRefused()) {
            if (m_return)
                m_return->reloadLines(false);
            reject();
        }
        // After a database failure the editor stays open with its input, so that OK can be pressed
        // again.
        return;
    }
    // The amount may have changed, so the reload also sets the refund to the new amount due.
    if (m_return)
        m_return->reloadLines(true);
    accept();
}
