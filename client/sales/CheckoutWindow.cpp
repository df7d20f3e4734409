/*
 * Collects one member's sale as scratch lines and books it as a bill. Goods reach the bill through
 * the goods box or the dialogs; both ways check stock, build a line with lineFor, append it to
 * m_scratch under billKey(), then refresh the grid and the amount received. Saving reads the lines
 * back and goes either through postDirect or through the settlement dialog and postSettlement;
 * both end in book, which sets m_posted once the sale stands. The labels are state as well as
 * display: bill number, member rate and card kinds are read back from their text. FormShow has to
 * run first, because m_scratch is null until then and the entry and save methods do nothing
 * without it.
 */
#include "client/sales/CheckoutWindow.h"

#include "client/core/BillNumbers.h"
#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/CheckoutDialogs.h"
#include "client/sales/PointsRules.h"
#include "client/sales/SaleGoods.h"
#include "client/sales/TopUpWindow.h"
#include "client/sales/SalesWidgets.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kv::Money;
using namespace kv::sales;

namespace {

// Returns a reference, so setSettlementRunner can replace the stored function through it. The
// function is shared by all checkout windows of the process and starts empty, which makes
// BtnSaveClick run the dialog with exec().
std::function<void(Tfrmhyxf_money_select *)> &settlementRunner()
{
    static std::function<void(Tfrmhyxf_money_select *)> runner;
    return runner;
}



const QString kRatioEmpty = QStringLiteral("请选择消费积分标准！");
const QString kRatioZero = QStringLiteral("消费积分标准不能为零！");
// Also serves as a marker: EdtxfjetojfExit compares its message with this text to choose the title
// of the message box. A different wording built there would get the other title.
const QString kRatioInvalid = QStringLiteral("输入的消费积分标准不合法！请检查。");

} // namespace

// The till name is read here so that billKey() has its second half from the start; FormShow reads
// it again. The bill number, the points rules and the scratch lines wait for the first show.
Tfrmhyxf::Tfrmhyxf(QWidget *parent) : QDialog(parent), m_till(tillName())
{
    setObjectName(QStringLiteral("frmhyxf"));
    setWindowTitle(QStringLiteral("新增会员消费"));
    buildUi();
}

Tfrmhyxf::~Tfrmhyxf() = default;

// The runner is called with the settlement dialog in place of exec(). It has to drive the dialog
// to its end before it returns, because BtnSaveClick looks at m_posted right afterwards. An empty
// function brings back the normal modal dialog.
void Tfrmhyxf::setSettlementRunner(std::function<void(Tfrmhyxf_money_select *)> runner)
{
    settlementRunner() = std::move(runner);
}

