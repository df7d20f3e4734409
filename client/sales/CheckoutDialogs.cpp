/*
 * Gives the cashier four dialogs on the bill open in the checkout window: taking payment, a quick
 * goods search, a browser that adds and removes goods, and an editor for one line. The bill itself
 * stays with the checkout, so the dialogs act through m_checkout: addGoods, postSettlement and the
 * scratch store. Goods and settings are read from database(), while picked lines are read from and
 * changed in the scratch store's own database. The first three load their starting values in
 * FormShow on the first show; the editor fills its boxes in the constructor and takes barcode,
 * stock and lowest price from loadGoods, which has to run before its price checks mean anything.
 */
#include "client/sales/CheckoutDialogs.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/sales/CheckoutWindow.h"
#include "client/sales/SaleGoods.h"
#include "client/sales/SaleScratch.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/SalesWidgets.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

using kv::Money;
using namespace kv::sales;

namespace {


// A label showing a value, `room` wide while empty.
QLabel *named(QWidget *parent, const char *name, const QString &text, int room)
{
    auto *l = new kv::ValueLabel(parent, room);
    l->setText(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Makes a text box whose whole content is selected on a click. With a pattern, keys that would
// break it are refused while typing, but text set by code is not held to it. The validator belongs
// to the box and is deleted with it.
QLineEdit *edit(QWidget *parent, const char *name, const char *pattern = nullptr)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (pattern)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
    kv::client::selectAllOnClick(e);
    return e;
}

// Digits with at most four decimals: "12.3456" can be typed, "12.34567" and "-1" cannot. Empty
// text and a lone "." also match, so a box with this pattern can still hold something that is no
// figure and its text must be checked before use.
const char *kAmountKeys = "^[0-9]*\\.?[0-9]{0,4}$";

// baseset.DownZdsj, read afresh for every line.
bool keepLowestNow()
{
    SalesSettings s;
    readSalesSettings(database(), &s);
    return s.keepLowestPrice;
}

// Shared by the search and the browser so that both show goods alike. The field names must match
// the columns of the query from pickerGoodsSql, and spid must stay among them: both dialogs read
// the chosen goods back through currentText("spid").
void setGoodsColumns(kv::DataGrid *g)
{
    g->setColumns({{QStringLiteral("spid"), QStringLiteral("商品编号"), 90},
                   {QStringLiteral("spmc"), QStringLiteral("商品名称"), 160},
                   {QStringLiteral("sj"), QStringLiteral("单价"), 70, kv::ColumnKind::Money},
                   {QStringLiteral("rksl"), QStringLiteral("库存数量"), 70, kv::ColumnKind::Int},
                   {QStringLiteral("zdsj"), QStringLiteral("最低售价"), 70, kv::ColumnKind::Money}});
    g->setFooter(QStringLiteral("spid"), kv::FooterKind::Label, QStringLiteral("会员合计："));
    g->setFooter(QStringLiteral("spmc"), kv::FooterKind::Count);
}

// Fills a goods grid with the matches for `text`; the dialogs pass an empty text for their first
// load. The typed text goes through pickerGoodsSql, which hands back the statement and its bound
// values separately. A failed query is reported over `parent` and nothing is returned, so callers
// carry on either way.
void loadGoods(QWidget *parent, kv::DataGrid *g, const QString &text, bool inStockOnly)
{
    QString sql, error;
    QVariantList binds;
    pickerGoodsSql(text, inStockOnly, &sql, &binds);
    if (!g->loadQuery(database(), sql, binds, &error))
        kv::client::showDatabaseError(parent, error);
}

} // namespace

// --- settlement dialog ------------------------------------------------------------------------

Tfrmhyxf_money_select::Tfrmhyxf_money_select(Tfrmhyxf *checkout, Money due, bool cardAllowed)
    : QDialog(checkout), m_checkout(checkout), m_due(due)
{
    setObjectName(QStringLiteral("frmhyxf_money_select"));
    setWindowTitle(QStringLiteral("会员结账收款"));
    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("结 账 收 款"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; padding: 6px"));
    root->addWidget(title);
    auto *g = new QGridLayout;
    const QString big = QStringLiteral("color: red; font-size: 26px; font-weight: bold");
    Lblyingshou = named(this, "Lblyingshou", due.toDisplay(), 200);
    Lblzhaoling = named(this, "Lblzhaoling", QStringLiteral("0.00"), 200);
    for (QLabel *l : {Lblyingshou, Lblzhaoling}) {
        l->setStyleSheet(big);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Edtshishou = edit(this, "Edtshishou");
    Edtshishou->setStyleSheet(QStringLiteral("color: blue; font-size: 26px; font-weight: bold"));
    Edtshishou->setAlignment(Qt::AlignRight);
    Edtshishou->setText(due.toDisplay());
    g->addWidget(new QLabel(QStringLiteral("应    收:"), this), 0, 0);
    g->addWidget(Lblyingshou, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("元"), this), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("实    收:"), this), 1, 0);
    g->addWidget(Edtshishou, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("元"), this), 1, 2);
    g->addWidget(new QLabel(QStringLiteral("找    零:"), this), 2, 0);
    g->addWidget(Lblzhaoling, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("元"), this), 2, 2);
    g->addWidget(new QLabel(QStringLiteral("付款方式:"), this), 3, 0);
    auto *pay = new QHBoxLayout;
    Rad1 = new QRadioButton(QStringLiteral("F2-现金"), this);
    Rad1->setObjectName(QStringLiteral("Rad1"));
    Rad2 = new QRadioButton(QStringLiteral("F3-储值卡"), this);
    Rad2->setObjectName(QStringLiteral("Rad2"));
    pay->addWidget(Rad1);
    pay->addWidget(Rad2);
    pay->addStretch();
    g->addLayout(pay, 3, 1, 1, 2);
    root->addLayout(g);
    auto *row = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("F1：是否打印小票"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    row->addWidget(CheckBox1);
    row->addStretch();
    Button1 = plainButton(this, "确定(F5)", "Button1");
    Button2 = plainButton(this, "退出(F4)", "Button2");
    row->addWidget(Button1);
    row->addWidget(Button2);
    root->addLayout(row);
    // The stored-value card is the default way to pay whenever it is allowed. Otherwise its button
    // is disabled and cash is chosen; F3 tests the same enabled state, so the key cannot select
    // what the mouse cannot.
    Rad2->setEnabled(cardAllowed);
    (cardAllowed ? Rad2 : Rad1)->setChecked(true);
    connect(Edtshishou, &QLineEdit::textChanged, this, &Tfrmhyxf_money_select::EdtshishouChange);
    connect(Button1, &QPushButton::clicked, this, &Tfrmhyxf_money_select::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Edtshishou->installEventFilter(this);
    // The dialog sees the function keys first, whatever has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// A dialog can get several show events, for instance when hidden and shown again. m_shown lets
// FormShow run for the first one only, so an amount already typed and a changed print choice are
// kept.
void Tfrmhyxf_money_select::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Takes the print choice from the settings and leaves the box unticked when they cannot be read.
// The received amount is selected as a whole, so the first digit typed replaces the preset figure.
void Tfrmhyxf_money_select::FormShow()
{
    SalesSettings s;
    if (readSalesSettings(database(), &s))
        CheckBox1->setChecked(s.printByDefault);
    Edtshishou->setFocus();
    Edtshishou->selectAll();
}

// Works out the change after each keystroke as received minus due: for 86.50 due, typing 100 shows
// 13.50, and 50 shows -36.50. A figure that is too small is therefore no error here; only
// Button1Click refuses it. An empty box passes without a message because it is a normal state
// while retyping.
void Tfrmhyxf_money_select::EdtshishouChange()
{
    const QString t = Edtshishou->text().trimmed();
    if (t.isEmpty())
        return;
    const std::optional<Money> v = Money::parse(t);
    if (!v) {
        kv::error(this, kv::client::notMoneyText(t, kInvalidDataText), QStringLiteral("提示"));
        Edtshishou->setFocus();
        return;
    }
    // The subtraction is done in WideAmount rather than Money, as is the cash part in
    // Button1Click.
    Lblzhaoling->setText((kv::WideAmount(*v) - m_due).toDisplay());
}

// Settles the bill in steps: check the received amount, read the card balance if the card is
// chosen, ask the cashier, then post. Each failed check returns with the dialog open and nothing
// posted. The received amount must cover the whole sum due even for a card payment.
void Tfrmhyxf_money_select::Button1Click()
{
    const QString t = Edtshishou->text().trimmed();
    if (t.isEmpty()) {
        kv::info(this, QStringLiteral("请输入实收金额！"), QStringLiteral("提醒"));
        Edtshishou->setFocus();
        return;
    }
    const std::optional<Money> tendered = Money::parse(t);
    if (!tendered) {
        kv::error(this, kv::client::notMoneyText(t, kInvalidDataText), QStringLiteral("提示"));
        Edtshishou->setFocus();
        return;
    }
    if (*tendered < m_due) {
        kv::warn(this, QStringLiteral("实收金额不能小于应收金额！"));
        Edtshishou->setFocus();
        return;
    }
    // Stays at its default for cash, so postSettlement is given a real balance only when the card
    // pays. The balance is read at this moment and not taken from what the checkout shows; without
    // one the attempt ends here.
    Money balance;
    if (Rad2->isChecked()) {
        const std::optional<Money> k = m_checkout->freshBalance(this);
        if (!k)
            return;
        balance = *k;
        // An empty card turns the payment into cash and goes on to the question below. Rad2 is
        // read again when posting, so this switch is what postSettlement sees. A card that covers
        // only part stays chosen: with 100.00 due and a balance of 30.00, the message announces
        // 30.00 from the card and 70 in cash.
        if (balance.isZero()) {
            kv::warn(this, QStringLiteral("该会员卡余额为零，请会员用现金支付！"), QStringLiteral("提醒"));
            Rad1->setChecked(true);
        } else if (balance < m_due) {
            kv::warn(this, QStringLiteral("会员卡余额不足，现从充值卡中支付：%1元，另支付现金：%2元！")
                               .arg(balance.toDisplay(), (kv::WideAmount(m_due) - balance).toEdit()),
                     QStringLiteral("提醒"));
        }
    }
    // All five texts go into one arg call, which replaces the markers in a single pass. Chained
    // calls would treat a "%2" inside a member's name as a marker and put the bill number there.
    if (!kv::ask(this, QStringLiteral("会员“%1”消费单号：%2，应收%3元，\n\n实收%4元，找零%5元，是否确认？")
                           .arg(m_checkout->Lblhyname->text(), m_checkout->Lblxfdh->text(), Lblyingshou->text(), t,
                                Lblzhaoling->text())))
        return;
    // Booked or not, a posted bill always closes the dialog: a second F5
    // cannot book it again.
    if (m_checkout->postSettlement(this, m_due, *tendered, Rad2->isChecked(), balance, CheckBox1->isChecked()))
        accept();
}

// Covers F4 when the key reaches the dialog itself; the event filter watches only its child
// widgets.
void Tfrmhyxf_money_select::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Handles the function keys before the focused child gets them; returning true keeps the child
// from acting on them as well. F3 is swallowed even when card payment is disabled. Enter confirms
// only from the received amount, so on other widgets it keeps its usual meaning.
bool Tfrmhyxf_money_select::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_F1:
            CheckBox1->toggle();
            Edtshishou->setFocus();
            return true;
        case Qt::Key_F2:
            Rad1->setChecked(true);
            return true;
        case Qt::Key_F3:
            if (Rad2->isEnabled())
                Rad2->setChecked(true);
            return true;
        case Qt::Key_F4:
            reject();
            return true;
        case Qt::Key_F5:
            Button1Click();
            return true;
        default:
            break;
        }
        // Enter goes straight to Button1Click and stops here; passed on, it could also reach the
        // dialog and press a default button.
        if (watched == Edtshishou && kv::client::isEnterKey(k)) {
            Button1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- quick search ------------------------------------------------------------------------------

Tfrmhyxf_spinfo::Tfrmhyxf_spinfo(Tfrmhyxf *checkout) : QDialog(checkout, Qt::Dialog | Qt::FramelessWindowHint), m_checkout(checkout)
{
    setObjectName(QStringLiteral("frmhyxf_spinfo"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找商品："), this));
    Edtsearch = edit(this, "Edtsearch");
    Edtsearch->setToolTip(QStringLiteral("输入商品编号、条码、商品名称、拼音简码等信息查找商品"));
    top->addWidget(Edtsearch, 1);
    BtnSave = plainButton(this, "确定(F5)", "BtnSave");
    BtnExit = plainButton(this, "取消(F4)", "BtnExit");
    top->addWidget(BtnSave);
    top->addWidget(BtnExit);
    root->addLayout(top);
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击商品所在栏进行选取！"));
    setGoodsColumns(DBGridEh1);
    root->addWidget(DBGridEh1);
    resize(560, 320);
    connect(Edtsearch, &QLineEdit::textChanged, this, &Tfrmhyxf_spinfo::EdtsearchChange);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhyxf_spinfo::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            BtnSaveClick();
    });
    // Runs after all widgets exist, because findChildren sees only those already created. A widget
    // added below this loop would not pass its keys through the filter.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void Tfrmhyxf_spinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyxf_spinfo::FormShow()
{
    loadGoods(this, DBGridEh1, QString(), false);
    Edtsearch->setFocus();
}

// Queries the database again on every change of the text, goods without stock included.
void Tfrmhyxf_spinfo::EdtsearchChange() { loadGoods(this, DBGridEh1, Edtsearch->text(), false); }

// Adds one unit of the current goods row to the bill. The dialog closes only when addGoods
// succeeds; otherwise it stays open so that other goods can be chosen. The wait cursor is put back
// before addGoods, which gets this dialog as its parent.
void Tfrmhyxf_spinfo::BtnSaveClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有商品信息，无法选择！"), QStringLiteral("提醒"));
        return;
    }
    kv::WaitCursor wait;
    const QString spid = DBGridEh1->currentText(QStringLiteral("spid"));
    wait.restore();
    if (m_checkout->addGoods(this, spid, 1, keepLowestNow()))
        accept();
}

// Lets the cashier search and choose without leaving the text box: Enter or F5 takes the current
// row, F4 or Escape closes, and the arrows move through the grid.
bool Tfrmhyxf_spinfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F5 || kv::client::isEnterKey(k)) {
            BtnSaveClick();
            return true;
        }
        if (k->key() == Qt::Key_F4 || k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && watched == Edtsearch && !DBGridEh1->isEmpty()) {
            // Keeps the new row inside the grid: of five rows, Down on row 4 gives 5 and is held
            // at 4, and Up on row 0 gives -1 and is held at 0. The isEmpty test above matters
            // here, since without rows the upper bound would be -1, below the lower one.
            const int row = qBound(0, DBGridEh1->currentRow() + (k->key() == Qt::Key_Down ? 1 : -1), DBGridEh1->rowCount() - 1);
            DBGridEh1->setCurrentRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- goods browser -------------------------------------------------------------------------------

Tfrmhyxf_sp_select::Tfrmhyxf_sp_select(Tfrmhyxf *checkout) : QDialog(checkout), m_checkout(checkout)
{
    setObjectName(QStringLiteral("frmhyxf_sp_select"));
    setWindowTitle(QStringLiteral("选择消费商品"));
    auto *root = new QHBoxLayout(this);
    auto *left = new QGroupBox(QStringLiteral("消费项目"), this);
    auto *lv = new QVBoxLayout(left);
    auto *search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("商品编号/条码/名称/拼音简码"), left), 0, 0);
    Edtsearch = edit(left, "Edtsearch");
    search->addWidget(Edtsearch, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("消费数量"), left), 1, 0);
    Edtxfsl = edit(left, "Edtxfsl", "^-?[0-9]{0,6}$");
    search->addWidget(Edtxfsl, 1, 1);
    BtnAdd = plainButton(left, "增加商品(F3)", "BtnAdd");
    BtnAdd->setToolTip(QStringLiteral("将下列表格中的选中商品增加到右边的已选商品中"));
    search->addWidget(BtnAdd, 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("显示库存大于0商品"), left);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    search->addWidget(CheckBox1, 0, 2);
    lv->addLayout(search);
    DBGridEh1 = new kv::DataGrid(left);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击商品所在栏进行选取！"));
    setGoodsColumns(DBGridEh1);
    lv->addWidget(DBGridEh1);
    root->addWidget(left, 3);

    auto *right = new QGroupBox(QStringLiteral("已选商品"), this);
    auto *rv = new QVBoxLayout(right);
    DBGridEh2 = new kv::DataGrid(right);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setToolTip(QStringLiteral("双击商品所在栏进行删除！"));
    DBGridEh2->setColumns({{QStringLiteral("spmc"), QStringLiteral("商品名称"), 110},
                           {QStringLiteral("dj"), QStringLiteral("单价"), 60, kv::ColumnKind::Money},
                           {QStringLiteral("sl"), QStringLiteral("数量"), 45, kv::ColumnKind::Int},
                           {QStringLiteral("zk"), QStringLiteral("折扣率"), 50, kv::ColumnKind::Decimal},
                           {QStringLiteral("hjje"), QStringLiteral("合计金额"), 70, kv::ColumnKind::Money}});
    DBGridEh2->setFooter(QStringLiteral("sl"), kv::FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("hjje"), kv::FooterKind::Sum);
    // The scratch row's id is not a visible column but is what BtnDeleteClick needs to remove the
    // right line, so the query from scratchPickedSql has to supply it.
    DBGridEh2->setKeyField(QStringLiteral("id"));
    rv->addWidget(DBGridEh2);
    auto *buttons = new QHBoxLayout;
    BtnDelete = plainButton(right, "删除(Del)", "BtnDelete");
    BtnSave = plainButton(right, "保存(F5)", "BtnSave");
    BtnClose = plainButton(right, "返回(F4)", "BtnClose");
    for (QPushButton *b : {BtnDelete, BtnSave, BtnClose})
        buttons->addWidget(b);
    rv->addLayout(buttons);
    root->addWidget(right, 2);
    resize(960, 480);
    connect(Edtsearch, &QLineEdit::textChanged, this, &Tfrmhyxf_sp_select::EdtsearchChange);
    // Connected to clicked, not toggled, so the list is reloaded when the user changes the box and
    // not when code sets it.
    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmhyxf_sp_select::CheckBox1Click);
    connect(BtnAdd, &QPushButton::clicked, this, &Tfrmhyxf_sp_select::BtnAddClick);
    connect(BtnDelete, &QPushButton::clicked, this, &Tfrmhyxf_sp_select::BtnDeleteClick);
    connect(BtnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { BtnAddClick(); });
    connect(DBGridEh2, &kv::DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            BtnDeleteClick();
    });
}

