// The query window frame on the top-up records window: the search dialog's
// checks and conditions, paging with footers over the whole condition,
// export and print.
#include "ReportsFixture.h"
#include "support/Today.h"

#include "support/PagedLists.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/reports/QueryWindows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

using namespace kv::reports;

namespace {

// Keeps one top-up window open over three known records and drives it through its search dialog,
// toolbar and grid. The records are inserted before the window is created, so its first load
// already shows them. Tests that need more rows add them and refresh. Messages and print jobs are
// recorded by the base fixture and read through texts() and printed.
class FrameTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The two members differ in name and card kinds, so a search by any of these picks out one
        // of them.
        member(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("不使用"), QStringLiteral("金卡"));
        member(QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("不使用"), QStringLiteral("不使用"),
               QStringLiteral("洗车卡"));
        // The last second of 1 March, paired with the first second of 2 March in the next record,
        // to test where a day ends. The text 50%折扣 belongs to the search with a percent sign.
        topUp(QStringLiteral("2026-03-01 23:59:59"), QStringLiteral("1001"), QStringLiteral("999.99"), QStringLiteral("0"),
              QStringLiteral("999.99"), QStringLiteral("系统管理员"), QStringLiteral("50%折扣"));
        // The text 500 is a decoy: a percent sign taken as a wildcard would let 50% match it too.
        topUp(QStringLiteral("2026-03-02 00:00:00"), QStringLiteral("1001"), QStringLiteral("1000"), QStringLiteral("100"),
              QStringLiteral("1100"), QStringLiteral("系统管理员"), QStringLiteral("500"));
        // The earliest time but the last insert, so sorting by insertion and sorting by time give
        // different first rows.
        topUp(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("1002"), QStringLiteral("1500"), QVariant(),
              QStringLiteral("10"), QStringLiteral("系统管理员"), QString());
        // Null and not an empty string, so that the search with an empty text has one row it must
        // leave out.
        exec(QStringLiteral("update chongzhi set bz = null where hykh = '1002'"));
        win = std::make_unique<Tfrmhychongzhi_info>();
        win->show();
        settle(win.get());
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it reads from.
        win.reset();
        ReportsTest::TearDown();
    }

    // Runs the dialog's search with a basis and a value; true when it closed.
    bool search(const char *basis, const std::function<void(SearchDialog &)> &set)
    {
        // A new dialog for every search, so no input is carried over from the last one.
        SearchDialog dlg(win.get(), win.get());
        // The basis is chosen first, because it decides which of the input controls apply, and
        // set() then fills those.
        dlg.TiaoJianCmb->setCurrentText(QString::fromUtf8(basis));
        if (set)
            set(dlg);
        // The handler is called directly, without running the dialog modally. It accepts the
        // dialog only when the search went through, so the result tells success from a failed
        // check.
        dlg.SearchBtnClick();
        settle(win.get());
        return dlg.result() == QDialog::Accepted;
    }
    QStringList cards() const { return column(win->DBGridEh1, "hykh"); }

    // The window under test, made again for every test.
    std::unique_ptr<Tfrmhychongzhi_info> win;
};

// Newest means latest inserted here, not latest by time. The footers are a label, the count and
// the sum 999.99 + 1000 + 1500 = 3499.99.
TEST_F(FrameTest, ShowListsEverythingNewestFirstWithFooters)
{
    kv::DataGrid *g = win->DBGridEh1;
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(column(g, "czid").first(), QStringLiteral("2026-03-01 00:00:00")); // the last row inserted
    EXPECT_EQ(footer(g, "czid"), QStringLiteral("充值笔数："));
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("3"));
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("3499.99"));
    kvtest::grab(win.get(), "topups");
}

