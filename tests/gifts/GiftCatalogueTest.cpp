// The gift catalogue: the dialog's checks, adding and modifying gifts
// (duplicate numbers, the stock that an exchange changed meanwhile),
// deleting, searching, and the catalogue window offscreen.
#include "GiftFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/GiftCatalogue.h"
#include "client/sales/GiftStore.h"
#include "support/Outcomes.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using namespace kv::gifts;
using kv::Money;
using kvtest::grab;

namespace {

// Gift rows are put into the test database, run through the code under test and read back from the
// dhsp table, so a test checks both the returned answer and what was stored. The tests work at
// three levels: the input check alone, the store functions that add, modify and search, and the
// windows driven offscreen through their handlers. Messages that the windows raise land in a
// shared recorder, which has to be cleared before a step that compares the whole list of them. The
// add and modify dialog takes its mode from a global flag, so that flag is set before the dialog
// is built.
class GiftCatalogueTest : public kvtest::GiftTest {
protected:
    // The gift numbers the search's statement lists, in its order.
    QStringList found(const GiftSearch &s)
    {
        QString sql;
        QVariantList binds;
        giftSearchSql(s, &sql, &binds);
        QSqlQuery q = kv::db::query(db);
        QString err;
        // EXPECT is used because ASSERT returns without a value, which a function returning a list
        // can't compile. A failing statement therefore marks the test failed and the function
        // still returns whatever was read.
        EXPECT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString();
        QStringList got;
        while (q.next())
            got << q.value(QStringLiteral("spid")).toString();
        return got;
    }
};

// Gives a valid input unless a test overrides something, so a case states just the field it is
// about. Leaving out the stock gives 5 and leaving out the points gives 30, while an explicit
// QString() stands for a box left empty.
GiftInput gift(const QString &spid, const QString &spmc, const QString &kcsl = QStringLiteral("5"),
               const QString &dhjf = QStringLiteral("30"))
{
    GiftInput in;
    in.spid = spid;
    in.spmc = spmc;
    in.pyjm = giftInitials(spmc);
    in.kcsl = kcsl;
    in.dhjf = dhjf;
    return in;
}

TEST(GiftChecks, RefusalsInOrderWithTheirBox)
{
    struct Case {
        GiftInput in;
        const char *text;
        QString focus;
    };
    // Several cases break more than one rule to pin down the order. A'1 comes with an empty name,
    // yet the quote is reported; the fourth case lacks both stock and points, yet the stock is
    // reported. Blanks alone count as an empty number or name.
    const Case cases[] = {
        {gift(QStringLiteral("  "), QStringLiteral("杯")), "请填写商品编号！", kFocusSpid},
        {gift(QStringLiteral("A'1"), QString()), "商品编号中不能出现引号！", kFocusSpid},
        {gift(QStringLiteral("A1"), QStringLiteral(" ")), "请填写商品名称！", kFocusSpmc},
        {gift(QStringLiteral("A1"), QStringLiteral("杯"), QString(), QString()), "请填写商品的库存数量！", kFocusKcsl},
        {gift(QStringLiteral("A1"), QStringLiteral("杯"), QStringLiteral("0"), QString()), "请填写兑换该商品所需积分！",
         kFocusDhjf},
        // pasted values that are no whole number of 0 or more
        {gift(QStringLiteral("A1"), QStringLiteral("杯"), QStringLiteral("-2")), "请填写商品的库存数量！", kFocusKcsl},
        {gift(QStringLiteral("A1"), QStringLiteral("杯"), QStringLiteral("2"), QStringLiteral("1.5")),
         "请填写兑换该商品所需积分！", kFocusDhjf},
    };
    for (const Case &c : cases) {
        const std::optional<Refusal> r = checkGiftInput(c.in);
        // Stops the test when nothing was refused, because the lines below read through the
        // optional and an empty one must not be dereferenced.
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->text, QString::fromUtf8(c.text));
        EXPECT_EQ(r->focus, c.focus);
        EXPECT_EQ(r->caption, QStringLiteral("提示"));
    }
    // The accepting side of the same limits: a quote is barred from the number but allowed in the
    // name, and 0 is a valid entry for both stock and points.
    EXPECT_FALSE(checkGiftInput(gift(QStringLiteral("A1"), QStringLiteral("杯'子"), QStringLiteral("0"),
                                     QStringLiteral("0"))));
    // Surrounding blanks add nothing to the initials, and a name of blanks alone gives an empty
    // string.
    EXPECT_EQ(giftInitials(QStringLiteral(" 保温杯 ")), QStringLiteral("BWB"));
    EXPECT_EQ(giftInitials(QStringLiteral("  ")), QString());
}

