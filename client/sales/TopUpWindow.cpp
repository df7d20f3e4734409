/*
 * Lets an operator put money on a member's stored-value card or uses on a count card. The chosen
 * member lives in the window's labels, with the card number in Lblhykh as the key that later steps
 * read back. An opener, the picker or a typed search supplies that number, loadMember fills the
 * labels from the database, and the kind of top-up and the amount then give the credited value.
 * Saving checks the input again, asks for confirmation, posts, prints if wanted and empties the
 * form. Global flags in share:: tell the window who opened it, so they must be set before it is
 * shown and are reset when it closes.
 */
#include "client/sales/TopUpWindow.h"

#include "client/core/CardReader.h"
#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/report/Receipts.h"
#include "client/core/share.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberPick.h"
#include "client/members/MemberPicker.h"
#include "client/sales/CardPostings.h"
#include "client/sales/PointsRules.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/SalesWidgets.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QTimer>
#include <QVBoxLayout>

using kv::Money;
using namespace kv::sales;

namespace {



// Shared by the check on leaving the ratio box and the check on saving, so both refuse an empty
// ratio in the same words.
const QString kRatioEmpty = QStringLiteral("请选择消费积分标准！");

// True when the member comes from another window. TopUpFromMenu is left out on purpose of the
// test: opened from the menu, the card box must stay open for typing, whereas here FormShow locks
// it.
bool fromGridOrOpener()
{
    return share::TopUpFromCountCardSale || share::TopUpFromSale || share::TopUpFromMainPanel || share::TopUpFromMemberList;
}

} // namespace

namespace kv::sales {

// Checks the right first, then the member, and touches the shared flags only when nothing refuses.
// The result is that of openWindow; an early false means the operator lacks the right, the read
// failed, the card is unknown or the top-up is refused.
bool openTopUpFor(QWidget *owner, const QString &hykh, bool fromCheckout)
{
    if (!OperatorHasRight(QStringLiteral("hyyw_hychongzhi"), owner))
        return false;
    MemberCard m;
    QString error;
    switch (readMemberCard(database(), hykh, &m, &error)) {
    case ReadStatus::Failed:
        kv::client::showDatabaseError(owner, error, kv::client::kMemberNotReadText);
        return false;
    case ReadStatus::NotFound:
        kv::warn(owner, QStringLiteral("没有该会员资料！请检查。"));
        return false;
    case ReadStatus::Found:
        break;
    }
    // An empty text means that the member may be topped up; otherwise the text is the reason,
    // shown as it stands.
    const QString refusal = topUpRefusal(m, fromCheckout);
    if (!refusal.isEmpty()) {
        kv::warn(owner, refusal);
        return false;
    }
    // The five opener flags are set together so that just one is true: fromCheckout true gives
    // TopUpFromSale, false gives TopUpFromCountCardSale. This comes after the refusals because the
    // flags are reset by FormClose, which does not run when no window opens.
    share::TopUpFromSale = fromCheckout;
    share::TopUpFromCountCardSale = !fromCheckout;
    share::TopUpFromMenu = share::TopUpFromMainPanel = share::TopUpFromMemberList = false;
    // The card number is handed over by writing it into the new window's label, found by object
    // name. FormShow takes it from there and reads the member again, so the label must keep this
    // name and be filled before the first show.
    return kv::commands::openWindow(QStringLiteral("Tfrmhychongzhi"), owner, [&](QDialog *w) {
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("Lblhykh")))
            l->setText(m.hykh);
    });
}

} // namespace kv::sales

