/*
 * Runs the exchange of a member's points for gifts: the operator finds a member, gathers pending
 * lines, prints a voucher and completes the exchange. The labels hold the window's state: the card
 * number label tells whether a member is chosen, the points label is parsed back for calculation,
 * and a hidden label carries the exchange id from which the key of the pending lines is built. The
 * lines themselves live in the database, so methods that change them end by reading the grid
 * again. Printing, completing and the close question's Yes pass through checkComplete before going
 * on, and SaveExchange then clears the member and starts a new id. Closing runs through done,
 * which may refuse while lines are pending.
 */
#include "client/sales/ExchangeWindow.h"

#include "client/core/CardReader.h"
#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbKey.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MainWindowHooks.h"
#include "client/core/MemberLookup.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/share.h"
#include "client/members/MemberPick.h"
#include "client/members/MemberPicker.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/GiftPicker.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/SalesWidgets.h"
#include "common/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace kv::gifts;
using kv::ColumnKind;
using kv::DataGrid;
using kv::FooterKind;
using kv::Money;

Tfrmjf_to_lp *frmjf_to_lp = nullptr;

namespace {
// Compared with the name of the member just found, so it must match the stored text exactly for
// the walk-in customer to be refused.
const QString kWalkInName = QStringLiteral("无卡客户");
// The one member state that may exchange; a member with any other text in the state label, an
// empty one included, is refused.
const QString kUsable = QStringLiteral("可用");
} // namespace

