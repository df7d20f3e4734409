// Every posting that changes stored figures by adding to them keeps all
// four decimals of figures as large as 9000000000000.1234 (more than a
// double holds): members, stock rows and the supplier's account stand at
// that figure, each posting moves them by a cent (a count card by one use),
// and each figure it changes reads exactly what it should, in the
// database's own text. The postings that write a figure computed here (the
// cost price, a bill's points, a zeroing) are in the table too. The
// transfer's check of the balance holds at that size: the whole balance
// moves, 0.0001 more is refused.
//
// The same postings on figures stored as NULL (a file restored from an
// older installation, a hand edit): the missing figure counts as 0, so
// nothing the posting adds is lost on it.
#include "TillsFixture.h"

#include "client/members/BillDelete.h"
#include "client/members/MemberOps.h"
#include "client/purchasing/SupplierStore.h"
#include "client/sales/BillEditStore.h"
#include "client/sales/CardPostings.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/MemberReturnStore.h"
#include "client/sales/SalePosting.h"

#include <functional>
#include <ostream>

namespace kvtest {
namespace {

using kv::db::Outcome;

// The figure every changed column stands at before the posting.
const QString kLarge = QStringLiteral("9000000000000.1234");

// Declared ahead because FigureCase's functions take the fixture by reference, while the fixture
// in turn is parameterised by FigureCase. A reference in a function signature needs no complete
// type.
class ExactFiguresTest;

// Columns of one row after the posting, as the database gives them (joined
// by a space), e.g. {"knye, hyjf", "hyxx where hykh = 'V1'", "… …"}.
struct Figures {
    // Must be separated by exactly a comma and one space, as eachColumn() splits there. An
    // expression such as the group_concat below works for reading as long as it holds no such
    // pair. In fromNull the entries have to be plain column names, since setNull() also assigns to
    // them.
    const char *columns;
    // The table name, one space, then the where clause: setNull() cuts at the first space to build
    // its update. It is read as UTF-8, since the clause may hold a supplier's Chinese name.
    const char *from;
    // Compared as text, so the trailing zeros of a decimal column count: "0.0100" matches where
    // "0.01" would not.
    const char *expected;
};

// Filled as an aggregate in the order of its members, so a case may leave out the last ones. A
// case without fromNull runs in the first suite only; one that has fromNull but no refusal writes
// {} in the refusal's place.
struct FigureCase {
    // Becomes part of the test's name in GoogleTest, so it has to be unique in the table and made
    // of letters and digits.
    const char *name;
    // Must hold something callable even when there is nothing to add, because run() calls it
    // unconditionally and an empty std::function throws. The table passes a lambda that does
    // nothing.
    std::function<void(ExactFiguresTest &)> seed; // rows of its own, beyond the fixture's
    std::function<Outcome(ExactFiguresTest &)> post;
    QList<Figures> figures;
    // Looked at only in the run on stored figures. The figures are read after a refusal as well,
    // which is what shows that nothing was changed.
    QString refusal; // when not empty: the posting's refusal (it changes nothing)
    // The same posting where each column named here is NULL in its row
    // (after the seed): what those columns read after it.
    QList<Figures> fromNull;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const FigureCase &c, std::ostream *os) { *os << c.name; }

class ExactFiguresTest : public TillsTest, public ::testing::WithParamInterface<FigureCase> {
public:
    // Static, because the cases are collected while the tests are being registered, before a
    // fixture object exists. The lambdas therefore receive the fixture as an argument when they
    // run.
    static QList<FigureCase> table();

protected:
    // Levels of each card kind, members of each kind, goods with a stock row
    // of supplier 甲, and 甲's account: every figure at kLarge.
    void SetUp() override
    {
        TillsTest::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failed base SetUp()
        // would otherwise carry on here and run these inserts without a usable database.
        if (HasFatalFailure())
            return;
        // The level names in these three inserts are the ones the members below carry in czk, jck
        // and zkk; the two have to stay in step.
        exec("insert into hyczk (czkjb, yhl) values ('金卡', 0)");
        exec("insert into hyjck (jckjb, ljxf, cs) values ('十次卡', 1, 1)");
        exec("insert into hyzkk (zkkjb, zk) values ('银卡', 1)");
        // The three texts are the levels in zkk, czk and jck, with 不使用 for a kind the member does
        // not have. V1 and V2 hold stored value, so one can transfer to the other; C1 has a count
        // card, D1 a discount card, N1 none of them.
        member("V1", "不使用", "金卡", "不使用");
        member("V2", "不使用", "金卡", "不使用");
        member("C1", "不使用", "不使用", "十次卡");
        member("D1", "银卡", "不使用", "不使用");
        member("N1", "不使用", "不使用", "不使用");
        addSupplier(QStringLiteral("甲"));
        // One arg() call replaces each occurrence of %1, so a single value fills all six amounts.
        exec(large("insert into ghsyfyt (ghs, yfje, yf, wfje, ytje, yt, wtje) values ('甲', %1, %1, %1, %1, %1, %1)"));
        // A01 for the sales and returns (ten in stock), B01 for the stock-ins
        // (one in stock: the new cost is the mean of two).
        goods("A01", 10);
        goods("B01", 1);
    }

