#pragma once
// The member rules every window that finds or shows members shares: the
// fixed texts of a member row, the "contains" pattern of a search, the
// date labels, the expiry of the lists and whether a card kind is in use.
//
// What the operator types reaches SQL only as bound values; in the
// "contains" patterns the operator's own % and _ match themselves.
#include "common/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace kv::lookup {

// Fixed texts of member rows: the level of a card kind not in use, the
// walk-in customer's name, and the states of a card.
inline const QString kNotUsed = QStringLiteral("不使用");
inline const QString kWalkInName = QStringLiteral("无卡客户");
inline const QString kStateUsable = QStringLiteral("可用");
inline const QString kStateStopped = QStringLiteral("停用");
inline const QString kStateLost = QStringLiteral("挂失");

// `text` made safe for a LIKE pattern with the escape character '!'
// ('!', '%' and '_' are escaped).
QString escapeLike(const QString &text);
// The pattern "%text%" with `text` escaped; used as `... like ? escape '!'`.
QString containsPattern(const QString &text);

// "yyyy-MM-dd" when the value reads as a date (or date and time), else empty.
QString dateLabel(const QVariant &value);
// The date in a label text, invalid when it holds none.
QDate labelDate(const QString &text);

// Expiry of the lists and the lookup window: the current time is past the
// start of the expiry date (the expiry day itself on).
bool expiredFromDay(const QVariant &dqrq, const QDateTime &now = QDateTime::currentDateTime());
// A card kind is in use: the label is neither empty nor "不使用".
bool cardInUse(const QString &level);

// --- figures beyond what the program computes with -------------------------------
// The caption of a member figure column ("卡内余额" for knye).
QString memberFigureCaption(const QString &column);
// A member figure as shown: money with two decimals, points and uses in
// their shortest form.
QString memberFigureText(const QString &column, const kv::WideAmount &value);
// The refusal of a command that would compute with a member figure stored
// beyond the money type: "会员【<name>】的<caption>为<value>，超出了本软件能
// 计算的范围（-922337203685477～922337203685477），<refused>！".
QString beyondLimitText(const QString &name, const QString &column, const kv::WideAmount &value,
                        const QString &refused);
// The refusal of a command whose result would take a member figure beyond
// the money type: "<doing>后会员【<name>】的<caption>将超出本软件能计算的
// 范围（…），<refused>！".
QString resultBeyondLimitText(const QString &doing, const QString &name, const QString &column,
                              const QString &refused);
// A change a command makes to a member figure: `added` to the figure of
// `column` as stored.
struct FigureChange {
    QString column;
    kv::WideAmount stored;
    kv::Money added;
};
// The refusal of a command that changes member `name`'s figures: the first
// stored beyond the money type (beyondLimitText), else the first whose
// result would be (resultBeyondLimitText); empty when none is.
QString changeBeyondLimitText(const QString &doing, const QString &name, const QList<FigureChange> &changes,
                              const QString &refused);
// The member figures a command computes with: a sale on a stored-value or
// discount card (balance, points, spending), a count-card use, a top-up.
QStringList saleFigureColumns();
QStringList countUseFigureColumns();
QStringList topUpFigureColumns();
// The refusal (beyondLimitText) of a command that computes with the
// member's figures of `columns`, for the first of them that `stored` reads
// beyond the money type; empty when none is.
QString firstBeyondLimitText(const QString &name, const QStringList &columns,
                             const std::function<kv::WideAmount(const QString &column)> &stored,
                             const QString &refused);

} // namespace kv::lookup