void Tfrmhyxf::buildUi()
{
    auto *root = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *g = new QGridLayout(GroupBox1);
    Lblhykh = valueLabel(GroupBox1, "Lblhykh");
    Lblhyname = valueLabel(GroupBox1, "Lblhyname");
    Lblzkk = valueLabel(GroupBox1, "Lblzkk");
    Lblczk = valueLabel(GroupBox1, "Lblczk");
    Lblknye = valueLabel(GroupBox1, "Lblknye");
    Lblhyzk = valueLabel(GroupBox1, "Lblhyzk");
    Lblljxf = valueLabel(GroupBox1, "Lblljxf");
    Lblxfcs = valueLabel(GroupBox1, "Lblxfcs");
    Lblye_jf = new QLabel(QStringLiteral("卡内余额："), GroupBox1);
    Lblye_jf->setObjectName(QStringLiteral("Lblye_jf"));
    Lblzk_cs = new QLabel(QStringLiteral("会员折扣："), GroupBox1);
    Lblzk_cs->setObjectName(QStringLiteral("Lblzk_cs"));
    const struct {
        QWidget *caption;
        QLabel *value;
    } cells[] = {{new QLabel(QStringLiteral("会员卡号："), GroupBox1), Lblhykh},
                 {new QLabel(QStringLiteral("会员姓名："), GroupBox1), Lblhyname},
                 {new QLabel(QStringLiteral("折 扣 卡："), GroupBox1), Lblzkk},
                 {new QLabel(QStringLiteral("储 值 卡："), GroupBox1), Lblczk},
                 {Lblye_jf, Lblknye},
                 {Lblzk_cs, Lblhyzk},
                 {new QLabel(QStringLiteral("累计消费："), GroupBox1), Lblljxf},
                 {new QLabel(QStringLiteral("消费次数："), GroupBox1), Lblxfcs}};
    // Four caption and value pairs to a row. Index 5, the discount pair, lands in row 1 with its
    // caption in column 2 and its value in column 3. The count 8 has to match the entries of
    // cells.
    for (int i = 0; i < 8; ++i) {
        g->addWidget(cells[i].caption, i / 4, (i % 4) * 2);
        g->addWidget(cells[i].value, i / 4, (i % 4) * 2 + 1);
    }
    root->addWidget(GroupBox1);

    auto *bill = new QHBoxLayout;
    bill->addWidget(new QLabel(QStringLiteral("消费日期："), this));
    DTxfrq = new QDateEdit(QDate::currentDate(), this);
    DTxfrq->setObjectName(QStringLiteral("DTxfrq"));
    DTxfrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTxfrq->setCalendarPopup(true);
    bill->addWidget(DTxfrq);
    bill->addSpacing(20);
    bill->addWidget(new QLabel(QStringLiteral("消费单号："), this));
    Lblxfdh = valueLabel(this, "Lblxfdh");
    // The cast is unchecked and relies on valueLabel creating a kv::ValueLabel behind the QLabel
    // pointer. If that helper returned a plain QLabel, this call would be undefined behaviour.
    static_cast<kv::ValueLabel *>(Lblxfdh)->setRoom(130);
    bill->addWidget(Lblxfdh);
    bill->addStretch();
    root->addLayout(bill);

    auto *entry = new QHBoxLayout;
    entry->addWidget(new QLabel(QStringLiteral("请输入商品编号/条形码："), this));
    Edtspid = new QLineEdit(this);
    Edtspid->setObjectName(QStringLiteral("Edtspid"));
    Edtspid->setMinimumWidth(160);
    entry->addWidget(Edtspid);
    Btnsearch = plainButton(this, "查找商品(&F)", "Btnsearch");
    Btnviewinfo = plainButton(this, "浏览商品(&L)", "Btnviewinfo");
    Btnedit = plainButton(this, "修改明细(&E)", "Btnedit");
    Btndelete = plainButton(this, "删除明细(&D)", "Btndelete");
    for (QPushButton *b : {Btnsearch, Btnviewinfo, Btnedit, Btndelete})
        entry->addWidget(b);
    entry->addStretch();
    root->addLayout(entry);

    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击修改明细，右键弹出高级菜单！"));
    DBGridEh1->setColumns({{QStringLiteral("spid"), QStringLiteral("商品编号"), 90},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
                           {QStringLiteral("dj"), QStringLiteral("单价"), 70, kv::ColumnKind::Money},
                           {QStringLiteral("sl"), QStringLiteral("数量"), 50, kv::ColumnKind::Int},
                           {QStringLiteral("zk"), QStringLiteral("折扣"), 50, kv::ColumnKind::Decimal},
                           {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 70, kv::ColumnKind::Money},
                           {QStringLiteral("hjje"), QStringLiteral("合计金额"), 80, kv::ColumnKind::Money},
                           {QStringLiteral("sdjf"), QStringLiteral("所得积分"), 70, kv::ColumnKind::Decimal},
                           {QStringLiteral("mxbz"), QStringLiteral("明细备注"), 120}});
    DBGridEh1->setFooter(QStringLiteral("spid"), kv::FooterKind::Label, QStringLiteral("明细合计："));
    DBGridEh1->setFooter(QStringLiteral("sl"), kv::FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("hjje"), kv::FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("sdjf"), kv::FooterKind::Sum);
    // The id is the row id of the scratch line. Editing and deleting read it from the current row,
    // so they find the right line whatever order the grid is sorted in. It is not among the
    // visible columns, but the query has to deliver it.
    DBGridEh1->setKeyField(QStringLiteral("id"));
    root->addWidget(DBGridEh1, 1);
    PopupMenu1 = new QMenu(this);
    Menu_add = PopupMenu1->addAction(QStringLiteral("增加消费明细"));
    Menu_edit = PopupMenu1->addAction(QStringLiteral("修改消费明细"));
    PopupMenu1->addSeparator();
    Menu_delete = PopupMenu1->addAction(QStringLiteral("删除单个明细"));
    Menu_deleteall = PopupMenu1->addAction(QStringLiteral("删除所有明细"));
    // With this policy the view emits customContextMenuRequested instead of handling the menu
    // itself. For a scroll area the point is given in viewport coordinates, hence the mapping
    // through viewport() and not through the view.
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

    auto *foot = new QGridLayout;
    foot->addWidget(new QLabel(QStringLiteral("备    注："), this), 0, 0);
    Edtmemo = new QLineEdit(this);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    foot->addWidget(Edtmemo, 0, 1, 1, 4);
    foot->addWidget(new QLabel(QStringLiteral("消    费："), this), 1, 0);
    Edtxfjetojf = new QComboBox(this);
    Edtxfjetojf->setObjectName(QStringLiteral("Edtxfjetojf"));
    // Has to come before the lineEdit() calls below: a combo box that is not editable has no line
    // edit and returns null.
    Edtxfjetojf->setEditable(true);
    Edtxfjetojf->setInsertPolicy(QComboBox::NoInsert);
    Edtxfjetojf->setMinimumWidth(90);
    foot->addWidget(Edtxfjetojf, 1, 1);
    foot->addWidget(new QLabel(QStringLiteral("元积1分"), this), 1, 2);
    auto *paid = new QLabel(QStringLiteral("本次消费实收："), this);
    foot->addWidget(paid, 1, 3, Qt::AlignRight);
    auto *paidRow = new QHBoxLayout;
    Edtshishou = new QLineEdit(QStringLiteral("0"), this);
    Edtshishou->setObjectName(QStringLiteral("Edtshishou"));
    Edtshishou->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 16px"));
    Edtshishou->setAlignment(Qt::AlignRight);
    // Allows digits with up to four decimals and no sign. An empty box and a lone point also match
    // the pattern, so EdtshishouExit still has to parse the text before anyone uses it as money.
    Edtshishou->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]{0,4}$")), Edtshishou));
    paidRow->addWidget(Edtshishou);
    paidRow->addWidget(new QLabel(QStringLiteral("元"), this));
    foot->addLayout(paidRow, 1, 4);
    root->addLayout(foot);

    auto *buttons = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("打印消费小票"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    Btnchongzhi = plainButton(this, "会员充值(F9)", "Btnchongzhi");
    BtnSave = plainButton(this, "确认收费(F5)", "BtnSave");
    Btnclose = plainButton(this, "关闭返回(F4)", "Btnclose");
    for (QPushButton *b : {Btnchongzhi, BtnSave, Btnclose})
        buttons->addWidget(b);
    root->addLayout(buttons);
    resize(820, 560);

    // Accepts a number with up to four decimals or the fixed no-points phrase. Emptiness and zero
    // also get through here and are refused later by EdtxfjetojfExit.
    Edtxfjetojf->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^([0-9]*\\.?[0-9]{0,4}|不积分)$")), this));
    connect(DTxfrq, &QDateEdit::dateChanged, this, &Tfrmhyxf::DTxfrqChange);
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmhyxf::BtnsearchClick);
    connect(Btnviewinfo, &QPushButton::clicked, this, &Tfrmhyxf::BtnviewinfoClick);
    connect(Btnedit, &QPushButton::clicked, this, &Tfrmhyxf::BtneditClick);
    connect(Btndelete, &QPushButton::clicked, this, &Tfrmhyxf::BtndeleteClick);
    connect(Menu_add, &QAction::triggered, this, &Tfrmhyxf::BtnviewinfoClick);
    connect(Menu_edit, &QAction::triggered, this, &Tfrmhyxf::BtneditClick);
    connect(Menu_delete, &QAction::triggered, this, &Tfrmhyxf::BtndeleteClick);
    connect(Menu_deleteall, &QAction::triggered, this, &Tfrmhyxf::Menu_deleteallClick);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            BtneditClick();
    });
    connect(Edtxfjetojf, &QComboBox::currentTextChanged, this, &Tfrmhyxf::EdtxfjetojfChange);
    connect(Btnchongzhi, &QPushButton::clicked, this, &Tfrmhyxf::BtnchongzhiClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhyxf::BtnSaveClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    for (const auto &k : {std::pair<Qt::Key, void (Tfrmhyxf::*)()>{Qt::Key_F5, &Tfrmhyxf::BtnSaveClick},
                          {Qt::Key_F9, &Tfrmhyxf::BtnchongzhiClick}}) {
        auto *s = new QShortcut(QKeySequence(k.first), this);
        connect(s, &QShortcut::activated, this, k.second);
    }
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &QDialog::reject);
    for (QLineEdit *e : {Edtspid, Edtmemo, Edtshishou, Edtxfjetojf->lineEdit()})
        kv::client::selectAllOnClick(e);
    for (QWidget *w : {static_cast<QWidget *>(DTxfrq), static_cast<QWidget *>(Edtspid), static_cast<QWidget *>(Edtmemo),
                       static_cast<QWidget *>(Edtxfjetojf), static_cast<QWidget *>(Edtshishou)})
        w->installEventFilter(this);
    Edtxfjetojf->lineEdit()->installEventFilter(this);
}