// Builds the widgets and connections but reads no data. The opener writes the card number after
// construction, so loading the member, the settings and the ratio list has to wait for FormShow.
Tfrmhychongzhi::Tfrmhychongzhi(QWidget *opener) : QDialog(opener)
{
    setObjectName(QStringLiteral("frmhychongzhi"));
    setWindowTitle(QStringLiteral("会员充值"));
    auto *root = new QVBoxLayout(this);
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("会员卡号/拼音简码："), this));
    Edthykh = new QLineEdit(this);
    Edthykh->setObjectName(QStringLiteral("Edthykh"));
    find->addWidget(Edthykh, 1);
    Btnsearch = plainButton(this, "...", "Btnsearch");
    Btnsearch->setToolTip(QStringLiteral("查找会员资料"));
    Btnclearhyxx = plainButton(this, "清除", "Btnclearhyxx");
    Btnclearhyxx->setToolTip(QStringLiteral("清除会员资料"));
    Btnchongzhiinfo = plainButton(this, "历史", "Btnchongzhiinfo");
    Btnchongzhiinfo->setToolTip(QStringLiteral("充值历史记录"));
    for (QPushButton *b : {Btnsearch, Btnclearhyxx, Btnchongzhiinfo})
        find->addWidget(b);
    root->addLayout(find);

    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *g = new QGridLayout(member);
    Lblhykh = valueLabel(member, "Lblhykh");
    Lblhyname = valueLabel(member, "Lblhyname");
    Lblsex = valueLabel(member, "Lblsex");
    Lblhyzt = valueLabel(member, "Lblhyzt");
    Lblczk_type = valueLabel(member, "Lblczk_type");
    Lbljck_type = valueLabel(member, "Lbljck_type");
    Lblknye = valueLabel(member, "Lblknye");
    Lblczze = valueLabel(member, "Lblczze");
    Lblczcs = valueLabel(member, "Lblczcs");
    Lblsycs = valueLabel(member, "Lblsycs");
    kv::sales::addCaptioned(g, member,
                 {{"会员卡号：", Lblhykh},
                  {"会员姓名：", Lblhyname},
                  {"性　　别：", Lblsex},
                  {"会员状态：", Lblhyzt},
                  {"储值卡类型：", Lblczk_type},
                  {"计次卡类型：", Lbljck_type},
                  {"卡内余额：", Lblknye},
                  {"充值总额：", Lblczze},
                  {"充值次数：", Lblczcs},
                  {"剩余次数：", Lblsycs}});
    root->addWidget(member);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("充值方式："), this), 0, 0);
    auto *kind = new QHBoxLayout;
    Rad_Czk = new QRadioButton(QStringLiteral("储值卡充值"), this);
    Rad_Czk->setObjectName(QStringLiteral("Rad_Czk"));
    Rad_Jck = new QRadioButton(QStringLiteral("计次卡充值"), this);
    Rad_Jck->setObjectName(QStringLiteral("Rad_Jck"));
    kind->addWidget(Rad_Czk);
    kind->addWidget(Rad_Jck);
    kind->addStretch();
    form->addLayout(kind, 0, 1, 1, 3);
    Label12 = new QLabel(QStringLiteral("优惠方式："), this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Lblyhfs = valueLabel(this, "Lblyhfs");
    Lblyhfs->setWordWrap(true);
    form->addWidget(Label12, 1, 0);
    form->addWidget(Lblyhfs, 1, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("充值金额："), this), 2, 0);
    Edtczje = new QLineEdit(this);
    Edtczje->setObjectName(QStringLiteral("Edtczje"));
    // Limits typing to digits, one point and up to four decimals: 12.3456 can be typed, 12.34567
    // and a minus sign cannot. The pattern also matches an empty box, so the save tests for that
    // itself.
    Edtczje->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]{0,4}$")), Edtczje));
    form->addWidget(Edtczje, 2, 1);
    Label3 = new QLabel(QStringLiteral("实际充入："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    form->addWidget(Label3, 2, 2);
    Edtsjcz = new QLineEdit(this);
    Edtsjcz->setObjectName(QStringLiteral("Edtsjcz"));
    // Read-only because the value is computed by EdtczjeChange from the amount and the card level.
    Edtsjcz->setReadOnly(true);
    form->addWidget(Edtsjcz, 2, 3);
    form->addWidget(new QLabel(QStringLiteral("备    注："), this), 3, 0);
    Edtbz = new QLineEdit(this);
    Edtbz->setObjectName(QStringLiteral("Edtbz"));
    form->addWidget(Edtbz, 3, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("每 充 值："), this), 4, 0);
    auto *rule = new QHBoxLayout;
    Edtczjetojf = new QComboBox(this);
    Edtczjetojf->setObjectName(QStringLiteral("Edtczjetojf"));
    Edtczjetojf->setEditable(true);
    // A typed ratio is used for this top-up without being added to the drop-down list.
    Edtczjetojf->setInsertPolicy(QComboBox::NoInsert);
    // Accepts a number with up to four decimals or the whole text for "no points". That text must
    // stay equal to kNoPointsText, against which the checks compare it.
    Edtczjetojf->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^([0-9]*\\.?[0-9]{0,4}|不积分)$")), this));
    rule->addWidget(Edtczjetojf);
    rule->addWidget(new QLabel(QStringLiteral("元积1分"), this));
    rule->addStretch();
    form->addLayout(rule, 4, 1, 1, 3);
    root->addLayout(form);

    auto *buttons = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("F1 是否打印小票"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    BtnSave = plainButton(this, "保存(&S)", "BtnSave");
    Btnclose = plainButton(this, "关闭(&C)", "Btnclose");
    buttons->addWidget(BtnSave);
    buttons->addWidget(Btnclose);
    root->addLayout(buttons);
    resize(520, 430);

    // clicked() comes from the user and not from setChecked(), so code that switches the buttons
    // itself must call Rad_Click or set the dependent texts.
    connect(Rad_Czk, &QRadioButton::clicked, this, &Tfrmhychongzhi::Rad_Click);
    connect(Rad_Jck, &QRadioButton::clicked, this, &Tfrmhychongzhi::Rad_Click);
    connect(Edtczje, &QLineEdit::textChanged, this, &Tfrmhychongzhi::EdtczjeChange);
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmhychongzhi::BtnsearchClick);
    connect(Btnclearhyxx, &QPushButton::clicked, this, &Tfrmhychongzhi::BtnclearhyxxClick);
    connect(Btnchongzhiinfo, &QPushButton::clicked, this, &Tfrmhychongzhi::BtnchongzhiinfoClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhychongzhi::BtnSaveClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {Edthykh, Edtczje, Edtsjcz, Edtbz, Edtczjetojf->lineEdit()})
        kv::client::selectAllOnClick(e);
    // The filter sits on the combo box's inner line edit because that widget, not the combo box,
    // receives the keys and focus events of an editable box. Edtsjcz is left out, as it takes no
    // input.
    for (QWidget *w : std::initializer_list<QWidget *>{Edthykh, Edtczje, Edtbz, Edtczjetojf->lineEdit()})
        w->installEventFilter(this);
}

