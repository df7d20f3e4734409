#include "client/members/TransferWindows.h"

#include "client/core/CardReader.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbKey.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberOps.h"
#include "client/members/MemberPassword.h"
#include "client/members/MemberPick.h"
#include "client/members/MemberPicker.h"
#include "common/Db.h"
#include "common/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::members;
using kv::Money;

namespace {

void (*g_transferOpener)(Tfrmhyzz *) = nullptr;

// Who may give or receive stored value, as the two windows word it.
std::optional<QString> transferRefusal(const PickedMember &m)
{
    if (m.hyxm == kWalkInName)
        return QStringLiteral("“无卡客户”是系统默认客户，不能进行转帐！");
    if (!kv::lookup::cardInUse(m.czk))
        return QStringLiteral("只有“储值卡”才能转帐！");
    if (m.hyzt == kStateLost)
        return QStringLiteral("该会员已挂失，不能转帐！");
    if (m.hyzt == kStateStopped)
        return QStringLiteral("该会员已停用，不能转帐！");
    return std::nullopt;
}

// The member typed into `edit`: found and shown, or refused (the caller's
// part emptied); true when a member is shown.
bool lookupInto(QWidget *w, QLineEdit *edit, PickOpener opener, const std::function<void()> &clear,
                const std::function<std::optional<QString>(const PickedMember &)> &extra = {})
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        kv::info(w, QStringLiteral("请输入会员卡号或拼音简码！"));
        edit->setFocus();
        return false;
    }
    const FoundMember f = findMemberByCardOrInitials(database(), text);
    if (f.outcome == FindOutcome::Failed) {
        kv::client::showDatabaseError(w, f.error);
        return false;
    }
    if (f.outcome == FindOutcome::NotFound) {
        kv::info(w, QStringLiteral("没有找到该会员资料！请检查。"));
        edit->setFocus();
        return false;
    }
    writePickTexts(w, opener, f.member);
    std::optional<QString> no = transferRefusal(f.member);
    if (!no && extra)
        no = extra(f.member);
    if (no) {
        kv::warn(w, *no);
        clear();
        return false;
    }
    return true;
}

bool handleKeys(QDialog *d, QObject *watched, QEvent *event, QLineEdit *cardEdit,
                const std::function<bool(QObject *)> &enter)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Escape) {
        d->reject();
        return true;
    }
    if (k->key() == Qt::Key_F2) {
        if (kv::ReadCardNumber(d, database(), cardEdit) != kv::CardRead::Off)
            cardEdit->setFocus();
        return true;
    }
    if (kv::client::isEnterKey(k) && !qobject_cast<QPushButton *>(watched))
        return enter(watched);
    return false;
}

} // namespace

// --- the password window -------------------------------------------------------------------

Tfrminputpass::Tfrminputpass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frminputpass"));
    setWindowTitle(QStringLiteral("请输入准备转帐的会员密码"));
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("转出会员资料"), this);
    auto *v = new QVBoxLayout(box);
    const LookupRow find = memberLookupRow(box, "Btnsearch", "查找会员资料", "Btnclearhyxx", "清除会员资料");
    Edthykh = find.edit;
    Btnsearch = find.search;
    Btnclearhyxx = find.clear;
    v->addLayout(find.layout);
    auto *g = new QGridLayout;
    Lblhykh = valueLabel(box, QStringLiteral("Lblhykh"));
    Lblhyname = valueLabel(box, QStringLiteral("Lblhyname"));
    Lblsex = valueLabel(box, QStringLiteral("Lblsex"));
    Lblbkrq = valueLabel(box, QStringLiteral("Lblbkrq"));
    Lblhyzt = valueLabel(box, QStringLiteral("Lblhyzt"));
    Lblczk = valueLabel(box, QStringLiteral("Lblczk"));
    addValueRows(g, box,
                 {{"会员卡号：", Lblhykh}, {"会员姓名：", Lblhyname}, {"会员性别：", Lblsex}, {"办卡日期：", Lblbkrq},
                  {"会员状态：", Lblhyzt}, {"储值卡类型：", Lblczk}});
    v->addLayout(g);
    root->addWidget(box);
    auto *pass = new QHBoxLayout;
    pass->addWidget(new QLabel(QStringLiteral("会员密码："), this));
    Edtpass = new QLineEdit(this);
    Edtpass->setObjectName(QStringLiteral("Edtpass"));
    Edtpass->setEchoMode(QLineEdit::Password);
    pass->addWidget(Edtpass, 1);
    root->addLayout(pass);
    auto *hint = new QLabel(QStringLiteral("(用系统管理员登陆，可输入系统管理员的密码进入)"), this);
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    root->addWidget(hint);
    BtnSave = kv::client::enterButton(this, "确定(&O)", "BtnSave");
    Btnclose = kv::client::enterButton(this, "退出(&X)", "Btnclose");
    root->addLayout(buttonRow({BtnSave, Btnclose}));
    kv::client::selectAllOnClick(Edtpass);
    for (QLineEdit *e : {Edthykh, Edtpass})
        e->installEventFilter(this);
    connect(Btnsearch, &QToolButton::clicked, this, &Tfrminputpass::BtnsearchClick);
    connect(Btnclearhyxx, &QToolButton::clicked, this, &Tfrminputpass::BtnclearhyxxClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrminputpass::BtnSaveClick);
    connect(Btnclose, &QPushButton::clicked, this, &Tfrminputpass::BtncloseClick);
}

