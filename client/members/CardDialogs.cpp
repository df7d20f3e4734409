/*
 * Runs three modal-style windows that work on one member's card: setting the member state,
 * changing the card number, and reporting or lifting a loss. The first two share a base class that
 * looks the member up, shows the data in labels and leaves the window's own inputs and save to the
 * derived class through virtual functions. The label Lblhykh carries the chosen card number from
 * the lookup to the save, and an empty one means that no member is chosen. Each save checks its
 * input, asks or verifies, writes through a database function, announces the change and then
 * clears or closes the window. Opener flags in share must be set before a window is constructed,
 * as the constructors read them to lock the member.
 */
#include "client/members/CardDialogs.h"

#include "client/core/CardReader.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberOps.h"
#include "client/members/MemberPassword.h"
#include "client/members/MemberPicker.h"
#include "common/WaitCursor.h"

#include <QComboBox>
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

namespace {

// The opener picks the wording: the state window speaks of setting a state, the other one of
// changing or replacing a card.
const char *walkInLookupText(PickOpener opener)
{
    return opener == PickOpener::Status ? "“无卡客户”是系统默认客户，不能设置此类会员的状态！"
                                        : "“无卡客户”是系统默认客户，不能换卡或补卡！";
}

} // namespace

// --- the shared member part ---------------------------------------------------------------