Tfrmhychongzhi::~Tfrmhychongzhi() = default;

// Reads the card number back from the label, so clearing or rewriting that label changes the
// member for every later step, the save included.
QString Tfrmhychongzhi::memberCard() const { return Lblhykh->text().trimmed(); }

void Tfrmhychongzhi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt can send a show event more than once, for example after the window was hidden. The flag
    // keeps FormShow from reloading the member and resetting the operator's choices.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhychongzhi::FormShow()
{
    const QSqlDatabase db = database();
    share::PickMemberForTopUp = false;
    // A starting choice only. It must come before loadMember, which moves the choice to the count
    // card when the member has no stored-value card in use.
    Rad_Czk->setChecked(true);
    // The member given by the opener, read afresh (a grid row may be older).
    QString hykh = memberCard();
    // A number already written by the opener wins. The flags are asked only while it is still
    // empty, first the member list, then the main window's panel.
    if (hykh.isEmpty() && share::TopUpFromMemberList)
        hykh = kv::members::currentMemberCard(false);
    if (hykh.isEmpty() && share::TopUpFromMainPanel)
        hykh = kv::members::currentMemberCard(true);
    if (!hykh.isEmpty())
        loadMember(hykh);
    // The member was fixed by the opener, so typing and searching for another one are closed off.
    if (fromGridOrOpener()) {
        Edthykh->setReadOnly(true);
        Btnsearch->setEnabled(false);
    }
    SalesSettings s;
    QString error;
    if (readSalesSettings(db, &s, &error))
        CheckBox1->setChecked(s.printByDefault);
    // Paired with CloseCardReader in FormClose, which done() runs once.
    kv::OpenCardReader(this, db);
    {
        // Keeps the combo box from signalling while its entries are filled in; the inner scope
        // lifts the block straight afterwards.
        const QSignalBlocker block(Edtczjetojf);
        if (!fillRuleBox(Edtczjetojf, db, RuleFamily::Amount, kNoPointsText, true, &error))
            kv::client::showDatabaseError(this, error);
    }
    // Without this right the box is disabled but keeps its text, and the save still reads the
    // ratio from it.
    Edtczjetojf->setEnabled(
        kv::rights::operatorHoldsRight(db, share::LoginOperator, QStringLiteral("hyyw_hychongzhi_jfedit")));
    kv::client::limitToColumn(Edtbz, db, QStringLiteral("chongzhi"), QStringLiteral("bz"));
    kv::client::limitToColumn(Edthykh, db, QStringLiteral("hyxx"), QStringLiteral("hykh"));
    if (memberCard().isEmpty())
        Edthykh->setFocus();
    else
        Edtczje->setFocus();
}

