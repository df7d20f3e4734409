/*
 * Takes the sale, return and top-up commands from a card number to an open window. Each command
 * reads the member, then runs its checks in a fixed order, and the first check that fails shows
 * its message and ends the command. Sale and return share readForCommand; the top-up does its own
 * read because it answers a missing member differently. The card kind then picks the window, and
 * whether a password dialog comes first. The flags in share are set just before the window they
 * concern is opened.
 */
#include "client/sales/SaleEntry.h"

#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/share.h"
#include "client/sales/CardPassword.h"
#include "client/sales/SalesCommon.h"
#include "common/MessageBox.h"

#include <QDialog>
#include <QLabel>

namespace kv::sales {

namespace {

// Reads the member; shows the failure or the absence (`notFound`, caption 提醒).
std::optional<MemberCard> readForCommand(QWidget *owner, const QString &hykh, const QString &notFound,
                                         EntryOutcome *outcome)
{
    MemberCard m;
    QString error;
    // Only the two failing cases write *outcome; on Found it keeps the caller's value, so it means
    // something only when nullopt comes back.
    switch (readMemberCard(database(), hykh, &m, &error)) {
    case ReadStatus::Failed:
        kv::client::showDatabaseError(owner, error);
        *outcome = EntryOutcome::Refused;
        return std::nullopt;
    case ReadStatus::NotFound:
        kv::warn(owner, notFound, QStringLiteral("提醒"));
        *outcome = EntryOutcome::FocusLookup;
        return std::nullopt;
    case ReadStatus::Found:
        break;
    }
    return m;
}

// Fills the labels in the callback given to openWindow. They are looked up by object name and a
// missing one is passed over, so renaming a label in the dialog leaves it unfilled without an
// error.
bool openPasswordDialog(QWidget *owner, const QString &cls, const MemberCard &m)
{
    return kv::commands::openWindow(cls, owner, [&](QDialog *w) {
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("Lblhykh")))
            l->setText(m.hykh);
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("Lblhyname")))
            l->setText(m.hyxm);
    });
}

EntryOutcome refuse(QWidget *owner, const QString &text)
{
    kv::warn(owner, text);
    return EntryOutcome::Refused;
}

EntryOutcome opened(bool ok) { return ok ? EntryOutcome::Opened : EntryOutcome::Refused; }

} // namespace

EntryOutcome startSale(QWidget *owner, const QString &hykh)
{
    if (hykh.trimmed().isEmpty()) {
        kv::warn(owner, QStringLiteral("没有要增加消费的会员信息！请输入会员资料。"), QStringLiteral("提醒"));
        return EntryOutcome::FocusLookup;
    }
    EntryOutcome outcome = EntryOutcome::Refused;
    const std::optional<MemberCard> m =
        readForCommand(owner, hykh, QStringLiteral("会员资料库中没有该会员资料，不能消费！"), &outcome);
    if (!m)
        return outcome;
    // State is tested before expiry, so a card that is both unusable and expired gets the state
    // message.
    if (m->hyzt != kStateUsable)
        return refuse(owner, QStringLiteral("该会员卡不可用，不能消费！"));
    if (m->expired())
        return refuse(owner, QStringLiteral("该会员卡已过期，不能再消费！"));
    // A figure the sale computes with must be one the program can hold.
    if (const QString beyond = beyondLimitRefusal(
            *m, m->countCard() ? countUseFigureColumns() : saleFigureColumns(), kSaleRefusedEnd);
        !beyond.isEmpty())
        return refuse(owner, beyond);
    // The remaining uses as stored (fractions count), not a rounded label.
    if (m->countCard() && m->sycs < Money::fromInt(1))
        return refuse(owner, kUsesUsedUpText);
    // An empty hypass skips the password dialog and goes straight to the sale window, for count
    // cards here and for stored-value cards below.
    if (m->countCard()) {
        if (m->hypass.isEmpty())
            return opened(openCountUseWindow(owner, *m));
        // startReturn opens this same dialog class with the flag true. Without the reset, a value
        // left by an earlier return would still be set during this sale.
        share::CardPassForReturn = false;
        return opened(openPasswordDialog(owner, QStringLiteral("Tfrmhyxf_jck_pass"), *m));
    }
    if (m->storedValueCard()) {
        if (m->hypass.isEmpty())
            return opened(openCheckoutWindow(owner, database(), *m));
        return opened(openPasswordDialog(owner, QStringLiteral("Tfrmhyxf_czk_pass"), *m));
    }
    // A discount card opens the checkout without a password, even when hypass is set.
    if (m->discountCard())
        return opened(openCheckoutWindow(owner, database(), *m));
    return refuse(owner, QStringLiteral("该会员没有使用任何会员卡，不能消费！"));
}