TMemberCardDialog::TMemberCardDialog(PickOpener opener, bool *pickFlag, void (*clearOpenerFlags)(), QWidget *parent)
    : QDialog(parent), m_opener(opener), m_pickFlag(pickFlag), m_clearOpenerFlags(clearOpenerFlags)
{
    // Naming the flags one by one gives the title bar just the title, the system menu and the
    // close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// Derived constructors call this before lockMember, which uses the edit and the search button made
// here. The labels stay empty until a member is chosen.
QWidget *TMemberCardDialog::buildMemberPart()
{
    auto *box = new QGroupBox(QStringLiteral("会员资料"), this);
    auto *v = new QVBoxLayout(box);
    const LookupRow find = memberLookupRow(box, "Btnsearch", "查找会员资料", "Btnclearhyxx", "清除会员资料");
    Edthykh = find.edit;
    Btnsearch = find.search;
    Btnclearhyxx = find.clear;
    v->addLayout(find.layout);

    auto *g = new QGridLayout;
    auto label = [box](const char *name, bool bold = false) { return valueLabel(box, QLatin1String(name), bold); };
    Lblhykh = label("Lblhykh", true);
    Lblhyname = label("Lblhyname", true);
    Lblsex = label("Lblsex");
    Lblbkrq = label("Lblbkrq");
    Lbldqrq = label("Lbldqrq");
    Lblhyzt = label("Lblhyzt", true);
    Lblzkk_type = label("Lblzkk_type");
    Lblczk_type = label("Lblczk_type");
    Lbljck_type = label("Lbljck_type");
    Lblhyjf = label("Lblhyjf");
    Lblknye = label("Lblknye");
    Lblsycs = label("Lblsycs");
    addValueRows(g, box,
                 {{"会员卡号：", Lblhykh}, {"会员姓名：", Lblhyname}, {"会员性别：", Lblsex}, {"办卡日期：", Lblbkrq},
                  {"到期日期：", Lbldqrq}, {"会员状态：", Lblhyzt}, {"折扣卡类型：", Lblzkk_type},
                  {"储值卡类型：", Lblczk_type}, {"计次卡类型：", Lbljck_type}, {"会员积分：", Lblhyjf},
                  {"卡内余额：", Lblknye}, {"剩余次数：", Lblsycs}});
    v->addLayout(g);

    // With the filter on the edit, Enter, F2 and Esc reach eventFilter before the edit or the
    // dialog can act on them.
    Edthykh->installEventFilter(this);
    connect(Btnsearch, &QToolButton::clicked, this, &TMemberCardDialog::BtnsearchClick);
    connect(Btnclearhyxx, &QToolButton::clicked, this, &TMemberCardDialog::BtnclearhyxxClick);
    return box;
}

// The save button is connected to the pure virtual BtnSaveClick, so a click runs the save of the
// derived window. Both buttons are made here and not with the member part, so that a derived
// window can put its own controls in between.
QLayout *TMemberCardDialog::buildButtons()
{
    BtnSave = kv::client::enterButton(this, "保存(&S)", "BtnSave");
    Btnclose = kv::client::enterButton(this, "关闭(&C)", "Btnclose");
    connect(BtnSave, &QPushButton::clicked, this, &TMemberCardDialog::BtnSaveClick);
    connect(Btnclose, &QPushButton::clicked, this, &TMemberCardDialog::BtncloseClick);
    return buttonRow({BtnSave, Btnclose});
}

// Blocks typing and the picker. The flag is needed besides the disabled controls, because a
// read-only edit still receives Enter and F2; EdthykhKeyPress, BtnsearchClick and eventFilter test
// it.
void TMemberCardDialog::lockMember()
{
    m_locked = true;
    Edthykh->setReadOnly(true);
    Btnsearch->setEnabled(false);
}

// Show events can come more than once in the life of a window, so m_shown lets FormShow run at the
// first one only. FormShow is virtual and could not reach the derived version from the base
// constructor.
void TMemberCardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMemberCardDialog::FormShow()
{
    *m_pickFlag = false;
    // Enter is handled by eventFilter to move between controls; a default button would take the
    // key as a click.
    kv::client::noDefaultButtons(this);
    // A filled card label at this point means that the opener handed a member over before showing
    // the window. The lookup can then be skipped, and the focus moves on once the pending show
    // events have been handled.
    if (!Lblhykh->text().isEmpty())
        QTimer::singleShot(0, this, [this] { afterMember()->setFocus(); });
    kv::OpenCardReader(this, database());
}

// Undoes what FormShow opened and drops the opener flags, so that a later window does not start
// with its member locked by mistake.
void TMemberCardDialog::FormClose()
{
    kv::CloseCardReader(this);
    m_clearOpenerFlags();
}

// QDialog leads accept, reject and the title bar's close button through done, which makes it the
// one place for the clean-up. FormClose runs first, while the window is still open.
void TMemberCardDialog::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// Looks the typed text up and fills the labels. Empty text, a failed query and no match each end
// with a message and leave the labels as they were; only a match goes on to write them.
void TMemberCardDialog::EdthykhKeyPress()
{
    if (m_locked)
        return;
    const QString text = Edthykh->text().trimmed();
    if (text.isEmpty()) {
        kv::info(this, QStringLiteral("请输入会员卡号或姓名拼音简码！"));
        Edthykh->setFocus();
        return;
    }
    const FoundMember f = findMemberByCardOrInitials(database(), text);
    if (f.outcome == FindOutcome::Failed) {
        kv::client::showDatabaseError(this, f.error);
        return;
    }
    if (f.outcome == FindOutcome::NotFound) {
        kv::info(this, QStringLiteral("没有找到该会员资料！请核对输入资料。"));
        Edthykh->clear();
        Edthykh->setFocus();
        return;
    }
    // The texts are written before the walk-in test, so a walk-in customer has to be cleared away
    // again. Without that, Lblhykh would hold the card number and the save would take it as a
    // chosen member.
    writePickTexts(this, m_opener, f.member);
    if (f.member.hyxm == kWalkInName) {
        kv::warn(this, QString::fromUtf8(walkInLookupText(m_opener)));
        BtnclearhyxxClick();
        return;
    }
    afterMember()->setFocus();
}

void TMemberCardDialog::BtnsearchClick()
{
    if (m_locked)
        return;
    // The picker is a separate window, so it must be told which window asked before it opens. exec
    // blocks until it closes.
    setPickOpener(m_opener);
    Tfrmjf_to_lp_hyselect w(this, this);
    w.exec();
}

// Also runs after a successful save, to make the window ready for the next member. Emptying
// Lblhykh is what makes a following save ask for a member again.
void TMemberCardDialog::BtnclearhyxxClick()
{
    Edthykh->clear();
    for (QLabel *l : {Lblhykh, Lblhyname, Lblsex, Lblbkrq, Lbldqrq, Lblhyzt, Lblzkk_type, Lblczk_type, Lbljck_type,
                      Lblhyjf, Lblknye, Lblsycs})
        l->clear();
    clearOwn();
    Edthykh->setFocus();
}

// Returning true consumes the key, so neither the control nor the dialog sees it again. Keys not
// handled here go on to QDialog.
bool TMemberCardDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // F2 is consumed even when the member is locked or the reader is off. The focus returns to
        // the card edit unless the read reports Off.
        if (k->key() == Qt::Key_F2) {
            if (!m_locked && kv::ReadCardNumber(this, database(), Edthykh) != kv::CardRead::Off)
                Edthykh->setFocus();
            return true;
        }
        // The order of the tests decides: the card edit starts the lookup, the window's last input
        // jumps to the save button, and other controls pass the focus on. Push buttons are left
        // out so that they can handle Enter themselves.
        if (kv::client::isEnterKey(k)) {
            if (watched == Edthykh) {
                EdthykhKeyPress();
                return true;
            }
            if (watched == lastInput()) {
                BtnSave->setFocus();
                return true;
            }
            if (!qobject_cast<QPushButton *>(watched)) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- the state window ---------------------------------------------------------------------

namespace {
// Handed to the base class as a plain function pointer and called from FormClose. The three flags
// are cleared together, since the window does not know which of its openers set one.
void clearStatusFlags()
{
    share::StatusSetFromMenu = share::StatusSetFromMemberList = share::StatusSetFromMainPopup = false;
}
void clearCardChangeFlags()
{
    share::CardChangeFromMenu = share::CardChangeFromMemberList = share::CardChangeFromMainPopup = false;
}
} // namespace

Tfrmhyzt_set::Tfrmhyzt_set(QWidget *parent)
    : TMemberCardDialog(PickOpener::Status, &share::PickMemberForStatus, clearStatusFlags, parent)
{
    setObjectName(QStringLiteral("frmhyzt_set"));
    setWindowTitle(QStringLiteral("会员状态设置"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(buildMemberPart());
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("设置会员状态为："), this));
    Cmbzhuangtai = new QComboBox(this);
    Cmbzhuangtai->setObjectName(QStringLiteral("Cmbzhuangtai"));
    Cmbzhuangtai->addItems(stateChoices());
    // No state is preselected, so the user has to choose one; BtnSaveClick treats index -1 as no
    // choice.
    Cmbzhuangtai->setCurrentIndex(-1);
    Cmbzhuangtai->setMinimumWidth(120);
    Cmbzhuangtai->installEventFilter(this);
    row->addWidget(Cmbzhuangtai);
    row->addStretch(1);
    root->addLayout(row);
    // The buttons come last, and lockMember below needs the member part already built. A window
    // opened from the menu leaves both flags false and lets the member be looked up.
    root->addLayout(buildButtons());
    if (share::StatusSetFromMemberList || share::StatusSetFromMainPopup)
        lockMember();
}

QWidget *Tfrmhyzt_set::afterMember() const { return Cmbzhuangtai; }

// Refilling the list and setting the index to -1 brings back the state the constructor left, with
// nothing chosen.
void Tfrmhyzt_set::clearOwn()
{
    Cmbzhuangtai->clear();
    Cmbzhuangtai->addItems(stateChoices());
    Cmbzhuangtai->setCurrentIndex(-1);
}

QWidget *Tfrmhyzt_set::lastInput() const { return Cmbzhuangtai; }

// Works on the card number in Lblhykh, not on the text in the lookup edit, which may have been
// changed since the lookup.
void Tfrmhyzt_set::BtnSaveClick()
{
    const QString hykh = Lblhykh->text();
    if (hykh.isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要设置状态的会员资料！"));
        Edthykh->setFocus();
        return;
    }
    const QString choice = Cmbzhuangtai->currentIndex() < 0 ? QString() : Cmbzhuangtai->currentText();
    if (choice.isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要设置的会员状态！"));
        Cmbzhuangtai->setFocus();
        return;
    }
    // Compares the state shown in the window with the wanted one before asking the user. The value
    // tested is the one read at the lookup.
    if (const std::optional<Refusal> no = stateChoiceRefusal(Lblhyzt->text(), choice)) {
        showRefusal(this, *no);
        Cmbzhuangtai->setFocus();
        return;
    }
    if (!kv::ask(this,
                 QStringLiteral("确实要将会员〖") + Lblhyname->text() + QStringLiteral("〗的状态设置为【") + choice
                     + QStringLiteral("】吗？"),
                 QStringLiteral("设置会员状态")))
        return;
    // The wait cursor is put back before showOutcome, so that it does not stay over a message box.
    kv::WaitCursor wait;
    const kv::db::Result<QString> r = setMemberState(database(), hykh, choice);
    wait.restore();
    if (!kv::client::showOutcome(this, r))
        return;
    // The label takes the state the write returned. The change is announced while hykh, a copy,
    // still holds the number; BtnclearhyxxClick empties the label only afterwards.
    Lblhyzt->setText(r.value);
    showMemberChanged(hykh);
    kv::info(this, QStringLiteral("会员状态设置成功！"));
    BtnclearhyxxClick();
}

// --- the card change window ----------------------------------------------------------------

Tfrmhyhk_bk::Tfrmhyhk_bk(QWidget *parent)
    : TMemberCardDialog(PickOpener::CardChange, &share::PickMemberForCardChange, clearCardChangeFlags, parent)
{
    setObjectName(QStringLiteral("frmhyhk_bk"));
    setWindowTitle(QStringLiteral("会员换卡、补卡"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(buildMemberPart());
    auto *box = new QGroupBox(QStringLiteral("新卡资料"), this);
    auto *g = new QGridLayout(box);
    EdtNewHykh = lineEdit(box, "EdtNewHykh");
    kv::client::limitToColumn(EdtNewHykh, database(), QStringLiteral("hyxx"), QStringLiteral("hykh"));
    Edtoldpass = lineEdit(box, "Edtoldpass", true);
    Edtnewpass = lineEdit(box, "Edtnewpass", true);
    Edtcomfirmpass = lineEdit(box, "Edtcomfirmpass", true);
    Edtgbf = lineEdit(box, "Edtgbf");
    // The validator limits the characters but not their arrangement, so a text such as 1.2.3 or an
    // empty one can still be typed. EdtgbfExit looks at the whole text when the focus leaves.
    Edtgbf->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edtgbf));
    // The fee comes last, on screen and in the tab order: Enter goes from
    // edit to edit down to it, and from the fee to the save button.
    const struct {
        const char *caption;
        QLineEdit *edit;
    } rows[] = {{"新会卡号：", EdtNewHykh}, {"旧卡密码：", Edtoldpass}, {"新卡密码：", Edtnewpass},
                {"确认密码：", Edtcomfirmpass}, {"工 本 费：", Edtgbf}};
    int i = 0;
    for (const auto &r : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(r.caption), box), i, 0, Qt::AlignRight);
        g->addWidget(r.edit, i, 1);
        r.edit->installEventFilter(this);
        ++i;
    }
    // After five rows i is 5, so i - 1 is 4, the row of the fee, and the unit stands beside it.
    g->addWidget(new QLabel(QStringLiteral("元"), box), i - 1, 2);
    root->addWidget(box);
    root->addLayout(buildButtons());
    Edtgbf->setText(QStringLiteral("0"));
    if (share::CardChangeFromMemberList || share::CardChangeFromMainPopup)
        lockMember();
}