// --- state ---------------------------------------------------------------------------------

QString Tfrmhyxf::billKey() const { return Lblxfdh->text() + m_till; }

// A label that does not read as a number counts as a rate of 1, so a line can still be built
// instead of being refused.
Money Tfrmhyxf::memberRate() const { return Money::parse(Lblhyzk->text()).value_or(Money::fromInt(1)); }

std::optional<Ratio> Tfrmhyxf::ratio() const { return parseRatio(Edtxfjetojf->currentText()); }

bool Tfrmhyxf::storedValueMember() const { return kv::lookup::cardInUse(Lblczk->text()); }

bool Tfrmhyxf::discountMember() const { return kv::lookup::cardInUse(Lblzkk->text()); }

// Draws a number for the date in DTxfrq. An empty result means failure, and the error has already
// been shown, so callers only test for emptiness. The number is provisional: book replaces the
// label with the number the posting reports.
QString Tfrmhyxf::nextNumber()
{
    QString error;
    const QString n = kv::bills::NextBillNumber(database(), kv::bills::kSale, DTxfrq->date(), &error);
    if (n.isEmpty())
        kv::client::showDatabaseError(this, error);
    return n;
}

void Tfrmhyxf::reloadLines()
{
    if (!m_scratch)
        return;
    QString error;
    if (!DBGridEh1->loadQuery(m_scratch->database(), scratchLinesSql(), {billKey()}, &error))
        kv::error(this, error);
}

// Puts the amount due for all lines into the received box and so overwrites an amount the operator
// typed. It runs after a line is added; deletion adjusts the typed amount instead. When the total
// cannot be read the box keeps its text.
void Tfrmhyxf::showTotal()
{
    QString error;
    const std::optional<Money> t = m_scratch ? m_scratch->total(billKey(), &error) : std::optional<Money>(Money());
    if (!t) {
        kv::error(this, error);
        return;
    }
    Edtshishou->setText(amountDue(*t).toDisplay());
}

// Reads the member's balance from the database again rather than relying on the label, which may
// be out of date. Every failure is shown over `parent` and gives nullopt, so callers simply stop.
// The balance is returned for any member, but the label changes only when a stored-value card is
// in use.
std::optional<Money> Tfrmhyxf::freshBalance(QWidget *parent)
{
    MemberCard m;
    QString error;
    switch (readMemberCard(database(), Lblhykh->text(), &m, &error)) {
    case ReadStatus::Failed:
        kv::client::showDatabaseError(parent, error);
        return std::nullopt;
    case ReadStatus::NotFound:
        kv::warn(parent, QStringLiteral("会员资料库中没有该会员资料，不能消费！"), QStringLiteral("提醒"));
        return std::nullopt;
    case ReadStatus::Found:
        break;
    }
    // Only the balance column is checked here. An empty answer means it is within the limit; any
    // text is the refusal to show, and the balance is then not used.
    if (const QString beyond = beyondLimitRefusal(m, {QStringLiteral("knye")}, kSaleRefusedEnd); !beyond.isEmpty()) {
        kv::warn(parent, beyond);
        return std::nullopt;
    }
    if (storedValueMember())
        Lblknye->setText(m.knye.toDisplay());
    return m.knye;
}

