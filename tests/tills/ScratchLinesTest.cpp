// The till's scratch lines (temp.mdb): the checkout's and the member
// return's goods lines, the gifts chosen for an exchange and the goods
// chosen in the purchasing pickers. Each write is a write unit on the
// scratch file: a line gone since it was read is refused with the window's
// own message and nothing is written; a failure names what was not written
// before the driver's text.
#include "TillsFixture.h"
#include "support/Outcomes.h"

#include "client/core/DbErrors.h"
#include "client/purchasing/ScratchLines.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/MemberReturnStore.h"
#include "client/sales/SaleScratch.h"

#include <functional>

namespace kvtest {
namespace {

using kv::Money;
using kv::sales::Ratio;
using kv::sales::SaleLine;
using kv::sales::ScratchLines;

// Calls the store functions for the scratch tables directly, without windows, on the data module's
// second connection. Two tables serve all of them: tempxfsp takes checkout and return lines,
// templssp takes chosen gifts and picked goods, so the cases must not leave lines for one another.
// The first two tests are loops over cases and separate two outcomes: refused, when the statement
// runs but its line is gone, and failed, when it cannot run at all. The last test follows the
// points through several lines and two bills.
class ScratchLinesTest : public TillsTest {
protected:
    // Copies of a QSqlDatabase refer to the same connection, so the helpers and the functions
    // under test see each other's writes at once.
    QSqlDatabase scratch() const { return DM->FDCon2; }
    qint64 scratchValue(const QString &sql, const QVariantList &binds = {})
    {
        return kv::db::scalar(scratch(), sql, binds).toLongLong();
    }
    void scratchExec(const QString &sql)
    {
        QSqlQuery q(scratch());
        QString err;
        // A fatal assertion leaves only this helper, and needs it to return void; the calling test
        // records the failure and goes on.
        ASSERT_TRUE(kv::db::exec(q, sql, {}, &err)) << err.toStdString();
    }
    // A line whose figures agree with each other: both prices equal, discount 1, and the amount
    // worked out as price times quantity, so "7" with 2 gives 14. Points are not set here, which
    // the last test relies on.
    static SaleLine saleLine(const QString &spid, qint64 sl, const char *price)
    {
        SaleLine l;
        l.spid = spid;
        l.spmc = QStringLiteral("商品") + spid;
        l.dj = l.zhdj = M(price);
        l.zk = Money::fromInt(1);
        l.sl = sl;
        l.hjje = kvtest::within(M(price) * sl);
        return l;
    }
    // The rowid of the newest line of a scratch table.
    qint64 newest(const char *table, const char *id)
    {
        // Takes the highest id for the newest line, so it must be called right after the insert it
        // asks about.
        return scratchValue(QStringLiteral("select max(%1) from %2").arg(QLatin1String(id), QLatin1String(table)));
    }
};

// Two lines, the second deleted meanwhile (another window of this till, a
// picker closed with No): a change or a deletion of it is refused with the
// message the window gives for a list without that line, and the first
// line stays as it was.
TEST_F(ScratchLinesTest, AWriteToALineGoneMeanwhileIsRefusedWithTheWindowsMessage)
{
    // Bill number and till together form the key of the lines.
    const QString key = QStringLiteral("XF202405060001") + till;
    const Ratio ten{false, Money::fromInt(10)};
    // The line functions below share one pattern: two lines are stored, each checked to give no
    // message, and the id of the second is returned. That second line is the one the case deletes
    // and then writes to.
    const auto saleLines = [&] {
        ScratchLines s(scratch());
        EXPECT_EQ(said(s.append(key, saleLine(QStringLiteral("001"), 1, "5"))), QString());
        EXPECT_EQ(said(s.append(key, saleLine(QStringLiteral("002"), 2, "7"))), QString());
        return newest("tempxfsp", "rowid");
    };
    // Return lines go into the same table as the checkout's, hence the same table and id column in
    // newest().
    const auto returnLines = [&] {
        EXPECT_EQ(said(kv::gifts::addReturnLine(scratch(), key, QStringLiteral("001"), QStringLiteral("茶叶"), M("5"),
                                                Money::fromInt(1), ten)),
                  QString());
        EXPECT_EQ(said(kv::gifts::addReturnLine(scratch(), key, QStringLiteral("002"), QStringLiteral("咖啡"), M("7"),
                                                Money::fromInt(1), ten)),
                  QString());
        return newest("tempxfsp", "rowid");
    };
    const auto gifts = [&] {
        for (const char *g : {"G1", "G2"})
            EXPECT_EQ(said(kv::gifts::addPicked(scratch(), {0, QLatin1String(g), QStringLiteral("保温杯"), QString(),
                                                            Money::fromInt(10), 1, Money::fromInt(10)})),
                      QString());
        return newest("templssp", "id");
    };
    // Stored in templssp like the gifts, but through the purchasing functions, which have messages
    // of their own.
    const auto picked = [&] {
        for (const char *g : {"001", "002"})
            EXPECT_EQ(said(kv::purchasing::scratch::append(scratch(), line(QLatin1String(g), 1, "8"))), QString());
        return newest("templssp", "id");
    };
    // Valid figures (3 x 5 = 15), so only the missing line can be the reason for a refusal. The
    // quantity 3 also differs from the stored 1, so a write that hit the other line would show in
    // its sl.
    kv::gifts::ReturnLine returned;
    returned.sl = 3;
    returned.dj = returned.zhdj = M("5");
    returned.zk = Money::fromInt(1);
    returned.hjje = M("15");
    // The same idea for the pickers: 3 x 9 = 27, against lines stored with a quantity of 1.
    kv::purchasing::LineValues values;
    values.price = values.unitPrice = M("9");
    values.discount = Money::fromInt(1);
    values.quantity = 3;
    values.amount = M("27");

    // Storing the lines and acting on them are separate functions, because the loop has to delete
    // the second line between the two.
    const struct {
        const char *what;
        const char *table, *id;
        std::function<qint64()> lines;             // puts two lines in place; the second's id
        std::function<kv::db::Outcome(qint64)> act; // on the line gone
        QString shown;
    } cases[] = {
        {"checkout line changed", "tempxfsp", "rowid", saleLines,
         [&](qint64 id) { return ScratchLines(scratch()).update(id, saleLine(QStringLiteral("002"), 5, "7")); },
         kv::sales::kNoSaleLineToEditText},
        {"checkout line deleted", "tempxfsp", "rowid", saleLines,
         [&](qint64 id) { return ScratchLines(scratch()).remove(id); }, kv::sales::kNoSaleLineToDeleteText},
        {"checkout picker's line deleted", "tempxfsp", "rowid", saleLines,
         [&](qint64 id) { return ScratchLines(scratch()).remove(id, kv::sales::kNoPickedSaleLineText); },
         kv::sales::kNoPickedSaleLineText},
        {"return line changed", "tempxfsp", "rowid", returnLines,
         [&](qint64 id) {
             // Works on a copy, as the id is known only once the case runs and `returned` itself
             // is shared by reference.
             kv::gifts::ReturnLine l = returned;
             l.id = id;
             return kv::gifts::updateReturnLine(scratch(), l);
         },
         kv::gifts::kNoReturnLineToEditText},
        {"return line deleted", "tempxfsp", "rowid", returnLines,
         [&](qint64 id) { return kv::gifts::deleteReturnLine(scratch(), id); }, kv::gifts::kNoReturnLineToDeleteText},
        {"chosen gift changed", "templssp", "id", gifts,
         [&](qint64 id) { return kv::gifts::updatePicked(scratch(), id, 3, Money::fromInt(30)); },
         kv::gifts::kPendingLineGoneText},
        {"chosen gift deleted", "templssp", "id", gifts,
         [&](qint64 id) { return kv::gifts::deletePicked(scratch(), id); }, kv::gifts::kNoPickedLineText},
        {"stock-in picker's line changed", "templssp", "id", picked,
         [&](qint64 id) {
             // The kind of slip decides the wording: the next case makes the same call on the same
             // table with kReturnLines and expects the message for returns.
             return kv::purchasing::scratch::update(scratch(), kv::purchasing::kStockInLines, id, values);
         },
         QStringLiteral("没有要修改入库明细商品！")},
        {"return picker's line changed", "templssp", "id", picked,
         [&](qint64 id) { return kv::purchasing::scratch::update(scratch(), kv::purchasing::kReturnLines, id, values); },
         QStringLiteral("没有要修改退货明细商品！")},
        {"picker's line deleted", "templssp", "id", picked,
         [&](qint64 id) { return kv::purchasing::scratch::remove(scratch(), kv::purchasing::kReturnLines, id); },
         QStringLiteral("表格里没有可删除的明细数据！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QLatin1String(c.table);
        // Emptied first, because the case before leaves its first line behind, and that line would
        // be taken for the lowest id and spoil the count of 1.
        scratchExec(QStringLiteral("delete from ") + table);
        const qint64 gone = c.lines();
        const QString id = QLatin1String(c.id);
        // The lowest id is the first line stored, the one that must not be touched.
        const qint64 kept = scratchValue(QStringLiteral("select min(%1) from %2").arg(id, table));
        const auto keptLine = [&] {
            return kv::db::scalar(scratch(), QStringLiteral("select %1 || '/' || sl from %2 where %1 = ?").arg(id, table),
                                  {kept})
                .toString();
        };
        const QString before = keptLine();
        // The two-text arg() fills %1 and %2 together, and the number then goes to %3.
        scratchExec(QStringLiteral("delete from %1 where %2 = %3").arg(table, id).arg(gone));

        const kv::db::Outcome o = c.act(gone);
        // Refused and not failed: the statement was accepted by the database and simply found no
        // line.
        ASSERT_TRUE(o.isRefused()) << said(o).toStdString();
        EXPECT_EQ(o.refusal().text, c.shown);
        // The operator sees the refusal's text as it is, with nothing put before or after it.
        EXPECT_EQ(kv::client::outcomeText(o), c.shown);
        // One line left means that the first was not deleted and the missing one was not inserted
        // again.
        EXPECT_EQ(scratchValue(QStringLiteral("select count(*) from ") + table), 1);
        EXPECT_EQ(keptLine(), before) << "the line kept is as it was";
        // A refusal must also end its write unit, or the next write on this connection would start
        // inside it.
        EXPECT_FALSE(kv::db::unitOpen(scratch()));
    }
}

// The scratch table cannot be written (here: it is not there): every write
// fails as a whole, says first what was not written, then the driver's
// text, and leaves the lines as they were.
TEST_F(ScratchLinesTest, AFailedScratchWriteSaysWhatWasNotWrittenThenTheDriversText)
{
    const QString key = QStringLiteral("XF202405060001") + till;
    const Ratio ten{false, Money::fromInt(10)};
    ScratchLines s(scratch());
    // Here the cases are additions and writes to a whole bill or table, so no line has to be
    // stored beforehand and no id is passed.
    const struct {
        const char *what;
        const char *table;
        std::function<kv::db::Outcome()> act;
        QString sentence;
    } cases[] = {
        {"checkout line added", "tempxfsp", [&] { return s.append(key, saleLine(QStringLiteral("001"), 1, "5")); },
         kv::sales::kScratchLinesNotSavedText},
        {"checkout lines cleared", "tempxfsp", [&] { return s.clearAll(); }, kv::sales::kScratchLinesNotDeletedText},
        {"checkout lines under a new number", "tempxfsp", [&] { return s.rekey(key, key + QStringLiteral("X")); },
         kv::sales::kScratchLinesNotRekeyedText},
        {"checkout points", "tempxfsp", [&] { return s.setPoints(key, ten); }, kv::sales::kScratchPointsNotSavedText},
        {"return line added", "tempxfsp",
         [&] {
             return kv::gifts::addReturnLine(scratch(), key, QStringLiteral("001"), QStringLiteral("茶叶"), M("5"),
                                             Money::fromInt(1), ten);
         },
         kv::sales::kScratchLinesNotSavedText},
        {"return points", "tempxfsp", [&] { return kv::gifts::recomputeReturnPoints(scratch(), key, ten); },
         kv::sales::kScratchPointsNotSavedText},
        {"gift chosen", "templssp",
         [&] {
             return kv::gifts::addPicked(scratch(), {0, QStringLiteral("G1"), QStringLiteral("保温杯"), QString(),
                                                     Money::fromInt(10), 1, Money::fromInt(10)});
         },
         kv::gifts::kPicksNotSavedText},
        {"chosen gifts cleared", "templssp", [&] { return kv::gifts::clearPicked(scratch()); },
         kv::gifts::kPickedNotDeletedText},
        {"picker's line added", "templssp",
         [&] { return kv::purchasing::scratch::append(scratch(), line(QStringLiteral("001"), 1, "8")); },
         kv::purchasing::kLinesNotSavedText},
        {"picker's lines cleared", "templssp", [&] { return kv::purchasing::scratch::clear(scratch()); },
         kv::purchasing::kLinesNotDeletedText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QLatin1String(c.table);
        // The rename takes the table away for the length of one write, and its lines stay in it
        // under the other name. Both %1 are replaced by the same name: tempxfsp becomes
        // tempxfsp_away.
        scratchExec(QStringLiteral("alter table %1 rename to %1_away").arg(table));
        const kv::db::Outcome o = c.act();
        // Put back before anything is asserted. A failing ASSERT leaves the test at once, and the
        // table would otherwise stay under the wrong name.
        scratchExec(QStringLiteral("alter table %1_away rename to %1").arg(table));
        ASSERT_TRUE(o.isFailed()) << said(o).toStdString();
        EXPECT_EQ(o.what(), c.sentence);
        const QString shown = kv::client::outcomeText(o);
        // Our sentence comes first, set off from the driver's text by an empty line (\r\r).
        EXPECT_TRUE(shown.startsWith(c.sentence + QStringLiteral("\r\r"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(table)) << "the driver's text follows: " << shown.toStdString();
        // A missing table is an error on a working connection, so the text for a lost database
        // must not appear.
        EXPECT_FALSE(shown.contains(kv::client::kDatabaseLostText)) << shown.toStdString();
        EXPECT_FALSE(kv::db::unitOpen(scratch()));
    }
}

// The points of every line of a bill change together, each worked out from
// its own amount; the lines of another bill keep theirs.
TEST_F(ScratchLinesTest, NewPointsReachEveryLineOfTheBillOnly)
{
    const QString key = QStringLiteral("XF202405060001") + till;
    ScratchLines s(scratch());
    // The amounts are 5.55 x 1 = 5.55 here and 7 x 3 = 21 for the next line. With the quantity 3,
    // points taken from the price instead of the amount would come out wrong.
    ASSERT_EQ(said(s.append(key, saleLine(QStringLiteral("001"), 1, "5.55"))), QString());
    ASSERT_EQ(said(s.append(key, saleLine(QStringLiteral("002"), 3, "7"))), QString());
    // Same table, different key: the line that must not be reached.
    ASSERT_EQ(said(s.append(QStringLiteral("other"), saleLine(QStringLiteral("003"), 1, "9"))), QString());
    // One point for each 3 of the amount: 5.55 / 3 = 1.85 and 21 / 3 = 7.
    ASSERT_EQ(said(s.setPoints(key, Ratio{false, M("3")})), QString());
    const auto lines = *s.lines(key);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].line.sdjf, M("1.85"));
    EXPECT_EQ(lines[1].line.sdjf, M("7"));
    // Still the zero that the line was stored with.
    EXPECT_EQ(s.lines(QStringLiteral("other"))->first().line.sdjf, Money());
    // With the flag set and a zero ratio the points become 0, and no division by that zero may get
    // in the way. The second line had 7 before, so its 0 shows that old points are overwritten and
    // not kept.
    ASSERT_EQ(said(s.setPoints(key, Ratio{true, Money()})), QString());
    EXPECT_EQ(s.lines(key)->at(1).line.sdjf, Money());
}

} // namespace
} // namespace kvtest
