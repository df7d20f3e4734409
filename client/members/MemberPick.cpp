/*
 * Holds the rules and texts by which a picked member goes into the window that asked for it. The
 * share flags name the opener, and that opener chooses the refusals in pickRefusal, the label
 * texts in pickTexts and the control that gets the focus. A PickedMember comes from a grid row or
 * from a row read from hyxx; picked() fills it the same way for both, so the later steps need not
 * know the source.
 */
#include "client/members/MemberPick.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "common/Db.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::members {

// Tests the flags in a fixed order, so if several were set the first one here would win.
// setPickOpener keeps at most one set, and windows that set a flag by hand have to keep to that
// too.
PickOpener currentPickOpener()
{
    if (share::PickMemberForExchange)
        return PickOpener::Exchange;
    if (share::PickMemberForStatus)
        return PickOpener::Status;
    if (share::PickMemberForCardChange)
        return PickOpener::CardChange;
    if (share::PickMemberForTopUp)
        return PickOpener::TopUp;
    if (share::PickMemberForTransfer)
        return PickOpener::Transfer;
    if (share::PickMemberForTransferTarget)
        return PickOpener::TransferTarget;
    return PickOpener::None;
}

// Each flag is assigned the result of a comparison, so one call both sets the new opener and
// clears the old one; with None all six end up false.
void setPickOpener(PickOpener opener)
{
    share::PickMemberForExchange = opener == PickOpener::Exchange;
    share::PickMemberForStatus = opener == PickOpener::Status;
    share::PickMemberForCardChange = opener == PickOpener::CardChange;
    share::PickMemberForTopUp = opener == PickOpener::TopUp;
    share::PickMemberForTransfer = opener == PickOpener::Transfer;
    share::PickMemberForTransferTarget = opener == PickOpener::TransferTarget;
}

namespace {
Refusal warnRefusal(const char *text, MsgIcon icon = MsgIcon::Warning)
{
    return makeRefusal(text, icon);
}

// A figure the opener computes with, stored beyond the money type.
std::optional<Refusal> beyondRefusal(const PickedMember &m, const QStringList &columns, const char *refused)
{
    // Column name to figure. The map holds pointers into m, so it must not outlive the call. Each
    // column a caller asks for needs an entry here.
    const QHash<QString, const kv::WideAmount *> figures = {
        {QStringLiteral("hyjf"), &m.hyjf},     {QStringLiteral("sycs"), &m.sycs},
        {QStringLiteral("ljczcs"), &m.ljczcs}, {QStringLiteral("knye"), &m.knye},
        {QStringLiteral("ljxfje"), &m.ljxfje}, {QStringLiteral("ljczje"), &m.ljczje},
        {QStringLiteral("ljxfcs"), &m.ljxfcs}};
    const QString text = kv::lookup::firstBeyondLimitText(
        m.hyxm, columns, [&](const QString &c) {
            // A column without an entry reads as a default amount, so its real figure would go
            // unchecked.
            const kv::WideAmount *f = figures.value(c);
            return f ? *f : kv::WideAmount();
        }, QString::fromUtf8(refused));
    if (text.isEmpty())
        return std::nullopt;
    // warnRefusal takes a literal, while this text is put together at run time; the refusal is
    // made empty first and gets its text after.
    Refusal r = warnRefusal("");
    r.text = text;
    return r;
}
} // namespace