Tfrmjf_to_lp::Tfrmjf_to_lp(QWidget *parent) : QDialog(parent)
{
    // The global names the window constructed last. The destructor clears it only when it still
    // points at that same window.
    frmjf_to_lp = this;
    setObjectName(QStringLiteral("frmjf_to_lp"));
    setWindowTitle(QStringLiteral("会员积分兑换"));
    resize(800, 560);
    auto *root = new QVBoxLayout(this);

    auto *member = new QGroupBox(QStringLiteral("会员资料"), this);
    auto *mg = new QGridLayout(member);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("会员卡号/拼音简码："), member));
    Edthykh = new QLineEdit(member);
    Edthykh->setObjectName(QStringLiteral("Edthykh"));
    kv::client::selectAllOnClick(Edthykh);
    // The box takes a card number or pinyin initials, yet its limit comes from the card number
    // column alone.
    kv::client::limitToColumn(Edthykh, shopDatabase(), QStringLiteral("hyxx"), QStringLiteral("hykh"));
    findRow->addWidget(Edthykh, 1);
    Btnsearch = kv::sales::plainButton(member, "查找", "Btnsearch");
    Btnsearch->setToolTip(QStringLiteral("查找会员资料"));
    Btnclearhyxx = kv::sales::plainButton(member, "清除", "Btnclearhyxx");
    Btnclearhyxx->setToolTip(QStringLiteral("清除会员资料"));
    Btnjifenhistory = kv::sales::plainButton(member, "兑换历史", "Btnjifenhistory");
    Btnjifenhistory->setToolTip(QStringLiteral("查看会员积分兑换历史记录"));
    findRow->addWidget(Btnsearch);
    findRow->addWidget(Btnclearhyxx);
    findRow->addWidget(Btnjifenhistory);
    mg->addLayout(findRow, 0, 0, 1, 6);
    using kv::sales::valueLabel;
    Lblhykh = valueLabel(member, "Lblhykh");
    Lblhyxm = valueLabel(member, "Lblhyxm");
    Lblhyxb = valueLabel(member, "Lblhyxb");
    Lblhyzt = valueLabel(member, "Lblhyzt");
    Lblbkrq = valueLabel(member, "Lblbkrq");
    Lbldqrq = valueLabel(member, "Lbldqrq");
    Lblhyjf = valueLabel(member, "Lblhyjf");
    Lblljxfje = valueLabel(member, "Lblljxfje");
    Lblljxfcs = valueLabel(member, "Lblljxfcs");
    Lblknye = valueLabel(member, "Lblknye");
    Lblljczje = valueLabel(member, "Lblljczje");
    Lblljczcs = valueLabel(member, "Lblljczcs");
    kv::sales::addCaptioned(mg, member,
                            {{"会员卡号：", Lblhykh}, {"会员姓名：", Lblhyxm}, {"性    别：", Lblhyxb},
                             {"会员状态：", Lblhyzt}, {"办卡日期：", Lblbkrq}, {"到期日期：", Lbldqrq},
                             {"会员积分：", Lblhyjf}, {"累计消费：", Lblljxfje}, {"消费次数：", Lblljxfcs},
                             {"卡内余额：", Lblknye}, {"累计充值：", Lblljczje}, {"充值次数：", Lblljczcs}},
                            3, 1);
    // Never shown, but not decoration: this label is where the exchange id is stored, and
    // exchangeKey() reads it back from here.
    Lbllpdhid = new QLabel(member);
    Lbllpdhid->setObjectName(QStringLiteral("Lbllpdhid"));
    Lbllpdhid->setToolTip(QStringLiteral("礼品兑换标志"));
    Lbllpdhid->hide();
    root->addWidget(member);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击修改！单击鼠标右键，弹出快捷菜单！"));
    DBGridEh1->setColumns({{QStringLiteral("id"), QStringLiteral("id"), 40, ColumnKind::Int, {}, false},
                           {QStringLiteral("spid"), QStringLiteral("商品编号"), 110},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 190},
                           kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 120}),
                           {QStringLiteral("jf"), QStringLiteral("单个积分"), 90, ColumnKind::Decimal},
                           {QStringLiteral("sl"), QStringLiteral("数量"), 80, ColumnKind::Int},
                           {QStringLiteral("zjf"), QStringLiteral("总积分"), 100, ColumnKind::Decimal}});
    // Editing and deleting take the id of the current row to name the pending line, so the column
    // has to stay in the grid's query.
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setFooter(QStringLiteral("sl"), FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("zjf"), FooterKind::Sum);
    root->addWidget(DBGridEh1, 1);

    BtnAddSP = kv::sales::plainButton(this, "添加明细(&A)", "BtnAddSP");
    BtnEdtSP = kv::sales::plainButton(this, "修改明细(&E)", "BtnEdtSP");
    BtnDeleteSP = kv::sales::plainButton(this, "删除明细(&D)", "BtnDeleteSP");
    BtnPrintSP = kv::sales::plainButton(this, "打印单据(&P)", "BtnPrintSP");
    BtnSure = kv::sales::plainButton(this, "完成(&S)", "BtnSure");
    BtnClose = kv::sales::plainButton(this, "关闭(&C)", "BtnClose");
    root->addLayout(buttonRow({BtnAddSP, BtnEdtSP, BtnDeleteSP, BtnPrintSP, BtnSure, BtnClose}));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("添加明细(&A)"), this, &Tfrmjf_to_lp::BtnAddSPClick);
    PopupMenu1->addAction(QStringLiteral("修改明细(&E)"), this, &Tfrmjf_to_lp::BtnEdtSPClick);
    PopupMenu1->addAction(QStringLiteral("删除单个明细(&D)"), this, &Tfrmjf_to_lp::BtnDeleteSPClick);
    PopupMenu1->addAction(QStringLiteral("删除所有明细"), this, &Tfrmjf_to_lp::SubMenu_DeleteAllClick);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("打印单据(&P)"), this, &Tfrmjf_to_lp::BtnPrintSPClick);
    // Without this policy Qt does not emit customContextMenuRequested, and the menu below would
    // not open.
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // In a scrolling view the point arrives in viewport coordinates, so it is mapped through the
    // viewport; mapping it through the view would shift the menu by the height of the header.
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

    kv::client::onEnter(Edthykh, [this] { EdthykhKeyPress(); });
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnsearchClick);
    connect(Btnclearhyxx, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnclearhyxxClick);
    connect(Btnjifenhistory, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnjifenhistoryClick);
    connect(BtnAddSP, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnAddSPClick);
    connect(BtnEdtSP, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnEdtSPClick);
    connect(BtnDeleteSP, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnDeleteSPClick);
    connect(BtnPrintSP, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnPrintSPClick);
    connect(BtnSure, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnSureClick);
    connect(BtnClose, &QPushButton::clicked, this, &Tfrmjf_to_lp::BtnCloseClick);
    // The row number is dropped because BtnEdtSPClick works on the grid's current row.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this](int) { BtnEdtSPClick(); });
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);
}