// Labels are written only after the member was found, so a failed or empty read leaves the form as
// it was. The levels are filled in last because fillLevelTexts reads the two card type labels set
// just before.
bool Tfrmhychongzhi::loadMember(const QString &hykh)
{
    MemberCard m;
    QString error;
    switch (readMemberCard(database(), hykh, &m, &error)) {
    case ReadStatus::Failed:
        kv::client::showDatabaseError(this, error, kv::client::kMemberNotReadText);
        return false;
    case ReadStatus::NotFound:
        kv::info(this, QStringLiteral("没有该会员资料！请检查。"));
        return false;
    case ReadStatus::Found:
        break;
    }
    Lblhykh->setText(m.hykh);
    Lblhyname->setText(m.hyxm);
    Lblsex->setText(m.hyxb);
    Lblhyzt->setText(m.hyzt);
    Lblczk_type->setText(m.czk);
    Lbljck_type->setText(m.jck);
    // As stored, a figure beyond the money type included (the save refuses it).
    Lblknye->setText(m.stored(QStringLiteral("knye")).toDisplay());
    Lblczze->setText(m.stored(QStringLiteral("ljczje")).toDisplay());
    Lblczcs->setText(m.stored(QStringLiteral("ljczcs")).toEdit());
    Lblsycs->setText(m.stored(QStringLiteral("sycs")).toEdit());
    fillLevelTexts();
    return true;
}

// Offers only the kinds of top-up the member has a card for. With both cards in use the
// stored-value card is preselected; with just a count card the choice moves there; with neither,
// both buttons are disabled.
void Tfrmhychongzhi::fillLevelTexts()
{
    const bool stored = kv::lookup::cardInUse(Lblczk_type->text());
    const bool count = kv::lookup::cardInUse(Lbljck_type->text());
    Rad_Czk->setEnabled(stored);
    Rad_Jck->setEnabled(count);
    if (stored)
        Rad_Czk->setChecked(true);
    else if (count)
        Rad_Jck->setChecked(true);
    // Called directly because setChecked() does not emit clicked(), and the captions, the level
    // note and the credited value must follow the new member even if the choice stayed the same.
    Rad_Click();
}

