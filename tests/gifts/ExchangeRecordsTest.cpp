// The exchange records: completed lines only, identical lines kept apart,
// lines of card numbers without a member left out, one member's history
// until refresh, and searches over all members.
#include "GiftFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/reports/QueryFrame.h"
#include "client/sales/ExchangeRecords.h"
#include "client/sales/ExchangeWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using kv::Money;
using kvtest::grab;
using kv::reports::SearchDialog;

namespace {

// Sets up six exchange lines, of which four may be shown: one is pending and one has a card number
// without a member. Two members share a name, so a search by name has to find the lines of both.
class ExchangeRecordsTest : public kvtest::GiftTest {
protected:
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        if (HasFatalFailure())
            return;
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("0"));
        addPointsMember(QStringLiteral("1002"), QStringLiteral("张三"), QStringLiteral("0")); // same name
        addPointsMember(QStringLiteral("1003"), QStringLiteral("李四"), QStringLiteral("0"));
        // Dates are counted from today because the dialog's default range is too. Eight days back
        // lies one day outside today - 7 .. today.
        const QDate day = QDate::currentDate();
        const QString today = day.toString(QStringLiteral("yyyy-MM-dd"));
        const QString old = day.addDays(-8).toString(QStringLiteral("yyyy-MM-dd"));
        // Two identical lines of one exchange.
        line(today + QStringLiteral(" 10:00:00"), QStringLiteral("1001"), 2, 30, QStringLiteral("甲"));
        line(today + QStringLiteral(" 10:00:00"), QStringLiteral("1001"), 2, 30, QStringLiteral("甲"));
        // The last second of today tests the upper end of the default date range.
        line(today + QStringLiteral(" 23:59:59"), QStringLiteral("1002"), 1, 20, QStringLiteral("乙"));
        line(old + QStringLiteral(" 09:00:00"), QStringLiteral("1003"), 1, 10, QStringLiteral("甲"));
        line(today + QStringLiteral(" 11:00:00"), QStringLiteral("1003"), 5, 10, QString()); // pending
        line(today + QStringLiteral(" 11:00:00"), QStringLiteral("9999"), 1, 10, QStringLiteral("甲")); // no member
    }
    // The two history settings are shared by the whole program, so a value left behind would
    // restrict the window of the next test.
    void TearDown() override
    {
        share::ExchangeHistoryOfMember = false;
        share::HistoryKey.clear();
        kvtest::GiftTest::TearDown();
    }
    void line(const QString &jfid, const QString &hykh, int sl, int jf, const QString &czy)
    {
        // An empty cashier marks a line as pending. A null QString would be bound as SQL NULL, so
        // it is turned into an empty string first.
        exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sptm, jf, sl, zjf, czy) "
                            "values (?, 'k', ?, 'G01', '保温杯', '', ?, ?, ?, ?)"),
             {jfid, hykh, jf, sl, jf * sl, czy.isNull() ? QStringLiteral("") : czy});
    }
    // Returns the card numbers in the order of the grid's rows, so comparing the list checks
    // sorting and filtering together.
    static QStringList cards(const kv::DataGrid *g)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->text(r, QStringLiteral("hykh"));
        return out;
    }
    // Drives the search dialog without opening it modally: picks the search field, lets the caller
    // fill in values, then presses the button. Returns true if the dialog accepted the input; an
    // empty function leaves its defaults.
    static bool search(Tfrmjf_to_lp_search &w, const char *basis, const std::function<void(SearchDialog &)> &set)
    {
        SearchDialog dlg(&w, &w);
        dlg.TiaoJianCmb->setCurrentText(QString::fromUtf8(basis));
        if (set)
            set(dlg);
        dlg.SearchBtnClick();
        return dlg.result() == QDialog::Accepted;
    }
};

TEST_F(ExchangeRecordsTest, CompletedLinesOfMembersWithIdenticalLinesApart)
{
    Tfrmjf_to_lp_search w;
    w.show();
    QApplication::processEvents();
    kv::DataGrid *g = w.DBGridEh1;
    // The rows come in the reverse of the order they were inserted, and the two identical lines of
    // 1001 stay two rows.
    EXPECT_EQ(cards(g), (QStringList{QStringLiteral("1003"), QStringLiteral("1002"), QStringLiteral("1001"),
                                     QStringLiteral("1001")}));
    EXPECT_EQ(g->footerText(QStringLiteral("jfid")), QStringLiteral("合计："));
    EXPECT_EQ(g->footerText(QStringLiteral("hykh")), QStringLiteral("4"));
    // Quantities 2 + 2 + 1 + 1 = 6 and points 60 + 60 + 20 + 10 = 150. The pending line and the
    // one without a member would raise these to 12 and 210.
    EXPECT_EQ(g->footerText(QStringLiteral("sl")), QStringLiteral("6"));
    EXPECT_EQ(g->footerText(QStringLiteral("zjf")), QStringLiteral("150"));
    grab(&w, "exchange-records");
}