TEST_F(FrameTest, ChecksStopTheSearchAndLeaveTheList)
{
    // The list is narrowed to one row first. If a failed check reloaded it, three rows would
    // appear and give it away.
    ASSERT_TRUE(search("会员卡号", [](SearchDialog &d) { d.SearchStrEdt->setText(QStringLiteral("1002")); }));
    ASSERT_EQ(win->DBGridEh1->rowCount(), 1);

    struct Case {
        const char *basis; // empty: none chosen
        const char *message;
    } cases[] = {{"", "请选择查询依据！"}, {"充值金额", "请选择判断条件！"}, {"实际金额或次数", "请选择判断条件！"}};
    for (const Case &c : cases) {
        // Messages from the previous case are dropped, so the comparison below sees those of this
        // case alone.
        rec->sink.clear();
        SearchDialog dlg(win.get(), win.get());
        dlg.show();
        // Qt reports a focus widget only for an active window, so the dialog is shown and
        // activated before the check on the focus.
        QApplication::setActiveWindow(&dlg);
        if (*c.basis)
            dlg.TiaoJianCmb->setCurrentText(QString::fromUtf8(c.basis));
        // A value is filled in, so the missing basis or comparison is the one thing left to
        // complain about.
        dlg.Edtvalue->setText(QStringLiteral("5"));
        dlg.SearchBtnClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)}) << c.basis;
        EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("提示"));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // The focus goes to the control the user has to fill in: the comparison if a basis was
        // chosen, otherwise the basis.
        EXPECT_EQ(QApplication::focusWidget(), *c.basis ? static_cast<QWidget *>(dlg.Cmbtiaojian)
                                                        : static_cast<QWidget *>(dlg.TiaoJianCmb))
            << c.basis;
        EXPECT_EQ(win->DBGridEh1->rowCount(), 1) << "the list stays as it was";
    }
}

TEST_F(FrameTest, ConditionsOfEachKind)
{
    struct Case {
        const char *name;
        const char *basis;
        std::function<void(SearchDialog &)> set;
        QStringList expected; // czje of the rows found, newest first
    };
    // Makes a setter for text searches, where Opt2 stands for an exact match and Opt1 for a match
    // on part of the text. The pointer is captured as it is, so pass string literals.
    auto text = [](const char *t, bool exact) {
        return [t, exact](SearchDialog &d) {
            d.SearchStrEdt->setText(QString::fromUtf8(t));
            (exact ? d.Opt2 : d.Opt1)->setChecked(true);
        };
    };
    auto number = [](const char *op, const char *value) {
        return [op, value](SearchDialog &d) {
            d.Cmbtiaojian->setCurrentText(QLatin1String(op));
            d.Edtvalue->setText(QLatin1String(value));
        };
    };
    // Makes a setter for a range of days, first and last day included.
    auto days = [](QDate a, QDate b) {
        return [a, b](SearchDialog &d) {
            d.DTP1->setDate(a);
            d.DTP2->setDate(b);
        };
    };
    const QDate d1(2026, 3, 1);
    // The expected amounts come in list order, so 1500.00, inserted last, leads. The two day cases
    // split the records at midnight: 23:59:59 belongs to 1 March and 00:00:00 to the next day. The
    // blank number becomes 0, and no amount is below that. The quoted text with or in it finds
    // nothing because it is bound as a value.
    const Case cases[] = {
        {"number compares the value, not the text 1,000", "充值金额", number(">=", "1,000"),
         {QStringLiteral("1500.00"), QStringLiteral("1000.00")}},
        {"a blank number compares with 0", "充值金额", number("<", ""), {}},
        {"a day runs from 00:00:00 to 23:59:59", "充值时间", days(d1, d1),
         {QStringLiteral("1500.00"), QStringLiteral("999.99")}},
        {"the next day starts at 00:00:00", "充值时间", days(d1.addDays(1), d1.addDays(1)), {QStringLiteral("1000.00")}},
        {"exact text is a value, never SQL", "会员卡号", text("' or '1'='1", true), {}},
        {"the operator's % matches itself", "备注", text("50%", false), {QStringLiteral("999.99")}},
        {"an empty fuzzy text matches every row with a value", "备注", text("", false),
         {QStringLiteral("1000.00"), QStringLiteral("999.99")}},
        {"exact pick", "会员性别", [](SearchDialog &d) {
             // The text is typed into the editable pick list, so the case does not depend on which
             // items the list offers.
             d.Opt2->setChecked(true);
             d.Cmbdjlx->setEditText(QStringLiteral("男"));
         },
         {QStringLiteral("1500.00"), QStringLiteral("1000.00"), QStringLiteral("999.99")}},
        {"a name matches its part", "会员姓名", text("李", false), {QStringLiteral("1500.00")}},
    };
    // The searches run one after another on the same window. Each must start again from all
    // records, or the later cases would find too few.
    for (const Case &c : cases) {
        rec->sink.clear();
        EXPECT_TRUE(search(c.basis, c.set)) << c.name;
        EXPECT_TRUE(texts().isEmpty()) << c.name << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(column(win->DBGridEh1, "czje"), c.expected) << c.name;
    }
}