// --- show and close ----------------------------------------------------------------------

void Tfrmhyxf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can receive further show events, for example when it is restored after being
    // minimised. Running FormShow again would delete the lines entered so far and draw a new bill
    // number.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyxf::FormShow()
{
    const QSqlDatabase db = database();
    {
        // A date change would otherwise call DTxfrqChange, which draws a number and moves lines
        // from m_key, although neither the number nor m_key is set up yet.
        const QSignalBlocker block(DTxfrq);
        DTxfrq->setDate(QDate::currentDate());
    }
    Edtshishou->setText(QStringLiteral("0"));
    Lblxfdh->setText(nextNumber());
    SalesSettings s;
    QString error;
    // A failed read only leaves the print box as it was. BtnSaveClick reads the settings again and
    // does stop when that fails.
    if (readSalesSettings(db, &s, &error))
        CheckBox1->setChecked(s.printByDefault);
    {
        const QSignalBlocker block(Edtxfjetojf);
        if (!fillRuleBox(Edtxfjetojf, db, RuleFamily::Amount, kNoPointsText, true, &error))
            kv::client::showDatabaseError(this, error);
    }
    // Without this right the operator cannot change the ratio, and the sale uses what fillRuleBox
    // has put into the box.
    Edtxfjetojf->setEnabled(kv::rights::operatorHoldsRight(db, share::LoginOperator, QStringLiteral("base_hyxfjf_edit")));
    kv::client::limitToColumn(Edtmemo, db, QStringLiteral("xfxx"), QStringLiteral("bz"));
    kv::client::limitToColumn(Edtspid, db, QStringLiteral("kcxx"), QStringLiteral("bh"));
    m_till = tillName();
    QSqlDatabase scratchDb = scratchDatabase(&error);
    // The window stays open without scratch lines. Goods entry, the goods dialogs and saving
    // return early on the null m_scratch, while editing and deleting stop at the empty grid.
    if (!scratchDb.isOpen()) {
        kv::error(this, error);
        return;
    }
    m_scratch = std::make_unique<ScratchLines>(scratchDb);
    // Lines left from an earlier use of the scratch database are removed before the first one is
    // entered, so they can neither appear on this bill nor count against the stock.
    kv::client::showOutcome(this, m_scratch->clearAll());
    // m_key remembers the key the stored lines carry. It needs the number and the till set above,
    // and DTxfrqChange uses it as the source when it moves the lines.
    m_key = billKey();
    reloadLines();
    Edtspid->setFocus();
}

void Tfrmhyxf::FormClose()
{
    if (m_scratch)
        kv::client::showOutcome(this, m_scratch->clearAll());
    DBGridEh1->clearSort();
    DBGridEh1->clear();
}

void Tfrmhyxf::done(int r)
{
    // Accepting and rejecting both end here, whether by button, F4 or Escape, so the scratch lines
    // are cleared after a booked sale as well as after an abandoned one. The flag keeps a second
    // call from clearing again.
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(r);
}

// --- bill number ---------------------------------------------------------------------------

void Tfrmhyxf::DTxfrqChange()
{
    // When no number can be drawn, the old number, m_key and the lines stay as they are and still
    // belong together.
    const QString number = nextNumber();
    if (number.isEmpty())
        return;
    // The label must change before billKey() is called, because the key is read from it; m_key
    // still holds the old key at that point.
    Lblxfdh->setText(number);
    // The lines follow the new number, so that the bill books what it lists.
    const QString key = billKey();
    if (m_scratch)
        kv::client::showOutcome(this, m_scratch->rekey(m_key, key));
    m_key = key;
    reloadLines();
}

// --- goods entry -------------------------------------------------------------------------

void Tfrmhyxf::EdtspidKeyPress()
{
    // Enter in the goods box adds one unit of the goods found by number or barcode. Enter on an
    // empty box means that entry is finished and moves on to the memo.
    const QString text = Edtspid->text().trimmed();
    if (text.isEmpty()) {
        Edtmemo->setFocus();
        return;
    }
    if (!m_scratch)
        return;
    QString error;
    SaleGoods goods;
    const GoodsRead read = findEntryGoods(database(), text, &goods, &error);
    if (showGoodsReadProblem(this, read, error))
        return;
    const QString &spid = goods.spid;
    const qint64 stock = goods.kcsl;
    if (read == GoodsRead::NotFound) {
        kv::info(this, QStringLiteral("没有找到符合该条件的商品信息！"));
        Edtspid->clear();
        Edtspid->setFocus();
        return;
    }
    if (stock <= 0) {
        kv::info(this, kStockShortText);
        Edtspid->clear();
        Edtspid->setFocus();
        return;
    }
    const std::optional<qint64> taken = m_scratch->quantityOf(spid, &error);
    if (!taken) {
        kv::error(this, error);
        return;
    }
    // One more unit is about to be added, so reaching the stock is already too much. With a stock
    // of 3, 2 units taken still allow the third; with 3 taken the entry is refused.
    if (*taken >= stock) {
        kv::warn(this, QStringLiteral("准备消费的数量大于该商品的库存数量！"));
        Edtspid->setFocus();
        return;
    }
    // Without a usable ratio the points of the line cannot be worked out. EdtxfjetojfExit then
    // tells the operator what is wrong and moves the focus to the ratio box.
    const std::optional<Ratio> r = ratio();
    if (!r) {
        EdtxfjetojfExit();
        return;
    }
    // The goods entry always gives the member's discount.
    const std::optional<SaleLine> line = lineFor(spid, goods.spmc, goods.sj, Money(), memberRate(), 1, *r, false);
    if (!line) {
        kv::warn(this, lineBeyondLimitText(goods.spmc));
        return;
    }
    if (!kv::client::showOutcome(this, m_scratch->append(billKey(), *line)))
        return;
    showTotal();
    reloadLines();
    DBGridEh1->setCurrentRow(DBGridEh1->rowCount() - 1);
    Edtspid->clear();
    Edtspid->setFocus();
}