TEST_F(GiftCatalogueTest, AddRefusesDuplicateNumbersAndStoresQuotesOutsideTheNumber)
{
    GiftInput in = gift(QStringLiteral("G01"), QStringLiteral("杯'子"), QStringLiteral("7"), QStringLiteral("25"));
    in.sptm = QStringLiteral("69'01");
    in.bz = QStringLiteral("it's");
    const kv::db::Result<SavedGift> r = addGift(db, in);
    ASSERT_TRUE(r.ok()) << kvtest::said(r).toStdString();
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select spid, spmc, pyjm, sptm, kcsl, dhjf, bz from dhsp where id = ?"),
                             {r.value.id}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("杯'子"));
    // A character that has no initial is carried over as it stands: 杯 gives B, the quote stays, 子
    // gives Z.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("B'Z"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("69'01"));
    EXPECT_EQ(q.value(4).toInt(), 7);
    EXPECT_EQ(kvtest::storedMoney(q.value(5)), Money::fromInt(25));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("it's"));

    // The blanks around G01 must not make it a different number. It still collides with the stored
    // G01, and the row count of 1 below shows that the refused gift was not inserted.
    const kv::db::Result<SavedGift> dup = addGift(db, gift(QStringLiteral(" G01 "), QStringLiteral("另一个")));
    ASSERT_TRUE(dup.isRefused()) << kvtest::said(dup).toStdString();
    EXPECT_EQ(dup.refusal().text, QStringLiteral("商品编号重复，请检查！"));
    EXPECT_EQ(dup.refusal().icon, kv::MsgIcon::Error);
    EXPECT_EQ(dup.refusal().focus, kFocusSpid);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 1);
}