// Switches the captions and the level note to the chosen kind. The credited value depends on the
// kind too, so it is computed again at the end, for the amount already typed.
void Tfrmhychongzhi::Rad_Click()
{
    const bool count = Rad_Jck->isChecked();
    Label12->setText(count ? QStringLiteral("计次方式：") : QStringLiteral("优惠方式："));
    Label3->setText(count ? QStringLiteral("充入次数：") : QStringLiteral("实际充入："));
    const QString level = count ? Lbljck_type->text() : Lblczk_type->text();
    // The note is looked up only for a level in use; otherwise the line is left blank.
    Lblyhfs->setText(kv::lookup::cardInUse(level) ? topUpLevelNote(database(), count, level) : QString());
    EdtczjeChange();
}

// Runs at each change of the amount, also when code clears the box. The refusal and the error are
// collected but not shown, as a message at every keystroke would stop the typing; the save repeats
// the calculation and shows them.
void Tfrmhychongzhi::EdtczjeChange()
{
    const std::optional<Money> amount = Money::parse(Edtczje->text().trimmed());
    if (!amount || memberCard().isEmpty())
        return;
    const bool count = Rad_Jck->isChecked();
    QString refusal, error;
    const std::optional<Money> credited =
        creditedValue(database(), count, count ? Lbljck_type->text() : Lblczk_type->text(), *amount, &refusal, &error);
    // A count level without a price leaves the box empty; the save refuses it.
    Edtsjcz->setText(credited ? credited->toEdit() : QString());
}

bool Tfrmhychongzhi::EdtczjeExit()
{
    const QString t = Edtczje->text().trimmed();
    // An empty box passes, so the operator can leave it and come back; the save asks for the
    // amount. The second parse is reached only when the first gave a value.
    if (!t.isEmpty() && (!Money::parse(t) || *Money::parse(t) < Money())) {
        kv::error(this, kv::client::notMoneyText(t), QStringLiteral("提示"));
        Edtczje->setFocus();
        return false;
    }
    return true;
}

// True when the ratio can be used. The order matters: isZero() is asked only once the text is
// known to be a number. So "10" passes, "0.00" is refused as zero, and every refusal puts the
// focus back in the box.
bool Tfrmhychongzhi::EdtczjetojfExit()
{
    const QString t = Edtczjetojf->currentText().trimmed();
    if (t.isEmpty()) {
        kv::warn(this, kRatioEmpty, QStringLiteral("提醒"));
    } else if (t != kNoPointsText && !Money::parse(t)) {
        kv::warn(this, kv::client::notMoneyText(t, QStringLiteral("输入的消费积分标准不合法！请检查。")));
    } else if (t != kNoPointsText && Money::parse(t)->isZero()) {
        kv::warn(this, QStringLiteral("消费积分标准不能为零！"), QStringLiteral("提醒"));
    } else {
        return true;
    }
    Edtczjetojf->setFocus();
    return false;
}

void Tfrmhychongzhi::EdthykhKeyPress()
{
    const QString text = Edthykh->text().trimmed();
    if (text.isEmpty()) {
        kv::info(this, QStringLiteral("请输入会员卡号或拼音简码！"));
        Edthykh->setFocus();
        return;
    }
    QString error;
    const std::optional<QString> found = findTopUpMember(database(), text, &error);
    // No value means that the search failed; an empty string means that it ran and found nobody.
    // The two need different messages.
    if (!found) {
        kv::client::showDatabaseError(this, error, kv::client::kMemberNotReadText);
        return;
    }
    if (found->isEmpty()) {
        kv::info(this, QStringLiteral("没有该会员资料！请检查。"));
        // Takes away the member shown before, so that a top-up cannot go to them after a search
        // for someone else. With no member shown the typed text stays for correction, since
        // clearing would empty that box too.
        if (!memberCard().isEmpty())
            BtnclearhyxxClick();
        Edthykh->setFocus();
        return;
    }
    if (!loadMember(*found))
        return;
    // Asked after loadMember because typedCardRefusal takes the card number from the label. A
    // refused member is cleared from the form again.
    const QString refusal = typedCardRefusal();
    if (!refusal.isEmpty()) {
        kv::warn(this, refusal);
        BtnclearhyxxClick();
        return;
    }
    EdtczjeChange();
    Edtczje->setFocus();
}