Tfrminputpass::~Tfrminputpass() = default;

void Tfrminputpass::setTransferOpener(void (*opener)(Tfrmhyzz *)) { g_transferOpener = opener; }

void Tfrminputpass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrminputpass::FormShow()
{
    share::PickMemberForTransfer = false;
    kv::client::noDefaultButtons(this);
    if (!Lblhykh->text().isEmpty())
        QTimer::singleShot(0, Edtpass, [this] { Edtpass->setFocus(); });
    kv::OpenCardReader(this, database());
}

void Tfrminputpass::FormClose() { kv::CloseCardReader(this); }

void Tfrminputpass::done(int r)
{
    FormClose();
    QDialog::done(r);
}

bool Tfrminputpass::eventFilter(QObject *watched, QEvent *event)
{
    if (handleKeys(this, watched, event, Edthykh, [this](QObject *w) {
            if (w == Edthykh)
                EdthykhKeyPress();
            else if (w == Edtpass)
                BtnSaveClick();
            else
                focusNextChild();
            return true;
        }))
        return true;
    return QDialog::eventFilter(watched, event);
}

void Tfrminputpass::EdthykhKeyPress()
{
    if (lookupInto(this, Edthykh, PickOpener::Transfer, [this] { BtnclearhyxxClick(); }))
        Edtpass->setFocus();
}

void Tfrminputpass::BtnsearchClick()
{
    setPickOpener(PickOpener::Transfer);
    Tfrmjf_to_lp_hyselect w(this, this);
    w.exec();
}

void Tfrminputpass::BtnclearhyxxClick()
{
    Edthykh->clear();
    for (QLabel *l : {Lblhykh, Lblhyname, Lblsex, Lblbkrq, Lblhyzt, Lblczk})
        l->clear();
    Edtpass->clear();
    Edthykh->setFocus();
}

void Tfrminputpass::BtnSaveClick()
{
    const QString hykh = Lblhykh->text();
    if (hykh.isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要转帐的会员资料！"));
        Edthykh->setFocus();
        return;
    }
    if (!memberPasswordAccepted(this, hykh, Edtpass))
        return;
    openTransfer();
}

void Tfrminputpass::openTransfer()
{
    const FoundMember g = findMemberByCard(database(), Lblhykh->text());
    if (g.outcome == FindOutcome::Failed) {
        kv::client::showDatabaseError(this, g.error);
        return;
    }
    if (g.outcome == FindOutcome::NotFound) {
        kv::warn(this, QStringLiteral("该会员资料已不存在！"));
        return;
    }
    if (!g.member.knye.toMoney()) {
        kv::warn(this, kv::lookup::beyondLimitText(g.member.hyxm, QStringLiteral("knye"), g.member.knye,
                                                   QStringLiteral("不能转帐")));
        return;
    }
    Tfrmhyzz w(this);
    w.Lblhykh_1->setText(Lblhykh->text());
    w.Lblhyname_1->setText(Lblhyname->text());
    w.Lblsex_1->setText(Lblsex->text());
    w.Lblhyzt_1->setText(Lblhyzt->text());
    w.Lblbkrq_1->setText(Lblbkrq->text());
    w.Lblczk_1->setText(Lblczk->text());
    w.Lblknye_1->setText(g.member.knye.toDisplay());
    w.Lblljxf_1->setText(g.member.ljxfje.toDisplay());
    w.Edtzrje->setText(g.member.knye.toDisplay());
    if (g_transferOpener)
        g_transferOpener(&w);
    else
        w.exec();
    accept();
}