void Tfrmhyxf_sp_select::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyxf_sp_select::FormShow()
{
    kv::WaitCursor wait;
    Edtxfsl->setText(QStringLiteral("1"));
    loadGoods(this, DBGridEh1, QString(), false);
    reloadPicked();
    Edtsearch->setFocus();
}

// Reads the bill's lines back from the scratch database, limited to the checkout's bill key.
// Called after every addition or removal, so the grid and its footer sums show what is stored and
// not what was asked for.
void Tfrmhyxf_sp_select::reloadPicked()
{
    QString error;
    if (!DBGridEh2->loadQuery(m_checkout->scratch()->database(), scratchPickedSql(), {m_checkout->billKey()}, &error))
        kv::error(this, error);
}

void Tfrmhyxf_sp_select::EdtsearchChange() { loadGoods(this, DBGridEh1, Edtsearch->text(), false); }

void Tfrmhyxf_sp_select::CheckBox1Click() { loadGoods(this, DBGridEh1, QString(), CheckBox1->isChecked()); }

// Adds the current goods row with the typed quantity. After a success only the right grid is
// reloaded; the left one, its current row and the quantity stay, so several goods can be added in
// turn.
void Tfrmhyxf_sp_select::BtnAddClick()
{
    const QString t = Edtxfsl->text().trimmed();
    if (t.isEmpty()) {
        kv::info(this, QStringLiteral("消费数量不能为空！"), QStringLiteral("提醒"));
        Edtxfsl->setFocus();
        return;
    }
    // The box accepts a leading minus, so "-5" can be typed and is caught by the sign test. A lone
    // "-" is no number and is caught through `ok`. At most six digits fit, far inside the range of
    // qint64.
    bool ok = false;
    const qint64 q = t.toLongLong(&ok);
    // A negative quantity would raise stock and credit the card: refused like 0.
    if (!ok || q <= 0) {
        kv::info(this, QStringLiteral("消费数量不能为0！"), QStringLiteral("提醒"));
        Edtxfsl->setFocus();
        return;
    }
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有消费商品信息，无法选择！"), QStringLiteral("提醒"));
        return;
    }
    if (m_checkout->addGoods(this, DBGridEh1->currentText(QStringLiteral("spid")), q, keepLowestNow()))
        reloadPicked();
}