// A count over no rows is 0, while an SQL sum over no rows is null and shows as blank. Export and
// print stop with a message of their own, and nothing reaches the printer.
TEST_F(FrameTest, EmptyResultShowsCountZeroAndNoSums)
{
    ASSERT_TRUE(search("会员卡号", [](SearchDialog &d) { d.SearchStrEdt->setText(QStringLiteral("nobody")); }));
    EXPECT_EQ(win->DBGridEh1->rowCount(), 0);
    EXPECT_EQ(footer(win->DBGridEh1, "hykh"), QStringLiteral("0"));
    EXPECT_EQ(footer(win->DBGridEh1, "czje"), QString());
    win->TBtnExportClick();
    win->TBtnPrintClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("表格内没有要打印的会员充值记录！")}));
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(FrameTest, EachSearchReplacesTheLastOneAndRefreshListsAll)
{
    // Both records of 1001 are left. Combined with the next condition they would give no row at
    // all, so the second search proves that the first was dropped.
    ASSERT_TRUE(search("会员卡号", [](SearchDialog &d) { d.SearchStrEdt->setText(QStringLiteral("1001")); }));
    EXPECT_EQ(cards(), (QStringList{QStringLiteral("1001"), QStringLiteral("1001")}));
    ASSERT_TRUE(search("计次卡类型", [](SearchDialog &d) { d.Cmbdjlx->setEditText(QStringLiteral("洗车")); }));
    EXPECT_EQ(cards(), QStringList{QStringLiteral("1002")}) << "not narrowed from the last search";
    {
        SearchDialog dlg(win.get(), win.get());
        dlg.TiaoJianCmb->setCurrentText(QStringLiteral("会员卡号"));
        dlg.SearchStrEdt->setText(QStringLiteral("1001"));
        // Cancelled with a complete and valid condition filled in, so the list stays as it is
        // because of the button and not because of a failed check.
        dlg.CancelBtn->click();
    }
    EXPECT_EQ(cards(), QStringList{QStringLiteral("1002")}) << "a cancelled dialog leaves the list";
    // Refresh also drops the condition and brings back all three records.
    win->TBtnRefreshClick();
    EXPECT_EQ(win->DBGridEh1->rowCount(), 3);
}

TEST_F(FrameTest, DialogDefaultsKeysAndPickLists)
{
    // Read before the dialog is opened, as the reference for its default dates: the range starts 7
    // days back and ends today.
    const kvtest::Today today;
    SearchDialog dlg(win.get(), win.get());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    EXPECT_TRUE(dlg.Opt1->isChecked());
    EXPECT_EQ(dlg.TiaoJianCmb->currentIndex(), -1);
    EXPECT_EQ(dlg.DTP2->date(), today.as(dlg.DTP2->date()));
    EXPECT_EQ(dlg.DTP1->date(), today.as(dlg.DTP1->date(), -7));
    EXPECT_EQ(dlg.TiaoJianCmb->count(), 10);

    // The basis is chosen while the table is still empty. After the insert, moving to another
    // basis and back must read the items again and replace those of the other basis.
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("储值卡类型"));
    exec(QStringLiteral("insert into hyczk (czkjb) values ('金卡'), ('银卡')"));
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("会员性别"));
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("储值卡类型"));
    QStringList items;
    for (int i = 0; i < dlg.Cmbdjlx->count(); ++i)
        items << dlg.Cmbdjlx->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("金卡"), QStringLiteral("银卡")})) << "only the new basis's items";
    EXPECT_EQ(dlg.Cmbdjlx->currentText(), QString());

    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("会员卡号"));
    dlg.SearchStrEdt->setFocus();
    dlg.SearchStrEdt->setText(QStringLiteral("1002"));
    // The key event is sent to the edit itself. Enter should move on to the search button without
    // pressing it, so the list below still has all three rows.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg.SearchStrEdt, &enter);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible()) << "Enter does not search";
    EXPECT_EQ(QApplication::focusWidget(), dlg.SearchBtn);
    EXPECT_EQ(win->DBGridEh1->rowCount(), 3);

    // The number edit: whole numbers, thousands separators, blank shows 0.
    dlg.Edtvalue->setText(QStringLiteral("1234567"));
    // The edit formats its text when it loses the focus, so that event is sent by hand after each
    // change.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(dlg.Edtvalue, &out);
    EXPECT_EQ(dlg.Edtvalue->text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(dlg.Edtvalue->value(), 1234567);
    dlg.Edtvalue->setText(QStringLiteral("-5"));
    QApplication::sendEvent(dlg.Edtvalue, &out);
    // Negative numbers are shown in brackets, while value() still returns -5.
    EXPECT_EQ(dlg.Edtvalue->text(), QStringLiteral("(5)"));
    EXPECT_EQ(dlg.Edtvalue->value(), -5);
    dlg.Edtvalue->clear();
    QApplication::sendEvent(dlg.Edtvalue, &out);
    EXPECT_EQ(dlg.Edtvalue->text(), QStringLiteral("0"));
    kvtest::grab(&dlg, "topups_search");
}