// --- the transfer window -----------------------------------------------------------------

Tfrmhyzz::Tfrmhyzz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyzz"));
    setWindowTitle(QStringLiteral("会员转帐"));
    auto *root = new QVBoxLayout(this);
    auto part = [this](const char *title, const QString &sfx, QLabel **labels[8]) {
        auto *box = new QGroupBox(QString::fromUtf8(title), this);
        const char *names[] = {"Lblhykh", "Lblhyname", "Lblsex", "Lblczk", "Lblhyzt", "Lblknye", "Lblljxf", "Lblbkrq"};
        for (int i = 0; i < 8; ++i)
            *labels[i] = valueLabel(box, QLatin1String(names[i]) + sfx);
        return box;
    };
    QLabel **giver[8] = {&Lblhykh_1, &Lblhyname_1, &Lblsex_1, &Lblczk_1, &Lblhyzt_1, &Lblknye_1, &Lblljxf_1, &Lblbkrq_1};
    QLabel **receiver[8] = {&Lblhykh_2, &Lblhyname_2, &Lblsex_2, &Lblczk_2,
                            &Lblhyzt_2, &Lblknye_2,   &Lblljxf_2, &Lblbkrq_2};
    auto rows = [](QGridLayout *g, QWidget *box, QLabel **l[8]) {
        addValueRows(g, box,
                     {{"会员卡号：", *l[0]}, {"会员姓名：", *l[1]}, {"会员性别：", *l[2]}, {"储值卡类型：", *l[3]},
                      {"会员状态：", *l[4]}, {"卡内余额：", *l[5]}, {"累计消费：", *l[6]}, {"办卡日期：", *l[7]}});
    };
    QGroupBox *out = part("转出会员", QStringLiteral("_1"), giver);
    rows(new QGridLayout(out), out, giver);
    root->addWidget(out);

    QGroupBox *in = part("转入会员", QStringLiteral("_2"), receiver);
    auto *v2 = new QVBoxLayout(in);
    const LookupRow find = memberLookupRow(in, "BitBtn1", "查找转入的会员资料", "BitBtn2", "清除转入的会员资料");
    Edthykh = find.edit;
    BitBtn1 = find.search;
    BitBtn2 = find.clear;
    v2->addLayout(find.layout);
    auto *g2 = new QGridLayout;
    rows(g2, in, receiver);
    v2->addLayout(g2);
    root->addWidget(in);

    auto *amount = new QHBoxLayout;
    amount->addWidget(new QLabel(QStringLiteral("准备转入的金额："), this));
    Edtzrje = new QLineEdit(this);
    Edtzrje->setObjectName(QStringLiteral("Edtzrje"));
    Edtzrje->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), Edtzrje));
    amount->addWidget(Edtzrje);
    amount->addWidget(new QLabel(QStringLiteral("元"), this));
    amount->addStretch(1);
    root->addLayout(amount);
    Btnok = kv::client::enterButton(this, "确定(&O)", "Btnok");
    Btnexit = kv::client::enterButton(this, "退出(&X)", "Btnexit");
    root->addLayout(buttonRow({Btnok, Btnexit}));
    kv::client::selectAllOnClick(Edtzrje);
    for (QLineEdit *e : {Edthykh, Edtzrje})
        e->installEventFilter(this);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmhyzz::BitBtn1Click);
    connect(BitBtn2, &QToolButton::clicked, this, &Tfrmhyzz::BitBtn2Click);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhyzz::BtnokClick);
    connect(Btnexit, &QPushButton::clicked, this, &Tfrmhyzz::BtnexitClick);
}

void Tfrmhyzz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhyzz::FormShow()
{
    share::PickMemberForTransferTarget = false;
    kv::client::noDefaultButtons(this);
    QTimer::singleShot(0, Edthykh, [this] { Edthykh->setFocus(); });
    kv::OpenCardReader(this, database());
}

void Tfrmhyzz::FormClose() { kv::CloseCardReader(this); }

void Tfrmhyzz::done(int r)
{
    FormClose();
    QDialog::done(r);
}

bool Tfrmhyzz::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edtzrje && event->type() == QEvent::FocusOut && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && focusWidget() != Btnexit)
                EdtzrjeExit();
        });
    if (handleKeys(this, watched, event, Edthykh, [this](QObject *w) {
            if (w == Edthykh)
                EdthykhKeyPress();
            else
                focusNextChild();
            return true;
        }))
        return true;
    return QDialog::eventFilter(watched, event);
}