// Removes the current line and lowers the checkout's received amount to match. The line's amount,
// the sum and the id are taken from the grid first, while it still shows the bill with the line on
// it; after reloadPicked they would describe other rows.
void Tfrmhyxf_sp_select::BtnDeleteClick()
{
    if (DBGridEh2->isEmpty()) {
        kv::info(this, kNoPickedSaleLineText);
        return;
    }
    const std::optional<Money> amount = DBGridEh2->currentMoney(QStringLiteral("hjje"));
    const std::optional<Money> before = DBGridEh2->sum(QStringLiteral("hjje"));
    const qint64 rowid = DBGridEh2->currentValue(QStringLiteral("id")).toLongLong();
    // A removal that did not go through leaves the received amount alone, but the grid is read
    // again because its rows may no longer match the scratch store.
    if (!kv::client::showOutcome(this, m_checkout->scratch()->remove(rowid, kNoPickedSaleLineText))) {
        reloadPicked();
        return;
    }
    // This is the received amount on the checkout window, not the one in the payment dialog. Text
    // that is no amount counts as a default Money. If a figure is missing or receivedAfterRemoval
    // gives none, the box keeps its text.
    const Money received = Money::parse(m_checkout->Edtshishou->text()).value_or(Money());
    if (const std::optional<Money> left = amount && before ? receivedAfterRemoval(received, *before, *amount)
                                                           : std::nullopt)
        m_checkout->Edtshishou->setText(left->toDisplay());
    reloadPicked();
}