// The same steps as the goods box, for a caller that already knows the goods and the quantity.
// Messages appear over `parent`, and no input box of this window is cleared or focused. It returns
// true only when the line is stored. Unlike the goods box it hands lineFor the goods' zdsj and the
// caller's keepLowest.
bool Tfrmhyxf::addGoods(QWidget *parent, const QString &spid, qint64 quantity, bool keepLowest)
{
    if (!m_scratch)
        return false;
    if (quantity <= 0) {
        kv::info(parent, QStringLiteral("消费数量不能为0！"), QStringLiteral("提醒"));
        return false;
    }
    QString error;
    SaleGoods goods;
    if (showGoodsReadProblem(parent, readSaleGoods(database(), spid, &goods, &error), error))
        return false;
    const qint64 stock = goods.kcsl;
    if (stock <= 0) {
        kv::info(parent, kStockShortText);
        return false;
    }
    const std::optional<qint64> taken = m_scratch->quantityOf(spid, &error);
    if (!taken) {
        kv::error(parent, error);
        return false;
    }
    // Units already on the scratch lines count too, since the same goods may stand on several
    // lines. With a stock of 5 and 3 taken, 2 more are accepted (5 is not above 5) and 3 more are
    // refused.
    if (*taken + quantity > stock) {
        kv::warn(parent, QStringLiteral("准备消费的数量大于该商品的库存数量！"));
        return false;
    }
    const std::optional<Ratio> r = ratio();
    if (!r) {
        kv::warn(parent, kRatioInvalid);
        return false;
    }
    const std::optional<SaleLine> line =
        lineFor(spid, goods.spmc, goods.sj, goods.zdsj, memberRate(), quantity, *r, keepLowest);
    if (!line) {
        kv::warn(parent, lineBeyondLimitText(goods.spmc));
        return false;
    }
    if (!kv::client::showOutcome(parent, m_scratch->append(billKey(), *line)))
        return false;
    showTotal();
    reloadLines();
    return true;
}

void Tfrmhyxf::BtnsearchClick()
{
    if (!m_scratch)
        return;
    Tfrmhyxf_spinfo w(this);
    w.move(Edtspid->mapToGlobal(QPoint(-50, Edtspid->height() + 2)));
    w.exec();
    reloadLines();
    kv::client::reactivate(this);
}

void Tfrmhyxf::BtnviewinfoClick()
{
    if (!m_scratch)
        return;
    Tfrmhyxf_sp_select w(this);
    w.exec();
    reloadLines();
    kv::client::reactivate(this);
}

void Tfrmhyxf::BtneditClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoSaleLineToEditText);
        return;
    }
    // The line is read again from the scratch database and matched by its row id, so the editor
    // starts from the stored values and not from the formatted text of the grid.
    const qint64 rowid = DBGridEh1->currentValue(QStringLiteral("id")).toLongLong();
    QString error;
    const auto lines = m_scratch->lines(billKey(), &error);
    if (!lines) {
        kv::error(this, error);
        return;
    }
    for (const ScratchLine &l : *lines) {
        if (l.rowid != rowid)
            continue;
        Tfrmhyxf_edit w(this, rowid, l.line);
        // The editor opens only once its goods labels are filled. loadGoods shows its own error,
        // so nothing is added here.
        if (!w.loadGoods())
            return;
        w.exec();
        reloadLines();
        DBGridEh1->locate(QStringLiteral("id"), rowid);
        kv::client::reactivate(this);
        return;
    }
    // The line went since the grid was read.
    kv::info(this, kNoSaleLineToEditText);
    reloadLines();
}

void Tfrmhyxf::BtndeleteClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoSaleLineToDeleteText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除当前明细商品？")))
        return;
    // The line's amount and the sum of the grid have to be taken before the removal, because both
    // are gone after the reload. A received amount that cannot be read counts as zero.
    const std::optional<Money> amount = DBGridEh1->currentMoney(QStringLiteral("hjje"));
    const Money received = Money::parse(Edtshishou->text()).value_or(Money());
    const std::optional<Money> before = DBGridEh1->sum(QStringLiteral("hjje"));
    if (!kv::client::showOutcome(this, m_scratch->remove(DBGridEh1->currentValue(QStringLiteral("id")).toLongLong()))) {
        reloadLines();
        return;
    }
    // A typed amount is lowered by the line, not recomputed.
    if (const std::optional<Money> left = amount && before ? receivedAfterRemoval(received, *before, *amount)
                                                           : std::nullopt)
        Edtshishou->setText(left->toDisplay());
    reloadLines();
    // With the last line gone there is nothing left to receive, so whatever remained of a typed
    // amount is reset.
    if (DBGridEh1->isEmpty()) {
        Edtshishou->setText(QStringLiteral("0.00"));
        Edtspid->setFocus();
    }
}

void Tfrmhyxf::Menu_deleteallClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoSaleLineToDeleteText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除所有明细商品？")))
        return;
    // Deletes only the lines of the current key. The amount is reset below only if the reloaded
    // grid is really empty, so a failed deletion leaves it alone.
    kv::client::showOutcome(this, m_scratch->clearKey(billKey()));
    reloadLines();
    if (DBGridEh1->isEmpty()) {
        Edtshishou->setText(QStringLiteral("0.00"));
        Edtspid->clear();
        Edtspid->setFocus();
    }
}

