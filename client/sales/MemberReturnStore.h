#pragma once
// Member returns without a window: the return's lines in temp.mdb
// (tempxfsp, keyed by the bill number followed by the till's name), the
// goods a line is made from, the points ratio of the return, the line
// editor's arithmetic, and the posting of a return (postMemberReturn).
//
// A return is a consumption bill whose quantities, amounts and points are
// negative; it puts the goods back into stock and refunds the member in
// cash or onto the stored-value card.
#include "client/sales/GiftCommon.h"
#include "client/sales/SalesCommon.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace kv::gifts {

// --- the points ratio ----------------------------------------------------------------

// The ratio box's item for a return that takes no points back.
inline const QString kNoPointsBackText = QStringLiteral("不扣积分");
inline const QString kChooseRatioText = QStringLiteral("请选择消费积分标准！");
inline const QString kRatioZeroText = QStringLiteral("消费积分标准不能为零！");
inline const QString kRatioInvalidText = QStringLiteral("输入的消费积分标准不合法！请检查。");

// The ratio typed or chosen: a value above 0, or `noPointsItem` ("不扣积分"
// for a return, "不积分" for the bill editor). nullopt when it is neither.
std::optional<kv::sales::Ratio> parsePointsRatio(const QString &text, const QString &noPointsItem);
// The refusal of a ratio box's text when it is left or used (empty, zero,
// neither a number nor the no-points item); nullopt when it is valid.
std::optional<Refusal> ratioRefusal(const QString &text, const QString &noPointsItem,
                                    const QString &focus = QStringLiteral("Edtxfjetojf"));

// --- lines --------------------------------------------------------------------------------

struct ReturnLine {
    qint64 id = 0; // the scratch row
    QString spid, spmc;
    Money dj;      // unit price
    qint64 sl = 1; // quantity
    Money zk;      // discount factor
    Money zhdj;    // price after discount
    Money hjje;    // line amount
    Money sdjf;    // points taken back
    QString mxbz;
};

// The return's lines (fields id, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf,
// mxbz), in the order added (bound: the key).
QString returnLinesSql();
std::optional<QList<ReturnLine>> returnLines(const QSqlDatabase &scratch, const QString &key,
                                             QString *error = nullptr);
// The return window's messages when there is no line to modify (delete):
// with no lines, and for a line gone since the lines were read.
inline const QString kNoReturnLineToEditText = QStringLiteral("没有要修改的退货商品信息！");
inline const QString kNoReturnLineToDeleteText = QStringLiteral("表格内没有要删除的退货商品信息！");
// The writes of the lines are write units on the scratch file (see
// kv::sales::ScratchLines for what each says was not written).
// Every line of every key (the window starts and ends with none).
kv::db::Outcome clearReturnLines(const QSqlDatabase &scratch);
// A new line of one unit of the goods at `price`, discount `rate`.
kv::db::Outcome addReturnLine(const QSqlDatabase &scratch, const QString &key, const QString &spid,
                              const QString &spmc, Money price, Money rate, const kv::sales::Ratio &ratio);
// A line gone since it was read is refused (kNoReturnLineToEditText,
// kNoReturnLineToDeleteText) and nothing is written.
kv::db::Outcome updateReturnLine(const QSqlDatabase &scratch, const ReturnLine &line);
kv::db::Outcome deleteReturnLine(const QSqlDatabase &scratch, qint64 id);
kv::db::Outcome deleteReturnLines(const QSqlDatabase &scratch, const QString &key);
// The lines move to a new key (the return's date, and so its number, changed).
kv::db::Outcome rekeyReturnLines(const QSqlDatabase &scratch, const QString &oldKey, const QString &newKey);
// Every line's points again from its amount.
kv::db::Outcome recomputeReturnPoints(const QSqlDatabase &scratch, const QString &key, const kv::sales::Ratio &ratio);
// The sum of the lines' amounts (the amount due back).
std::optional<Money> returnDue(const QSqlDatabase &scratch, const QString &key, QString *error = nullptr);

// The goods typed into the goods box: a stock row whose goods number or
// barcode is `text`, with the goods' sale price (the first one found).
struct ReturnGoods {
    QString spid, spmc;
    Money sj;
};
// Beyond: the goods' sale price is stored beyond the money type (*error:
// the refusal, returnPriceBeyondText()).
enum class GoodsFound { Found, NotFound, Failed, Beyond };
QString returnPriceBeyondText(const QString &spmc, const QVariant &stored);
GoodsFound findReturnGoods(const QSqlDatabase &db, const QString &text, ReturnGoods *goods, QString *error = nullptr);

// The picker's list: every stock row with its goods' sale price, or those
// whose goods number, name, barcode or pinyin initials contain `text`.
void returnGoodsListSql(const QString &text, QString *sql, QVariantList *binds);

// --- the line editor's arithmetic ------------------------------------------------------------

// The editor's figures: P price, Q quantity, Z discount, H price after
// discount, S amount. Each recalculation follows one box left; false, the
// figures unchanged, when one would be beyond the money type.
struct ReturnFigures {
    Money p, z, h, s;
    qint64 q = 1;
};
bool recalcFromPrice(ReturnFigures &f);
bool recalcFromQuantity(ReturnFigures &f);
bool recalcFromDiscount(ReturnFigures &f);
bool recalcFromDiscounted(ReturnFigures &f);
bool recalcFromAmount(ReturnFigures &f);

// The largest quantity a return line takes.
constexpr qint64 kMaxReturnQuantity = 99999;

// --- posting --------------------------------------------------------------------------------

struct ReturnInput {
    QString shownNumber;   // the bill number the window shows
    QString hykh;
    Money refund;          // R, the amount actually refunded
    bool toCard = false;   // refunded onto the stored-value card, else cash
    QString ratioText;     // the ratio box (stored in jf_bl)
    QString remark;
    QString operatorName;
    QString till;          // the key's till name
};

// A return booked: the bill number written, ΣA and ΣP.
struct ReturnPosted {
    QString number;
    Money due;
    Money points;
};
inline const QString kReturnNotSavedText = QStringLiteral("本次退货没有保存。");
inline const QString kNoReturnLinesText = QStringLiteral("还没有选择退货商品！");
inline const QString kReturnMemberGoneText = QStringLiteral("会员资料库中没有该会员资料，不能退货！");
// The refusal of a return whose goods `spid` are gone.
QString returnGoodsGoneText(const QString &spid);

// Test hook: runs inside the transaction after the member and goods rows
// are locked, before anything is written.
using ReturnHook = std::function<void()>;

// Posts the lines of key shownNumber + till as one write unit: the member
// row and the goods rows locked, the bill number taken (the next free one
// of its day when another till used it), stock back into kcxx and into the
// goods' newest stock row, one xfsp row per line and the xfxx row with
// negative figures, the member's points, visits, total spent and (to the
// card) balance, and a "减少积分" row when points were taken back.
// Refused (a warning) with no lines, the member or a goods item gone, or
// the day's bill numbers used up.
kv::db::Result<ReturnPosted> postMemberReturn(const QSqlDatabase &db, const QSqlDatabase &scratch,
                                              const ReturnInput &in, const ReturnHook &hook = {});

} // namespace kv::gifts
