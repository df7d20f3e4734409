/*
 * Takes one count-card consumption from entry to receipt. The first show draws a bill number and
 * loads the print default, the points rules and the operator's right to change them. BtnokClick
 * then turns the texts of the boxes and labels into a CountUseRequest, so the labels are input as
 * well as display: the card charged is the one Lblhykh names. The posting's result carries member
 * figures, which refresh the labels after a refusal and feed the receipt after a success. m_posted
 * ties these steps together, since once it is set this window books nothing more.
 */
#include "client/sales/CountUseWindow.h"

#include "client/core/BillNumbers.h"
#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/share.h"
#include "client/sales/CardPostings.h"
#include "client/sales/PointsRules.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/TopUpWindow.h"
#include "client/sales/SalesWidgets.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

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
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using kv::Money;
using namespace kv::sales;

namespace {
} // namespace

// Only builds and wires the widgets. Database reads wait for FormShow, which leaves the opener
// time to fill the member labels between construction and display.
Tfrmhyxf_jck::Tfrmhyxf_jck(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyxf_jck"));
    setWindowTitle(QStringLiteral("计次卡消费"));
    auto *root = new QVBoxLayout(this);
    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *g = new QGridLayout(member);
    Lblhykh = valueLabel(member, "Lblhykh");
    Lblhyname = valueLabel(member, "Lblhyname");
    Lblsex = valueLabel(member, "Lblsex");
    Lblljczcs = valueLabel(member, "Lblljczcs");
    Lbljck = valueLabel(member, "Lbljck");
    Lblhyzt = valueLabel(member, "Lblhyzt");
    Lblsycs = valueLabel(member, "Lblsycs");
    Lblxfcs = valueLabel(member, "Lblxfcs");
    kv::sales::addCaptioned(g, member,
                 {{"会员卡号：", Lblhykh},
                  {"会员姓名：", Lblhyname},
                  {"性　　别：", Lblsex},
                  {"充值次数：", Lblljczcs},
                  {"计 次 卡：", Lbljck},
                  {"会员状态：", Lblhyzt},
                  {"剩余次数：", Lblsycs},
                  {"消费次数：", Lblxfcs}});
    root->addWidget(member);

    auto *use = new QGroupBox(QStringLiteral("会员消费"), this);
    auto *u = new QGridLayout(use);
    Lblxfdh = valueLabel(use, "Lblxfdh");
    // The cast is unchecked and relies on valueLabel() creating a kv::ValueLabel behind the QLabel
    // pointer.
    static_cast<kv::ValueLabel *>(Lblxfdh)->setRoom(140);
    u->addWidget(new QLabel(QStringLiteral("消费单号："), use), 0, 0);
    u->addWidget(Lblxfdh, 0, 1, 1, 2);
    u->addWidget(new QLabel(QStringLiteral("消费次数："), use), 1, 0);
    Edtxfcs = new QLineEdit(QStringLiteral("1"), use);
    Edtxfcs->setObjectName(QStringLiteral("Edtxfcs"));
    // The pattern has to accept an empty box while the operator is typing, and it lets zeros
    // through too; EdtxfcsExit refuses both. Six digits mean 999999 at most, which fits the int
    // conversion in BtnokClick.
    Edtxfcs->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,6}$")), Edtxfcs));
    u->addWidget(Edtxfcs, 1, 1);
    u->addWidget(new QLabel(QStringLiteral("次"), use), 1, 2);
    u->addWidget(new QLabel(QStringLiteral("每消费1次，积"), use), 2, 0);
    Edtjfcs = new QComboBox(use);
    Edtjfcs->setObjectName(QStringLiteral("Edtjfcs"));
    Edtjfcs->setEditable(true);
    // Without NoInsert, Enter in the editable box would add the typed figure to the list of rules.
    Edtjfcs->setInsertPolicy(QComboBox::NoInsert);
    // A rule may hold a fraction (2.5 points a use).
    Edtjfcs->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]{0,4}$")), this));
    u->addWidget(Edtjfcs, 2, 1);
    u->addWidget(new QLabel(QStringLiteral("分"), use), 2, 2);
    u->addWidget(new QLabel(QStringLiteral("备    注："), use), 3, 0);
    Edtmemo = new QLineEdit(use);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    u->addWidget(Edtmemo, 3, 1, 1, 2);
    root->addWidget(use);

    auto *buttons = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("F1：是否打印小票"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    Btnchongzhi = plainButton(this, "会员充值(F8)", "Btnchongzhi");
    Btnok = plainButton(this, "确定(&O)", "Btnok");
    Btnexit = plainButton(this, "退出(&X)", "Btnexit");
    for (QPushButton *b : {Btnchongzhi, Btnok, Btnexit})
        buttons->addWidget(b);
    root->addLayout(buttons);
    resize(480, 360);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhyxf_jck::BtnokClick);
    connect(Btnexit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btnchongzhi, &QPushButton::clicked, this, &Tfrmhyxf_jck::BtnchongzhiClick);
    kv::client::selectAllOnClick(Edtxfcs);
    kv::client::selectAllOnClick(Edtmemo);
    for (QWidget *w : std::initializer_list<QWidget *>{Edtxfcs, Edtjfcs->lineEdit(), Edtmemo})
        w->installEventFilter(this);
}