void Tfrmhyzz::EdthykhKeyPress()
{
    const bool shown = lookupInto(
        this, Edthykh, PickOpener::TransferTarget, [this] { clearReceiver(); },
        [this](const PickedMember &m) -> std::optional<QString> {
            if (kv::client::sameKey(m.hykh, Lblhykh_1->text()))
                return QStringLiteral("转入和转出不能是同一个会员卡号！");
            return std::nullopt;
        });
    if (shown)
        Edtzrje->setFocus();
}

void Tfrmhyzz::BitBtn1Click()
{
    setPickOpener(PickOpener::TransferTarget);
    Tfrmjf_to_lp_hyselect w(this, this);
    w.exec();
}

void Tfrmhyzz::showStoredMembers()
{
    const FoundMember g = findMemberByCard(database(), Lblhykh_1->text());
    if (g.outcome == FindOutcome::Failed) {
        kv::client::showDatabaseError(this, g.error);
        return;
    }
    if (g.outcome == FindOutcome::Found) {
        Lblhyzt_1->setText(g.member.hyzt);
        Lblczk_1->setText(g.member.czk);
        Lblknye_1->setText(g.member.knye.toDisplay());
        Lblljxf_1->setText(g.member.ljxfje.toDisplay());
    }
    if (Lblhykh_2->text().isEmpty())
        return;
    const FoundMember v = findMemberByCard(database(), Lblhykh_2->text());
    if (v.outcome == FindOutcome::Failed) {
        kv::client::showDatabaseError(this, v.error);
        return;
    }
    if (v.outcome == FindOutcome::Found)
        writePickTexts(this, PickOpener::TransferTarget, v.member);
}

void Tfrmhyzz::clearReceiver()
{
    for (QLabel *l : {Lblhykh_2, Lblhyname_2, Lblsex_2, Lblczk_2, Lblhyzt_2, Lblknye_2, Lblljxf_2, Lblbkrq_2})
        l->clear();
    Edthykh->clear();
    Edtzrje->clear();
    Edthykh->setFocus();
}

void Tfrmhyzz::BitBtn2Click() { clearReceiver(); }

bool Tfrmhyzz::EdtzrjeExit()
{
    const QString t = Edtzrje->text().trimmed();
    if (!t.isEmpty() && !Money::parse(t)) {
        kv::error(this, kv::client::notMoneyText(t), QStringLiteral("提示"));
        Edtzrje->setFocus();
        return false;
    }
    return true;
}

void Tfrmhyzz::BtnokClick()
{
    if (Lblhykh_2->text().isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要转入的会员资料！"));
        Edthykh->setFocus();
        return;
    }
    if (kv::client::sameKey(Lblhykh_2->text(), Lblhykh_1->text())) {
        kv::warn(this, QStringLiteral("转入和转出不能是同一个会员！"));
        Edthykh->setFocus();
        return;
    }
    const QString text = Edtzrje->text().trimmed();
    if (text.isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要转入的金额！"));
        Edtzrje->setFocus();
        return;
    }
    const std::optional<Money> amount = Money::parse(text);
    if (!amount) {
        kv::error(this, kv::client::notMoneyText(text), QStringLiteral("提示"));
        Edtzrje->setFocus();
        return;
    }
    if (*amount <= Money()) {
        kv::warn(this, kTransferNotPositiveText);
        Edtzrje->setFocus();
        return;
    }
    if (*amount > Money::parse(Lblknye_1->text()).value_or(Money())) {
        kv::warn(this, kTransferTooMuchText);
        showStoredMembers();
        Edtzrje->setFocus();
        return;
    }
    if (!kv::ask(this,
                 QStringLiteral("从会员〖") + Lblhyname_1->text() + QStringLiteral("〗帐户转入【") + text
                     + QStringLiteral("】元到会员〖") + Lblhyname_2->text() + QStringLiteral("〗的帐户，确认吗？"),
                 QStringLiteral("会员转帐")))
        return;
    kv::WaitCursor wait;
    const kv::db::Outcome r = transferBalance(database(), Lblhykh_1->text(), Lblhykh_2->text(), *amount, text,
                                              share::LoginOperator);
    wait.restore();
    if (!kv::client::showOutcome(this, r)) {
        // Refused: a sale or top-up at another till may have changed the
        // balances meanwhile.
        if (r.isRefused())
            showStoredMembers();
        return;
    }
    kv::info(this, QStringLiteral("会员转帐成功！"));
    showMembersChanged(Lblhykh_1->text(), Lblhykh_2->text());
    accept();
}