TEST_F(FrameTest, DatabaseErrorIsShownAndTheDialogStaysOpen)
{
    // Starts from the real definition and swaps the search bases for one with a column that does
    // not exist. The window opens normally, since the first load has no condition, and the error
    // arises in the database when the search runs.
    QueryDef d = defs::topUps();
    SearchBasis broken;
    broken.caption = QStringLiteral("坏");
    broken.column = QStringLiteral("chongzhi.no_such_column");
    d.bases = {broken};
    RecordQueryWindow w(d);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 3);
    SearchDialog dlg(&w, &w);
    dlg.TiaoJianCmb->setCurrentIndex(0);
    dlg.SearchBtnClick();
    ASSERT_EQ(rec->sink.shown.size(), 1);
    // The database's own text is passed on to the user, so it names the column.
    EXPECT_TRUE(texts().first().contains(QStringLiteral("no_such_column")));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0) << "the grid stays empty until a good search or refresh";
}

TEST_F(FrameTest, PagesLoadOnScrollAndFootersCoverTheWholeCondition)
{
    // Seven more records make ten, three or four pages of three rows.
    for (int i = 0; i < 7; ++i)
        topUp(QStringLiteral("2026-04-01 10:00:0%1").arg(i), QStringLiteral("1001"), QStringLiteral("10.25"),
              QVariant(), QStringLiteral("1"));
    kv::GridPager::setPageSize(3);
    win->resize(700, 160); // a page fills more than the grid's height
    QApplication::processEvents();
    win->TBtnRefreshClick();
    kv::DataGrid *g = win->DBGridEh1;
    EXPECT_FALSE(win->list()->isComplete());
    EXPECT_LT(g->rowCount(), 10);
    // The footers are computed apart from the rows. Until they arrive they stay blank and do not
    // show the sum of the first page.
    EXPECT_TRUE(win->list()->totalsPending()) << "the page shows before the sums over everything";
    EXPECT_EQ(footer(g, "czje"), QString());
    EXPECT_TRUE(win->list()->waitForTotals());
    EXPECT_FALSE(win->list()->totalsPending());
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("10")) << "count of the whole condition";
    // 3499.99 + 7 * 10.25 = 3571.74.
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("3571.74"));
    // 999.99 + 1100 + 10 + 7 * 1 = 2116.99.
    EXPECT_EQ(footer(g, "sjczje"), QStringLiteral("2116.99"));

    // Scrolling to the end reads the next page; the sums stay.
    const int before = g->rowCount();
    // Reaching the end of the scroll range is what asks for the next page.
    g->view()->verticalScrollBar()->setValue(g->view()->verticalScrollBar()->maximum());
    ASSERT_TRUE(kvtest::waitForReads(g));
    EXPECT_GT(g->rowCount(), before);
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("3571.74"));

    // A click on a title sorts every row of the condition, in the database:
    // the largest top-up comes first, though the list's own order (the
    // latest first) puts it beyond the first page.
    win->TBtnRefreshClick();
    // The totals must be there before sorting, or the later check that they are not pending would
    // say nothing about sorting.
    ASSERT_TRUE(win->list()->waitForTotals());
    const int czje = g->columnOf(QStringLiteral("czje"));
    // The first click sorts ascending and the second descending, so the signal is sent twice. A
    // third one further down returns to ascending.
    emit g->view()->horizontalHeader()->sectionClicked(czje);
    emit g->view()->horizontalHeader()->sectionClicked(czje);
    EXPECT_FALSE(win->list()->isComplete()) << "a page of the sorted rows";
    EXPECT_EQ(g->text(0, QStringLiteral("czje")), QStringLiteral("1500.00")) << "sorted descending";
    EXPECT_FALSE(win->list()->totalsPending()) << "the same rows keep their count and sums";
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("3571.74"));
    // Ascending, then every row.
    emit g->view()->horizontalHeader()->sectionClicked(czje);
    // Reads the remaining pages, so the order can be checked across page ends and not just within
    // the first.
    ASSERT_TRUE(win->list()->loadAll());
    ASSERT_EQ(g->rowCount(), 10);
    EXPECT_EQ(g->text(9, QStringLiteral("czje")), QStringLiteral("1500.00")) << "sorted ascending";
    // Compared as amounts, because as text 999.99 would come after 1000.00. Equal neighbours are
    // allowed, as seven records share 10.25.
    for (int r = 1; r < g->rowCount(); ++r)
        EXPECT_LE(kvtest::within(g->money(r - 1, QStringLiteral("czje"))), kvtest::within(g->money(r, QStringLiteral("czje")))) << r;
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("3571.74"));
}