QWidget *Tfrmhyhk_bk::afterMember() const { return EdtNewHykh; }

void Tfrmhyhk_bk::clearOwn()
{
    for (QLineEdit *e : {EdtNewHykh, Edtoldpass, Edtnewpass, Edtcomfirmpass})
        e->clear();
    Edtgbf->setText(QStringLiteral("0"));
}

// The fee is set before the base version runs, which moves the focus and opens the card reader.
void Tfrmhyhk_bk::FormShow()
{
    Edtgbf->setText(QStringLiteral("0"));
    TMemberCardDialog::FormShow();
}

QWidget *Tfrmhyhk_bk::lastInput() const { return Edtgbf; }

bool Tfrmhyhk_bk::eventFilter(QObject *watched, QEvent *event)
{
    // The check waits for the event loop, because a message box or a focus change in the middle of
    // a focus change would disturb it, and by then the new focus is known. Going to Btnclose skips
    // the check, so a bad fee does not hold up closing. The visibility is tested twice as the
    // window may close in between.
    if (watched == Edtgbf && event->type() == QEvent::FocusOut && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && focusWidget() != Btnclose)
                EdtgbfExit();
        });
    return TMemberCardDialog::eventFilter(watched, event);
}

// Returns false only after showing a message and putting the focus back into the fee. An empty fee
// becomes 0 and counts as accepted.
bool Tfrmhyhk_bk::EdtgbfExit()
{
    const QString t = Edtgbf->text().trimmed();
    if (t.isEmpty()) {
        Edtgbf->setText(QStringLiteral("0"));
        return true;
    }
    if (!kv::Money::parse(t)) {
        kv::error(this, kv::client::notMoneyText(t), QStringLiteral("提示"));
        Edtgbf->setFocus();
        return false;
    }
    return true;
}