void Tfrmhyxf_jck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come more than once, for instance after a hide. The flag keeps FormShow to
    // the first one, so a later show neither draws another bill number nor resets what was
    // entered.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyxf_jck::FormShow()
{
    const QSqlDatabase db = database();
    QString error;
    const QString number = kv::bills::NextBillNumber(db, kv::bills::kSale, QDate::currentDate(), &error);
    // An empty number means the draw failed. The error is shown, but the window stays open and the
    // remaining set-up still runs.
    if (number.isEmpty())
        kv::client::showDatabaseError(this, error);
    Lblxfdh->setText(number);
    SalesSettings s;
    // If the settings can't be read, the check box simply keeps its state; no message is shown for
    // it.
    if (readSalesSettings(db, &s))
        CheckBox1->setChecked(s.printByDefault);
    if (!fillRuleBox(Edtjfcs, db, RuleFamily::Count, QString(), true, &error))
        kv::client::showDatabaseError(this, error);
    // Disabling the box only blocks editing. BtnokClick still reads its text, so an operator
    // without the right posts with the rule filled in above.
    Edtjfcs->setEnabled(kv::rights::operatorHoldsRight(db, share::LoginOperator, QStringLiteral("base_hyxfjf_edit")));
    kv::client::limitToColumn(Edtmemo, db, QStringLiteral("xfxx"), QStringLiteral("bz"));
    Edtxfcs->setFocus();
    Edtxfcs->selectAll();
}

// Tests the text before the number so that an empty box gets its own message. "0" and "000000"
// both convert to 0 and are refused, while "012" passes as 12. A refusal puts the focus back in
// the box.
bool Tfrmhyxf_jck::EdtxfcsExit()
{
    const QString t = Edtxfcs->text().trimmed();
    QString message;
    if (t.isEmpty())
        message = QStringLiteral("请填写本次消费次数！");
    else if (t.toLongLong() == 0)
        message = QStringLiteral("消费次数不能为零！");
    if (message.isEmpty())
        return true;
    kv::warn(this, message, QStringLiteral("提醒"));
    Edtxfcs->setFocus();
    return false;
}

bool Tfrmhyxf_jck::EdtjfcsExit()
{
    const QString t = Edtjfcs->currentText().trimmed();
    if (t.isEmpty()) {
        kv::warn(this, QStringLiteral("请选择消费次数标准！"), QStringLiteral("提醒"));
        Edtjfcs->setFocus();
        return false;
    }
    // The validator's pattern also matches a lone ".", so Money::parse has the final say on
    // whether the text is a figure. BtnokClick dereferences the same parse unchecked and depends
    // on this test having passed.
    if (!Money::parse(t)) {
        kv::warn(this, kv::client::notMoneyText(t, QStringLiteral("输入的消费次数标准不合法！请检查。")),
                 QStringLiteral("提醒"));
        Edtjfcs->setFocus();
        return false;
    }
    return true;
}