// Top-ups whose sum the database holds beyond the money type: the footers
// show it as summed, whether the sums come from their own statement (a
// list read in pages) or from the rows (every row read).
TEST_F(FrameTest, SumsBeyondTheMoneyTypeAreShownAsTheDatabaseSumsThem)
{
    // Two amounts of 900000000000000 sum to 1800000000000000, and the three old records add
    // 3499.99.
    for (int i = 0; i < 2; ++i)
        topUp(QStringLiteral("2026-04-01 10:00:0%1").arg(i), QStringLiteral("1001"), QStringLiteral("900000000000000"),
              QVariant(), QStringLiteral("900000000000000"));
    // Five records in pages of two leave the list incomplete, so the first footer values come from
    // the totals statement. After loadAll below, the sum must not change.
    kv::GridPager::setPageSize(2);
    win->TBtnRefreshClick();
    kv::DataGrid *g = win->DBGridEh1;
    ASSERT_TRUE(win->list()->waitForTotals());
    EXPECT_FALSE(win->list()->isComplete());
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("1800000000003499.99"));
    EXPECT_EQ(footer(g, "sjczje"), QStringLiteral("1800000000002109.99"));
    ASSERT_TRUE(win->list()->loadAll());
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("1800000000003499.99"));
}

TEST_F(FrameTest, ExportAndPrintTakeEveryRow)
{
    // Four more records make seven, more than three pages of two can hold.
    for (int i = 0; i < 4; ++i)
        topUp(QStringLiteral("2026-04-01 10:00:0%1").arg(i), QStringLiteral("1002"), QStringLiteral("1"), QVariant(),
              QStringLiteral("1"));
    kv::GridPager::setPageSize(2);
    win->TBtnRefreshClick();
    ASSERT_FALSE(win->list()->isComplete());

    const QString file = dir.filePath(QStringLiteral("会员充值记录.xlsx"));
    QString offeredName;
    // Stands in for the file dialog: it notes the suggested name and returns a path in the test's
    // own directory.
    kv::setSaveFileChooser([&](QWidget *, const QString &, const QString &start, const QString &) {
        offeredName = QFileInfo(start).fileName();
        return file;
    });
    // An opener that does nothing, so the finished file is not started in a spreadsheet program.
    kv::setFileOpener([](const QString &) {});
    win->TBtnExportClick();
    // The chooser holds references to local variables of this test, so it has to be removed before
    // they go out of scope.
    kv::setSaveFileChooser({});
    kv::setFileOpener({});
    EXPECT_EQ(texts().value(0), QStringLiteral("确实要导出会员充值记录到EXCEL文件吗？"));
    EXPECT_TRUE(offeredName.startsWith(QStringLiteral("会员充值记录")));
    kv::Workbook book;
    ASSERT_TRUE(book.load(file)) << book.errorString().toStdString();
    // Rows count from 0, with the captions in row 0, so seven records end at row 7.
    EXPECT_EQ(book.sheet(0).lastRow(), 7) << "a caption row and all 7 records";

    kv::GridPager::setPageSize(2);
    // Export has read the remaining pages. The refresh goes back to the first one, so printing has
    // to fetch the rest by itself.
    win->TBtnRefreshClick();
    win->TBtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].title, QStringLiteral("会员充值记录"));
    EXPECT_EQ(printed[0].rows, 7);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("会员充值记录")));
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("充值笔数：")));
}

} // namespace