Tfrmjf_to_lp::~Tfrmjf_to_lp()
{
    if (frmjf_to_lp == this)
        frmjf_to_lp = nullptr;
}

// Built anew on each call from the hidden label and the till's name. Once the label changes, the
// lines stored under the former id are out of this window's reach, so the id may change only after
// those lines are completed or given up.
QString Tfrmjf_to_lp::exchangeKey() const { return kv::gifts::exchangeKey(Lbllpdhid->text(), tillName()); }

// The card number label decides; clearing it is what deselects a member, whatever the other labels
// show.
bool Tfrmjf_to_lp::hasMember() const { return !Lblhykh->text().trimmed().isEmpty(); }

void Tfrmjf_to_lp::showEvent(QShowEvent *event)
{
    // A dialog can receive several show events, for instance after being hidden and shown again.
    // The flag lets the first one alone run FormShow, which would otherwise issue a new exchange
    // id and lose sight of the lines already entered.
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Writes the row into the labels, which later checks read instead of the row: expiry from Lbldqrq,
// state from Lblhyzt, points from Lblhyjf. A change to how one of these is formatted therefore
// also changes what the checks see.
void Tfrmjf_to_lp::showMember(const QSqlRecord &m)
{
    auto text = [&](const char *f) { return m.value(QLatin1String(f)).toString(); };
    // As stored, beyond the money type included.
    auto money = [&](const char *f) { return kv::WideAmount::fromVariant(m.value(QLatin1String(f))); };
    auto whole = [&](const char *f) { return QString::number(intValue(m.value(QLatin1String(f)))); };
    Lblhykh->setText(text("hykh"));
    Lblhyxm->setText(text("hyxm"));
    Lblhyxb->setText(text("hyxb"));
    Lblhyzt->setText(text("hyzt"));
    Lblbkrq->setText(kv::lookup::dateLabel(m.value(QStringLiteral("bkrq"))));
    Lbldqrq->setText(kv::lookup::dateLabel(m.value(QStringLiteral("dqrq"))));
    // Points use the edit form while the money amounts use the display form, because shownPoints()
    // parses this label back into a number.
    Lblhyjf->setText(money("hyjf").toEdit());
    Lblljxfje->setText(money("ljxfje").toDisplay());
    Lblknye->setText(money("knye").toDisplay());
    Lblljczje->setText(money("ljczje").toDisplay());
    Lblljxfcs->setText(whole("ljxfcs"));
    Lblljczcs->setText(whole("ljczcs"));
}

// Prepares the window at its first showing. A member may already be in the labels, put there by
// the opener; that one is read again, while an empty window gets its boxes cleared and the focus
// set.
void Tfrmjf_to_lp::FormShow()
{
    kv::WaitCursor wait;
    kv::members::setPickOpener(kv::members::PickOpener::None);
    const QSqlDatabase db = shopDatabase();
    QString err;
    // The lookup also accepts pinyin initials, so a row counts only when its card number is the
    // one already shown. If the lookup fails or finds someone else, the labels keep what the
    // opener put there.
    if (!hasMember()) {
        BtnclearhyxxClick();
    } else if (const std::optional<QSqlRecord> m = findExchangeMember(db, Lblhykh->text().trimmed(), &err);
               m && !m->isEmpty()
               && kv::client::sameKey(m->value(QStringLiteral("hykh")).toString(), Lblhykh->text().trimmed())) {
        showMember(*m); // the opener's member as it is now (points may have changed)
    }
    // Has to come before the stale lines are removed and before the grid is loaded, since both use
    // exchangeKey(), which reads this label.
    Lbllpdhid->setText(newExchangeId());
    // Lines this till left behind (a window that was never closed) would
    // count in the records and hold no one's exchange.
    const kv::db::Outcome removed = removeStalePending(db, tillName(), exchangeKey());
    // The wait cursor ends here so that the messages below appear under a normal pointer.
    wait.restore();
    // Covers both the removal's message and the reload after it, as a lost connection would make
    // the two fail one after the other.
    kv::client::LostConnectionShownOnce once;
    kv::client::showOutcome(this, removed);
    reloadLines();
    kv::OpenCardReader(this, db);
}

// Fills the grid from the pending lines under the current key. A failure is shown here and not
// returned, so callers go on without knowing of it; checks that matter, such as the points total,
// query the database themselves.
void Tfrmjf_to_lp::reloadLines()
{
    QString err;
    if (!DBGridEh1->loadQuery(shopDatabase(), pendingLinesSql(), {exchangeKey()}, &err))
        kv::client::showDatabaseError(this, err);
}

// Looks up what was typed and either takes the member or refuses. The lookup has three results: no
// value is a database error, an empty record is no match, and a filled record is the member.
void Tfrmjf_to_lp::EdthykhKeyPress()
{
    const QString text = Edthykh->text().trimmed();
    if (text.isEmpty()) {
        kv::info(this, QStringLiteral("请输入会员卡号或拼音简码！"));
        Edthykh->setFocus();
        return;
    }
    QString err;
    const std::optional<QSqlRecord> m = findExchangeMember(shopDatabase(), text, &err);
    if (!m) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (m->isEmpty()) {
        kv::info(this, QStringLiteral("没有该会员资料！请检查。"));
        Edthykh->setFocus();
        return;
    }
    // The labels are filled before the checks because the checks read them; a refusal then clears
    // them again.
    showMember(*m);
    // Warns first and clears afterwards, so the operator sees whose data the message is about.
    // With the labels cleared hasMember() is false, and no line can be added for a refused member.
    auto refuse = [this](const QString &msg) {
        kv::warn(this, msg);
        BtnclearhyxxClick();
    };
    if (Lblhyxm->text() == kWalkInName)
        return refuse(kWalkInExchangeText);
    if (kv::lookup::expiredFromDay(Lbldqrq->text()))
        return refuse(kExpiredExchangeText);
    if (Lblhyzt->text() != kUsable)
        return refuse(kUnusableExchangeText);
    // Points that do not fit the money type can be shown but not compared with a total, so the
    // member is turned away here, before any gift is picked.
    if (const QVariant points = m->value(QStringLiteral("hyjf")); !Money::fromStored(points))
        return refuse(kv::lookup::beyondLimitText(Lblhyxm->text(), QStringLiteral("hyjf"),
                                                  kv::WideAmount::fromVariant(points),
                                                  QStringLiteral("不能进行积分兑换")));
    BtnAddSP->setFocus();
}

void Tfrmjf_to_lp::BtnsearchClick()
{
    // The opener is shared state that tells the picker who called it. It is set before the picker
    // is built and reset once exec() returns, so a later picker does not take itself for this one.
    kv::members::setPickOpener(kv::members::PickOpener::Exchange);
    Tfrmjf_to_lp_hyselect picker(this, this);
    picker.exec();
    kv::members::setPickOpener(kv::members::PickOpener::None);
}

// Clears the member only. Pending lines stay in the grid and in the database under the same key,
// and would go to whichever member is chosen next.
void Tfrmjf_to_lp::BtnclearhyxxClick()
{
    Edthykh->clear();
    for (QLabel *l : {Lblhykh, Lblhyxm, Lblhyxb, Lblhyzt, Lblbkrq, Lbldqrq, Lblhyjf, Lblljxfje, Lblknye, Lblljczje,
                      Lblljxfcs, Lblljczcs})
        l->clear();
    Edthykh->setFocus();
}

// Reads the number back from the label. An empty or unreadable label gives a default amount
// instead of an error, so callers check for a member first where that matters.
kv::WideAmount Tfrmjf_to_lp::shownPoints() const
{
    return kv::WideAmount::parse(Lblhyjf->text()).value_or(kv::WideAmount());
}

void Tfrmjf_to_lp::BtnAddSPClick()
{
    if (!hasMember()) {
        kv::info(this, QStringLiteral("请输入要兑换商品的会员资料！"));
        Edthykh->setFocus();
        return;
    }
    // The picker receives the member through its constructor but the exchange id through these
    // shared values, so they are set before it is created.
    share::ExchangeId = Lbllpdhid->text();
    share::ExchangeLineEditFromSlip = false;
    Tfrmjf_to_lp_select picker(Lblhykh->text().trimmed(), Lblhyxm->text(), shownPoints(), this);
    picker.exec();
    // Read again however the picker was closed, since its result code is not looked at.
    reloadLines();
}

// Changes the current line. Stock and the quantity already pending are queried afresh, as the grid
// knows neither the stock nor what has changed since it was loaded.
void Tfrmjf_to_lp::BtnEdtSPClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("表格内没有要修改的商品明细信息！"));
        return;
    }
    share::ExchangeLineEditFromSlip = true;
    share::ExchangeId = Lbllpdhid->text();
    const QString spid = DBGridEh1->currentText(QStringLiteral("spid"));
    const int c = DBGridEh1->currentValue(QStringLiteral("sl")).toInt();
    QString err;
    const QSqlDatabase db = shopDatabase();
    const std::optional<qint64> stock = giftStock(db, spid, &err);
    // Empty when either query fails: a failed stock query skips the second one, so err holds the
    // message of the one that went wrong.
    const std::optional<int> d = stock ? pendingQuantity(db, exchangeKey(), spid, &err) : std::nullopt;
    if (!d) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // What this line may hold: the stock less the exchange's other lines of the gift.
    Tfrmjf_to_lp_select_edit dlg(Tfrmjf_to_lp_select_edit::Source::Pending,
                                 DBGridEh1->currentValue(QStringLiteral("id")).toLongLong(), exchangeKey(), 0, this);
    // With 10 in stock, 5 pending for this gift and 2 of them on this line, the limit passed is 10
    // - (5 - 2) = 7. The line's own 2 are given back, otherwise the operator could not keep the
    // quantity already entered.
    dlg.setFigures(spid, DBGridEh1->currentText(QStringLiteral("spmc")), DBGridEh1->currentText(QStringLiteral("sptm")),
                   *stock - (*d - c), DBGridEh1->currentMoney(QStringLiteral("jf")).value_or(Money()),
                   Lblhyxm->text(), shownPoints(), c);
    // The pending line's figures as this program wrote them, within the money type.
    dlg.setOldPoints(DBGridEh1->currentMoney(QStringLiteral("zjf")).value_or(Money()));
    dlg.exec();
    // Reset as soon as the dialog is done, because the flag is shared and would otherwise still
    // mark a later edit as coming from this window.
    share::ExchangeLineEditFromSlip = false;
    reloadLines();
}

