// A row another till deletes after this till read its list: modifying or
// deleting it through the real window is never reported as done. The
// window says there is nothing to modify (delete), the list is read again
// without the row, and nothing is written.
#include "TillsFixture.h"

#include "client/admin/OperatorWindows.h"
#include "client/admin/ReminderWindows.h"
#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/goods/PickLists.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/SettingsListWindows.h"
#include "client/purchasing/SlipEntry.h"
#include "client/purchasing/SupplierWindows.h"
#include "client/reports/QueryWindows.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftCatalogue.h"
#include "client/sales/PointsRulesWindows.h"

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <memory>

namespace kvtest {
namespace {

// Drives real windows, and then the store functions behind some of them, against rows whose state
// is known. The first test is one loop over a table of cases: a case opens its window on prepared
// rows, the row is made current in the grid, the second connection deletes it, and the operator's
// command runs. The messages, the grid and the table are then compared with counts taken before
// the command. All cases share one database, so each ends by emptying the tables it may have
// filled. The second test is the counterpart: a row that is still there must not be refused just
// because the save changes nothing in it.
class RowGoneTest : public TillsTest {};

// Filled by position in the table below, so the order of the members is part of every case. A new
// member belongs at the end with a default, as `grid` has, or the existing cases shift.
struct GoneCase {
    const char *what;
    // Creates the window, puts its rows in place and shows it (the list is read).
    std::function<QDialog *()> open;
    const char *keyColumn; // the row acted on: located in the grid first
    // Used twice: compared with the grid's cell in locate() and bound in the where clause of the
    // other till's delete. It must therefore be written as the grid holds it and still match in
    // the database: the amount rule's 20 is given as "20.0000", while the use rule's 2 is a plain
    // number. It should match one row only, as the checks expect the list to be one row shorter.
    QVariant key;
    const char *table;     // what the list shows: a count of its rows
    const char *keyField;  // the row's key in the table
    // The operator's command on the current row (an editor, when it opens
    // one, typed into and saved; *stayed: it did not close).
    std::function<void(QDialog *, bool *stayed)> act;
    // Compared as a whole message, not as a part of one, so punctuation and the 〖〗 around a
    // supplier's name count too.
    QString shown;         // the message the window shows
    // Last and with a default, so that a case names a grid only when its window calls it something
    // else.
    const char *grid = "DBGridEh1";
};

// The ASSERTs in the loop leave the whole test, so the cases after a window without its grid or
// its row are not run. The EXPECTs let the loop go on to the next case.
TEST_F(RowGoneTest, AModifyOrDeleteOfARowDeletedAtAnotherTillSaysSoAndReadsTheListAgain)
{
    // These rows are put in once and outlive the clean-up at the end of each case. The slip cases
    // use goods 001 and the supplier, and the exchange cases use the member.
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addSupplier(QStringLiteral("甲供货商"));
    exec("insert into sprkinfo (spid, spmc, rksl, ghs) values ('001', '茶叶', 10, '甲供货商')");
    // The 500 points are well above the 30 that the two pending exchange lines take together (10 +
    // 20), so a shortage of points is not what stops an exchange case.
    exec("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, hyjf) values "
         "('1001', '张三', '1001', '可用', '2024-01-02', '无卡客户', '不使用', '不使用', '500')");

    // The window with its rows: `rows` put in place, then shown.
    const auto window = [this](QDialog *w, const QStringList &rows) {
        // The window already exists here, since its `new` is evaluated before the call, but it has
        // not been shown. The rows must go in before show(), or the list is read without them and
        // locate() finds nothing.
        for (const QString &sql : rows)
            exec(sql);
        // Events that show() leaves queued are worked off here, so the grid is complete before a
        // case looks for its row.
        w->show();
        QApplication::processEvents();
        // The plain pointer hands the window to the caller; the loop takes it into a unique_ptr.
        return w;
    };
    // An editor opened by `command`: `box` gets `text` and `button` saves.
    const auto edit = [](auto command, const char *box, const QString &text, const char *button) {
        // Captured by copy, because the function returned is kept in the case and called long
        // after edit() and its parameters are gone.
        return [=](QDialog *w, bool *stayed) {
            // Comes before the command, so that the typing and the press are arranged by the time
            // the editor opens. A null `box` with an empty text types nothing and only presses the
            // button, which saves the row with what the editor loaded.
            typeAndPress(box, text, button, stayed);
            command(w);
        };
    };
    // No editor is expected here, so `stayed` is left alone and keeps the false the loop gave it.
    const auto run = [](auto command) { return [=](QDialog *w, bool *) { command(w); }; };
    // Two entries, 甲 and 乙: the cases act on 乙, and 甲 is there to show that the rest of the list
    // survives the reading. The window's type is left open because the three settings lists are
    // separate classes.
    const auto settingsList = [&](auto *w, const char *table, const char *column) {
        return window(w, {QStringLiteral("insert into %1 (%2, pyjm) values ('甲', 'J'), ('乙', 'Y')")
                              .arg(QLatin1String(table), QLatin1String(column))});
    };
    // A slip window with two pending lines under the number it shows (the
    // number of its day, as the window read the date).
    const auto pendingSlip = [&](SlipEntryWindow *slip, const LineTable &kind) {
        // Shown without rows first, because the lines must be stored under the number in
        // LblNumber, which is known only from the window itself. The lines therefore arrive behind
        // the window's back and loadLines() has to fetch them.
        auto *w = static_cast<SlipEntryWindow *>(window(slip, {}));
        // The cases act on 001, the first line (2 at 10), and 002 (1 at 5) is the line that must
        // stay.
        pend(kind, w->LblNumber->text(), {line(QStringLiteral("001"), 2, "10"), line(QStringLiteral("002"), 1, "5")});
        w->loadLines();
        return w;
    };
    // As settingsList, but for tables filled by their name column alone, without pyjm.
    const auto pickList = [&](auto *w, const char *table, const char *column) {
        return window(w, {QStringLiteral("insert into %1 (%2) values ('甲'), ('乙')")
                              .arg(QLatin1String(table), QLatin1String(column))});
    };

    // The functions in the cases refer to the helpers above by reference, so they may be called
    // only while this test is running. Nothing is opened or inserted while the table is built:
    // `open` runs in the case's own turn, so no window sees another case's rows.
    const QList<GoneCase> cases{
        {"occupation modified", [&] { return settingsList(new Tfrmhyzy_set, "hyzy", "hyzy"); }, "hyzy", "乙", "hyzy",
         "hyzy", edit([](QDialog *w) { static_cast<TSettingsListWindow *>(w)->TBtnModifyClick(); }, "Edtzymc", "丙", "BtnSave"),
         "没有要修改的会员职业设置数据！"},
        {"occupation deleted", [&] { return settingsList(new Tfrmhyzy_set, "hyzy", "hyzy"); }, "hyzy", "乙", "hyzy",
         "hyzy", run([](QDialog *w) { static_cast<TSettingsListWindow *>(w)->TBtnDeleteClick(); }),
         "没有要删除的会员职业设置数据！"},
        {"ID type modified", [&] { return settingsList(new Tfrmhyzjlx_set, "hyzjlx", "zjmc"); }, "zjmc", "乙", "hyzjlx",
         "zjmc", edit([](QDialog *w) { static_cast<TSettingsListWindow *>(w)->TBtnModifyClick(); }, "Edtzjlx", "丙", "BtnSave"),
         "没有要修改的会员证件类型数据！"},
        {"ID type deleted", [&] { return settingsList(new Tfrmhyzjlx_set, "hyzjlx", "zjmc"); }, "zjmc", "乙", "hyzjlx",
         "zjmc", run([](QDialog *w) { static_cast<TSettingsListWindow *>(w)->TBtnDeleteClick(); }),
         "没有要删除的会员证件类型数据！"},
        {"interest modified", [&] { return settingsList(new Tfrmhyxqah_set, "hyxqah", "xqah"); }, "xqah", "乙", "hyxqah",
         "xqah", edit([](QDialog *w) { static_cast<TSettingsListWindow *>(w)->TBtnModifyClick(); }, "Edtxqah", "丙", "BtnSave"),
         "没有要修改的会员兴趣爱好数据！"},
        {"interest deleted", [&] { return settingsList(new Tfrmhyxqah_set, "hyxqah", "xqah"); }, "xqah", "乙", "hyxqah",
         "xqah", run([](QDialog *w) { static_cast<TSettingsListWindow *>(w)->TBtnDeleteClick(); }),
         "没有要删除的会员兴趣爱好数据！"},
        // Saved under the name it already has: the row is found all the same
        // when it is there, so only a row that is gone is refused.
        {"unit renamed", [&] { return pickList(new Tfrmjldw, "jldw", "dwmc"); }, "dwmc", "乙", "jldw", "dwmc",
         edit([](QDialog *w) { static_cast<kv::goods::PickListWindow *>(w)->TBtnModifyClick(); }, nullptr, QString(),
              "BtnSave"),
         "没有要修改的计量单位数据！"},
        {"unit deleted", [&] { return pickList(new Tfrmjldw, "jldw", "dwmc"); }, "dwmc", "乙", "jldw", "dwmc",
         run([](QDialog *w) { static_cast<kv::goods::PickListWindow *>(w)->TBtnDeleteClick(); }),
         "没有要删除的计量单位数据！"},
        {"size renamed", [&] { return pickList(new Tfrmggmc, "ggdw", "ggmc"); }, "ggmc", "乙", "ggdw", "ggmc",
         edit([](QDialog *w) { static_cast<kv::goods::PickListWindow *>(w)->TBtnModifyClick(); }, "Edtggmc", "丙",
              "BtnSave"),
         "没有要修改的商品规格数据！"},
        {"size deleted", [&] { return pickList(new Tfrmggmc, "ggdw", "ggmc"); }, "ggmc", "乙", "ggdw", "ggmc",
         run([](QDialog *w) { static_cast<kv::goods::PickListWindow *>(w)->TBtnDeleteClick(); }),
         "没有要删除的商品规格数据！"},
        {"gift modified",
         [&] {
             return window(new Tfrmlpset, {"insert into dhsp (spid, spmc, pyjm, kcsl, dhjf) values "
                                           "('G1', '保温杯', 'BWB', 5, 30), ('G2', '毛巾', 'MJ', 5, 20)"});
         },
         "spid", "G2", "dhsp", "spid",
         edit([](QDialog *w) { static_cast<Tfrmlpset *>(w)->TBtnModifyClick(); }, "Edtspmc", "浴巾", "BtnSave"),
         "没有要修改的商品信息数据！"},
        {"gift deleted",
         [&] {
             return window(new Tfrmlpset, {"insert into dhsp (spid, spmc, pyjm, kcsl, dhjf) values "
                                           "('G1', '保温杯', 'BWB', 5, 30), ('G2', '毛巾', 'MJ', 5, 20)"});
         },
         "spid", "G2", "dhsp", "spid", run([](QDialog *w) { static_cast<Tfrmlpset *>(w)->TBtnDeleteClick(); }),
         "没有要删除的兑换商品信息数据！"},
        {"amount rule modified",
         [&] { return window(new Tfrmxfjf_set, {"insert into jfmoney (jfmoney, isselect) values (10, 1), (20, 0)"}); },
         "jfmoney", "20.0000", "jfmoney", "jfmoney",
         edit([](QDialog *w) { static_cast<PointsRulesWindow *>(w)->TBtnModifyClick(); }, "Edtjf", "25", "BtnSave"),
         "没有要修改的金额标准数据！"},
        {"amount rule deleted",
         [&] { return window(new Tfrmxfjf_set, {"insert into jfmoney (jfmoney, isselect) values (10, 1), (20, 0)"}); },
         "jfmoney", "20.0000", "jfmoney", "jfmoney",
         run([](QDialog *w) { static_cast<PointsRulesWindow *>(w)->TBtnDeleteClick(); }), "表格内没有要删除的数据！"},
        {"use rule modified",
         [&] { return window(new Tfrmjfcs_set, {"insert into jfcs (jfcs, isselect) values (1, 1), (2, 0)"}); }, "jfcs",
         2, "jfcs", "jfcs",
         edit([](QDialog *w) { static_cast<PointsRulesWindow *>(w)->TBtnModifyClick(); }, "Edtjf", "3", "BtnSave"),
         "没有要修改的积分标准数据！"},
        {"use rule deleted",
         [&] { return window(new Tfrmjfcs_set, {"insert into jfcs (jfcs, isselect) values (1, 1), (2, 0)"}); }, "jfcs",
         2, "jfcs", "jfcs", run([](QDialog *w) { static_cast<PointsRulesWindow *>(w)->TBtnDeleteClick(); }),
         "表格内没有要删除的数据！"},
        {"pending stock-in line modified", [&] { return pendingSlip(new Tfrmcgrk, kStockInLines); },
         "spid", "001", "rkinfo", "spid",
         edit([](QDialog *w) { static_cast<SlipEntryWindow *>(w)->BtnEdtSPClick(); }, nullptr, QString(), "Btnok"),
         "表格里没有可修改的商品明细信息！"},
        {"pending stock-in line deleted", [&] { return pendingSlip(new Tfrmcgrk, kStockInLines); },
         "spid", "001", "rkinfo", "spid", run([](QDialog *w) { static_cast<SlipEntryWindow *>(w)->BtnDeleteSPClick(); }),
         "表格里没有可删除的商品明细信息！"},
        {"pending return line modified",
         [&] {
             SlipEntryWindow *w = pendingSlip(new Tfrmcgth, kReturnLines);
             // The modify command runs with a supplier named, the same one the stock row in
             // sprkinfo carries. The deletion case below leaves Cmbgys as the window set it.
             w->Cmbgys->setEditText(QStringLiteral("甲供货商"));
             return w;
         },
         "spid", "001", "thinfo", "spid",
         edit([](QDialog *w) { static_cast<SlipEntryWindow *>(w)->BtnEdtSPClick(); }, nullptr, QString(), "Btnok"),
         "没有要修改的商品明细信息！"},
        {"pending return line deleted", [&] { return pendingSlip(new Tfrmcgth, kReturnLines); },
         "spid", "001", "thinfo", "spid", run([](QDialog *w) { static_cast<SlipEntryWindow *>(w)->BtnDeleteSPClick(); }),
         "表格内没有要删除的明细商品！"},
        {"supplier modified", [&] { return window(new Tfrmghsxx, {"insert into ghsxx (ghsmc) values ('乙供货商')"}); },
         "ghsmc", "乙供货商", "ghsxx", "ghsmc",
         edit([](QDialog *w) { static_cast<Tfrmghsxx *>(w)->TBtnModifyClick(); }, "Edtlxr", "王五", "BtnSave"),
         "供货商〖乙供货商〗已不存在，可能已被其他电脑删除！"},
        {"supplier renamed", [&] { return window(new Tfrmghsxx, {"insert into ghsxx (ghsmc) values ('乙供货商')"}); },
         "ghsmc", "乙供货商", "ghsxx", "ghsmc",
         edit([](QDialog *w) { static_cast<Tfrmghsxx *>(w)->TBtnModifyClick(); }, "Edtghsmc", "丙供货商", "BtnSave"),
         "供货商〖乙供货商〗已不存在，可能已被其他电脑删除！"},
        {"supplier deleted", [&] { return window(new Tfrmghsxx, {"insert into ghsxx (ghsmc) values ('乙供货商')"}); },
         "ghsmc", "乙供货商", "ghsxx", "ghsmc", run([](QDialog *w) { static_cast<Tfrmghsxx *>(w)->TBtnDeleteClick(); }),
         "没有要删除的供货商数据！"},
        {"reminder deleted",
         [&] {
             // Both reminders belong to the same member with the same txlx and txfs, so only txnr
             // tells them apart and can serve as the key.
             return window(new Tfrmsjtx, {"insert into sjtx (hykh, txlx, txfs, txnr) values ('1001', 0, 0, '回访'), "
                                          "('1001', 0, 0, '送礼')"});
         },
         "txnr", "送礼", "sjtx", "txnr", run([](QDialog *w) { static_cast<Tfrmsjtx *>(w)->TBtnDeleteClick(); }),
         "没有要删除的事件提醒！"},
        {"operator deleted",
         [&] { return window(new Tfrmsetquanxian_add, {"insert into operator (czy, pass) values ('收银员', '')"}); }, "czy",
         "收银员", "operator", "czy", run([](QDialog *w) { static_cast<Tfrmsetquanxian_add *>(w)->DeleteBtnClick(); }),
         "没有要删除的操作员！"},
        {"discount level deleted",
         [&] { return window(new Tfrmhyk_set, {"insert into hyzkk (zkkjb, zk) values ('金卡', 0.9), ('银卡', 0.95)"}); },
         "zkkjb", "银卡", "hyzkk", "zkkjb", run([](QDialog *w) { static_cast<Tfrmhyk_set *>(w)->TBtnDelete_ZkkClick(); }),
         "没有要删除的会员折扣卡数据！"},
        {"income type deleted",
         [&] { return window(new Tfrmszlx_set, {"insert into szlx (szxm, lx) values ('房租', '支出'), ('废品', '收入')"}); },
         "szxm", "废品", "szlx", "szxm", run([](QDialog *w) { static_cast<Tfrmszlx_set *>(w)->TBtnDeleteClick(); }),
         "没有要删除的收支项目数据！"},
        {"income record deleted",
         [&] {
             // The record that stays has no amount (NULL), so reading the list again also passes
             // over an empty srje.
             return window(new Tfrmshouru_zhichu_info,
                           {"insert into szjl (szid, szxm, szlx, srje, czy) values ('2024-05-06 10:00:00', '废品', "
                            "'收入', 12, '系统管理员'), ('2024-05-06 11:00:00', '房租', '支出', NULL, '系统管理员')"});
         },
         "szxm", "废品", "szjl", "szxm",
         run([](QDialog *w) { static_cast<Tfrmshouru_zhichu_info *>(w)->TBtnDeleteClick(); }),
         "表格内没有要删除的收支数据！"},
        {"exchange line deleted",
         [&] {
             // The order matters: the member is entered first, then the lines are stored under the
             // key the window gives, and only then are they loaded. Lines stored under another key
             // would not belong to this window's exchange.
             auto *w = static_cast<Tfrmjf_to_lp *>(window(new Tfrmjf_to_lp, {}));
             w->Edthykh->setText(QStringLiteral("1001"));
             w->EdthykhKeyPress();
             // The key is bound twice, once for each row. zjf agrees with jf times sl: 10 x 1 and
             // 20 x 1.
             exec("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, jf, sl, zjf, czy) values "
                  "('2024-05-06 09:00:00', ?, '1001', 'G1', '保温杯', 10, 1, 10, ''), "
                  "('2024-05-06 09:00:00', ?, '1001', 'G2', '毛巾', 20, 1, 20, '')",
                  {w->exchangeKey(), w->exchangeKey()});
             // The lines were inserted past the window, so its grid stays without them until this
             // call.
             w->reloadLines();
             return w;
         },
         "spid", "G2", "jifen", "spid", run([](QDialog *w) { static_cast<Tfrmjf_to_lp *>(w)->BtnDeleteSPClick(); }),
         "表格内没有要删除的明细商品！"},
        {"exchange line modified",
         [&] {
             auto *w = static_cast<Tfrmjf_to_lp *>(window(new Tfrmjf_to_lp, {}));
             w->Edthykh->setText(QStringLiteral("1001"));
             w->EdthykhKeyPress();
             // Unlike the deletion case, this one also has the gifts themselves, 5 of each in
             // stock. The quantity 2 typed into Edtsl is within that stock, and its 40 points (2 x
             // 20) are within the member's 500, so the missing line is what remains to be refused.
             exec("insert into dhsp (spid, spmc, kcsl, dhjf) values ('G1', '保温杯', 5, 10), ('G2', '毛巾', 5, 20)");
             exec("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, jf, sl, zjf, czy) values "
                  "('2024-05-06 09:00:00', ?, '1001', 'G1', '保温杯', 10, 1, 10, ''), "
                  "('2024-05-06 09:00:00', ?, '1001', 'G2', '毛巾', 20, 1, 20, '')",
                  {w->exchangeKey(), w->exchangeKey()});
             w->reloadLines();
             return w;
         },
         "spid", "G2", "jifen", "spid",
         edit([](QDialog *w) { static_cast<Tfrmjf_to_lp *>(w)->BtnEdtSPClick(); }, "Edtsl", "2", "Btnok"),
         kv::gifts::kPendingLineGoneText},
    };

    for (const GoneCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Table and column names cannot be bound as parameters, so they are put into the SQL text;
        // the key itself is bound.
        const QString table = QLatin1String(c.table), keyField = QLatin1String(c.keyField);
        // Held by a unique_ptr so that an ASSERT leaving the test still destroys the window.
        std::unique_ptr<QDialog> w(c.open());
        auto *grid = w->findChild<kv::DataGrid *>(QLatin1String(c.grid));
        ASSERT_NE(grid, nullptr);
        // Also makes the row current, which is the row the commands act on. Without it a command
        // could take the other row, which still exists, and carry it out.
        ASSERT_TRUE(grid->locate(QLatin1String(c.keyColumn), c.key)) << "the row is not listed";
        // Taken while the row is still listed. The checks below compare with this count and not
        // with a fixed 2, since a list may hold rows besides those of the case.
        const int listed = grid->rowCount();

        // The other till deletes the row after this till read its list.
        atOtherTill(QStringLiteral("delete from %1 where %2 = ?").arg(table, keyField), {c.key});
        // Counted after the other till's delete, so the missing row is already off the figure.
        // With 甲 and 乙 in hyzy, `listed` is 2 and `stored` is 1, and both the grid and the table
        // must show 1 at the end.
        const qint64 stored = count(QStringLiteral("select count(*) from %1").arg(table));
        // Drops whatever was recorded while the window opened, so the texts checked below come
        // from the command alone.
        rec->sink.clear();
        bool stayed = false;
        c.act(w.get(), &stayed);
        // Anything the command left queued, such as a repaint or a closing editor, is finished
        // before the checks.
        QApplication::processEvents();

        // Other messages may stand beside the expected one; on failure all of them are printed,
        // separated by a bar.
        EXPECT_TRUE(texts().contains(c.shown)) << texts().join(QLatin1Char('|')).toStdString();
        // 成功 means success: a message with it would tell the operator that the change was made.
        for (const QString &t : texts())
            EXPECT_FALSE(t.contains(QStringLiteral("成功"))) << t.toStdString();
        EXPECT_FALSE(stayed) << "the editor stayed open";
        // The list was read again: the row is gone from it, the others stay.
        EXPECT_EQ(grid->rowCount(), listed - 1);
        // The count alone would also fit a list that lost the wrong row, so the key itself is
        // looked for.
        EXPECT_FALSE(grid->locate(QLatin1String(c.keyColumn), c.key));
        // Nothing was written: no row came back or went.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), stored);
        // Catches what the total cannot: the row put back while another one went would leave the
        // total unchanged.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, keyField), {c.key}), 0);
        grab(w.get(), QStringLiteral("row-gone %1").arg(QLatin1String(c.what)));
        // The window is closed and destroyed before its tables are emptied, so nothing on the
        // screen still stands on those rows.
        w->close();
        w.reset();
        // The next case starts on empty lists.
        for (const char *t : {"hyzy", "hyzjlx", "hyxqah", "jldw", "ggdw", "dhsp", "jfmoney", "jfcs", "rkinfo",
                              "thinfo", "sjtx", "hyzkk", "szlx", "szjl", "jifen"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // 甲供货商 is kept because it was added once, before the loop, and the later cases rely on it.
        exec("delete from ghsxx where ghsmc <> '甲供货商'");
        // Only the operators a case added go; the one named by `op` stays for the cases that
        // follow.
        exec("delete from operator where czy <> ?", {op});
    }
}

// The driver counts the rows an UPDATE finds, changed or not: a row saved
// with the values it already holds is there, and saving it is no refusal.
TEST_F(RowGoneTest, SavingARowWithTheValuesItHoldsIsNoRowGone)
{
    using namespace kv::members;
    const SettingsList &occupations = settingsList(SettingsListKind::Occupation);
    // The saves below read the id without a where clause, so this must be the only row of hyzy;
    // the same holds for jldw.
    exec("insert into hyzy (hyzy, pyjm) values ('教师', 'JS')");
    exec("insert into jldw (dwmc) values ('箱')");
    pend(kStockInLines, QStringLiteral("RK201810080001"), {line(QStringLiteral("001"), 2, "10")});
    // Each save writes back what is stored. The update then finds one row and changes none, so a
    // count of changed rows would be 0 and would look just like a row that is gone.
    const struct {
        const char *what;
        std::function<bool(QString *)> save; // saved, else the refusal or error in *why
    } cases[] = {
        {"settings list entry",
         [&](QString *why) {
             const qint64 id = value("select id from hyzy").toLongLong();
             // Name and code are the two values inserted above.
             const kv::db::Outcome o = modifyListEntry(db, occupations, id, QStringLiteral("教师"), QStringLiteral("JS"));
             *why = kv::client::outcomeText(o);
             return o.ok();
         }},
        {"unit",
         [&](QString *why) {
             // Renamed from 箱 to 箱, the same thing the "unit renamed" case does through the
             // window, here with the row still present.
             const int id = value("select id from jldw").toInt();
             const Outcome o =
                 kv::goods::renamePickName(db, kv::goods::unitsKind(), id, QStringLiteral("箱"), QStringLiteral("箱"));
             *why = QString::fromStdString(PurchasingTest::why(o));
             return o.ok();
         }},
        {"pending stock-in line",
         [&](QString *why) {
             // The line is read first and its id and values are handed back untouched, so no field
             // can differ through a slip in the test. The reading has to return the line pended
             // above, as first() needs one.
             const auto lines = readPendingLines(db, kStockInLines, QStringLiteral("RK201810080001"), till);
             const Outcome r = updatePendingLine(db, kStockInLines, lines->first().id, lines->first().values);
             *why = QString::fromStdString(PurchasingTest::why(r));
             return r.ok();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        // `why` is filled on success as well, but is printed only when the save was not accepted.
        EXPECT_TRUE(c.save(&why)) << why.toStdString();
    }
}

} // namespace
} // namespace kvtest