// No event filter here, so only keys the focused widget left unused arrive. Delete pressed inside
// a text box edits that text and does not remove a line of the bill.
void Tfrmhyxf_sp_select::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F3: BtnAddClick(); return;
    case Qt::Key_Delete: BtnDeleteClick(); return;
    case Qt::Key_F5: accept(); return;
    case Qt::Key_F4: reject(); return;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

// Accept and reject both end in done, which makes it the one place to bring the checkout's list up
// to date. It has to happen on reject too, because the lines may have changed by then.
void Tfrmhyxf_sp_select::done(int r)
{
    DBGridEh1->clearSort();
    DBGridEh2->clearSort();
    m_checkout->reloadLines();
    QDialog::done(r);
}

// --- line editor -----------------------------------------------------------------------------------

Tfrmhyxf_edit::Tfrmhyxf_edit(Tfrmhyxf *checkout, qint64 rowid, const SaleLine &line)
    : QDialog(checkout), m_checkout(checkout), m_rowid(rowid), m_line(line)
{
    setObjectName(QStringLiteral("frmhyxf_edit"));
    setWindowTitle(QStringLiteral("修改消费明细信息"));
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    Lblspmc = named(this, "Lblspmc", line.spmc, 110);
    Lblspid = named(this, "Lblspid", line.spid, 110);
    Lblbarcode = named(this, "Lblbarcode", QString(), 110);
    Lblspgg = named(this, "Lblspgg", QString(), 110);
    Lblkcsl = named(this, "Lblkcsl", QString(), 110);
    Lblzdsj = named(this, "Lblzdsj", QString(), 110);
    Lblydj = named(this, "Lblydj", line.dj.toDisplay(), 110);
    Lblyzk = named(this, "Lblyzk", line.zk.toEdit(), 110);
    kv::sales::addCaptioned(g, this,
                 {{"商品名称：", Lblspmc},
                  {"商品编号：", Lblspid},
                  {"条 形 码：", Lblbarcode},
                  {"商品规格：", Lblspgg},
                  {"库存数量：", Lblkcsl},
                  {"最低售价：", Lblzdsj},
                  {"原 单 价：", Lblydj},
                  {"原 折 扣：", Lblyzk}});
    Edtmxbz = edit(this, "Edtmxbz");
    Edtxdj = edit(this, "Edtxdj", kAmountKeys);
    Edtsl = edit(this, "Edtsl", "^[0-9]{0,6}$");
    Edtxzk = edit(this, "Edtxzk", kAmountKeys);
    Edtxzk->setToolTip(QStringLiteral("折扣为1即不打折，打9折为0.9"));
    Edtzhehoudj = edit(this, "Edtzhehoudj", kAmountKeys);
    Edtsumzje = edit(this, "Edtsumzje", kAmountKeys);
    const struct {
        const char *caption;
        QLineEdit *box;
    } boxes[] = {{"明细备注：", Edtmxbz}, {"现 单 价：", Edtxdj},   {"数    量：", Edtsl},
                 {"现 折 扣：", Edtxzk},  {"折后单价：", Edtzhehoudj}, {"合计金额：", Edtsumzje}};
    for (int i = 0; i < 6; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(boxes[i].caption), this), 4 + i, 0);
        g->addWidget(boxes[i].box, 4 + i, 1, 1, 3);
        boxes[i].box->installEventFilter(this);
    }
    root->addLayout(g);
    auto *row = new QHBoxLayout;
    row->addStretch();
    Btnok = plainButton(this, "确定(&O)", "Btnok");
    Btnclose = plainButton(this, "取消(&C)", "Btnclose");
    row->addWidget(Btnok);
    row->addWidget(Btnclose);
    root->addLayout(row);
    m_filling = true;
    Edtmxbz->setText(line.mxbz);
    Edtxdj->setText(line.dj.toEdit());
    Edtsl->setText(QString::number(line.sl));
    Edtxzk->setText(line.zk.toEdit());
    Edtzhehoudj->setText(line.zhdj.toEdit());
    Edtsumzje->setText(line.hjje.toEdit());
    m_filling = false;
    // Remembers the last of the five figure boxes the user typed in, so that BtnokClick can
    // process it if focus never left it. The remark is left out because no other figure depends on
    // it. m_filling keeps texts set by showState from counting as typed.
    for (QLineEdit *b : {Edtxdj, Edtsl, Edtxzk, Edtzhehoudj, Edtsumzje})
        connect(b, &QLineEdit::textChanged, this, [this, b] {
            if (!m_filling)
                m_typedIn = b;
        });
    kv::client::limitToColumn(Edtmxbz, database(), QStringLiteral("xfsp"), QStringLiteral("mxbz"));
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhyxf_edit::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills in what the bill line does not carry: barcode, specification, stock and lowest price.
// False means a problem was shown, over the parent because this runs apart from the dialog's own
// display. Goods that are not found still allow editing, with stock 0 and lowest price 0.00.
bool Tfrmhyxf_edit::loadGoods()
{
    QString error;
    SaleGoods goods;
    const GoodsRead read = readSaleGoods(database(), m_line.spid, &goods, &error);
    if (showGoodsReadProblem(parentWidget(), read, error))
        return false;
    if (read == GoodsRead::Found) {
        Lblbarcode->setText(goods.sptm);
        Lblspgg->setText(goods.spgg);
        Lblkcsl->setText(QString::number(goods.kcsl));
        Lblzdsj->setText(goods.zdsj.toDisplay());
    } else {
        Lblkcsl->setText(QStringLiteral("0"));
        Lblzdsj->setText(QStringLiteral("0.00"));
    }
    return true;
}