void Tfrmjf_to_lp::BtnDeleteSPClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, kNoPendingLineText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除当前明细商品？")))
        return;
    const qint64 id = DBGridEh1->currentValue(QStringLiteral("id")).toLongLong();
    kv::client::showOutcome(this, deletePendingLine(shopDatabase(), id));
    // Runs after a failed delete too, so the grid shows what the database really holds.
    reloadLines();
}

void Tfrmjf_to_lp::SubMenu_DeleteAllClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("表格里没有可删除的商品明细信息！"));
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除所有明细商品？")))
        return;
    // Deletes by the exchange key and not row by row, so lines missing from the grid after a
    // failed reload go as well.
    kv::client::showOutcome(this, deletePendingLines(shopDatabase(), exchangeKey()));
    reloadLines();
}

bool Tfrmjf_to_lp::checkComplete(CheckFor who)
{
    const bool voucher = who == CheckFor::Voucher;
    if (!hasMember()) {
        kv::info(this, voucher ? QStringLiteral("请输入要兑换商品的会员资料！") : QStringLiteral("请选择要兑换积分的会员！"));
        Edthykh->setFocus();
        return false;
    }
    const bool expired = kv::lookup::expiredFromDay(Lbldqrq->text());
    const bool unusable = Lblhyzt->text() != kUsable;
    // The completion checks the expiry first, the voucher and the close
    // question the state.
    const bool stateFirst = who != CheckFor::Complete;
    // A member both expired and not usable gets the expiry text on completion, but the state text
    // for the voucher or the close question. The second test below takes the condition left over,
    // so both are tested for each caller.
    if (stateFirst ? unusable : expired) {
        kv::warn(this, stateFirst ? kUnusableExchangeText : kExpiredCompleteText);
        return false;
    }
    if (stateFirst ? expired : unusable) {
        kv::warn(this, stateFirst ? kExpiredCompleteText : kUnusableExchangeText);
        return false;
    }
    if (DBGridEh1->isEmpty()) {
        kv::info(this, voucher ? QStringLiteral("表格内没有要打印的兑换商品！") : QStringLiteral("还没有选择销售明细商品！"));
        BtnAddSP->setFocus();
        return false;
    }
    QString err;
    // The total comes from the stored lines and not from the grid's footer, so it does not depend
    // on the last reload having worked.
    const std::optional<Money> total = pendingPoints(shopDatabase(), exchangeKey(), &err);
    if (!total) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    // The points compared are those on the label, read when the member was last shown; this method
    // does not read the member again.
    const std::optional<Money> held = shownPoints().toMoney();
    if (!held) {
        kv::warn(this, exchangePointsBeyondText(Lblhyxm->text(), shownPoints()));
        return false;
    }
    // Spending everything is allowed: with 500 points held a total of 500 passes and 501 is
    // refused.
    if (*total > *held) {
        kv::warn(this, kPointsShortText);
        return false;
    }
    return true;
}