// Reads the record again because topUpRefusal needs the full member, of which the form keeps just
// the displayed texts. Empty when the top-up is allowed.
QString Tfrmhychongzhi::typedCardRefusal() const
{
    MemberCard m;
    if (readMemberCard(database(), memberCard(), &m) != ReadStatus::Found)
        return QStringLiteral("没有该会员资料！请检查。");
    return topUpRefusal(m);
}

void Tfrmhychongzhi::BtnsearchClick()
{
    // Set before the picker is built, so that it can tell which window it picks for.
    kv::members::setPickOpener(kv::members::PickOpener::TopUp);
    Tfrmjf_to_lp_hyselect picker(this, this);
    picker.exec();
    kv::client::reactivate(this);
    // The picker wrote the row it listed; the form shows the stored figures.
    if (!memberCard().isEmpty())
        loadMember(memberCard());
}

// The card label is emptied before the amount box: clearing the amount triggers EdtczjeChange,
// which returns at once without a member. That is why the credited value is cleared separately.
// The ratio and the print choice are kept for the next member.
void Tfrmhychongzhi::BtnclearhyxxClick()
{
    Edthykh->clear();
    for (QLabel *l : {Lblhykh, Lblhyname, Lblsex, Lblhyzt, Lblczk_type, Lbljck_type, Lblknye, Lblczze, Lblczcs, Lblsycs,
                      Lblyhfs})
        l->clear();
    Rad_Czk->setEnabled(true);
    Rad_Jck->setEnabled(true);
    Rad_Czk->setChecked(true);
    Label12->setText(QStringLiteral("优惠方式："));
    Label3->setText(QStringLiteral("实际充入："));
    Edtczje->clear();
    Edtsjcz->clear();
    Edtbz->clear();
    Edthykh->setFocus();
}

void Tfrmhychongzhi::BtnchongzhiinfoClick()
{
    if (memberCard().isEmpty()) {
        kv::info(this, QStringLiteral("没有要查看充值记录的会员！"), QStringLiteral("提醒"));
        Edthykh->setFocus();
        return;
    }
    if (!OperatorHasRight(QStringLiteral("tjcx_hyczinfo"), this))
        return;
    // The history window gets its member through these shared values, so they must be set before
    // it opens.
    share::TopUpHistoryOfMember = true;
    share::HistoryKey = memberCard();
    kv::commands::openWindow(QStringLiteral("Tfrmhychongzhi_info"), this);
}