// The checks run from cheap to costly: first the texts in the window, then the database, and last
// the question to the user. Each failure returns before anything is written.
void Tfrmhyhk_bk::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QString oldNo = Lblhykh->text();
    if (oldNo.isEmpty()) {
        kv::info(this, QStringLiteral("请先选择要换卡或补卡的会员资料！"));
        Edthykh->setFocus();
        return;
    }
    if (Lblhyzt->text() == kStateStopped || Lblhyzt->text() == kStateLost) {
        kv::info(this, QStringLiteral("该会员已经停用或挂失，不能换卡或补卡！"));
        Edthykh->setFocus();
        return;
    }
    const QString newNo = EdtNewHykh->text().trimmed();
    if (newNo.isEmpty()) {
        kv::info(this, QStringLiteral("请填写新会员卡号！"));
        EdtNewHykh->setFocus();
        return;
    }
    if (newNo.contains(QLatin1Char('\''))) {
        kv::warn(this, QStringLiteral("新会员卡号中不能出现引号！"));
        EdtNewHykh->setFocus();
        return;
    }
    const QSqlDatabase db = database();
    // Keeping the same number skips the search for other holders. In the optional, no value means
    // that the query failed, which must not be read as a free number.
    if (newNo != oldNo) {
        QSqlError error;
        const std::optional<bool> taken = cardNumberTaken(db, newNo, oldNo, &error);
        if (!taken) {
            kv::client::showDatabaseError(this, error);
            return;
        }
        if (*taken) {
            showRefusal(this, cardNumberTakenRefusal(newNo));
            return;
        }
    }
    QSqlError error;
    // The old password is checked against the old number, because the member is still stored under
    // it until changeCard has run.
    switch (checkMemberPassword(db, oldNo, Edtoldpass->text(), &error)) {
    case PasswordCheck::Match: break;
    case PasswordCheck::DbError: kv::client::showDatabaseError(this, error); return;
    case PasswordCheck::NoMember: kv::warn(this, QStringLiteral("该会员资料已不存在！")); return;
    case PasswordCheck::Mismatch:
        kv::warn(this, QStringLiteral("旧卡的会员密码错误，不能换卡或补卡！"), QStringLiteral("提醒"));
        Edtoldpass->setFocus();
        return;
    }
    // Both entries are trimmed, as is the password handed to changeCard. So "12 " and "12" agree,
    // and "12" is what goes on to be saved.
    if (Edtnewpass->text().trimmed() != Edtcomfirmpass->text().trimmed()) {
        kv::info(this, QStringLiteral("新卡的密码两次输入的不一样！"), QStringLiteral("提醒"));
        Edtnewpass->setFocus();
        return;
    }
    const QString fee = Edtgbf->text().trimmed();
    if (!kv::ask(this, QStringLiteral("会员【") + Lblhyname->text() + QStringLiteral("】原卡号《") + oldNo
                           + QStringLiteral("》，新卡号《") + newNo + QStringLiteral("》，收工本费〖") + fee
                           + QStringLiteral("〗元，是否确认？")))
        return;
    kv::WaitCursor wait;
    const kv::db::Result<QString> r =
        changeCard(db, {oldNo, newNo, Edtnewpass->text().trimmed(), fee}, share::LoginOperator);
    wait.restore();
    if (!kv::client::showOutcome(this, r))
        return;
    // Both numbers are announced, since anything that knows the member by the old one needs the
    // new one too. The member's name in the message comes from the write's result.
    showMemberChanged(oldNo, newNo);
    kv::info(this, QStringLiteral("会员【") + r.value + QStringLiteral("】更换的新会员卡号为〖") + newNo
                       + QStringLiteral("〗，收取工本费〖") + fee + QStringLiteral("〗元！"));
    BtnclearhyxxClick();
}