// The first reason found is the one shown, so the order of the tests decides the message: the
// walk-in customer is named before card, state or figures are looked at. The figures come last,
// and only those the opener computes with are tested.
std::optional<Refusal> pickRefusal(PickOpener opener, const PickedMember &m)
{
    const bool walkIn = m.hyxm == kWalkInName;
    switch (opener) {
    case PickOpener::Exchange:
        if (walkIn)
            return warnRefusal("“无卡客户”是系统默认客户，不能进行积分兑换！");
        if (isExpired(m.dqrq))
            return warnRefusal("该会员已到期，不能进行积分兑换！");
        // Stricter than the other cases: a state that is empty or unknown is refused here as well,
        // while top-up, transfer and card change turn away just the stopped and the lost.
        if (m.hyzt != kStateUsable)
            return warnRefusal("该会员不可用，不能进行积分兑换！");
        return beyondRefusal(m, {QStringLiteral("hyjf")}, "不能进行积分兑换");
    case PickOpener::Status:
        if (walkIn)
            return warnRefusal("“无卡客户”是系统默认客户，不能设置会员的状态！");
        // Stopped and lost members pass, so that their state can be changed back.
        return std::nullopt;
    case PickOpener::CardChange:
        if (walkIn)
            return warnRefusal("“无卡客户”是系统默认客户，不能换卡或补卡！");
        if (m.hyzt == kStateStopped || m.hyzt == kStateLost)
            return warnRefusal("该会员已经停用或挂失，不能换卡或补卡！", MsgIcon::Information);
        return std::nullopt;
    case PickOpener::TopUp:
        if (walkIn)
            return warnRefusal("“无卡客户”是系统默认客户，不能充值！");
        if (m.hyzt == kStateLost)
            return warnRefusal("该会员卡已挂失，不能充值！");
        if (m.hyzt == kStateStopped)
            return warnRefusal("该会员卡已停用，不能充值！");
        if (kv::lookup::cardInUse(m.zkk))
            return warnRefusal("“折扣卡”不能充值！");
        // The columns come from the lookup code; one added there needs its entry in the map of
        // beyondRefusal too.
        return beyondRefusal(m, kv::lookup::topUpFigureColumns(), "不能充值");
    case PickOpener::Transfer:
    // Both sides of a transfer obey the same rules, so the target also needs a stored-value card
    // in use and a balance within the money type.
    case PickOpener::TransferTarget:
        if (walkIn)
            return warnRefusal("“无卡客户”是系统默认客户，不能转帐！");
        if (!kv::lookup::cardInUse(m.czk))
            return warnRefusal("只有“储值卡”才能转帐！");
        if (m.hyzt == kStateLost)
            return warnRefusal("该会员已挂失，不能转帐！");
        if (m.hyzt == kStateStopped)
            return warnRefusal("该会员已停用，不能转帐！");
        return beyondRefusal(m, {QStringLiteral("knye")}, "不能转帐");
    case PickOpener::None: break;
    }
    return std::nullopt;
}

// The first of each pair must equal the object name of a control in the opener, since writeTexts
// finds it by that name alone. Renaming a label in a window without changing it here leaves that
// label unwritten, with no error.
QList<QPair<QString, QString>> pickTexts(PickOpener opener, const PickedMember &m)
{
    using P = QPair<QString, QString>;
    const QString bkrqDate = dateTextIfValid(m.bkrq);
    const QString dqrqDate = dateTextIfValid(m.dqrq);
    switch (opener) {
    case PickOpener::Exchange:
        // The two counts are rounded to no decimals before they become text; the points keep their
        // edit form, and the sums use the display form.
        return {P(QStringLiteral("Lblhykh"), m.hykh), P(QStringLiteral("Lblhyxm"), m.hyxm),
                P(QStringLiteral("Lblhyxb"), m.hyxb), P(QStringLiteral("Lblhyzt"), m.hyzt),
                P(QStringLiteral("Lblbkrq"), bkrqDate), P(QStringLiteral("Lbldqrq"), dqrqDate),
                P(QStringLiteral("Lblhyjf"), m.hyjf.toEdit()), P(QStringLiteral("Lblljxfje"), m.ljxfje.toDisplay()),
                P(QStringLiteral("Lblljxfcs"), m.ljxfcs.rounded(0).wholeText()),
                P(QStringLiteral("Lblknye"), m.knye.toDisplay()), P(QStringLiteral("Lblljczje"), m.ljczje.toDisplay()),
                P(QStringLiteral("Lblljczcs"), m.ljczcs.rounded(0).wholeText())};
    case PickOpener::Status:
    case PickOpener::CardChange:
        return {P(QStringLiteral("Lblhykh"), m.hykh), P(QStringLiteral("Lblhyname"), m.hyxm),
                P(QStringLiteral("Lblsex"), m.hyxb), P(QStringLiteral("Lblbkrq"), bkrqDate),
                P(QStringLiteral("Lbldqrq"), dqrqDate), P(QStringLiteral("Lblhyzt"), m.hyzt),
                P(QStringLiteral("Lblzkk_type"), m.zkk), P(QStringLiteral("Lblczk_type"), m.czk),
                P(QStringLiteral("Lbljck_type"), m.jck), P(QStringLiteral("Lblhyjf"), m.hyjf.toEdit()),
                P(QStringLiteral("Lblknye"), m.knye.toDisplay()), P(QStringLiteral("Lblsycs"), m.sycs.toEdit())};
    case PickOpener::TopUp:
        return {P(QStringLiteral("Lblhykh"), m.hykh), P(QStringLiteral("Lblhyname"), m.hyxm),
                P(QStringLiteral("Lblsex"), m.hyxb), P(QStringLiteral("Lblhyzt"), m.hyzt),
                P(QStringLiteral("Lblczk_type"), m.czk), P(QStringLiteral("Lbljck_type"), m.jck),
                P(QStringLiteral("Lblknye"), m.knye.toDisplay()), P(QStringLiteral("Lblczze"), m.ljczje.toDisplay()),
                P(QStringLiteral("Lblczcs"), m.ljczcs.toEdit()), P(QStringLiteral("Lblsycs"), m.sycs.toEdit())};
    case PickOpener::Transfer:
        return {P(QStringLiteral("Lblhykh"), m.hykh), P(QStringLiteral("Lblhyname"), m.hyxm),
                P(QStringLiteral("Lblsex"), m.hyxb), P(QStringLiteral("Lblbkrq"), bkrqDate),
                P(QStringLiteral("Lblhyzt"), m.hyzt), P(QStringLiteral("Lblczk"), m.czk)};
    case PickOpener::TransferTarget:
        // The "_2" names keep the target apart from the first member: in a window that holds both
        // sets, writing the target leaves the labels of the Transfer case as they are.
        return {P(QStringLiteral("Lblhykh_2"), m.hykh), P(QStringLiteral("Lblhyname_2"), m.hyxm),
                P(QStringLiteral("Lblsex_2"), m.hyxb), P(QStringLiteral("Lblhyzt_2"), m.hyzt),
                P(QStringLiteral("Lblczk_2"), m.czk), P(QStringLiteral("Lblbkrq_2"), bkrqDate),
                P(QStringLiteral("Lblknye_2"), m.knye.toDisplay()), P(QStringLiteral("Lblljxf_2"), m.ljxfje.toDisplay())};
    case PickOpener::None: break;
    }
    return {};
}