// Goes from the cheap checks to the costly ones and stops at the first refusal with the form still
// filled. The checks made on leaving a box are repeated, as the button can be reached without
// them, for instance by its shortcut.
void Tfrmhychongzhi::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    if (memberCard().isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要充值的会员资料！"));
        Edthykh->setFocus();
        return;
    }
    const QString amountText = Edtczje->text().trimmed();
    if (amountText.isEmpty()) {
        kv::info(this, QStringLiteral("请输入充值金额！"));
        Edtczje->setFocus();
        return;
    }
    if (!EdtczjeExit())
        return;
    const QString ruleText = Edtczjetojf->currentText().trimmed();
    if (ruleText.isEmpty()) {
        kv::warn(this, kRatioEmpty, QStringLiteral("提醒"));
        Edtczjetojf->setFocus();
        return;
    }
    // Catches zero early for its own message. Text that is not a number passes here and is refused
    // by parseRatio below.
    if (ruleText != kNoPointsText && Money::parse(ruleText) && Money::parse(ruleText)->isZero()) {
        kv::warn(this, QStringLiteral("消费积分标准不能为0！"), QStringLiteral("提醒"));
        Edtczjetojf->setFocus();
        return;
    }
    const std::optional<Ratio> ratio = parseRatio(ruleText);
    if (!ratio) {
        kv::warn(this, kv::client::notMoneyText(ruleText, QStringLiteral("输入的消费积分标准不合法！请检查。")));
        Edtczjetojf->setFocus();
        return;
    }
    const bool count = Rad_Jck->isChecked();
    if (Edtsjcz->text().trimmed().isEmpty()) {
        // No credited value: a count level without a price or uses, or a
        // value beyond what the program computes with.
        QString refusal, error;
        if (!creditedValue(database(), count, count ? Lbljck_type->text() : Lblczk_type->text(),
                           *Money::parse(amountText), &refusal, &error)) {
            if (refusal.isEmpty())
                kv::client::showDatabaseError(this, error);
            else
                kv::warn(this, refusal);
            return;
        }
    }
    // Passing both texts to one arg() call fills them in together, so a "%2" inside a member's
    // name is not taken for the place of the amount.
    if (kv::showMessage(this, QStringLiteral("会员【%1】充值金额〖%2〗元，确认吗？").arg(Lblhyname->text(), amountText),
                        QStringLiteral("会员充值提示"), kv::MsgIcon::Question, kv::MsgButtons::YesNo)
        != kv::MsgResult::Yes)
        return;
    // The credited value is not part of the request; the receipt takes it from the posting's
    // result and not from the box on the form.
    TopUpRequest req;
    req.hykh = memberCard();
    req.countCard = count;
    // The text was found to be non-empty and a valid amount above, so the parse yields a value
    // here.
    req.amount = *Money::parse(amountText);
    req.amountText = amountText;
    req.ratio = *ratio;
    req.memo = Edtbz->text();
    req.czy = share::LoginOperator;
    kv::db::Result<ToppedUp> posted;
    {
        // The block ends the wait cursor before any message about the outcome appears.
        kv::WaitCursor wait;
        posted = postTopUp(database(), req);
    }
    // On failure the form stays filled, so the operator can correct it or try again.
    if (!kv::client::showOutcome(this, posted))
        return;
    const ToppedUp &r = posted.value;
    // Committed: the lists and the main window's panel show the stored figures.
    if (share::TopUpFromMainPanel || share::TopUpFromMemberList)
        kv::members::refreshMemberLists();
    memberChanged(req.hykh);
    const QString name = Lblhyname->text();
    bool printed = true;
    if (CheckBox1->isChecked()) {
        SalesSettings s;
        readSalesSettings(database(), &s);
        kv::report::Report rep = kv::report::receipts::topUp();
        const MemberCard &b = r.before;
        const bool stored = kv::lookup::cardInUse(b.czk);
        rep.setMemo(QStringLiteral("Meo_title1"), s.title1);
        rep.setMemo(QStringLiteral("Meo_title2"), s.title2);
        rep.setMemo(QStringLiteral("Meo_czsj"), req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        rep.setMemo(QStringLiteral("Meo_czy"), req.czy);
        rep.setMemo(QStringLiteral("Meo_hykh"), b.hykh);
        rep.setMemo(QStringLiteral("Meo_hyxm"), b.hyxm);
        rep.setMemo(QStringLiteral("Meo_hyklx"), stored ? b.czk : b.jck);
        rep.setMemo(QStringLiteral("Meo_knye_cs_title"), stored ? QStringLiteral("卡内余额：") : QStringLiteral("剩余次数："));
        rep.setMemo(QStringLiteral("Meo_knye_cs"), stored ? b.knye.toDisplay() : b.sycs.toEdit());
        rep.setMemo(QStringLiteral("Meo_crcs_je_title"), stored ? QStringLiteral("实际金额") : QStringLiteral("充入次数"));
        rep.setMemo(QStringLiteral("Meo_crcs_je"), stored ? r.credited.toDisplay() : r.credited.toEdit());
        rep.setMemo(QStringLiteral("Meo_czh_cs_je_title"),
                    stored ? QStringLiteral("充值后的卡内余额") : QStringLiteral("充值后的剩余次数"));
        // Adds the credited value to the figure from before the top-up: 50 on the card and 120
        // credited print as 170. The sum is formed in WideAmount instead of the money type.
        rep.setMemo(QStringLiteral("Meo_czh_cs_je"),
                    stored ? (kv::WideAmount(b.knye) + r.credited).toDisplay()
                           : (kv::WideAmount(b.sycs) + r.credited).toEdit());
        rep.setMemo(QStringLiteral("Meo_ljczje"), b.ljczje.toDisplay());
        rep.setMemo(QStringLiteral("Meo_ljczcs"), b.ljczcs.toEdit());
        rep.setMemo(QStringLiteral("Meo_bcczje"), req.amount.toDisplay());
        rep.setMemo(QStringLiteral("Meo_end1"), s.end1);
        rep.setMemo(QStringLiteral("Meo_end2"), s.end2);
        printed = printAfterCommit(this, rep, s.printName, QStringLiteral("本次充值已经保存，不要再次充值。"));
    }
    // A receipt that failed has said that the top-up is saved.
    if (printed)
        kv::info(this, QStringLiteral("会员【%1】充值成功！").arg(name));
    // Always cleared, so that a second save cannot top up twice.
    BtnclearhyxxClick();
}