    // For statements whose only placeholder is %1, which may occur several times. The figure goes
    // in as text, so the database parses the decimals itself and they do not pass through a double
    // on the way.
    static QString large(const char *sql) { return QString::fromUtf8(sql).arg(kLarge); }
    // `pattern` filled with each column of `f`, joined by ", ".
    static QString eachColumn(const Figures &f, const char *pattern)
    {
        // For "knye, hyjf" and the pattern "%1 = NULL" this gives "knye = NULL, hyjf = NULL",
        // ready for an update's set list; with the ifnull pattern it gives the arguments of a
        // concat_ws.
        QStringList out;
        for (const QString &c : QString::fromLatin1(f.columns).split(QStringLiteral(", ")))
            out << QString::fromLatin1(pattern).arg(c);
        return out.join(QStringLiteral(", "));
    }
    // Each column of `f` as the database gives it, NULL as "NULL".
    QString stored(const Figures &f)
    {
        // concat_ws leaves NULL arguments out, so without the ifnull a column still NULL would
        // vanish and the rest would close up. Joining in the server also turns the decimals into
        // text there, so the comparison sees all four places and no double rounds them.
        return value(QStringLiteral("select concat_ws(' ', %1) from %2")
                         .arg(eachColumn(f, "ifnull(%1, 'NULL')"), QString::fromUtf8(f.from)))
            .toString();
    }
    void expectFigures(const QList<Figures> &figures)
    {
        // EXPECT rather than ASSERT, so one wrong row does not hide the state of the others the
        // posting touched.
        for (const Figures &f : figures)
            EXPECT_EQ(stored(f).toStdString(), std::string(f.expected)) << f.columns << " from " << f.from;
    }
    // The case's posting after its seed and its figures read after it; from
    // NULL: the columns of its fromNull set NULL first.
    void run(const FigureCase &c, bool fromNull)
    {
        // The order matters: the seed may itself book a slip, and it may put the account back to
        // kLarge afterwards, so columns set NULL before it would be filled again.
        c.seed(*this);
        // Some seeds assert that their own slip was booked. The assertion leaves only the seed's
        // lambda, so the case has to be ended here.
        if (HasFatalFailure())
            return;
        if (fromNull)
            setNull(c.fromNull);
        const Outcome o = c.post(*this);
        // With NULL figures the posting is expected to succeed, whatever the refusal says. On a
        // failure the message shows the refusal's text or the database's error, so the cause can
        // be read from the test's output.
        if (!fromNull && !c.refusal.isEmpty())
            EXPECT_EQ(o.refusal().text.toStdString(), c.refusal.toStdString());
        else
            EXPECT_TRUE(o.ok()) << (o.isRefused() ? o.refusal().text : o.what() + QLatin1Char(' ') + o.error().text())
                                       .toStdString();
        // The same columns can expect different values in the two runs: a sale of 0.01 leaves
        // ljxfje at 9000000000000.1334 from kLarge, but at 0.0100 from NULL.
        expectFigures(fromNull ? c.fromNull : c.figures);
    }
    // The columns of each of `figures` set NULL in their row.
    void setNull(const QList<Figures> &figures)
    {
        for (const Figures &f : figures) {
            const QString from = QString::fromUtf8(f.from);
            // For "hyxx where hykh = 'V1'" and "knye, hyjf" this runs "update hyxx set knye =
            // NULL, hyjf = NULL where hykh = 'V1'". The first section is the table, the second all
            // that follows the first space. A clause that matches several rows would empty them
            // all.
            exec(QStringLiteral("update %1 set %2 %3")
                     .arg(from.section(QLatin1Char(' '), 0, 0), eachColumn(f, "%1 = NULL"),
                          from.section(QLatin1Char(' '), 1)));
        }
    }
    void member(const char *hykh, const char *zkk, const char *czk, const char *jck)
    {
        // %5 puts kLarge into seven columns. Only ljxfcs, the last one, starts at a small whole
        // number, 3, which the NULL cases replace before they check it.
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, knye, sycs, hyjf, ljxfje, "
                            "ljczje, ljczcs, ljxfdhxj, ljxfcs) values ('%1', '会员%1', '%1', '可用', '2024-01-02', "
                            "'%2', '%3', '%4', %5, %5, %5, %5, %5, %5, %5, 3)")
                 .arg(QLatin1String(hykh), QString::fromUtf8(zkk), QString::fromUtf8(czk), QString::fromUtf8(jck),
                      kLarge));
    }
    void goods(const char *bh, int stock)
    {
        // The number, name and barcode follow one pattern here, in the stock row below and in
        // slipLine(), so that all three speak of the same goods. The cost price cbj stands at
        // kLarge, which puts the averaging of a stock-in to the test at that size.
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, spgg, dw, sj, kcsl, cbj) values "
                            "('%1', '商品%1', '', '69%1', '箱', '个', 0.01, %2, %3)")
                 .arg(QLatin1String(bh))
                 .arg(stock)
                 .arg(kLarge));
        // The stock row starts with the same number of units as the goods, so a posting that moves
        // one unit shows in both rksl and kcsl. Its units sold, xfsl, stand at kLarge.
        exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values "
                            "('%1', '商品%1', '69%1', '甲', %2, %3)")
                 .arg(QLatin1String(bh))
                 .arg(stock)
                 .arg(kLarge));
    }
    // A slip line of one unit at `amount`.
    static SlipLine slipLine(const char *spid, const char *amount)
    {
        SlipLine l;
        l.spid = QString::fromLatin1(spid);
        l.spmc = QStringLiteral("商品") + l.spid;
        l.sptm = QStringLiteral("69") + l.spid;
        l.spgg = QStringLiteral("箱");
        l.dw = QStringLiteral("个");
        // With one unit and a discount of 1, price, unit price and amount are the same figure, so
        // the line agrees with itself whatever amount a case passes.
        l.values.price = l.values.unitPrice = l.values.amount = M(amount);
        l.values.discount = M("1");
        l.values.quantity = 1;
        return l;
    }

    Outcome sale(const char *hykh, kv::sales::Payment payment)
    {
        kv::sales::SaleLine l;
        l.spid = QStringLiteral("A01");
        l.spmc = QStringLiteral("商品A01");
        l.sl = 1;
        // One unit at 0.01 without a discount. The line's 0.01 points match what the ratio of 1
        // gives, and the line's total matches the request's amount and due.
        l.dj = l.zhdj = l.hjje = l.sdjf = M("0.01");
        l.zk = M("1");
        kv::sales::SaleRequest r;
        r.xfid = QStringLiteral("XF201810080001");
        r.hykh = QString::fromLatin1(hykh);
        r.till = till;
        r.czy = op;
        r.ratioText = QStringLiteral("1");
        r.lines = {l};
        r.amount = r.due = M("0.01");
        r.payment = payment;
        r.now = QDateTime(day, QTime(10, 0));
        // postSale() returns a result that also carries the posted sale; only its outcome is kept,
        // so all postings fit the one signature in FigureCase.
        return kv::sales::postSale(db, r);
    }
    Outcome topUp(const char *hykh, bool countCard)
    {
        kv::sales::TopUpRequest r;
        r.hykh = QString::fromLatin1(hykh);
        r.countCard = countCard;
        r.amount = M("0.01");
        r.amountText = QStringLiteral("0.01");
        // Dereferenced without a check, so the text has to be a ratio that parseRatio() accepts.
        // At 1, the 0.01 paid in brings 0.01 points.
        r.ratio = *kv::sales::parseRatio(QStringLiteral("1"));
        r.czy = op;
        return kv::sales::postTopUp(db, r);
    }
    Outcome countUse()
    {
        kv::sales::CountUseRequest r;
        r.xfid = QStringLiteral("XF201810080001");
        r.hykh = QStringLiteral("C1");
        // One use at 0.01 each: sycs goes from 9000000000000.1234 to 8999999999999.1234 while hyjf
        // gains 0.01, so whole units and cents are both seen to move.
        r.uses = M("1");
        r.usesText = QStringLiteral("1");
        r.perUse = M("0.01");
        r.czy = op;
        r.now = QDateTime(day, QTime(10, 0));
        return kv::sales::postCountUse(db, r);
    }
    Outcome memberReturn(bool toCard)
    {
        // The lines of a return are gathered in the scratch database and the posting reads them
        // from there, so both calls must get the same connection.
        const QSqlDatabase scratch = kv::sales::scratchDatabase();
        const QString no = QStringLiteral("XF201810080001");
        // The lines are filed under the number followed by the till. The posting gets these two
        // separately, in shownNumber and till, so they must be the same values as in this key.
        const Outcome line = kv::gifts::addReturnLine(scratch, no + till, QStringLiteral("A01"),
                                                      QStringLiteral("商品A01"), M("0.01"), M("1"),
                                                      *kv::sales::parseRatio(QStringLiteral("1")));
        if (!line.ok())
            return line;
        kv::gifts::ReturnInput in;
        in.shownNumber = no;
        in.hykh = QStringLiteral("V1");
        in.refund = M("0.01");
        in.toCard = toCard;
        in.ratioText = QStringLiteral("1");
        in.operatorName = op;
        in.till = till;
        return kv::gifts::postMemberReturn(db, scratch, in);
    }
    Outcome transfer(const char *amount)
    {
        // The amount goes in both as a figure and as text. Both come from the one argument and so
        // cannot differ.
        return kv::members::transferBalance(db, QStringLiteral("V1"), QStringLiteral("V2"), M(amount),
                                            QString::fromLatin1(amount), op);
    }
    // A bill of the member: 0.01 paid by the card (a stored-value member) or
    // in cash, 0.01 points, one unit of A01.
    void bill(const char *hykh, bool byCard)
    {
        // Written straight into the tables instead of through postSale(), so the member, the stock
        // row and the goods still stand at their starting figures when the bill is deleted. The
        // whole 0.01 is in either czk or xj, and the two add up to xfje.
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czk, xj, czy, jf_bl) values "
                            "('XF201810080001', '%1', '2018-10-08 10:00:00', 0.01, 0.01, 0.01, %2, %3, '%4', '1')")
                 .arg(QLatin1String(hykh), QLatin1String(byCard ? "0.01" : "0"), QLatin1String(byCard ? "0" : "0.01"),
                      op));
        exec(QStringLiteral("insert into xfsp (xfid, xfrq, hykh, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf) values "
                            "('XF201810080001', '2018-10-08 10:00:00', '%1', 'A01', '商品A01', 0.01, 1, 1, 0.01, 0.01, "
                            "0.01)")
                 .arg(QLatin1String(hykh)));
    }
    // A stock-in (purchase return) of one line at `amount` from 甲.
    Outcome stockInOf(const char *amount, const QString &way = kPayNow, const char *paid = "0")
    {
        const QString no = QStringLiteral("RK201810080001");
        // The posting books the lines waiting under this number and till, so they have to be added
        // first. If that fails, its outcome is returned and the case reports it in place of the
        // posting's. B01 is used because its single unit keeps the new cost easy to follow.
        const Outcome pending = addPendingLines(db, kStockInLines, no, till, {slipLine("B01", amount)});
        return pending.ok() ? postStockInSlip(db, stockIn(no, QStringLiteral("甲"), way, paid)) : pending;
    }
    Outcome returnOf(const char *amount, const QString &way = kPayNow, const char *refunded = "0")
    {
        const QString no = QStringLiteral("TH201810080001");
        // Works like the stock-in, with the lines of a return and A01, of which ten are in stock.
        const Outcome pending = addPendingLines(db, kReturnLines, no, till, {slipLine("A01", amount)});
        return pending.ok() ? postReturnSlip(db, returnSlip(no, QStringLiteral("甲"), way, refunded)) : pending;
    }
};