TEST_F(GiftCatalogueTest, ModifyChecksTheNumberOnlyWhenChangedAndKeepsAnExchangesStock)
{
    // Two gifts share a number (an import can do that): modifying one
    // without changing its number passes.
    const qint64 a = putGift(QStringLiteral("G01"), QStringLiteral("杯子"), 10, QStringLiteral("30"));
    putGift(QStringLiteral("G01"), QStringLiteral("杯子二"), 4, QStringLiteral("30"));
    putGift(QStringLiteral("G02"), QStringLiteral("毛巾"), 4, QStringLiteral("10"));
    // What the list had read when the dialog opened: the row's id, its number and its stock.
    // modifyGift compares the typed input with these values to tell what the operator changed, and
    // compares the stored stock with them to tell what changed meanwhile.
    LoadedGift loaded{a, QStringLiteral("G01"), 10};

    // Another till completes an exchange of 3 after the list was read.
    QSqlDatabase other = openSecond();
    // The update runs on a second connection, so the stock goes from 10 to 7 without db or the
    // loaded values knowing of it.
    QSqlQuery o = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(o, QStringLiteral("update dhsp set kcsl = kcsl - 3 where id = ?"), {a}));

    // The typed stock of 10 equals the loaded 10, so it counts as untouched and is left out of the
    // write. Name and points are saved while the stored 7 stays; writing the 10 back would undo
    // the exchange.
    kv::db::Result<SavedGift> r = modifyGift(db, loaded, gift(QStringLiteral("G01"), QStringLiteral("保温杯"),
                                                              QStringLiteral("10"), QStringLiteral("35")));
    ASSERT_TRUE(r.ok()) << kvtest::said(r).toStdString();
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {a}), 7); // not put back to 10
    EXPECT_EQ(value(QStringLiteral("select spmc from dhsp where id = ?"), {a}).toString(), QStringLiteral("保温杯"));
    EXPECT_EQ(money(QStringLiteral("select dhjf from dhsp where id = ?"), {a}), Money::fromInt(35));

    // The operator typed a new stock over the stale one: refused, nothing written.
    r = modifyGift(db, loaded, gift(QStringLiteral("G01"), QStringLiteral("保温杯X"), QStringLiteral("20")));
    ASSERT_TRUE(r.isRefused()) << kvtest::said(r).toStdString();
    EXPECT_EQ(r.refusal().text, kStockChangedText);
    EXPECT_EQ(r.value.kcsl, 7); // the stock the exchange left, for the window to show
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {a}), 7);
    EXPECT_EQ(value(QStringLiteral("select spmc from dhsp where id = ?"), {a}).toString(), QStringLiteral("保温杯"));
    // With the stock as it is now, the new stock is written.
    loaded.kcsl = 7;
    r = modifyGift(db, loaded, gift(QStringLiteral("G01"), QStringLiteral("保温杯"), QStringLiteral("20")));
    ASSERT_TRUE(r.ok()) << kvtest::said(r).toStdString();
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {a}), 20);

    // Changing the number to another gift's is refused.
    r = modifyGift(db, {a, QStringLiteral("G01"), 20}, gift(QStringLiteral("G02"), QStringLiteral("保温杯"),
                                                              QStringLiteral("20")));
    ASSERT_TRUE(r.isRefused()) << kvtest::said(r).toStdString();
    EXPECT_EQ(r.refusal().text, QStringLiteral("商品编号重复，请检查！"));
    // A gift deleted meanwhile is not written again.
    exec(QStringLiteral("delete from dhsp where id = ?"), {a});
    // The second gift numbered G01 still exists at this point, so the refusal shows that the row
    // is looked up by its id and not by its number.
    r = modifyGift(db, {a, QStringLiteral("G01"), 20}, gift(QStringLiteral("G01"), QStringLiteral("保温杯")));
    ASSERT_TRUE(r.isRefused()) << kvtest::said(r).toStdString();
    EXPECT_EQ(r.refusal().text, kGiftGoneText);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp where id = ?"), {a}), 0);

    // A stock below 0 (taken there by exchanges) stays modifiable: shown and
    // kept as it is, while typing a negative stock is still refused.
    const qint64 towel = count(QStringLiteral("select id from dhsp where spid = 'G02'"));
    exec(QStringLiteral("update dhsp set kcsl = -2 where id = ?"), {towel});
    // checkGiftInput on its own refuses -2, but here the typed text, blanks aside, equals the
    // loaded stock and so passes as unchanged. The -3 further down differs from the loaded -2 and
    // gets the ordinary refusal, while 6 is a valid new stock and replaces it.
    r = modifyGift(db, {towel, QStringLiteral("G02"), -2},
                   gift(QStringLiteral("G02"), QStringLiteral("毛巾大"), QStringLiteral(" -2 "), QStringLiteral("12")));
    ASSERT_TRUE(r.ok()) << kvtest::said(r).toStdString();
    EXPECT_EQ(value(QStringLiteral("select spmc from dhsp where id = ?"), {towel}).toString(), QStringLiteral("毛巾大"));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {towel}), -2);
    r = modifyGift(db, {towel, QStringLiteral("G02"), -2},
                   gift(QStringLiteral("G02"), QStringLiteral("毛巾大"), QStringLiteral("-3")));
    ASSERT_TRUE(r.isRefused()) << kvtest::said(r).toStdString();
    EXPECT_EQ(r.refusal().text, QStringLiteral("请填写商品的库存数量！"));
    r = modifyGift(db, {towel, QStringLiteral("G02"), -2},
                   gift(QStringLiteral("G02"), QStringLiteral("毛巾大"), QStringLiteral("6")));
    ASSERT_TRUE(r.ok()) << kvtest::said(r).toStdString();
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {towel}), 6);
}