// Gathers the boxes as typed, without converting them, so that the LineEdit checks can name the
// box at fault. The lowest price comes from its label, so it is a default Money until loadGoods
// has run; the rule whether to enforce it is read from the settings on each call.
LineEdit Tfrmhyxf_edit::state() const
{
    LineEdit e;
    e.price = Edtxdj->text();
    e.quantity = Edtsl->text();
    e.discount = Edtxzk->text();
    e.afterDiscount = Edtzhehoudj->text();
    e.amount = Edtsumzje->text();
    e.lowest = Money::parse(Lblzdsj->text()).value_or(Money());
    e.keepLowest = keepLowestNow();
    return e;
}

// Writes calculated figures back into the boxes. The rollback object restores m_filling on leaving
// the function, so the text changes made here are not taken for typing and m_typedIn stays as it
// was.
void Tfrmhyxf_edit::showState(const LineEdit &e)
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    Edtxdj->setText(e.price);
    Edtsl->setText(e.quantity);
    Edtxzk->setText(e.discount);
    Edtzhehoudj->setText(e.afterDiscount);
    Edtsumzje->setText(e.amount);
}

QLineEdit *Tfrmhyxf_edit::boxOf(LineBox b) const
{
    switch (b) {
    case LineBox::Price: return Edtxdj;
    case LineBox::Quantity: return Edtsl;
    case LineBox::Discount: return Edtxzk;
    case LineBox::AfterDiscount: return Edtzhehoudj;
    case LineBox::Amount: return Edtsumzje;
    case LineBox::None: break;
    }
    return nullptr;
}