EntryOutcome startReturn(QWidget *owner, const QString &hykh, bool billsListed)
{
    if (hykh.trimmed().isEmpty()) {
        kv::warn(owner, QStringLiteral("没有要退货的会员信息！请输入会员资料。"), QStringLiteral("提醒"));
        return EntryOutcome::FocusLookup;
    }
    EntryOutcome outcome = EntryOutcome::Refused;
    const std::optional<MemberCard> m =
        readForCommand(owner, hykh, QStringLiteral("会员资料库中没有该会员资料，不能退货！"), &outcome);
    if (!m)
        return outcome;
    if (m->hyzt != kStateUsable)
        return refuse(owner, QStringLiteral("该会员卡不可用，不能退货！"));
    if (m->expired())
        return refuse(owner, QStringLiteral("该会员卡已过期，不能再退货！"));
    // Count cards drop out here, which is why the figure check that follows needs only the sale
    // columns, while startSale has to choose between two sets.
    if (m->countCard())
        return refuse(owner, QStringLiteral("计次卡不能退货！"));
    if (const QString beyond = beyondLimitRefusal(*m, saleFigureColumns(), QStringLiteral("不能退货"));
        !beyond.isEmpty())
        return refuse(owner, beyond);
    // The flag describes the caller's list and is tested after the card checks, so a problem with
    // the card is reported first.
    if (!billsListed) {
        kv::info(owner, QStringLiteral("没有可修改的消费记录！"), QStringLiteral("提醒"));
        return EntryOutcome::Refused;
    }
    if (m->storedValueCard()) {
        // Money goes back onto the card: always behind the member's password.
        share::CardPassForReturn = true;
        return opened(openPasswordDialog(owner, QStringLiteral("Tfrmhyxf_jck_pass"), *m));
    }
    if (m->discountCard())
        return opened(openReturnWindow(owner, database(), *m));
    return refuse(owner, QStringLiteral("该会员没有使用任何会员卡，不能退货！"));
}

// Expiry is not tested for a top-up: an expired card passes these checks, and only the lost and
// stopped states are refused.
EntryOutcome startTopUpFromMainPanel(QWidget *owner, const QString &hykh)
{
    if (hykh.trimmed().isEmpty()) {
        kv::info(owner, QStringLiteral("表格内没有要充值的会员资料！"));
        return EntryOutcome::Refused;
    }
    MemberCard m;
    QString error;
    switch (readMemberCard(database(), hykh, &m, &error)) {
    case ReadStatus::Failed:
        kv::client::showDatabaseError(owner, error);
        return EntryOutcome::Refused;
    // A member missing from the database gets the same message as an empty row, and the lookup box
    // is not given the focus.
    case ReadStatus::NotFound:
        kv::info(owner, QStringLiteral("表格内没有要充值的会员资料！"));
        return EntryOutcome::Refused;
    case ReadStatus::Found:
        break;
    }
    if (m.isWalkIn())
        return refuse(owner, QStringLiteral("“无卡客户”是系统默认客户，不能充值！"));
    if (!m.storedValueCard() && !m.countCard())
        return refuse(owner, QStringLiteral("只有“储值卡”或者“计次卡”才能充值！"));
    if (m.hyzt == kStateLost)
        return refuse(owner, QStringLiteral("该会员卡已挂失，不能充值！"));
    if (m.hyzt == kStateStopped)
        return refuse(owner, QStringLiteral("该会员卡已停用，不能充值！"));
    if (const QString beyond = beyondLimitRefusal(m, topUpFigureColumns(), kTopUpRefusedEnd); !beyond.isEmpty())
        return refuse(owner, beyond);
    // Of the five origin flags just this one is true when the window opens. The other four are
    // shared state that another way into the top-up may have left set, so they are cleared
    // together.
    share::TopUpFromMainPanel = true;
    share::TopUpFromCountCardSale = share::TopUpFromSale = share::TopUpFromMenu = share::TopUpFromMemberList = false;
    return opened(kv::commands::openWindow(QStringLiteral("Tfrmhychongzhi"), owner, [&](QDialog *w) {
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("Lblhykh")))
            l->setText(m.hykh);
    }));
}

} // namespace kv::sales