void Tfrmhyxf_jck::BtnokClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    if (m_posted)
        return;
    if (!EdtjfcsExit() || !EdtxfcsExit())
        return;
    // Read once before the question, so the number of uses confirmed, posted and printed is the
    // same text.
    const QString usesText = Edtxfcs->text().trimmed();
    // The three values go through a single arg() call, which replaces the markers in one pass; a
    // "%2" inside a member's name is therefore not substituted again.
    if (!kv::ask(this, QStringLiteral("会员“%1”消费单号：%2，本次消费次数 %3 次，是否确认？")
                           .arg(Lblhyname->text(), Lblxfdh->text(), usesText)))
        return;
    CountUseRequest req;
    req.xfid = Lblxfdh->text();
    req.hykh = Lblhykh->text();
    // At most six digits (the box's own check).
    req.uses = Money::fromInt(int(usesText.toInt()));
    req.usesText = usesText;
    req.perUse = *Money::parse(Edtjfcs->currentText().trimmed());
    req.memo = Edtmemo->text();
    req.czy = share::LoginOperator;
    kv::db::Result<CountUsed> posted;
    {
        // The inner block ends the wait cursor's life before showOutcome can open a message.
        kv::WaitCursor wait;
        posted = postCountUse(database(), req);
    }
    if (!kv::client::showOutcome(this, posted)) {
        // A use or top-up at another till may have changed the member: the
        // refusal was measured against the stored figures it carries (read
        // afresh when it was refused before reading them).
        if (posted.isRefused()) {
            if (posted.value.before.hykh.isEmpty())
                showStoredMember();
            else
                showMember(posted.value.before);
        }
        // m_posted is still false and the window stays open, so the operator can adjust the entry
        // or top up and press OK again.
        return;
    }
    const CountUsed &r = posted.value;
    // Set as soon as the booking is known to have succeeded, ahead of the refresh and the
    // printing, so a further call of BtnokClick returns early instead of booking a second bill.
    m_posted = true;
    // From here on the number returned by the posting counts, not the one drawn in FormShow; label
    // and receipt both use it.
    Lblxfdh->setText(r.xfid);
    memberChanged(req.hykh);
    if (CheckBox1->isChecked()) {
        SalesSettings s;
        readSalesSettings(database(), &s);
        CountCardReceiptData d;
        d.xfid = r.xfid;
        d.czy = req.czy;
        d.hykh = req.hykh;
        d.hyxm = Lblhyname->text();
        d.jck = r.before.jck;
        d.hyzt = r.before.hyzt;
        // No new balance is worked out here. The receipt gets the figures of r.before next to the
        // uses and points of this bill.
        d.ljxfcs = wholeText(r.before.ljxfcs);
        d.sycs = r.before.sycs.toEdit();
        d.uses = usesText;
        d.points = r.points.toEdit();
        d.bz = req.memo.trimmed();
        printAfterCommit(this, countCardReceipt(s, d), s.printName, kSaleSavedText);
    }
    // Closes with Accepted whether or not a receipt was asked for; Btnexit ends in reject, so the
    // dialog result tells the two apart.
    accept();
}

// Serves both the button and F8. When openTopUpFor returns false the labels are left alone;
// otherwise only member figures change, and the bill number and entries stay.
void Tfrmhyxf_jck::BtnchongzhiClick()
{
    if (!openTopUpFor(this, Lblhykh->text(), false))
        return;
    // A use can follow at once: the stored remaining uses and top-ups.
    showStoredMember();
}

// When the card isn't found or the read fails, the old figures stay on screen without a message.
void Tfrmhyxf_jck::showStoredMember()
{
    MemberCard m;
    if (readMemberCard(database(), Lblhykh->text(), &m) == ReadStatus::Found)
        showMember(m);
}

// Updates just the figures a posting or top-up can move; card number, name and sex keep what the
// opener wrote.
void Tfrmhyxf_jck::showMember(const MemberCard &m)
{
    Lblljczcs->setText(m.stored(QStringLiteral("ljczcs")).wholeText());
    Lbljck->setText(m.jck);
    Lblhyzt->setText(m.hyzt);
    Lblsycs->setText(m.stored(QStringLiteral("sycs")).toEdit());
    Lblxfcs->setText(wholeText(m.ljxfcs));
}

void Tfrmhyxf_jck::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        CheckBox1->toggle();
        return;
    }
    if (event->key() == Qt::Key_F8) {
        BtnchongzhiClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tfrmhyxf_jck::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Returning true matters: a key passed on could travel from the box up to the dialog, and
        // F1 would then toggle the check box twice.
        if (k->key() == Qt::Key_F1 || k->key() == Qt::Key_F8) {
            keyPressEvent(k);
            return true;
        }
        // Enter is consumed in these boxes even when a check fails. Otherwise it could reach
        // QDialog, which answers Enter by pressing its default button.
        if (kv::client::isEnterKey(k)) {
            if (watched == Edtxfcs) {
                if (EdtxfcsExit())
                    Edtjfcs->setFocus();
                return true;
            }
            if (watched == Edtjfcs->lineEdit()) {
                if (EdtjfcsExit())
                    Edtmemo->setFocus();
                return true;
            }
            if (watched == Edtmemo) {
                Btnok->setFocus();
                return true;
            }
        }
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only leaving by Tab or Shift+Tab triggers the check, so clicking the exit button with an
        // empty box brings no warning. The zero timer lets the focus change finish first, because
        // the check may open a message and move the focus back.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            if (watched == Edtxfcs)
                QTimer::singleShot(0, this, [this] { EdtxfcsExit(); });
            else if (watched == Edtjfcs->lineEdit())
                QTimer::singleShot(0, this, [this] { EdtjfcsExit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}
