#pragma once
// What the sales windows and their postings share: the databases they work
// on, fixed texts, a member's card as read afresh from hyxx, the discount
// rate of a level, the money arithmetic of lines, points and amounts due,
// and the member panel of the main window that a posting brings up to date
// after its commit. The keys of scratch lines end with the till's name
// (kv::client::tillName()).
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/TillName.h"
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace kv::sales {

using kv::lookup::kNotUsed;
using kv::lookup::kStateLost;
using kv::lookup::kStateStopped;
using kv::lookup::kStateUsable;
using kv::lookup::kWalkInName;
using kv::client::kNotMoneyText;
using kv::client::tillName;
inline const QString kInvalidDataText = QStringLiteral("输入的数据不合法！请检查。");
inline const QString kStockShortText = QStringLiteral("该商品库存数量不足，请另选！");
inline const QString kUsesUsedUpText = QStringLiteral("该会员卡的可用次数已用完，不能再消费！");
// How the refusals of a figure beyond what the program computes with end.
inline const QString kSaleRefusedEnd = QStringLiteral("不能消费");
inline const QString kTopUpRefusedEnd = QStringLiteral("不能充值");

// The shop database of the sales windows: the data module's connection.
QSqlDatabase database();
// temp.mdb (the data module's FDCon2), connected on first use; invalid with
// *error set when it cannot be opened.
QSqlDatabase scratchDatabase(QString *error = nullptr);

// One member row, read by card number.
struct MemberCard {
    QString hykh, hyxm, hyxb, hyzt, zkk, czk, jck, hypass;
    QVariant dqrq;
    Money knye, sycs, hyjf, ljxfje, ljxfcs, ljczje, ljczcs, ljxfdhxj;
    bool zdsj = false;
    // The figures stored beyond what the program computes with (their
    // Money fields above hold 0), by column, as the database holds them.
    QList<QPair<QString, kv::WideAmount>> beyond;
    // The figure of `column` as stored, those beyond the money type included.
    kv::WideAmount stored(const QString &column) const;
    bool isWalkIn() const { return hyxm == kWalkInName; }
    bool discountCard() const { return kv::lookup::cardInUse(zkk); }
    bool storedValueCard() const { return kv::lookup::cardInUse(czk); }
    bool countCard() const { return kv::lookup::cardInUse(jck); }
    // Expired for sales, exchanges and returns: the expiry date reads as a
    // date and its first moment has passed.
    bool expired(const QDateTime &now = QDateTime::currentDateTime()) const;
};
// The refusal of a command that computes with the member's figures of
// `columns` when one of them is stored beyond what the program computes
// with: "会员【…】的卡内余额为…，超出了本软件能计算的范围（…），<refused>！";
// empty when none is.
QString beyondLimitRefusal(const MemberCard &m, const QStringList &columns, const QString &refused);
// A change a posting makes to a member figure: `added` to what the member
// holds now.
struct FigureChange {
    const char *column;
    Money now, added;
};
// The refusal of a posting whose result would take one of the member's
// figures beyond what the program computes with (the first in order):
// "<doing>后会员【…】的<caption>将超出本软件能计算的范围（…），<refused>！";
// empty when none would.
QString resultBeyondLimitRefusal(const MemberCard &m, std::initializer_list<FigureChange> changes,
                                 const QString &doing, const QString &refused);
using kv::lookup::countUseFigureColumns;
using kv::lookup::saleFigureColumns;
using kv::lookup::topUpFigureColumns;

enum class ReadStatus { Found, NotFound, Failed };
// Reads the member `hykh`.
ReadStatus readMemberCard(const QSqlDatabase &db, const QString &hykh, MemberCard *card, QString *error = nullptr);
// The same inside a posting's write unit, the row locked until the unit
// ends; a failed read's error is kept in `tx`.
ReadStatus lockMemberCard(kv::db::Tx &tx, const QString &hykh, MemberCard *card);
// For a read of its own: the member columns of a hyxx row named `alias`
// ("h.hykh, h.hyxm, ..."), and the member from those columns of `q`,
// the first of them at `first`.
QString memberCardColumns(const QString &alias);
void memberCardFrom(const QSqlQuery &q, MemberCard *card, int first = 0);

// The discount rate of a discount-card level (hyzkk.zk); 1 when the level
// is not in use or has no row. nullopt with *error on a failed read.
std::optional<Money> discountRate(const QSqlDatabase &db, const QString &zkk, QString *error = nullptr);

// --- arithmetic -----------------------------------------------------------------
// a x b x c / d rounded once to four decimals (half to even); 0 when d is
// 0; nullopt when the result is beyond the money type.
std::optional<Money> productOverChecked(Money a, Money b, Money c, Money d);
// A whole number as a fixed-point value; nullopt beyond the money type.
inline std::optional<Money> units(qint64 n) { return Money::ofUnits(n); }
// The integer part of a value (toward zero) as text ("3" for 3.0000).
QString wholeText(Money m);

// The amount due of a bill or a return as the operator sees, compares and
// pays it: the total of its lines (four decimals) to the cent, an exact half
// cent to the even neighbour, as every label, grid, print and the capitals
// show the same total. The lines themselves keep their four decimals.
Money amountDue(Money total);
// The amount-received box after a line of `lineAmount` left a bill whose
// lines came to `totalBefore`: while the box held the amount due (nobody
// typed another amount), the amount due of the lines left; otherwise the
// amount typed, lowered by the line, to the cent.
// nullopt when it would be beyond the money type.
std::optional<Money> receivedAfterRemoval(Money received, Money totalBefore, Money lineAmount);

// The points box of the checkout, the top-up and the bill editor: a rule
// value (yuan per point) or the no-points item.
struct Ratio {
    bool none = false; // "不积分"
    Money value;       // yuan per point, > 0 when !none
};
inline const QString kNoPointsText = QStringLiteral("不积分");
// nullopt when the text is neither "不积分" nor an amount above 0.
std::optional<Ratio> parseRatio(const QString &text);
// amount / ratio (0 for 不积分), rounded once; nullopt when the points would
// be beyond the money type (a small ratio).
std::optional<Money> pointsFor(Money amount, const Ratio &ratio);

// A posting's refusal: its message in a warning box (caption 提示).
inline kv::db::Outcome refusedPosting(const QString &text)
{
    return kv::db::Outcome::refused(text, MsgIcon::Warning);
}

// Appends an "增加积分" row of `points` to the points ledger (hyjfinfo).
bool addPointsLedger(kv::db::Tx &tx, const QString &when, Money points, const QString &hykh, const QString &czy,
                     const QString &remark);

// Appends a "减少积分" row taking `points` (> 0) from the member: jf = -points.
bool takePointsLedger(kv::db::Tx &tx, const QString &when, Money points, const QString &hykh, const QString &czy,
                      const QString &remark);

// --- the main window's member panel ----------------------------------------------
// The main window registers what brings its consumption view up to date
// for a member whose figures a posting changed (re-read from the database
// when that member is shown, and the bill list reloaded). Postings call
// memberChanged() after their commit.
void setMemberPanelHook(std::function<void(const QString &hykh)> hook);
void memberChanged(const QString &hykh);

} // namespace kv::sales
