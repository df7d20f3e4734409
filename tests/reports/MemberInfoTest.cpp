// The member information query: tree, quick search, red rows, the advanced
// search and its second opener, the member window.
#include "ReportsFixture.h"

#include "client/members/MemberStore.h"
#include "client/members/MemberWindow.h"
#include "client/reports/MemberInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace kv::reports;

namespace {

// Checks the member information window against four members whose card dates, birthdays, states
// and cards sit on the edges the searches must tell apart. SetUp() stores them, open() shows the
// window and lets it settle, and runSearch() puts one advanced search through a new dialog and
// returns the card numbers found. The tests then compare those numbers, the row colours and the
// recorded messages. The number-field test adds members of its own, and the last test aims the
// same search dialog at the member window instead.
class MemberInfoTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so without this
        // check the inserts would run on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 0.9)"));
        // Taken from the clock so that member 1001 expires on the very day of the run, the edge
        // the red rows are tested on.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Birthdays are stored as month and day without a year. 03-01 and 05-31 are the two ends
        // of the range searched later, 06-01 lies one day past it, and 12-15 is for the range over
        // the year's end.
        exec(QStringLiteral(
                 "insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, dqrq, birthday, zkk, czk, jck, ljczje, hypass) "
                 "values "
                 "('1001', '张三', 'ZS', '男', '可用', '2026-01-05 10:30:00', ?, '03-01', '银卡', '不使用', '不使用', 1200, 'secret'),"
                 "('1002', '张小四', 'ZXS', '女', '可用', '2026-01-06', null, '05-31', '不使用', '金卡', '不使用', 0, ''),"
                 "('2001', '李张', 'LZ', '男', '停用', '2026-01-07', null, '12-15', '不使用', '不使用', '不使用', 0, ''),"
                 "('2002', '王五', 'WW', '女', '可用', '2026-01-08', '2099-01-01', '06-01', '不使用', '不使用', '洗车卡', 0, '')"),
             {today});
    }
    // Settles the window before handing it over, so callers can read the grid at once.
    std::unique_ptr<Tfrmhyxxinfo> open()
    {
        auto w = std::make_unique<Tfrmhyxxinfo>();
        w->show();
        settle(w.get());
        return w;
    }
    // Looks the row up by card number, so the checks do not depend on the list's order. An invalid
    // colour means the row has none of its own. The green for a card not found is neither red nor
    // invalid, so a missing row fails both kinds of check.
    static QColor rowColor(const kv::DataGrid *g, const char *card)
    {
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->text(r, QStringLiteral("hykh")) == QLatin1String(card))
                return g->model()->data(g->model()->index(r, 0), Qt::ForegroundRole).value<QColor>();
        return QColor(Qt::green);
    }
    // Each search gets a new dialog, so no field carries over from the one before. The result is
    // sorted, which lets callers compare it without relying on the order of the grid.
    QStringList runSearch(Tfrmhyxxinfo *w, const std::function<void(FieldSearchDialog &)> &set)
    {
        Tfrmhyxxinfo_search dlg(w);
        set(dlg);
        dlg.SearchBtnClick();
        settle(w);
        QStringList cards = column(w->DBGridEh1, "hykh");
        cards.sort();
        return cards;
    }
};

TEST_F(MemberInfoTest, TreeQuickSearchAndRedRows)
{
    auto w = open();
    kv::DataGrid *g = w->DBGridEh1;
    EXPECT_EQ(g->rowCount(), 5) << "all members (the walk-in customer too)";
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("合计："));
    EXPECT_EQ(footer(g, "hyxm"), QStringLiteral("5"));
    // Two separate checks: the password has no column in the grid, and it is not among the fields
    // of the loaded data either.
    EXPECT_EQ(g->columnOf(QStringLiteral("hypass")), -1);
    EXPECT_FALSE(g->fieldNames().contains(QStringLiteral("hypass"))) << "the card password is never listed";
    EXPECT_FALSE(g->fieldNames().contains(QStringLiteral("pic")));
    // The expiry day itself already counts as expired.
    EXPECT_EQ(rowColor(g, "1001"), QColor(Qt::red)) << "expires today";
    EXPECT_EQ(rowColor(g, "2001"), QColor(Qt::red)) << "not usable";
    EXPECT_FALSE(rowColor(g, "1002").isValid()) << "no expiry date";
    // Usable and valid until 2099, so neither reason for red applies.
    EXPECT_FALSE(rowColor(g, "2002").isValid());
    kvtest::grab(w.get(), "member_info");

    // "折扣卡" -> "不使用"
    QTreeWidgetItem *discount = w->TreeView1->topLevelItem(0)->child(1);
    ASSERT_EQ(discount->text(0), QStringLiteral("折扣卡"));
    // Selecting a node reloads the grid. Three members have "不使用" in zkk; 1001 holds "银卡" and
    // drops out.
    w->TreeView1->setCurrentItem(discount->child(0));
    QStringList cards = column(g, "hykh");
    cards.sort();
    EXPECT_EQ(cards, (QStringList{QStringLiteral("1002"), QStringLiteral("2001"), QStringLiteral("2002")}));
    w->TreeView1->setCurrentItem(discount);
    EXPECT_EQ(g->rowCount(), 5) << "a group node lists everyone";

    // Name and card number are joined: several members have "张" in the name, but only one of them
    // is card 1002.
    w->Edtxm->setText(QStringLiteral("张"));
    w->Edthykh->setText(QStringLiteral("1002"));
    w->BtnsearchClick();
    EXPECT_EQ(column(g, "hykh"), QStringList{QStringLiteral("1002")});
    // "100" begins both 1001 and 1002, so a partial match would not come back empty.
    w->Edthykh->setText(QStringLiteral("100"));
    w->BtnsearchClick();
    EXPECT_EQ(g->rowCount(), 0) << "the card number must match whole";
    // Refreshing clears the quick-search fields as well as the filter.
    w->Pop_RefreshClick();
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_TRUE(w->Edtxm->text().isEmpty());
}