// The reverse of boxOf. The remark box gives None, which leave takes as nothing to calculate.
LineBox Tfrmhyxf_edit::boxKind(QLineEdit *e) const
{
    if (e == Edtxdj)
        return LineBox::Price;
    if (e == Edtsl)
        return LineBox::Quantity;
    if (e == Edtxzk)
        return LineBox::Discount;
    if (e == Edtzhehoudj)
        return LineBox::AfterDiscount;
    if (e == Edtsumzje)
        return LineBox::Amount;
    return LineBox::None;
}

// Shows the refusal, then puts the cursor in the box it names, if any. m_refusing holds back the
// focus-out handling while the message is up, which could otherwise raise a second message. The
// result is always false, so that leave can return it directly.
bool Tfrmhyxf_edit::refuse(const LineRefusal &r)
{
    m_refusing = true;
    kv::showMessage(this, r.text, r.caption, r.icon);
    m_refusing = false;
    if (QLineEdit *b = boxOf(r.box))
        b->setFocus();
    return false;
}

// Checks the box just left and brings the other figures in line with it. LineEdit works on a copy
// of the texts, so a refusal leaves the boxes as typed, and only an accepted result is shown. The
// box then no longer counts as pending for BtnokClick.
bool Tfrmhyxf_edit::leave(QLineEdit *box)
{
    const LineBox kind = boxKind(box);
    if (kind == LineBox::None)
        return true;
    LineEdit e = state();
    if (const auto r = e.leave(kind))
        return refuse(*r);
    showState(e);
    if (m_typedIn == box)
        m_typedIn = nullptr;
    return true;
}