void Tfrmjf_to_lp::BtnSureClick()
{
    if (!checkComplete(CheckFor::Complete))
        return;
    if (!kv::ask(this, QStringLiteral("确实要给会员：%1，兑换表格中选中的商品吗？").arg(Lblhyxm->text())))
        return;
    SaveExchange();
}

// Passes the exchange to saveExchange, then either prepares the next one or shows why this one was
// refused. The card number is copied first because clearing the member empties the label it comes
// from, and it is still needed for the refresh.
bool Tfrmjf_to_lp::SaveExchange()
{
    const QSqlDatabase db = shopDatabase();
    const QString hykh = Lblhykh->text().trimmed();
    kv::WaitCursor wait;
    const kv::db::Result<Exchanged> r = saveExchange(db, exchangeKey(), hykh, share::LoginOperator);
    wait.restore();
    if (!kv::client::showOutcome(this, r)) {
        // A failure that is no refusal returns with the window unchanged. A refusal means the
        // stored data did not allow the exchange, so member and lines are read again below.
        if (!r.isRefused())
            return false;
        // Show what the refusal was measured against.
        QString err;
        if (const std::optional<QSqlRecord> m = findExchangeMember(db, hykh, &err); m && !m->isEmpty()
            && kv::client::sameKey(m->value(QStringLiteral("hykh")).toString(), hykh))
            showMember(*m);
        reloadLines();
        return false;
    }
    // Committed: the next exchange starts empty, under a new id.
    BtnclearhyxxClick();
    // The former id is handed over for the new one to be made from. This stands before the reload,
    // so the grid is read under the new key and no longer shows the completed lines.
    Lbllpdhid->setText(newExchangeId(Lbllpdhid->text()));
    reloadLines();
    kv::info(this, QStringLiteral("会员积分兑换商品成功！"));
    // The flag tells which side opened the window and so which display must be refreshed: the main
    // window's sale panel, or the member lists among this window's parents.
    if (share::ExchangeFromMainPanel) {
        // The main window's points, when it still shows this member.
        kv::sales::memberChanged(hykh);
    } else {
        // The member lists show the new points.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (w->metaObject()->indexOfSlot("TBtnRefreshClick()") >= 0 && w->inherits("Tfrmhygl"))
                QMetaObject::invokeMethod(w, "TBtnRefreshClick");
        // There may be no main window hook, hence the test.
        if (kv::client::MainWindowHooks *main = kv::client::mainWindow())
            main->refreshMemberView();
    }
    return true;
}