// --- the loss window ----------------------------------------------------------------------

Tfrmguashi_pass::Tfrmguashi_pass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmguashi_pass"));
    setWindowTitle(QStringLiteral("会员挂失"));
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // The labels are created empty. BtnokClick takes the card number from Lblhykh, so the label
    // has to be filled before the button is used.
    Lblhykh = valueLabel(this, QStringLiteral("Lblhykh"), true);
    Lblhyxm = valueLabel(this, QStringLiteral("Lblhyxm"), true);
    g->addWidget(new QLabel(QStringLiteral("会员卡号："), this), 0, 0, Qt::AlignRight);
    g->addWidget(Lblhykh, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("会员姓名："), this), 1, 0, Qt::AlignRight);
    g->addWidget(Lblhyxm, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("会员密码："), this), 2, 0, Qt::AlignRight);
    Edtpass = lineEdit(this, "Edtpass", true);
    g->addWidget(Edtpass, 2, 1);
    root->addLayout(g);
    Btnok = kv::client::enterButton(this, "确定(&O)", "Btnok");
    Btnclose = kv::client::enterButton(this, "关闭(&C)", "Btnclose");
    root->addLayout(buttonRow({Btnok, Btnclose}));
    connect(Btnok, &QPushButton::clicked, this, &Tfrmguashi_pass::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &Tfrmguashi_pass::BtncloseClick);
    resize(320, sizeHint().height());
}