QString pickFocusControl(PickOpener opener)
{
    switch (opener) {
    case PickOpener::Status: return QStringLiteral("Cmbzhuangtai");
    case PickOpener::CardChange: return QStringLiteral("EdtNewHykh");
    case PickOpener::TopUp: return QStringLiteral("Edtczje");
    case PickOpener::Transfer: return QStringLiteral("Edtpass");
    case PickOpener::TransferTarget: return QStringLiteral("Edtzrje");
    // Exchange and None have no control to go to; the picker takes the empty name as leave the
    // focus where it is.
    default: return QString();
    }
}

// Looks through all levels of child widgets, labels first, and tries an edit only when no label
// has the name. A name found in neither is passed over, so a window may carry just some of the
// controls. Setting an edit's text also sends its textChanged signal to whatever listens.
void writeTexts(QWidget *window, const QList<QPair<QString, QString>> &texts)
{
    if (!window)
        return;
    for (const auto &p : texts) {
        if (auto *l = window->findChild<QLabel *>(p.first))
            l->setText(p.second);
        else if (auto *e = window->findChild<QLineEdit *>(p.first))
            e->setText(p.second);
    }
}

void writePickTexts(QWidget *window, PickOpener opener, const PickedMember &m)
{
    writeTexts(window, pickTexts(opener, m));
}