std::unique_ptr<kv::report::Report> Tfrmjf_to_lp::voucher()
{
    std::unique_ptr<kv::report::Report> rep = kv::report::loadTemplate(this, QStringLiteral("hyjfdh.rmf"));
    if (!rep)
        return rep;
    kv::sales::SalesSettings settings;
    kv::sales::readSalesSettings(shopDatabase(), &settings);
    rep->setMemo(QStringLiteral("Meo_Name"), settings.company);
    // The memos are filled from the labels, so the voucher prints exactly what the operator sees,
    // including points as they stood when the member was shown.
    const QList<QPair<const char *, QLabel *>> memos{
        {"Meo_hykh", Lblhykh},   {"Meo_hyxm", Lblhyxm},     {"Meo_hyxb", Lblhyxb},   {"Meo_hyzt", Lblhyzt},
        {"Meo_bkrq", Lblbkrq},   {"Meo_dqrq", Lbldqrq},     {"Meo_hyjf", Lblhyjf},   {"Meo_ljxfje", Lblljxfje},
        {"Meo_ljxfcs", Lblljxfcs}, {"Meo_knye", Lblknye},   {"Meo_ljczje", Lblljczje}, {"Meo_ljczcs", Lblljczcs}};
    for (const auto &m : memos)
        rep->setMemo(QLatin1String(m.first), m.second->text());
    // Pending points are not yet taken from the label, so the remainder is worked out here: 1000
    // shown and 300 in the grid print as 700.
    const kv::WideAmount left = shownPoints() - DBGridEh1->shownSum(QStringLiteral("zjf"));
    rep->setMemo(QStringLiteral("Meo_Hj"), QStringLiteral("兑换后，该会员的剩余积分：") + left.toEdit());
    rep->setData(kv::report::MemoryDataSource::fromGrid(*DBGridEh1));
    return rep;
}