TEST_F(ExchangeRecordsTest, MemberHistoryUntilRefreshAndSearchesOverAllMembers)
{
    // Set before the window is built, which then starts with this member's lines instead of the
    // full list.
    share::ExchangeHistoryOfMember = true;
    share::HistoryKey = QStringLiteral("1003");
    Tfrmjf_to_lp_search w;
    w.show();
    QApplication::processEvents();
    // Member 1003 has two lines, but the one of today is pending, so one row remains.
    EXPECT_EQ(cards(w.DBGridEh1), QStringList{QStringLiteral("1003")});
    // A search replaces the member restriction.
    ASSERT_TRUE(search(w, "会员姓名", [](SearchDialog &d) {
        d.Opt2->setChecked(true);
        d.Cmbdjlx->setEditText(QStringLiteral("张三"));
    }));
    EXPECT_EQ(cards(w.DBGridEh1), (QStringList{QStringLiteral("1002"), QStringLiteral("1001"), QStringLiteral("1001")}));
    // The default date range, today - 7 .. today, ends at 23:59:59 today.
    ASSERT_TRUE(search(w, "兑换时间", {}));
    // The line at 23:59:59 is inside the range and the one from eight days ago is outside it.
    EXPECT_EQ(cards(w.DBGridEh1), (QStringList{QStringLiteral("1002"), QStringLiteral("1001"), QStringLiteral("1001")}));
    ASSERT_TRUE(search(w, "兑换数量", [](SearchDialog &d) {
        d.Cmbtiaojian->setCurrentText(QStringLiteral(">="));
        d.Edtvalue->setValue(2);
    }));
    // The pending line of 1003 has quantity 5 and would match, yet it stays hidden: a search keeps
    // the rule that only completed lines are shown.
    EXPECT_EQ(cards(w.DBGridEh1), (QStringList{QStringLiteral("1001"), QStringLiteral("1001")}));
    // Refresh also clears the shared setting, so all four rows return and the member restriction
    // does not come back.
    w.TBtnRefreshClick();
    EXPECT_FALSE(share::ExchangeHistoryOfMember);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);
}

// Opens the history by its button in the exchange window, in three situations: no member loaded, a
// member with a pending line alone, and a member with a completed one.
TEST_F(ExchangeRecordsTest, HistoryFromTheExchangeWindow)
{
    Tfrmjf_to_lp w;
    w.show();
    QApplication::processEvents();
    w.BtnjifenhistoryClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有会员资料，无法查询！")});
    // A member with no completed line (only one being entered) has no records.
    addPointsMember(QStringLiteral("1004"), QStringLiteral("王五"), QStringLiteral("0"));
    line(QStringLiteral("2024-01-01 10:00:00"), QStringLiteral("1004"), 1, 10, QString());
    w.Edthykh->setText(QStringLiteral("1004"));
    w.EdthykhKeyPress();
    // Clears the first refusal so that the next check sees the new message alone.
    rec->sink.clear();
    w.BtnjifenhistoryClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有该会员的积分兑换记录！")});
    w.Edthykh->setText(QStringLiteral("1002"));
    w.EdthykhKeyPress();
    QStringList shown;
    // The handler is registered before the click because the click does not return while the
    // history window is open. It copies the rows and closes the window, which lets the test go on.
    kvtest::onNextModal([&shown](QWidget *m) {
        auto *r = qobject_cast<Tfrmjf_to_lp_search *>(m);
        ASSERT_TRUE(r);
        shown = cards(r->DBGridEh1);
        r->reject();
    });
    w.BtnjifenhistoryClick();
    EXPECT_EQ(shown, QStringList{QStringLiteral("1002")});
    // The restriction outlives the closed window; TearDown() resets it.
    EXPECT_TRUE(share::ExchangeHistoryOfMember);
    EXPECT_EQ(share::HistoryKey, QStringLiteral("1002"));
    // Removes the pending lines of 1003 and 1004 before the exchange window is closed.
    exec(QStringLiteral("delete from jifen where czy = ''"));
    w.reject();
}

} // namespace
