// A statement that failed earlier on the till's connection is neither the
// reason shown for a later write nor a cause to run it again. The earlier
// statement here is a lock wait given up on a row the other till holds:
// the error of a collision, after which a write unit runs its sequence
// again. Each gift, exchange-line and points-rule write below runs once and
// shows its own reason: a refusal its text alone, a failure our sentence
// and its own driver's text.
#include "TillsFixture.h"

#include "client/core/DbErrors.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/GiftCatalogue.h"
#include "client/sales/GiftStore.h"
#include "client/sales/PointsRules.h"
#include "support/Outcomes.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

#include <xlsxwriter.h>

namespace kvtest {
namespace {

class EarlierErrorTest : public TillsTest {
protected:
    // The lock wait: the other till holds gift row `id`, this till's update
    // of it gives up at once.
    void failEarlier(qint64 id)
    {
        atOtherTill(QStringLiteral("start transaction"));
        atOtherTill(QStringLiteral("select id from dhsp where id = ? for update"), {id});
        exec(QStringLiteral("set session innodb_lock_wait_timeout = 0"));
        QSqlQuery q = kv::db::query(db);
        QSqlError error;
        const bool ran = kv::db::exec(q, QStringLiteral("update dhsp set bz = 'x' where id = ?"), {id}, &error);
        exec(QStringLiteral("set session innodb_lock_wait_timeout = default"));
        atOtherTill(QStringLiteral("rollback"));
        ASSERT_FALSE(ran);
        ASSERT_TRUE(kv::db::isLockWaitTimeout(error)) << error.text().toStdString();
    }
    // The transactions begun on this till's connection so far.
    int begun()
    {
        QSqlQuery q = kv::db::query(db);
        return kv::db::exec(q, QStringLiteral("show session status like 'Com_begin'")) && q.next() ? q.value(1).toInt()
                                                                                                   : -1;
    }
};

// A worksheet of gifts (name, stock, points).
QString giftBook(const QString &dir)
{
    const QString path = dir + QStringLiteral("/gifts.xlsx");
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    const char *cells[2][3] = {{"商品名称", "库存数量", "兑换积分"}, {"雨伞", "3", "40"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[r][c], nullptr);
    workbook_close(wb);
    return path;
}

TEST_F(EarlierErrorTest, AGiftOrRuleWriteRunsOnceAndShowsItsOwnReason)
{
    using namespace kv::gifts;
    using kv::sales::RuleFamily;
    exec("insert into dhsp (spid, spmc, pyjm, kcsl, dhjf) values ('G01', '保温杯', 'BWB', 5, 30), "
         "('G02', '毛巾', 'MJ', 4, 10), ('G09', '锁住的', 'SZD', 1, 1)");
    const qint64 cup = count("select id from dhsp where spid = 'G01'");
    const qint64 locked = count("select id from dhsp where spid = 'G09'");
    const qint64 gone = locked + 100;
    exec("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, jf, sl, zjf, czy) values "
         "('2024-05-06 09:00:00', 'k', '1001', 'G01', '保温杯', 30, 1, 30, '收银员')");
    const qint64 completedLine = count("select id from jifen");
    exec("insert into jfmoney (jfmoney, isselect) values (10, 1)");
    const int onlyRule = count("select id from jfmoney");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::Workbook book;
    ASSERT_TRUE(book.load(giftBook(dir.path())));
    const kv::WorkbookSheet &sheet = book.sheet(0);
    const GiftColumns cols = findGiftColumns(sheet);
    kv::sales::RuleSave rule;
    rule.value = Money::fromInt(10);

    auto input = [](const char *spid, const char *spmc, const char *kcsl) {
        return GiftInput{QString::fromUtf8(spid), QString::fromUtf8(spmc), giftInitials(QString::fromUtf8(spmc)),
                         QString(), QString::fromUtf8(kcsl), QStringLiteral("30"), QString()};
    };
    struct Case {
        const char *what;
        std::function<kv::db::Outcome()> write;
        QString shown;          // a refusal's text; empty: done
        bool noBegin = false;   // BEGIN is refused: a failure of its own
    };
    const QList<Case> cases{
        {"a gift number another gift has", [&] { return kv::db::Outcome(addGift(db, input("G01", "杯", "1"))); },
         QStringLiteral("商品编号重复，请检查！")},
        {"a gift added", [&] { return kv::db::Outcome(addGift(db, input("G03", "雨伞", "2"))); }, QString()},
        {"a gift modified after its deletion",
         [&] { return kv::db::Outcome(modifyGift(db, {gone, "G05", 1}, input("G05", "伞", "1"))); }, kGiftGoneText},
        {"a gift whose stock changed meanwhile",
         [&] { return kv::db::Outcome(modifyGift(db, {cup, "G01", 9}, input("G01", "保温杯", "12"))); },
         kStockChangedText},
        {"a gift deleted after its deletion", [&] { return deleteGift(db, gone); }, kGiftGoneDeleteText},
        {"an exchange line completed meanwhile", [&] { return updatePendingLine(db, completedLine, 2, Money::fromInt(60)); },
         kPendingLineGoneText},
        {"a rule that exists", [&] { return kv::sales::saveRule(db, rule); },
         QStringLiteral("添加的这个金额标准已经存在！")},
        {"the last rule", [&] { return kv::sales::deleteRule(db, RuleFamily::Amount, onlyRule); },
         QStringLiteral("至少要保留一个积分标准！")},
        {"a gift added while BEGIN is refused",
         [&] { return kv::db::Outcome(addGift(db, input("G04", "茶杯", "1"))); }, QString(), true},
        {"an import while BEGIN is refused", [&] { return writeGiftRows(db, sheet, cols); }, QString(), true},
        {"a rule added while BEGIN is refused",
         [&] {
             kv::sales::RuleSave other = rule;
             other.value = Money::fromInt(20);
             return kv::sales::saveRule(db, other);
         },
         QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        failEarlier(locked);
        const qint64 gifts = count("select count(*) from dhsp");
        const int before = begun();
        if (c.noBegin)
            exec("xa start 'kvtest'");
        const kv::db::Outcome o = c.write();
        if (c.noBegin) {
            exec("xa end 'kvtest'");
            exec("xa rollback 'kvtest'");
        }
        EXPECT_EQ(begun() - before, 1) << "run again after an earlier statement's collision";
        rec->sink.clear();
        kv::client::showOutcome(nullptr, o);
        for (const QString &t : texts())
            EXPECT_FALSE(t.contains(QStringLiteral("Lock wait"))) << t.toStdString();
        if (c.noBegin) {
            ASSERT_TRUE(o.isFailed()) << said(o).toStdString();
            EXPECT_EQ(o.what(), kv::client::kTransactionNotBegunText);
            EXPECT_TRUE(o.error().text().contains(QStringLiteral("XAER_RMFAIL"))) << said(o).toStdString();
            EXPECT_FALSE(o.collided());
            EXPECT_EQ(texts(), QStringList{kv::client::outcomeText(o)});
            EXPECT_EQ(count("select count(*) from dhsp"), gifts);
        } else if (c.shown.isEmpty()) {
            EXPECT_TRUE(o.ok()) << said(o).toStdString();
            EXPECT_TRUE(texts().isEmpty());
        } else {
            ASSERT_TRUE(o.isRefused()) << said(o).toStdString();
            EXPECT_EQ(texts(), QStringList{c.shown});
            EXPECT_EQ(count("select count(*) from dhsp"), gifts);
        }
    }
    EXPECT_EQ(count("select count(*) from dhsp where spmc = '雨伞'"), 1); // G03 alone, the import's rolled back
    EXPECT_EQ(count("select count(*) from dhsp where spid = 'G04'"), 0);
    EXPECT_EQ(count("select count(*) from jfmoney"), 1); // the last rule stays, the refused one is not added
    EXPECT_EQ(count("select kcsl from dhsp where id = ?", {cup}), 5);
    EXPECT_EQ(count("select sl from jifen where id = ?", {completedLine}), 1);

    // Through the dialog: the refusal alone, once, and the dialog stays.
    Tfrmlpset list;
    list.show();
    QApplication::processEvents();
    share::GiftAddMode = true;
    Tfrmlpset_add add(&list, &list);
    share::GiftAddMode = false;
    add.Edtspid->setText(QStringLiteral("G02"));
    add.Edtspmc->setText(QStringLiteral("另一条毛巾"));
    add.Edtkcsl->setText(QStringLiteral("1"));
    add.Edtdhjf->setText(QStringLiteral("1"));
    failEarlier(locked);
    rec->sink.clear();
    add.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("商品编号重复，请检查！")});
    EXPECT_EQ(add.Edtspid->text(), QStringLiteral("G02"));
    EXPECT_EQ(count("select count(*) from dhsp where spid = 'G02'"), 1);
}

} // namespace
} // namespace kvtest