QList<FigureCase> ExactFiguresTest::table()
{
    using kv::sales::Payment;
    using T = ExactFiguresTest;
    // Stands in for a seed where the fixture's own rows are enough.
    const auto none = [](T &) {};
    // Supplier 甲's account back at kLarge after a slip was booked.
    const auto largeAccount = [](T &t) {
        // The seed's slip has already moved the account by 0.01. Without this, deleting the slip
        // would bring it back to exactly kLarge, and the expected 9000000000000.1134 would not be
        // reached. There is no where clause, so each row of the table is set.
        t.exec(large("update ghsyfyt set yfje = %1, yf = %1, wfje = %1, ytje = %1, yt = %1, wtje = %1"));
    };
    // Deletes the bill number that bill() inserts, so a case using it needs bill() as its seed.
    const auto deleteTheBill = [](T &t) {
        return kv::members::deleteBill(t.db, QStringLiteral("XF201810080001"), t.op);
    };
    // String literals live as long as the program, so the Figures can keep these pointers after
    // table() has returned. Each is written in the form that setNull() takes apart.
    const char *v1 = "hyxx where hykh = 'V1'";
    const char *v2 = "hyxx where hykh = 'V2'";
    const char *c1 = "hyxx where hykh = 'C1'";
    const char *account = "ghsyfyt where ghs = '甲'";
    const char *stockA01 = "sprkinfo where spid = 'A01'";
    const char *stockB01 = "sprkinfo where spid = 'B01'";
    const char *goodsA01 = "kcxx where bh = 'A01'";
    const char *goodsB01 = "kcxx where bh = 'B01'";
    // A sale of 0.01 (one unit of A01, 0.01 points) to V1, whose balance
    // and counters are NULL, from a stock row whose units sold are NULL.
    const QList<Figures> saleFromNull{{"knye, ljxfje, hyjf, ljxfcs", v1, "0.0000 0.0100 0.0100 1"},
                                      {"xfsl", stockA01, "1.0000"}};
    // One unit of A01 back onto a stock row and goods holding NULL.
    const QList<Figures> stockBackFromNull{{"rksl, xfsl", stockA01, "1 0.0000"}, {"kcsl", goodsA01, "1"}};
    // Worked costs: a second unit of B01 at 0.01 makes (9000000000000.1234 + 0.01) / 2 =
    // 4500000000000.0667, and at 0.02 it makes 4500000000000.0717. For a slip paid at once the due
    // and paid totals both rise and wfje stays; for 0.02 on account with 0.01 paid, yfje rises by
    // 0.02, yf and wfje by 0.01 each. Deletions expect the opposite signs, so from NULL they end
    // below zero.
    return {
        {"SaleDirectByCard", none, [](T &t) { return t.sale("V1", Payment::Direct); },
         {{"knye, ljxfje, hyjf", v1, "9000000000000.1134 9000000000000.1334 9000000000000.1334"},
          {"rksl, xfsl", stockA01, "9 9000000000001.1234"}},
         {},
         saleFromNull},
        {"SaleSettledByCard", none, [](T &t) { return t.sale("V1", Payment::SettlementCard); },
         {{"knye, ljxfje, hyjf", v1, "9000000000000.1134 9000000000000.1334 9000000000000.1334"},
          {"rksl, xfsl", stockA01, "9 9000000000001.1234"}},
         {},
         saleFromNull},
        {"SaleSettledInCash", none, [](T &t) { return t.sale("V1", Payment::SettlementCash); },
         {{"knye, ljxfje, hyjf", v1, "9000000000000.1234 9000000000000.1334 9000000000000.1334"}},
         {},
         saleFromNull},
        {"TopUpStoredValue", none, [](T &t) { return t.topUp("V1", false); },
         {{"knye, ljczje, ljczcs, hyjf", v1,
           "9000000000000.1334 9000000000000.1334 9000000000001.1234 9000000000000.1334"}},
         {},
         {{"knye, ljczje, ljczcs, hyjf", v1, "0.0100 0.0100 1.0000 0.0100"}}},
        {"TopUpCountCard", none, [](T &t) { return t.topUp("C1", true); },
         {{"sycs, ljczje, ljczcs, hyjf", c1,
           "9000000000000.1334 9000000000000.1334 9000000000001.1234 9000000000000.1334"}},
         {},
         {{"sycs, ljczje, ljczcs, hyjf", c1, "0.0100 0.0100 1.0000 0.0100"}}},
        {"CountCardUse", none, [](T &t) { return t.countUse(); },
         {{"sycs, hyjf", c1, "8999999999999.1234 9000000000000.1334"}},
         {},
         {{"hyjf, ljxfcs", c1, "0.0100 1"}}},
        {"MemberReturnInCash", none, [](T &t) { return t.memberReturn(false); },
         {{"knye, ljxfje, hyjf", v1, "9000000000000.1234 9000000000000.1134 9000000000000.1134"},
          {"rksl, xfsl", stockA01, "11 8999999999999.1234"}},
         {},
         QList<Figures>{{"ljxfje, hyjf, ljxfcs", v1, "-0.0100 -0.0100 1"}} + stockBackFromNull},
        {"MemberReturnToCard", none, [](T &t) { return t.memberReturn(true); },
         {{"knye, ljxfje, hyjf", v1, "9000000000000.1334 9000000000000.1134 9000000000000.1134"},
          {"rksl, xfsl", stockA01, "11 8999999999999.1234"}},
         {},
         QList<Figures>{{"knye, ljxfje, hyjf, ljxfcs", v1, "0.0100 -0.0100 -0.0100 1"}} + stockBackFromNull},
        {"PointsExchange",
         [](T &t) {
             t.exec("insert into dhsp (spid, spmc, kcsl, dhjf) values ('G1', '雨伞', 5, 0.01)");
             // jfid_bak is the number with the till behind it, and the posting below finds the row
             // by that text. The 0.01 in zjf is what V1's points lose.
             t.exec("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sptm, jf, sl, zjf, czy) values "
                    "('2018-10-08 09:00:00', '2018-10-08 09:00:00TILL1', 'V1', 'G1', '雨伞', '', 0.01, 1, 0.01, '')");
         },
         [](T &t) {
             return kv::gifts::saveExchange(t.db, QStringLiteral("2018-10-08 09:00:00TILL1"), QStringLiteral("V1"),
                                            t.op);
         },
         {{"hyjf", v1, "9000000000000.1134"}}},
        {"TransferOfACent", none, [](T &t) { return t.transfer("0.01"); },
         {{"knye", v1, "9000000000000.1134"}, {"knye", v2, "9000000000000.1334"}},
         {},
         {{"knye", v2, "0.0100"}}},
        {"TransferOfTheWholeBalance", none, [](T &t) { return t.transfer("9000000000000.1234"); },
         {{"knye", v1, "0.0000"}, {"knye", v2, "18000000000000.2468"}},
         {},
         {{"knye", v2, "9000000000000.1234"}}},
        {"TransferOfMoreThanTheBalance", none, [](T &t) { return t.transfer("9000000000000.1235"); },
         {{"knye", v1, "9000000000000.1234"}, {"knye", v2, "9000000000000.1234"}},
         kv::members::kTransferTooMuchText},
        {"BillDeletedStoredValue", [](T &t) { t.bill("V1", true); },
         deleteTheBill,
         {{"knye, ljxfje, hyjf", v1, "9000000000000.1334 9000000000000.1134 9000000000000.1134"},
          {"rksl, xfsl", stockA01, "11 8999999999999.1234"}},
         {},
         QList<Figures>{{"knye, ljxfje, hyjf, ljxfcs", v1, "0.0100 -0.0100 -0.0100 -1"}} + stockBackFromNull},
        {"BillDeletedDiscountCard", [](T &t) { t.bill("D1", false); },
         deleteTheBill,
         {{"ljxfje, hyjf", "hyxx where hykh = 'D1'", "9000000000000.1134 9000000000000.1134"},
          {"rksl, xfsl", stockA01, "11 8999999999999.1234"}},
         {},
         QList<Figures>{{"ljxfje, hyjf, ljxfcs", "hyxx where hykh = 'D1'", "-0.0100 -0.0100 -1"}}
             + stockBackFromNull},
        {"BillDeletedWithoutCard", [](T &t) { t.bill("N1", false); },
         deleteTheBill,
         {{"sycs, hyjf", "hyxx where hykh = 'N1'", "9000000000000.1334 9000000000000.1134"}},
         {},
         {{"sycs, hyjf, ljxfcs", "hyxx where hykh = 'N1'", "0.0100 -0.0100 -1"}}},
        {"BillPointsEdited",
         [](T &t) {
             t.exec("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czy, jf_bl) values "
                    "('XF201810080001', 'V1', '2018-10-08 10:00:00', 0, 0, 0, '系统管理员', '10')");
             // The lines start with no points and the bill with a ratio of 10. Edited to a ratio
             // of 1, each line's points equal its hjje, and the bill's are their sum:
             // 9000000000000.1234 + 0.01 = 9000000000000.1334. A double could not hold that sum to
             // the last place.
             t.exec(large("insert into xfsp (xfid, xfrq, hykh, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf) values "
                          "('XF201810080001', '2018-10-08 10:00:00', 'V1', 'A01', '商品A01', %1, 1, 1, %1, %1, 0), "
                          "('XF201810080001', '2018-10-08 10:00:00', 'V1', 'A01', '商品A01', 0.01, 1, 1, 0.01, "
                          "0.01, 0)"));
         },
         [](T &t) {
             return kv::gifts::saveBillPoints(t.db, {QStringLiteral("XF201810080001"), QStringLiteral("1"), t.op,
                                                     QString(), QStringLiteral("10")});
         },
         {{"sdjf", "xfxx where xfid = 'XF201810080001'", "9000000000000.1334"},
          {"group_concat(sdjf order by id separator ' ')", "xfsp where xfid = 'XF201810080001'",
           "9000000000000.1234 0.0100"}}},
        {"StockInPaidNow", none, [](T &t) { return t.stockInOf("0.01"); },
         {{"yfje, yf, wfje", account, "9000000000000.1334 9000000000000.1334 9000000000000.1234"},
          {"kcsl, cbj", goodsB01, "2 4500000000000.0667"}},
         {},
         {{"yfje, yf", account, "0.0100 0.0100"}, {"kcsl", goodsB01, "1"}, {"rksl", stockB01, "1"}}},
        {"StockInPartlyPaid", none, [](T &t) { return t.stockInOf("0.02", kOnAccount, "0.01"); },
         {{"yfje, yf, wfje", account, "9000000000000.1434 9000000000000.1334 9000000000000.1334"},
          {"kcsl, cbj", goodsB01, "2 4500000000000.0717"}},
         {},
         {{"yfje, yf, wfje", account, "0.0200 0.0100 0.0100"}}},
        {"StockInDeleted",
         [largeAccount](T &t) {
             // The slip must be booked for real, since its deletion is what is tested. It leaves
             // two units at 4500000000000.0667; taking out one at 0.01 leaves 9000000000000.1234
             // for the other, the cost expected below.
             ASSERT_TRUE(t.stockInOf("0.01").ok());
             largeAccount(t);
         },
         [](T &t) { return deleteStockInSlip(t.db, QStringLiteral("RK201810080001")); },
         {{"yfje, yf, wfje", account, "9000000000000.1134 9000000000000.1134 9000000000000.1234"},
          {"kcsl, cbj", goodsB01, "1 9000000000000.1234"}},
         {},
         {{"yfje, yf", account, "-0.0100 -0.0100"}, {"rksl", stockB01, "-1"}, {"kcsl", goodsB01, "-1"}}},
        {"PurchaseReturnRefundedNow", none, [](T &t) { return t.returnOf("0.01"); },
         {{"ytje, yt, wtje", account, "9000000000000.1334 9000000000000.1334 9000000000000.1234"}},
         {},
         {{"ytje, yt", account, "0.0100 0.0100"}}},
        {"PurchaseReturnPartlyRefunded", none, [](T &t) { return t.returnOf("0.02", kOnAccount, "0.01"); },
         {{"ytje, yt, wtje", account, "9000000000000.1434 9000000000000.1334 9000000000000.1334"}},
         {},
         {{"ytje, yt, wtje", account, "0.0200 0.0100 0.0100"}}},
        {"PurchaseReturnDeleted",
         [largeAccount](T &t) {
             ASSERT_TRUE(t.returnOf("0.01").ok());
             // Only the account is put back; the stock keeps what the return slip did to it.
             largeAccount(t);
         },
         [](T &t) { return deleteReturnSlip(t.db, QStringLiteral("TH201810080001")); },
         {{"ytje, yt, wtje", account, "9000000000000.1134 9000000000000.1134 9000000000000.1234"}},
         {},
         {{"ytje, yt", account, "-0.0100 -0.0100"}, {"rksl", stockA01, "1"}, {"kcsl", goodsA01, "1"}}},
        {"SupplierPaid",
         [](T &t) {
             // The slip's total is twice kLarge, so that paid and unpaid, both at kLarge, add up
             // to it. Paying 0.01 then moves a cent from wfje to yf, on the slip and on the
             // account, and leaves yfje alone.
             t.exec(large("insert into rkd (rkid, rkrq, ghs, fkfs, czy, yfje, yf, wfje) values ('RK201810080001', "
                          "'2018-10-08', '甲', '挂帐', '系统管理员', 18000000000000.2468, %1, %1)"));
         },
         [](T &t) {
             return paySupplier(t.db, {QStringLiteral("RK201810080001"), QStringLiteral("FK201810080001"), M("0.01"),
                                       QString(), t.day, t.op});
         },
         {{"yfje, yf, wfje", account, "9000000000000.1234 9000000000000.1334 9000000000000.1134"},
          {"yf, wfje", "rkd where rkid = 'RK201810080001'", "9000000000000.1334 9000000000000.1134"}},
         {},
         {{"yf, wfje", account, "0.0100 -0.0100"}, {"yf", "rkd where rkid = 'RK201810080001'", "0.0100"}}},
        {"SupplierRefunded",
         [](T &t) {
             // The mirror of the payment above: refunded and outstanding add up to ytje, and 0.01
             // received moves from wtje to yt.
             t.exec(large("insert into thd (thid, thrq, ghs, tkfs, czy, ytje, yt, wtje) values ('TH201810080001', "
                          "'2018-10-08', '甲', '挂帐', '系统管理员', 18000000000000.2468, %1, %1)"));
         },
         [](T &t) {
             return receiveSupplierRefund(t.db, {QStringLiteral("TH201810080001"), QStringLiteral("TK201810080001"),
                                                 M("0.01"), QString(), t.day, t.op, QString()});
         },
         {{"ytje, yt, wtje", account, "9000000000000.1234 9000000000000.1334 9000000000000.1134"},
          {"yt, wtje", "thd where thid = 'TH201810080001'", "9000000000000.1334 9000000000000.1134"}},
         {},
         {{"yt, wtje", account, "0.0100 -0.0100"}, {"yt", "thd where thid = 'TH201810080001'", "0.0100"}}},
        // 甲 renamed to the name of a deleted supplier whose account and
        // stock row of A01 are still there: the two are added up.
        {"SupplierRenamedOntoADeletedOne",
         [](T &t) {
             t.exec(large("insert into ghsyfyt (ghs, yfje, yf, wfje, ytje, yt, wtje) values "
                          "('乙', %1, %1, %1, %1, %1, %1)"));
             // Two units here and 甲's ten make the twelve expected after the renaming. Until then
             // A01 has two stock rows, so the NULL case names ghs '乙' as well: by spid alone it
             // would empty 甲's row too, and the figures to be carried over would be lost.
             t.exec(large("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values "
                          "('A01', '商品A01', '69A01', '乙', 2, %1)"));
         },
         [](T &t) { return editSupplier(t.db, QStringLiteral("甲"), {QStringLiteral("乙")}); },
         {{"yfje, yf, wfje, ytje, yt, wtje", "ghsyfyt where ghs = '乙'",
           "18000000000000.2468 18000000000000.2468 18000000000000.2468 18000000000000.2468 18000000000000.2468 "
           "18000000000000.2468"},
          {"rksl, xfsl", stockA01, "12 18000000000000.2468"}},
         {},
         {{"yfje, yf, wfje, ytje, yt, wtje", "ghsyfyt where ghs = '乙'",
           "9000000000000.1234 9000000000000.1234 9000000000000.1234 9000000000000.1234 9000000000000.1234 "
           "9000000000000.1234"},
          {"rksl, xfsl", "sprkinfo where spid = 'A01' and ghs = '乙'", "10 9000000000000.1234"}}},
        {"PointsZeroed", none,
         [](T &t) { return kv::members::zeroCounter(t.db, kv::members::Counter::Points, {"V1"}, t.op); },
         {{"hyjf", v1, "0.0000"}, {"jf", "hyjfinfo where hykh = 'V1'", "-9000000000000.1234"}}},
        {"BalanceZeroed", none,
         [](T &t) { return kv::members::zeroCounter(t.db, kv::members::Counter::Balance, {"V1"}, t.op); },
         {{"knye", v1, "0.0000"}}},
    };
}