// FormShow runs at each show event here, so the title follows the mode that is current at that
// time.
void Tfrmguashi_pass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// One window serves both directions; share::LossReportMode decides whether it reports a loss or
// lifts one.
void Tfrmguashi_pass::FormShow()
{
    setWindowTitle(share::LossReportMode ? QStringLiteral("会员挂失") : QStringLiteral("取消挂失"));
    kv::client::noDefaultButtons(this);
    Edtpass->setFocus();
}

void Tfrmguashi_pass::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The member's password is required for reporting as well as for lifting a loss. Any refusal
// leaves the window open for another try; only a successful write reaches accept.
void Tfrmguashi_pass::BtnokClick()
{
    const QSqlDatabase db = database();
    const QString hykh = Lblhykh->text();
    QSqlError error;
    switch (checkMemberPassword(db, hykh, Edtpass->text(), &error)) {
    case PasswordCheck::Match: break;
    case PasswordCheck::DbError: kv::client::showDatabaseError(this, error); return;
    case PasswordCheck::NoMember: kv::warn(this, QStringLiteral("该会员资料已不存在！")); return;
    case PasswordCheck::Mismatch:
        kv::info(this, QStringLiteral("会员密码错误，不能办理！"));
        Edtpass->setFocus();
        return;
    }
    // The mode is copied once, so the state written and the message shown afterwards agree even if
    // the shared flag changes meanwhile.
    const bool lost = share::LossReportMode;
    if (!kv::client::showOutcome(this, setLossState(db, hykh, lost)))
        return;
    showMemberChanged(hykh);
    kv::info(this, lost ? QStringLiteral("会员挂失办理成功！") : QStringLiteral("取消挂失办理成功！"),
             QStringLiteral("提醒"));
    accept();
}