// An exchange at another till lowers the stock while the modify dialog is
// open: a stock typed over the shown one is refused, the list shows the
// stock now stored, and saving again writes the typed stock over it.
TEST_F(GiftCatalogueTest, WindowRefusesAStockChangedMeanwhileThenWritesOverTheStoredStock)
{
    const qint64 a = putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 10, QStringLiteral("30"));
    Tfrmlpset w;
    w.show();
    QApplication::processEvents();
    // Makes the gift the current row, which is the one the modify dialog loads.
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("id"), a));
    share::GiftAddMode = false;
    // The dialog has to be built before the other till's update, so that it holds the stock of 10
    // that becomes stale.
    Tfrmlpset_add dlg(&w, &w);
    QSqlDatabase other = openSecond();
    QSqlQuery o = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(o, QStringLiteral("update dhsp set kcsl = kcsl - 3 where id = ?"), {a}));

    dlg.Edtkcsl->setText(QStringLiteral("20"));
    dlg.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{kStockChangedText});
    EXPECT_EQ(rec->sink.shown.last().icon, kv::MsgIcon::Warning);
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("kcsl")), QStringLiteral("7"));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {a}), 7);
    EXPECT_EQ(dlg.Edtkcsl->text(), QStringLiteral("20")); // the operator's figure stays for the next save

    // Empties the recorder so that the next comparison sees the messages of the second save alone.
    rec->sink.clear();
    // The same click now succeeds without retyping. The refusal handed back the stored 7 as the
    // new loaded stock, so this save finds 7 in the table as expected and writes the 20.
    dlg.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("该商品资料修改成功！")});
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {a}), 20);
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("kcsl")), QStringLiteral("20"));
}

TEST_F(GiftCatalogueTest, SearchFiltersByEveryFilledField)
{
    putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"));
    putGift(QStringLiteral("G02"), QStringLiteral("毛巾"), 0, QStringLiteral("10"));
    putGift(QStringLiteral("G03"), QStringLiteral("雨伞"), -2, QStringLiteral("50"));
    putGift(QStringLiteral("G%4"), QStringLiteral("100%棉袜"), 9, QStringLiteral("5"));
    // putGift stores empty initials, so the gift that the search by initials should find gets its
    // own here. The search text bw is in lower case, which shows that case does not matter.
    exec(QStringLiteral("update dhsp set pyjm = 'BWB' where spid = 'G01'"));
    struct Case {
        GiftSearch s;
        QStringList spids;
    };
    GiftSearch none;
    GiftSearch stock;
    stock.kcslOp = QStringLiteral("<");
    stock.kcsl = QStringLiteral("1");
    GiftSearch stockEmpty; // an empty number counts as 0
    stockEmpty.kcslOp = QStringLiteral(">");
    GiftSearch both;
    // Both conditions must hold. G0 matches G01, G02 and G03, and points of at least 30 then drop
    // G02 with its 10.
    both.spid = QStringLiteral("G0");
    both.dhjfOp = QStringLiteral(">=");
    both.dhjf = QStringLiteral("30");
    GiftSearch initials;
    initials.pyjm = QStringLiteral("bw");
    GiftSearch percent; // the operator's % is a character, not a wildcard
    // Read as a wildcard, this would list all four gifts; as a plain character it matches just
    // G%4.
    percent.spid = QStringLiteral("%");
    GiftSearch badOp;
    badOp.kcslOp = QStringLiteral("<> 0 or 1=1 --");
    badOp.kcsl = QStringLiteral("0");
    const Case cases[] = {
        {none, {"G01", "G02", "G03", "G%4"}},
        {stock, {"G02", "G03"}},
        {stockEmpty, {"G01", "G%4"}},
        {both, {"G01", "G03"}},
        {initials, {"G01"}},
        {percent, {"G%4"}},
        {badOp, {"G01", "G02", "G03", "G%4"}},
    };
    for (const Case &c : cases) {
        // Built once more so that a failing case can print its statement; found() builds and runs
        // its own. The lists are compared in order, so a change in the statement's sorting fails
        // here too.
        QString sql;
        QVariantList binds;
        giftSearchSql(c.s, &sql, &binds);
        EXPECT_EQ(found(c.s), c.spids) << sql.toStdString();
    }
}