// Checks everything again and writes the line to the scratch store. The pending box comes first,
// because it can change the other figures; state() is read only after that, so the checks and the
// saved line use the final values.
void Tfrmhyxf_edit::BtnokClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    // The box typed in and never left (a key accelerator pressed OK) counts as left.
    if (m_typedIn && !leave(m_typedIn))
        return;
    const LineEdit e = state();
    if (const auto r = e.checkPriceAndQuantity()) {
        refuse(*r);
        return;
    }
    // The stock check needs more than this line: the same goods may stand on other lines of the
    // bill. It gets the new quantity, the line's old one, the total for these goods on the scratch
    // store, and the stock read again now, not the figure shown when the dialog opened.
    QString error;
    const std::optional<qint64> onScratch = m_checkout->scratch()->quantityOf(m_line.spid, &error);
    if (!onScratch) {
        kv::error(this, error);
        return;
    }
    SaleGoods goods;
    if (showGoodsReadProblem(this, readSaleGoods(database(), m_line.spid, &goods, &error), error))
        return;
    const qint64 stock = goods.kcsl;
    Lblkcsl->setText(QString::number(stock));
    if (const auto r = lineStockRefusal(e.q(), m_line.sl, *onScratch, stock)) {
        refuse(*r);
        return;
    }
    if (const auto r = e.checkDiscountAndAmounts()) {
        refuse(*r);
        return;
    }
    // Starting from the original line keeps the fields that cannot be edited here, such as the
    // goods number and name.
    SaleLine l = m_line;
    l.dj = e.p();
    l.zk = e.z();
    l.sl = e.q();
    l.zhdj = e.h();
    l.hjje = e.a();
    // Points follow the new amount, so they are worked out again on every save. Without a ratio
    // the line gets a default Money as its points; with one, a missing result from linePoints
    // means the line is refused and not saved with wrong points.
    const std::optional<Ratio> r = m_checkout->ratio();
    const std::optional<Money> points = r ? linePoints(l.hjje, *r) : std::optional<Money>(Money());
    if (!points) {
        refuse(LineRefusal{kv::limitRefusalText(QStringLiteral("本行的积分"), QStringLiteral("请检查")),
                           QStringLiteral("提示"), kv::MsgIcon::Warning, LineBox::Amount});
        return;
    }
    l.sdjf = *points;
    l.mxbz = Edtmxbz->text().trimmed();
    const kv::db::Outcome o = m_checkout->scratch()->update(m_rowid, l);
    if (!kv::client::showOutcome(this, o)) {
        // A line gone meanwhile: nothing to edit; the checkout reads its lines again.
        if (o.isRefused())
            reject();
        return;
    }
    m_checkout->showTotal();
    accept();
}

// Enter moves on like Tab, but only if the box is accepted. It is consumed in both cases, so it
// cannot press a default button and close the dialog in the middle of an entry.
bool Tfrmhyxf_edit::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && event->type() == QEvent::KeyPress && kv::client::isEnterKey(static_cast<QKeyEvent *>(event))) {
        if (leave(box))
            focusNextChild();
        return true;
    }
    if (box && event->type() == QEvent::FocusOut && !m_refusing) {
        // Only Tab, Shift+Tab and the mouse count as leaving. Focus lost to another window, or
        // moved by setFocus in refuse, carries a different reason and starts no check. A click on
        // the cancel button is exempt, so a wrong figure cannot get in the way of giving up. The
        // check waits for the next turn of the event loop, because it may open a message and move
        // the focus, which must not happen while this focus change is still under way.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
            && !(reason == Qt::MouseFocusReason && (Btnclose->underMouse())))
            QTimer::singleShot(0, this, [this, box] { leave(box); });
    }
    return QDialog::eventFilter(watched, event);
}