void Tfrmjf_to_lp::BtnPrintSPClick()
{
    // Printing belongs before completion: afterwards the member is cleared and the grid is empty,
    // and this check would stop it.
    if (!checkComplete(CheckFor::Voucher))
        return;
    DBGridEh1->setCurrentRow(0);
    if (std::unique_ptr<kv::report::Report> rep = voucher())
        kv::report::showPreview(this, *rep);
}

void Tfrmjf_to_lp::BtnjifenhistoryClick()
{
    if (!OperatorHasRight(QStringLiteral("tjcx_spdhmx"), this))
        return;
    if (!hasMember()) {
        kv::info(this, QStringLiteral("没有会员资料，无法查询！"));
        Edthykh->setFocus();
        return;
    }
    // Completed lines only: the records window lists no line still being entered.
    QString err;
    const std::optional<qint64> n = completedExchangeLines(shopDatabase(), Lblhykh->text().trimmed(), &err);
    if (!n) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (*n == 0) {
        kv::info(this, QStringLiteral("没有该会员的积分兑换记录！"));
        return;
    }
    // The window is opened by name with only a parent, so the filter travels in these shared
    // values, which must be set first.
    share::ExchangeHistoryOfMember = true;
    share::HistoryKey = Lblhykh->text().trimmed();
    kv::commands::openWindow(QStringLiteral("Tfrmjf_to_lp_search"), this);
}

// An empty grid closes without a question. No drops the pending lines, Yes completes the exchange,
// and a failure in either one keeps the window open so that nothing is left behind unnoticed.
bool Tfrmjf_to_lp::FormCloseQuery()
{
    if (DBGridEh1->isEmpty())
        return true;
    switch (kv::showMessage(this, QStringLiteral("当前会员兑换商品数据还未保存，是否要保存？"), QStringLiteral("提示"),
                            kv::MsgIcon::Question, kv::MsgButtons::YesNoCancel)) {
    case kv::MsgResult::No:
        return kv::client::showOutcome(this, deletePendingLines(shopDatabase(), exchangeKey()));
    case kv::MsgResult::Yes:
        if (!checkComplete(CheckFor::Close))
            return false;
        if (!kv::ask(this, QStringLiteral("确实要给会员：%1，兑换表格中选中的商品吗？").arg(Lblhyxm->text())))
            return false;
        // A completion that failed keeps the window open with its lines.
        return SaveExchange();
    // Cancel, or the message closed without a choice, keeps both the window and its lines.
    default:
        return false;
    }
}

// QDialog sends the close button, Escape and close() through here, so the question cannot be
// bypassed by these routes. Returning without calling the base keeps the dialog open.
void Tfrmjf_to_lp::done(int r)
{
    // The question runs its own event loop, in which another close request can arrive; it is
    // ignored so that a second question does not open over the first.
    if (m_asking)
        return;
    m_asking = true;
    const bool close = FormCloseQuery();
    m_asking = false;
    if (!close)
        return;
    FormClose();
    QDialog::done(r);
}

// Empties the grid and releases the card reader that FormShow opened. The flag lets this happen
// once, however often it is called.
void Tfrmjf_to_lp::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    DBGridEh1->clearSort();
    DBGridEh1->clear();
    kv::CloseCardReader(this);
}

void Tfrmjf_to_lp::keyPressEvent(QKeyEvent *event)
{
    // F2 reads a card into the search box and is not passed on; other keys keep the dialog's own
    // handling, such as Escape.
    if (event->key() == Qt::Key_F2) {
        kv::ReadCardNumber(this, shopDatabase(), Edthykh);
        return;
    }
    QDialog::keyPressEvent(event);
}