// F1 toggles the receipt choice and F2 reads a card into the search box, unless an opener has
// fixed the member. Both return without passing the key on.
void Tfrmhychongzhi::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        CheckBox1->toggle();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        if (!Edthykh->isReadOnly())
            kv::ReadCardNumber(this, database(), Edthykh);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tfrmhychongzhi::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F1 || k->key() == Qt::Key_F2) {
            // Handled here and consumed, so the key does not also travel up to the dialog. F1
            // handled twice would leave the check box unchanged.
            keyPressEvent(k);
            return true;
        }
        // Enter leads from box to box and ends on the save button, moving on from the amount and
        // the ratio only if they pass their check. Consuming it keeps QDialog from pressing a
        // default button.
        if (kv::client::isEnterKey(k)) {
            if (watched == Edthykh) {
                if (!Edthykh->isReadOnly())
                    EdthykhKeyPress();
                return true;
            }
            if (watched == Edtczje) {
                if (EdtczjeExit())
                    Edtbz->setFocus();
                return true;
            }
            if (watched == Edtbz) {
                Edtczjetojf->setFocus();
                return true;
            }
            if (watched == Edtczjetojf->lineEdit()) {
                if (EdtczjetojfExit())
                    BtnSave->setFocus();
                return true;
            }
        }
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Checks only when the user leaves by Tab or mouse. Focus lost to another window, such as
        // a message box, or moved by setFocus() does not count, which keeps a warning from setting
        // off the next one.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) {
            if (watched == Edtczje)
                QTimer::singleShot(0, this, [this] { EdtczjeExit(); });
            else if (watched == Edtczjetojf->lineEdit())
                QTimer::singleShot(0, this, [this] { EdtczjetojfExit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The flags are global and outlive the window; left set, they would make the next top-up window
// take its member from the wrong place.
void Tfrmhychongzhi::FormClose()
{
    share::TopUpFromCountCardSale = share::TopUpFromSale = share::TopUpFromMenu = share::TopUpFromMainPanel =
        share::TopUpFromMemberList = false;
    kv::CloseCardReader(this);
}

// accept() and reject() both end here, so this one place covers the ways of closing. The flag
// keeps a repeated call from resetting opener flags that may by then belong to a new window.
void Tfrmhychongzhi::done(int r)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(r);
}