// A stock or points stored as NULL count as 0: the gift with NULLs is found
// exactly as its twin holding 0.
TEST_F(GiftCatalogueTest, SearchTakesAFigureStoredAsNullAsZero)
{
    putGift(QStringLiteral("N1"), QStringLiteral("空值"), 0, QStringLiteral("0"));
    putGift(QStringLiteral("Z1"), QStringLiteral("零值"), 0, QStringLiteral("0"));
    putGift(QStringLiteral("P1"), QStringLiteral("正值"), 3, QStringLiteral("20"));
    // In SQL a comparison with NULL is neither true nor false, so without special handling N1
    // would drop out of each search on that figure, even one for exactly 0.
    exec(QStringLiteral("update dhsp set kcsl = null, dhjf = null where spid = 'N1'"));
    struct Case {
        const char *kcslOp, *kcsl, *dhjfOp, *dhjf;
        QStringList spids;
    };
    // An empty operator leaves its figure unfiltered: in the case of points >= 0 alone, P1 with a
    // stock of 3 is listed beside the two gifts without stock. The limit 0.5 shows that points are
    // compared as decimals, since cutting it to 0 would find nothing with <.
    const Case cases[] = {
        {"=", "0", "", "", {"N1", "Z1"}},
        {"<", "1", "", "", {"N1", "Z1"}},
        {">", "0", "", "", {"P1"}},
        {"", "", "<=", "0", {"N1", "Z1"}},
        {"", "", "<", "0.5", {"N1", "Z1"}},
        {"", "", ">=", "0", {"N1", "Z1", "P1"}},
        {"<=", "0", "=", "0", {"N1", "Z1"}},
    };
    for (const Case &c : cases) {
        // Adds the operators and figures of the running case to a failure message, which would
        // otherwise not tell which row of the table failed.
        SCOPED_TRACE(std::string(c.kcslOp) + c.kcsl + " " + c.dhjfOp + c.dhjf);
        GiftSearch s;
        s.kcslOp = QLatin1String(c.kcslOp);
        s.kcsl = QLatin1String(c.kcsl);
        s.dhjfOp = QLatin1String(c.dhjfOp);
        s.dhjf = QLatin1String(c.dhjf);
        EXPECT_EQ(found(s), c.spids);
    }
}
TEST_F(GiftCatalogueTest, WindowAddsModifiesDeletesAndShowsFooters)
{
    const qint64 a = putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"));
    putGift(QStringLiteral("G02"), QStringLiteral("毛巾"), -1, QStringLiteral("10"));
    // An exchange record that refers to G01, put in so that the deletion near the end can be shown
    // to leave it alone.
    exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sl, jf, zjf, czy) values "
                        "('2024-01-01 10:00:00', 'x', '1001', 'G01', '保温杯', 1, 30, 30, '系统管理员')"));
    Tfrmlpset w;
    w.show();
    QApplication::processEvents();
    kv::DataGrid *g = w.DBGridEh1;
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->footerText(QStringLiteral("spid")), QStringLiteral("种类合计："));
    EXPECT_EQ(g->footerText(QStringLiteral("spmc")), QStringLiteral("2"));
    // The footer sums the signed stocks, 5 and -1, so a negative stock lowers the total.
    EXPECT_EQ(g->footerText(QStringLiteral("kcsl")), QStringLiteral("4"));
    EXPECT_FALSE(g->isColumnVisible(QStringLiteral("id")));
    grab(&w, "gift-catalogue");

    // Add: an emptied stock box becomes 0; the dialog stays open and empty.
    {
        // The flag is a global that outlives the dialog and the test, which is why it is set
        // before the dialog is built and put back to false at the end of the block.
        share::GiftAddMode = true;
        Tfrmlpset_add dlg(&w, &w);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增兑换商品信息"));
        dlg.Edtspid->setText(QStringLiteral("G03"));
        dlg.Edtspmc->setText(QStringLiteral("雨伞"));
        // Setting the name fills in the initials by itself, with no call to a handler.
        EXPECT_EQ(dlg.Edtpyjm->text(), QStringLiteral("YS"));
        grab(&dlg, "gift-add");
        dlg.Edtkcsl->clear();
        // Clearing the box from code does not move the focus out of it, so the exit handler that
        // turns an empty stock into 0 is called directly.
        dlg.EdtkcslExit();
        EXPECT_EQ(dlg.Edtkcsl->text(), QStringLiteral("0"));
        dlg.Edtdhjf->setText(QStringLiteral("40"));
        dlg.BtnSaveClick();
        // value() gives an empty string when there is no such message, so a missing one fails the
        // comparison instead of reading past the list. The recorder is not cleared inside this
        // block, so the second save's message is at index 1.
        EXPECT_EQ(texts().value(0), QStringLiteral("商品〖雨伞〗信息录入成功！"));
        EXPECT_TRUE(dlg.Edtspid->text().isEmpty());
        EXPECT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->currentText(QStringLiteral("spid")), QStringLiteral("G03"));
        // the same number again
        dlg.Edtspid->setText(QStringLiteral("G03"));
        dlg.Edtspmc->setText(QStringLiteral("伞"));
        dlg.Edtkcsl->setText(QStringLiteral("1"));
        dlg.Edtdhjf->setText(QStringLiteral("1"));
        dlg.BtnSaveClick();
        EXPECT_EQ(texts().value(1), QStringLiteral("商品编号重复，请检查！"));
        share::GiftAddMode = false;
    }
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where spid = 'G03'")), 0);

    // Modify the first gift: the dialog shows it, saves and closes.
    rec->sink.clear();
    // The add left G03 as the current row, so the first gift has to be selected again. The id
    // column is hidden but can still be searched.
    ASSERT_TRUE(g->locate(QStringLiteral("id"), a));
    {
        share::GiftAddMode = false;
        Tfrmlpset_add dlg(&w, &w);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改兑换商品信息"));
        EXPECT_EQ(dlg.Edtspid->text(), QStringLiteral("G01"));
        EXPECT_EQ(dlg.Edtkcsl->text(), QStringLiteral("5"));
        EXPECT_EQ(dlg.Edtdhjf->text(), QStringLiteral("30"));
        dlg.Edtspmc->setText(QStringLiteral("大保温杯"));
        // Set after the name, because a change of name fills in the initials.
        dlg.Edtpyjm->setText(QStringLiteral("DBWB1")); // edited initials are kept
        // Enter on the focused save button presses it.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The event goes straight to the button and is handled before the call returns, so the
        // message and the dialog's result can be checked at once.
        QApplication::sendEvent(dlg.BtnSave, &enter);
        EXPECT_EQ(texts(), QStringList{QStringLiteral("该商品资料修改成功！")});
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(value(QStringLiteral("select pyjm from dhsp where id = ?"), {a}).toString(), QStringLiteral("DBWB1"));
    EXPECT_EQ(g->currentText(QStringLiteral("spmc")), QStringLiteral("大保温杯"));

    // Search by stock below 1 lists the negative and the empty gift.
    {
        Tfrmlpset_search s(&w, &w);
        grab(&s, "gift-search");
        s.Cmbtiaojian1->setCurrentText(QStringLiteral("<"));
        s.Edtkcsl->setText(QStringLiteral("1"));
        // The stocks are now 5, -1 and 0, so below 1 leaves two rows.
        s.SearchBtnClick();
    }
    EXPECT_EQ(g->rowCount(), 2);

    // Delete the first gift: asked, removed; its exchange line stays.
    w.TBtnRefreshClick();
    ASSERT_TRUE(g->locate(QStringLiteral("id"), a));
    rec->sink.clear();
    // The answer has to be queued before the click, since the recorder gives it when the deletion
    // asks its question.
    rec->sink.answers = {kv::MsgResult::Yes};
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除兑换商品信息〖大保温杯〗吗？")});
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp where id = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where spid = 'G01'")), 1);

    // Empty list: modify, delete and print say so.
    exec(QStringLiteral("delete from dhsp"));
    w.TBtnRefreshClick();
    rec->sink.clear();
    w.TBtnModifyClick();
    w.TBtnDeleteClick();
    w.TBtnPrintClick();
    w.TBtnExportClick();
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments. The order of the texts follows the four clicks, and each handler adds
    // exactly one message, so none of them goes on to a question.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("没有要修改的商品信息数据！"),
                                    QStringLiteral("没有要删除的兑换商品信息数据！"),
                                    QStringLiteral("表格内没有要打印的兑换商品信息数据！"),
                                    QStringLiteral("表格内没有要导出的商品信息数据！")}));
}

} // namespace