TEST_F(MemberInfoTest, AdvancedSearch)
{
    auto w = open();
    // Number fields: a comparison without a number is refused with its message.
    {
        Tfrmhyxxinfo_search dlg(w.get());
        // Only the comparison is chosen and its value stays empty. The refusal must also leave the
        // dialog unaccepted.
        dlg.field<QComboBox>(QStringLiteral("Cmbtj_ljczje"))->setCurrentText(QStringLiteral(">="));
        dlg.SearchBtnClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入累计充值金额！")});
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        kvtest::grab(&dlg, "member_search");
    }
    EXPECT_EQ(runSearch(w.get(),
                        [](FieldSearchDialog &d) {
                            d.field<QComboBox>(QStringLiteral("Cmbtj_ljczje"))->setCurrentText(QStringLiteral(">="));
                            // Member 1001 has 1200 in ljczje, while the other three inserted
                            // members have 0.
                            d.field<QLineEdit>(QStringLiteral("Edtvalue_ljczje"))->setText(QStringLiteral("1000"));
                        }),
              QStringList{QStringLiteral("1001")});
    // Birthdays: 03-01 .. 05-31 includes both ends.
    auto birthdays = [](QDate a, QDate b) {
        // Returns a setter for runSearch(). The dates are captured by value because the setter
        // runs after this call's own parameters are gone.
        return [a, b](FieldSearchDialog &d) {
            d.field<QCheckBox>(QStringLiteral("birthday_check"))->setChecked(true);
            d.field<QDateEdit>(QStringLiteral("birthday_DTP1"))->setDate(a);
            d.field<QDateEdit>(QStringLiteral("birthday_DTP2"))->setDate(b);
        };
    };
    // 1001 was born on 03-01 and 1002 on 05-31, the two ends; 2002 on 06-01 is just outside.
    EXPECT_EQ(runSearch(w.get(), birthdays(QDate(1970, 3, 1), QDate(1970, 5, 31))),
              (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    // A range over the year's end finds December to January.
    EXPECT_EQ(runSearch(w.get(), birthdays(QDate(1970, 12, 1), QDate(2050, 1, 31))), QStringList{QStringLiteral("2001")});
    // The message about the missing number from the start of the test is still recorded.
    rec->sink.clear();
    {
        Tfrmhyxxinfo_search dlg(w.get());
        // Matching goes by month and day, but the order check compares whole dates: 03-01 comes
        // before 05-31, yet 2050 is after 1970, so the range is refused.
        birthdays(QDate(2050, 3, 1), QDate(1970, 5, 31))(dlg);
        dlg.SearchBtnClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("生日起始日期不能大于结束日期！")});
        EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("提醒"));
    }
    // Card date: a whole day, whatever the time stored.
    EXPECT_EQ(runSearch(w.get(),
                        [](FieldSearchDialog &d) {
                            d.field<QCheckBox>(QStringLiteral("bkrq_check"))->setChecked(true);
                            // 1001 was issued at 10:30 on the first day and 1002 on the last day;
                            // 2001, issued on the 7th, stays out.
                            d.field<QDateEdit>(QStringLiteral("bkrq_DTP1"))->setDate(QDate(2026, 1, 5));
                            d.field<QDateEdit>(QStringLiteral("bkrq_DTP2"))->setDate(QDate(2026, 1, 6));
                        }),
              (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    // Text fields in both modes, joined by "and".
    EXPECT_EQ(runSearch(w.get(),
                        [](FieldSearchDialog &d) {
                            // In the default mode the text may stand anywhere in the name, so "李张"
                            // is found beside "张三". "张小四" matches too but is excluded by the sex
                            // field.
                            d.field<QLineEdit>(QStringLiteral("Edthyxm"))->setText(QStringLiteral("张"));
                            d.field<QComboBox>(QStringLiteral("Edthyxb"))->setCurrentText(QStringLiteral("男"));
                        }),
              (QStringList{QStringLiteral("1001"), QStringLiteral("2001")}));
    EXPECT_EQ(runSearch(w.get(),
                        [](FieldSearchDialog &d) {
                            // The second mode compares the whole text, and no member is called
                            // just "张".
                            d.Opt2->setChecked(true);
                            d.field<QLineEdit>(QStringLiteral("Edthyxm"))->setText(QStringLiteral("张"));
                        }),
              QStringList{});
    EXPECT_EQ(runSearch(w.get(), [](FieldSearchDialog &) {}).size(), 5) << "nothing filled: all members";
}

// The number fields take a figure stored as NULL as 0: the member whose
// figures are all NULL is found exactly as its twin whose figures are all 0.
TEST_F(MemberInfoTest, NumberFieldsTakeAFigureStoredAsNullAsZero)
{
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, hyjf, knye, sycs, ljxfje, ljxfcs, ljczje, ljczcs) values "
                        "('3001', '空值', '可用', null, null, null, null, null, null, null), "
                        "('3002', '零值', '可用', 0, 0, 0, 0, 0, 0, 0), "
                        "('3003', '一', '可用', 1, 1, 1, 1, 1, 1, 1)"));
    auto w = open();
    struct Case {
        const char *field, *op, *value;
        bool listed; // 3001 and 3002
    };
    QList<Case> cases;
    // Seven fields with three comparisons each. Zero satisfies "<= 0" and "< 1" but not "> 0",
    // while the value 1 of member 3003 does the opposite in all three.
    for (const char *f : {"jf", "ljczje", "ljczcs", "ljxfje", "ljxfcs", "knye", "sycs"}) {
        cases << Case{f, "<=", "0", true} << Case{f, "<", "1", true} << Case{f, ">", "0", false};
    }
    for (const Case &c : cases) {
        // Names the field and comparison in a failure, which the loop would otherwise hide.
        SCOPED_TRACE(std::string(c.field) + " " + c.op + " " + c.value);
        const QStringList found = runSearch(w.get(), [&c](FieldSearchDialog &d) {
            // The names of the two controls are built from the field: "jf" gives Cmbtj_jf and
            // Edtvalue_jf.
            d.field<QComboBox>(QStringLiteral("Cmbtj_") + QLatin1String(c.field))->setCurrentText(QLatin1String(c.op));
            d.field<QLineEdit>(QStringLiteral("Edtvalue_") + QLatin1String(c.field))->setText(QLatin1String(c.value));
        });
        // Looks for single cards rather than comparing the whole list, because members from
        // SetUp() can match as well.
        EXPECT_EQ(found.contains(QStringLiteral("3001")), c.listed) << found.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(found.contains(QStringLiteral("3002")), c.listed);
        EXPECT_NE(found.contains(QStringLiteral("3003")), c.listed);
    }
}

TEST_F(MemberInfoTest, TheMemberWindowsSearchReloadsThatWindow)
{
    // The member window is not handed a connection; the members module keeps one for itself, which
    // must be set before the window is created.
    kv::members::setDatabase(db);
    // Clears the module's database however the test is left. It is declared before the windows, so
    // it is destroyed after them and they never outlive the connection they use.
    struct Forget {
        ~Forget() { kv::members::clearDatabase(); }
    } forget;
    Tfrmhygl members;
    members.show();
    QApplication::processEvents();
    auto w = open();
    // Marks the search as opened from the member list, so its result goes to that window's grid.
    // It has to be set before the dialog is used.
    share::MemberSearchFromList = true;
    {
        Tfrmhyxxinfo_search dlg(&members);
        dlg.field<QLineEdit>(QStringLiteral("Edthykh"))->setText(QStringLiteral("2002"));
        dlg.SearchBtnClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(column(members.DBGridEh1, "hykh"), QStringList{QStringLiteral("2002")});
    EXPECT_EQ(w->DBGridEh1->rowCount(), 5) << "this window's list is untouched";
    // The flag is global and would otherwise carry over into later tests, whose searches expect
    // the information window to be reloaded.
    share::MemberSearchFromList = false;
}

} // namespace