TEST_P(ExactFiguresTest, ChangesEveryFigureToTheLastDecimal) { run(GetParam(), false); }

// The generator names each test after its case, so a single posting can be picked with a filter;
// otherwise the tests would just be numbered.
INSTANTIATE_TEST_SUITE_P(Postings, ExactFiguresTest, ::testing::ValuesIn(ExactFiguresTest::table()),
                         [](const ::testing::TestParamInfo<FigureCase> &i) { return std::string(i.param.name); });

// The cases with figures stored as NULL.
class NullFiguresTest : public ExactFiguresTest {
public:
    // Hides the base's table() and keeps only the cases that say what to expect from NULL, so a
    // case joins this suite simply by filling in fromNull.
    static QList<FigureCase> table()
    {
        QList<FigureCase> cases;
        for (const FigureCase &c : ExactFiguresTest::table())
            if (!c.fromNull.isEmpty())
                cases << c;
        return cases;
    }
};

TEST_P(NullFiguresTest, CountsAMissingFigureAsNothing) { run(GetParam(), true); }

// A suite of its own: GoogleTest does not hand the base fixture's tests or its instantiation down
// to a derived one. The same case names can be used again, since the suite's name tells them
// apart.
INSTANTIATE_TEST_SUITE_P(Postings, NullFiguresTest, ::testing::ValuesIn(NullFiguresTest::table()),
                         [](const ::testing::TestParamInfo<FigureCase> &i) { return std::string(i.param.name); });

} // namespace
} // namespace kvtest