// --- points ratio and amount received ----------------------------------------------------

void Tfrmhyxf::EdtxfjetojfChange()
{
    // Runs on each change of the text, so typing "10" recalculates the lines for 1 and then for
    // 10. An empty box in the middle of typing is passed over in silence, and the lines keep the
    // points of the last ratio.
    if (!m_scratch || DBGridEh1->isEmpty())
        return;
    const QString text = Edtxfjetojf->currentText().trimmed();
    if (text.isEmpty())
        return;
    Ratio r;
    if (text == kNoPointsText) {
        r.none = true;
    } else {
        const std::optional<Money> v = Money::parse(text);
        if (!v) {
            kv::error(this, kv::client::notMoneyText(text), QStringLiteral("提示"));
            Edtxfjetojf->setFocus();
            return;
        }
        r.value = *v;
        // Zero means no points while typing, which avoids a ratio of 0 when "0" is just the first
        // key of "0.5". A zero that stays in the box is refused by EdtxfjetojfExit.
        r.none = v->isZero();
    }
    kv::client::showOutcome(this, m_scratch->setPoints(billKey(), r));
    reloadLines();
}

// The final check of the ratio, used on Enter, on leaving the box and again before saving. The
// no-points phrase passes; an empty box, text that is not an amount and zero are refused with a
// message, and the focus goes back to the box.
bool Tfrmhyxf::EdtxfjetojfExit()
{
    const QString text = Edtxfjetojf->currentText().trimmed();
    QString message;
    if (text.isEmpty())
        message = kRatioEmpty;
    else if (text != kNoPointsText) {
        const std::optional<Money> v = Money::parse(text);
        if (!v)
            message = kv::client::notMoneyText(text, kRatioInvalid);
        else if (v->isZero())
            message = kRatioZero;
    }
    if (message.isEmpty())
        return true;
    kv::warn(this, message, message == kRatioInvalid ? QStringLiteral("提示") : QStringLiteral("提醒"));
    Edtxfjetojf->setFocus();
    return false;
}

// An empty box becomes 0. A true result guarantees that the text parses as money, and postDirect
// depends on this when it takes the parsed value without a test.
bool Tfrmhyxf::EdtshishouExit()
{
    if (Edtshishou->text().trimmed().isEmpty())
        Edtshishou->setText(QStringLiteral("0"));
    if (!Money::parse(Edtshishou->text())) {
        kv::error(this, kv::client::notMoneyText(Edtshishou->text()), QStringLiteral("提示"));
        Edtshishou->setFocus();
        return false;
    }
    return true;
}