// Unlike pickTexts, the figures here carry their unit (元, 次 or 分) in the text, and the sums use
// the edit form. The level labels also have names of their own, such as Lblzkklx where the status
// window has Lblzkk_type, so the two lists cannot stand in for each other.
QList<QPair<QString, QString>> billInfoTexts(const PickedMember &m)
{
    using P = QPair<QString, QString>;
    auto whole = [](const kv::WideAmount &v) { return v.rounded(0).wholeText(); };
    return {P(QStringLiteral("Lblhykh"), m.hykh),
            P(QStringLiteral("Lblhyname"), m.hyxm),
            P(QStringLiteral("Lblsex"), m.hyxb),
            P(QStringLiteral("Lblzkklx"), m.zkk),
            P(QStringLiteral("Lblczklx"), m.czk),
            P(QStringLiteral("Lbljcklx"), m.jck),
            P(QStringLiteral("Lblhyzt"), m.hyzt),
            P(QStringLiteral("Lblljczje"), m.ljczje.toEdit() + QStringLiteral("元")),
            P(QStringLiteral("Lblljczcs"), whole(m.ljczcs) + QStringLiteral("次")),
            P(QStringLiteral("Lblljxfje"), m.ljxfje.toEdit() + QStringLiteral("元")),
            P(QStringLiteral("Lblljxfcs"), whole(m.ljxfcs) + QStringLiteral("次")),
            P(QStringLiteral("Lblsycs"), m.sycs.toEdit() + QStringLiteral("次")),
            P(QStringLiteral("Lblhyjf"), m.hyjf.toEdit() + QStringLiteral("分")),
            P(QStringLiteral("Lblknye"), m.knye.toEdit() + QStringLiteral("元")),
            P(QStringLiteral("Lblzhxfsj"), m.zhxfsj)};
}

namespace {
// `get` turns a field name into its value, which is all that differs between a grid row and a
// record. A new field is added here once and then reaches both; for the database path it must also
// stand in kPickColumns.
template <typename Get> PickedMember picked(Get get)
{
    PickedMember pm;
    auto t = [&](const char *f) { const QVariant v = get(f); return v.isNull() ? QString() : v.toString(); };
    auto m = [&](const char *f) { return kv::WideAmount::fromVariant(get(f)); };
    pm.hykh = t("hykh");
    pm.hyxm = t("hyxm");
    pm.hyxb = t("hyxb");
    pm.hyzt = t("hyzt");
    pm.zkk = t("zkk");
    pm.czk = t("czk");
    pm.jck = t("jck");
    // The dates stay variants, because isExpired and dateTextIfValid judge them later and an empty
    // or invalid date must still be recognisable then.
    pm.bkrq = get("bkrq");
    pm.dqrq = get("dqrq");
    pm.hyjf = m("hyjf");
    pm.sycs = m("sycs");
    pm.ljczcs = m("ljczcs");
    pm.knye = m("knye");
    pm.ljxfje = m("ljxfje");
    pm.ljczje = m("ljczje");
    pm.ljxfcs = m("ljxfcs");
    pm.zhxfsj = t("zhxfsj");
    return pm;
}

// The columns a member dialog shows (never the password or the photo).
const char *const kPickColumns = "hykh, hyxm, hyxb, hyzt, zkk, czk, jck, bkrq, dqrq, hyjf, sycs, ljczcs, knye, "
                                 "ljxfje, ljczje, ljxfcs, zhxfsj";

// `where` becomes part of the SQL text, so it may hold only fixed conditions with question marks;
// typed values belong in `binds`, one for each mark and in the same order.
FoundMember findOne(const QSqlDatabase &db, const QString &where, const QVariantList &binds)
{
    FoundMember r;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select %1 from hyxx where %2 order by id limit 1")
                          .arg(QLatin1String(kPickColumns), where),
                      binds, &r.error)) {
        r.outcome = FindOutcome::Failed;
        return r;
    }
    // No row leaves the outcome at its default NotFound, which keeps a missing member apart from a
    // failed read.
    if (!q.next())
        return r;
    r.outcome = FindOutcome::Found;
    r.member = pickedFromRecord(q.record());
    return r;
}
} // namespace

// Values are fetched by field name, so the grid's query has to deliver the fields picked() asks
// for; the caller checks that `row` is in range.
PickedMember pickedFromGrid(const kv::DataGrid &grid, int row)
{
    return picked([&](const char *f) { return grid.value(row, QLatin1String(f)); });
}

PickedMember pickedFromRecord(const QSqlRecord &record)
{
    return picked([&](const char *f) { return record.value(QLatin1String(f)); });
}

FoundMember findMemberByCardOrInitials(const QSqlDatabase &db, const QString &text)
{
    // The trimmed text is bound twice, once for each question mark. A text that is one member's
    // card number and another's initials gives whichever has the lower id.
    const QString t = text.trimmed();
    return findOne(db, QStringLiteral("hykh = ? or pyjm = ?"), {t, t});
}

FoundMember findMemberByCard(const QSqlDatabase &db, const QString &hykh)
{
    return findOne(db, QStringLiteral("hykh = ?"), {hykh});
}

} // namespace kv::members