bool Tfrmhyxf::eventFilter(QObject *watched, QEvent *event)
{
    // Enter walks from the date through goods, memo, ratio and received amount to the save button,
    // and stays put where a check fails. Returning true keeps the key from QDialog, which would
    // otherwise press its default button.
    if (event->type() == QEvent::KeyPress && kv::client::isEnterKey(static_cast<QKeyEvent *>(event))) {
        if (watched == Edtspid) {
            EdtspidKeyPress();
            return true;
        }
        if (watched == DTxfrq) {
            Edtspid->setFocus();
            return true;
        }
        if (watched == Edtmemo) {
            Edtxfjetojf->setFocus();
            return true;
        }
        if (watched == Edtxfjetojf || watched == Edtxfjetojf->lineEdit()) {
            if (EdtxfjetojfExit())
                Edtshishou->setFocus();
            return true;
        }
        if (watched == Edtshishou) {
            if (EdtshishouExit())
                BtnSave->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only a move by Tab or mouse counts as leaving. Focus lost to a popup, to another window
        // or to a message box must not start the check, or a warning could call up the next one.
        const bool left = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason;
        if (left && watched == Edtxfjetojf->lineEdit())
            QTimer::singleShot(0, this, [this] { EdtxfjetojfExit(); });
        // The check may open a message box and set the focus, so it waits until the current focus
        // change is finished. With `this` as context the call is dropped if the window has been
        // destroyed by then.
        if (left && watched == Edtshishou)
            QTimer::singleShot(0, this, [this] { EdtshishouExit(); });
    }
    return QDialog::eventFilter(watched, event);
}

// --- posting -----------------------------------------------------------------------------------

SaleRequest Tfrmhyxf::baseRequest(const QList<ScratchLine> &lines) const
{
    SaleRequest req;
    req.xfid = Lblxfdh->text();
    req.hykh = Lblhykh->text();
    req.till = m_till;
    req.czy = share::LoginOperator;
    req.memo = Edtmemo->text().trimmed();
    req.ratioText = Edtxfjetojf->currentText().trimmed();
    for (const ScratchLine &l : lines)
        req.lines.append(l.line);
    return req;
}

// Quantity, points, payment parts and bill number come from the posting, while due, received and
// change are the figures the operator saw. Direct posting passes no change, and that alone selects
// the other receipt layout.
kv::report::Report Tfrmhyxf::receiptOf(const PostedSale &r, Money due, Money received, std::optional<Money> change,
                                       const QList<SaleLine> &lines) const
{
    SalesSettings s;
    readSalesSettings(database(), &s);
    ConsumptionReceiptData d;
    d.xfid = r.xfid;
    d.hykh = Lblhykh->text();
    d.hyxm = Lblhyname->text();
    d.czy = share::LoginOperator;
    d.quantity = r.quantity;
    d.due = due;
    d.received = received;
    d.change = change;
    d.cash = r.split.cashPaid ? r.split.cash : Money();
    d.card = r.split.cardPaid ? r.split.card : Money();
    d.points = r.points;
    // The order of these columns must match the order of the values in addRow below.
    d.lines = kv::report::MemoryDataSource(
        {QStringLiteral("spid"), QStringLiteral("spmc"), QStringLiteral("zhdj"), QStringLiteral("sl"), QStringLiteral("hjje")});
    for (const SaleLine &l : lines)
        d.lines.addRow({l.spid, l.spmc, QVariant::fromValue(l.zhdj), l.sl, QVariant::fromValue(l.hjje)});
    // The settlement dialog's copy (with the change) shows prices with two decimals.
    return consumptionReceipt(s, d, change.has_value());
}


// Posts the sale and does everything that follows a successful posting. `askAgain` runs only when
// the split between card and cash no longer matches what was agreed; `receipt` is called only
// after the booking and only if printing is wanted. The request is a copy, because agreedCard
// changes between rounds.
bool Tfrmhyxf::book(SaleRequest req, QWidget *messageParent, const std::function<bool(const PostedSale &)> &askAgain,
                    const std::function<kv::report::Report(const PostedSale &)> &receipt, bool print)
{
    kv::db::Result<PostedSale> posted;
    // Say 100 was to come from the card and the balance has since dropped to 60. The posting
    // refuses with the new split, the operator is asked, agreedCard becomes 60 and the sale is
    // posted again. Five rounds limit this if the balance keeps changing; any other outcome ends
    // the loop at once.
    for (int round = 0; round < 5; ++round) {
        {
            kv::WaitCursor wait;
            posted = postSale(database(), req);
        }
        if (!posted.isRefused() || !posted.value.splitChanged)
            break;
        // The balance changed since the operator agreed: ask again.
        if (storedValueMember())
            Lblknye->setText(posted.value.balance.toDisplay());
        if (!askAgain(posted.value))
            return false;
        req.agreedCard = posted.value.split.card;
    }
    // The balance was still changing after the last round. The operator has already answered a
    // question in each round, so no further message follows, and the window stays open with its
    // lines.
    if (posted.isRefused() && posted.value.splitChanged)
        return false;
    if (!kv::client::showOutcome(messageParent, posted))
        return false;
    const PostedSale &r = posted.value;
    // Booked: from here on nothing undoes or repeats the sale.
    m_posted = true;
    // The number may differ from the one shown so far. The label is updated first, and the
    // messages and the receipt come after it.
    Lblxfdh->setText(r.xfid);
    memberChanged(req.hykh);
    if (r.cashBack)
        kv::warn(messageParent, cashBackText(*r.cashBack));
    for (const Upgrade &u : r.upgrades)
        kv::warn(messageParent, upgradeText(u));
    // Printing comes last and has no effect on the result: the sale is booked, so true is returned
    // even if the settings cannot be read or the printer fails.
    if (print) {
        SalesSettings s;
        QString error;
        readSalesSettings(database(), &s, &error);
        printAfterCommit(messageParent, receipt(r), s.printName, kSaleSavedText);
    }
    return true;
}

void Tfrmhyxf::BtnSaveClick()
{
    // After a booking, F5 or a second click must not post the same lines again.
    if (m_posted || !m_scratch)
        return;
    if (!kv::client::savedTextsStorable(this))
        return;
    QString error;
    const auto lines = m_scratch->lines(billKey(), &error);
    if (!lines) {
        kv::error(this, error);
        return;
    }
    if (lines->isEmpty()) {
        kv::info(this, QStringLiteral("还没有选择销售明细商品！"));
        Btnsearch->setFocus();
        return;
    }
    if (!EdtxfjetojfExit())
        return;
    m_till = tillName();
    SalesSettings s;
    if (!readSalesSettings(database(), &s, &error)) {
        kv::client::showDatabaseError(this, error);
        return;
    }
    // The setting chooses the way of paying. Without the dialog, the amount in the received box is
    // posted directly.
    if (!s.settlementDialog) {
        if (postDirect())
            accept();
        return;
    }
    // The settlement dialog takes over: the amount due, cash or the card.
    const std::optional<Money> total = linesTotal(*lines, &error);
    if (!total) {
        kv::warn(this, error);
        return;
    }
    const Money due = amountDue(*total);
    // A member without a stored-value card gets a balance of zero without a database read, so a
    // missing value here means only that the read was refused and already reported.
    const std::optional<Money> balance = storedValueMember() ? freshBalance(this) : std::optional<Money>(Money());
    if (!balance)
        return;
    // Paying by card is offered only with a card in use and a balance that is not negative. A
    // balance of exactly 0 still allows it.
    Tfrmhyxf_money_select dialog(this, due, storedValueMember() && *balance >= Money());
    if (settlementRunner())
        settlementRunner()(&dialog);
    else
        dialog.exec();
    // The result code of the dialog plays no part; only m_posted, set by book through
    // postSettlement, tells whether the sale stands. Otherwise the lines stay and the operator can
    // go on.
    if (m_posted)
        accept();
    else
        kv::client::reactivate(this);
}

bool Tfrmhyxf::postDirect()
{
    QString error;
    const auto lines = m_scratch->lines(billKey(), &error);
    if (!lines) {
        kv::error(this, error);
        return false;
    }
    if (!EdtshishouExit())
        return false;
    // The bill's lines keep four decimals; the amount due is what the
    // operator sees and takes: their total to the cent.
    const std::optional<Money> sum = linesTotal(*lines, &error);
    if (!sum) {
        kv::warn(this, error);
        return false;
    }
    const Money total = *sum;
    const Money due = amountDue(total);
    const Money received = *Money::parse(Edtshishou->text());
    // A difference is asked about but not forbidden, so an amount above or below the one due can
    // be booked. The comparison is by value: 18.6 typed against 18.60 due raises no question.
    if (due != received) {
        const QString q = due < received ? QStringLiteral("本次消费实收金额大于应收金额，是否继续？")
                                         : QStringLiteral("本次消费实收金额小于应收金额，是否继续？");
        if (!kv::ask(this, q, QStringLiteral("提醒"))) {
            Edtshishou->setFocus();
            return false;
        }
    }
    const bool stored = storedValueMember();
    Money balance;
    if (stored) {
        const std::optional<Money> b = freshBalance(this);
        if (!b)
            return false;
        balance = *b;
    }
    // Names the two parts when the card does not cover the amount: a balance of 30 against 50
    // gives 30 from the card and 20 in cash. It is used before the posting and again if the
    // balance changes during it. The wide type leaves room for a difference beyond the money type.
    auto askShort = [this](Money k, Money amount) {
        return kv::ask(this, QStringLiteral("卡内金额不足，从储值卡中支付：%1元，另支付现金：%2元，是否确认？")
                                 .arg(k.toDisplay(), (kv::WideAmount(amount) - k).toEdit()));
    };
    if (stored && received > balance && !askShort(balance, received))
        return false;
    // The amount due in plain decimals ("50", "18.6").
    if (!kv::ask(this, QStringLiteral("会员“%1”消费单号：%2，应收：%3元，实收：%4元，是否确认？")
                           .arg(Lblhyname->text(), Lblxfdh->text(), due.toEdit(), Edtshishou->text().trimmed())))
        return false;
    SaleRequest req = baseRequest(*lines);
    // The amount booked is what was received, while due carries the total with its four decimals
    // and not the cent figure shown in the question. postSettlement passes the cent figure for
    // both.
    req.amount = received;
    req.due = total;
    req.payment = Payment::Direct;
    // A cash part beyond the money type: the posting refuses it.
    if (const std::optional<Split> split = splitPayment(Payment::Direct, stored, received, balance))
        req.agreedCard = split->card;
    return book(
        req, this,
        [&](const PostedSale &r) {
            // The balance has changed since the first question. If card and cash are both needed
            // the shortage question is put again with the new balance; otherwise only the new card
            // amount is confirmed. Refusing either one ends the posting with nothing booked.
            if (r.split.cashPaid && r.split.cardPaid)
                return askShort(r.balance, received);
            return kv::ask(this, QStringLiteral("会员卡的余额已变为%1元，本次从储值卡中支付：%2元，是否确认？")
                                     .arg(r.balance.toDisplay(), r.split.card.toDisplay()));
        },
        [&](const PostedSale &r) { return receiptOf(r, due, received, std::nullopt, req.lines); },
        CheckBox1->isChecked());
}

// The settlement dialog's way into book. `balanceSeen` is the balance the agreed split is based
// on, so a later change comes back as a question. The amount booked is the amount due; what was
// tendered serves only for the change and the receipt, for example 100 tendered for 86.50 gives
// 13.50 back.
bool Tfrmhyxf::postSettlement(Tfrmhyxf_money_select *dialog, Money due, Money tendered, bool card, Money balanceSeen,
                              bool print)
{
    QString error;
    const auto lines = m_scratch ? m_scratch->lines(billKey(), &error) : std::nullopt;
    if (!lines) {
        kv::error(dialog, error);
        return false;
    }
    const Money balance = balanceSeen;
    SaleRequest req = baseRequest(*lines);
    req.amount = due;
    req.due = due;
    req.payment = card ? Payment::SettlementCard : Payment::SettlementCash;
    // For cash no card part is agreed. For the card, a split that cannot be computed leaves
    // agreedCard untouched and the decision to the posting.
    if (card)
        if (const std::optional<Split> split = splitPayment(req.payment, true, due, balance))
            req.agreedCard = split->card;
    // The dialog took no amount below the amount due: the change is not negative.
    const Money change = *(tendered - due);
    return book(
        req, dialog,
        [&](const PostedSale &r) {
            // When the card no longer covers the amount, the operator first learns the new parts
            // and then confirms the whole sale, so one answer covers both.
            if (r.split.cashPaid)
                kv::warn(dialog, QStringLiteral("会员卡余额不足，现从充值卡中支付：%1元，另支付现金：%2元！")
                                     .arg(r.balance.toDisplay(), (kv::WideAmount(due) - r.balance).toEdit()),
                         QStringLiteral("提醒"));
            return kv::ask(dialog, QStringLiteral("会员“%1”消费单号：%2，应收%3元，\n\n实收%4元，找零%5元，是否确认？")
                                       .arg(Lblhyname->text(), Lblxfdh->text(), due.toDisplay(), tendered.toEdit(),
                                            change.toDisplay()));
        },
        [&](const PostedSale &r) { return receiptOf(r, due, tendered, change, req.lines); },
        print);
}

// --- top-up ----------------------------------------------------------------------------------

void Tfrmhyxf::BtnchongzhiClick()
{
    // Nothing needs refreshing when the top-up reports false. Otherwise the balance label is read
    // anew; the returned value can be ignored, because both ways of paying read the balance again
    // before they use it.
    if (!openTopUpFor(this, Lblhykh->text(), true))
        return;
    // A sale that follows pays from the new balance.
    if (storedValueMember())
        freshBalance(this);
}
