// Finding members: the lookup of the consumption view, the lookup window,
// the member view's search, and what the views show.
#include "MainWinFixture.h"

#include "client/core/CardReader.h"
#include "client/core/DbErrors.h"
#include "client/mainwin/MainViews.h"
#include "client/mainwin/MainLookup.h"
#include "client/core/Rights.h"
#include "client/mainwin/frmMain_hyselect.h"
#include "client/core/kit/grid/DataGrid.h"
#include "support/Shots.h"
#include "support/Today.h"

#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

using namespace kvtest;
using kv::lookup::LookupKind;

// Checks how members are found and shown, from the SQL texts up to the widgets. The fixture fills
// a small shop once per test; the first tests run the lookup statements straight on the database
// and compare the card numbers, in order, with a plain reference statement or a fixed list.
// ViewsTest builds on the same members and drives the consumption view, the pick window and the
// member view by calling their handlers. What the operator is told is read from the recording
// sink, which has to be cleared before a step whose messages are compared.
class LookupTest : public MainWinTest {
protected:
    // The date read once: the members' expiry dates are built on it.
    const kvtest::Today today;
    // Gives an expiry value a number of days from the fixture's own date, at midnight: day(-1) is
    // yesterday and day(0) is today. It uses the stored date, not the clock, so that all rows of
    // one test agree even when midnight passes while they are written.
    QVariant day(int offset) const
    {
        return today.day().addDays(offset).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    }

    void SetUp() override
    {
        MainWinTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure())
            return;
        addMember({QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("ZS")});
        addMember({QStringLiteral("1002"), QStringLiteral("张三丰"), QStringLiteral("ZSF")});
        addMember({QStringLiteral("13"), QStringLiteral("李四"), QStringLiteral("LS")});
        addMember({QStringLiteral("2001"), QStringLiteral("王13"), QStringLiteral("W13")});
        // This name holds the two LIKE wildcards as plain characters. The next member has the same
        // name without them and would be found too if the operator's text were not escaped: the
        // pattern 分%之_ also fits 百分之百.
        addMember({QStringLiteral("3001"), QStringLiteral("百分%之_百"), QStringLiteral("BFZB")});
        addMember({QStringLiteral("3002"), QStringLiteral("百分之百"), QStringLiteral("BFZB2")});
        // The pair 4001 and 4002 marks the two sides of the expiry rule. Yesterday's date is
        // refused by the consumption view's lookup, while today's date still passes there but is
        // refused in the pick window.
        addMember({QStringLiteral("4001"), QStringLiteral("过期"), QStringLiteral("GQ"), QStringLiteral("可用"), day(-1)});
        addMember({QStringLiteral("4002"), QStringLiteral("今天到期"), QStringLiteral("JTDQ"), QStringLiteral("可用"), day(0)});
        addMember({QStringLiteral("4003"), QStringLiteral("停用者"), QStringLiteral("TYZ"), QStringLiteral("停用")});
        // The one member with a count card and no discount card; the views show this member's
        // bills as uses instead of money.
        Member count{QStringLiteral("5001"), QStringLiteral("计次"), QStringLiteral("JC")};
        count.zkk = QStringLiteral("不使用");
        count.jck = QStringLiteral("十次卡");
        addMember(count);
        // The two bills of 1001 add up to 30.00, the second being a return with a negative amount.
        // The numbers rise with time, so the return is expected first in a newest-first list.
        addBill(QStringLiteral("XF202403010001"), QStringLiteral("1001"), QStringLiteral("50.0000"));
        addBill(QStringLiteral("XF202403010002"), QStringLiteral("1001"), QStringLiteral("-20.0000"));
        addBill(QStringLiteral("XF202403010003"), QStringLiteral("4002"), QStringLiteral("10.0000"));
    }
    // Runs the lookup statement with its binds and returns the card numbers in the order the
    // database gave them. Callers compare whole lists, so a changed order fails as much as a
    // missing member.
    QStringList found(const QString &text)
    {
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, kv::lookup::lookupSql(text), kv::lookup::lookupBinds(text)));
        QStringList cards;
        while (q.next())
            cards << q.value(QStringLiteral("hykh")).toString();
        return cards;
    }
};

TEST_F(LookupTest, CardPinyinAndNameCases)
{
    // The expected cards are listed in result order; an empty list means that nobody may be found.
    struct Case {
        const char *text;
        QStringList cards;
    };
    const Case cases[] = {
        {"1001", {"1001"}},                 // exact card number
        {"100", {}},                        // part of a card number: no
        {"ZSF", {"1002"}},                  // whole pinyin initials
        {"ZS", {"1001"}},                   // initials match whole only
        {"Z", {}},
        {"三丰", {"1002"}},                 // part of a name
        {"张三", {"1001", "1002"}},         // several
        {"13", {"13", "2001"}},             // card of one, part of another's name
        {"%", {"3001"}},                    // the operator's % matches itself
        {"_", {"3001"}},
        {"分%之_", {"3001"}},
        {"分_之", {}},
        {"' or '1'='1", {}},
    };
    // The source texts are UTF-8, so they go through fromUtf8; a Latin-1 conversion would garble
    // the Chinese names and find nobody.
    for (const Case &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.cards) << c.text;

    // findMember sorts the outcome into kinds. Blanks alone count as no text, and blanks around a
    // card number do not hinder the match: " 1001 " still gives one member. The name 张三 fits both
    // 1001 and 1002, hence Several.
    EXPECT_EQ(kv::lookup::findMember(db, QStringLiteral("   ")).kind, LookupKind::EmptyText);
    EXPECT_EQ(kv::lookup::findMember(db, QStringLiteral(" 1001 ")).kind, LookupKind::One);
    EXPECT_EQ(kv::lookup::findMember(db, QStringLiteral("张三")).kind, LookupKind::Several);
    EXPECT_EQ(kv::lookup::findMember(db, QStringLiteral("nobody")).kind, LookupKind::NotFound);
}

TEST_F(LookupTest, IndexedLookupFindsThePlainConditionsRowsInItsOrder)
{
    // Names of every sort: Latin letters in both cases and with accents,
    // digits, full-width and rare characters, the LIKE characters, none.
    const char *const names[][2] = {
        {"6001", "Anna"},   {"6002", "anna李"},   {"6003", "Émile"},   {"6004", "emile"},   {"6005", "王1001"},
        {"6006", "Ｚｓ"},   {"6007", "㐀三"},     {"6008", "〇号"},    {"6009", "买卖·提"}, {"6010", "a!b"},
        {"6011", "张 三"},  {"6012", ""},         {"ZS", "李ZS"},      {"6014", "赵钱"},    {"6015", "ß"}};
    // The pinyin is "X" plus the card number, so these members are not found by pinyin by
    // accident; the text X6001 below is there to hit one on purpose. The member with card ZS also
    // has ZS in the name, so one row meets two conditions and must still come out as often as the
    // plain statement gives it.
    for (const auto &n : names)
        addMember({QString::fromUtf8(n[0]), QString::fromUtf8(n[1]), QStringLiteral("X") + QString::fromUtf8(n[0])});
    // A null name makes a LIKE on it null rather than false. The row must still be found through
    // its pinyin, which the text "anna" tests beside two members who have it in their names.
    exec(QStringLiteral("insert into hyxx (hykh, pyjm, hyzt) values ('6016', 'anna', '可用')"));   // no name
    const char *const texts[] = {"1001", "13", "ZS", "zs", "Z", "ｚ", "a", "A", "e", "é", "E", "s", "ss", "1",
                                 "张三", "张", "三", "李", "㐀", "〇", "·", "%", "_", "!", "a!b", " ", "张 三", "王1",
                                 "anna", "X6001", "nobody", "' or 1=1 --"};
    // One helper serves the plain statement, the indexed one and the pick list, since all three
    // take the same binds. A failing statement reports the database's own error text.
    auto ids = [&](const QString &sql, const QString &text) {
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, sql, kv::lookup::lookupBinds(text), &err)) << err.toStdString();
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("hykh")).toString();
        return out;
    };
    // Counts the texts that find someone. Two empty lists are equal as well, so without this count
    // the comparison could pass while proving nothing.
    int nonEmpty = 0;
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        // The plain statement is the reference: the faster forms have to return the same members
        // in the same order, including how the database's collation treats case, accents and
        // full-width letters.
        const QStringList plain = ids(kv::lookup::plainLookupSql(), text);
        nonEmpty += plain.isEmpty() ? 0 : 1;
        EXPECT_EQ(ids(kv::lookup::lookupSql(text), text), plain) << t;
        EXPECT_EQ(ids(kv::lookup::pickListSql(true, text), text), plain) << t;
    }
    EXPECT_GE(nonEmpty, 20);   // the cases mostly find someone
    // Names holding anything but common Chinese characters are in the narrow index.
    EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from hyxx where hyxm_other is not null "
                                                "and hykh like '60%'"))
                  .toInt(),
              12);   // all but the empty name and 赵钱
    // The found row carries every column and no more (the index column stays out).
    const kv::lookup::LookupResult one = kv::lookup::findMember(db, QStringLiteral("6008"));
    ASSERT_EQ(one.kind, LookupKind::One);
    // The expected number is read from the schema, so a column added to the table must also arrive
    // in the found member without a change to this test.
    EXPECT_EQ(one.member.count(), kv::db::scalar(db, QStringLiteral("select count(*) from information_schema.columns "
                                                                    "where table_schema = database() and table_name = "
                                                                    "'hyxx' and column_name <> 'hyxm_other'"))
                                      .toInt());
    EXPECT_EQ(one.member.value(QStringLiteral("hyxm")).toString(), QStringLiteral("〇号"));
}

TEST_F(LookupTest, PlansReadTheIndexesNotTheTable)
{
    // Turns each row of EXPLAIN into "table:type:key", for example "h:eq_ref:PRIMARY", so that the
    // checks below can compare plain strings. The statement is explained with its real binds,
    // because the choice of index depends on the text.
    auto plan = [&](const QString &text) {
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("explain ") + kv::lookup::lookupSql(text),
                                 kv::lookup::lookupBinds(text)));
        QStringList rows;
        while (q.next())
            rows << q.value(QStringLiteral("table")).toString() + QLatin1Char(':')
                        + q.value(QStringLiteral("type")).toString() + QLatin1Char(':')
                        + q.value(QStringLiteral("key")).toString();
        return rows;
    };
    for (const QString &text : {QStringLiteral("1001"), QStringLiteral("ZS"), QStringLiteral("张三")}) {
        const QStringList p = plan(text);
        // The member rows are read by id after the ids were found.
        EXPECT_TRUE(p.contains(QStringLiteral("h:eq_ref:PRIMARY"))) << p.join(QLatin1Char(' ')).toStdString();
        // The name part reads a name index only (never the table).
        const QString nameIndex = kv::lookup::hasOtherCharacters(text) ? QStringLiteral("ix_hyxx_hyxm_other")
                                                                        : QStringLiteral("ix_hyxx_hyxm");
        bool found = false;
        // The colon belongs to the comparison: it makes the whole key name match, not just the end
        // of a longer one.
        for (const QString &row : p)
            found = found || row.endsWith(QLatin1Char(':') + nameIndex);
        EXPECT_TRUE(found) << text.toStdString() << ": " << p.join(QLatin1Char(' ')).toStdString();
        // The type ALL is MySQL's word for a full table scan, which would make each lookup slower
        // as the number of members grows.
        for (const QString &row : p)
            EXPECT_FALSE(row.startsWith(QStringLiteral("hyxx:ALL"))) << row.toStdString();
    }
}

TEST_F(LookupTest, MemberViewSearchIsPartialOnAllThree)
{
    // The member view's search has its own statement and binds, so it needs its own helper beside
    // found().
    auto cards = [&](const QString &text) {
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, kv::lookup::memberSearchSql(text), kv::lookup::memberSearchBinds(text)));
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("hykh")).toString();
        return out;
    };
    // Here part of a card number is enough, whereas the consumption view finds nobody for "100".
    // In the same way ZS now also reaches 1002, whose pinyin is ZSF.
    EXPECT_EQ(cards(QStringLiteral("100")), (QStringList{"1001", "1002"}));
    EXPECT_EQ(cards(QStringLiteral("ZS")), (QStringList{"1001", "1002"}));
    EXPECT_EQ(cards(QStringLiteral("%")), (QStringList{"3001"}));
    // An empty text sets no condition: ten members from SetUp and the customer 0000 make 11.
    EXPECT_EQ(cards(QString()).size(), 11); // the walk-in customer too
}

// Fixed dates and no database: these rules are plain functions. Two expiry rules exist side by
// side. expiredAfterDay still accepts the expiry day itself, expiredFromDay already counts it as
// expired; for 10 May 2024 the first says no and the second yes.
TEST(LookupRules, ExpiryAndColours)
{
    const QDate today(2024, 5, 10);
    EXPECT_FALSE(kv::lookup::expiredAfterDay(QStringLiteral("2024-05-10"), today));
    EXPECT_TRUE(kv::lookup::expiredAfterDay(QStringLiteral("2024-05-09"), today));
    // A missing date, or one that cannot be read, means the card does not expire.
    EXPECT_FALSE(kv::lookup::expiredAfterDay(QString(), today));
    const QDateTime morning(today, QTime(8, 0));
    EXPECT_TRUE(kv::lookup::expiredFromDay(QStringLiteral("2024-05-10"), morning));
    EXPECT_FALSE(kv::lookup::expiredFromDay(QStringLiteral("2024-05-11"), morning));
    EXPECT_FALSE(kv::lookup::expiredFromDay(QStringLiteral("not a date"), morning));
    // The state alone is enough to colour a member red, even without an expiry date.
    EXPECT_TRUE(kv::lookup::memberRowRed(QStringLiteral("挂失"), QVariant(), morning));
    EXPECT_TRUE(kv::lookup::memberRowRed(QStringLiteral("可用"), QStringLiteral("2024-05-10 00:00:00"), morning));
    EXPECT_FALSE(kv::lookup::memberRowRed(QStringLiteral("可用"), QVariant(), morning));
    // A bill is red below zero, and zero itself is not: -0.0100 is red, 0.0000 is not.
    EXPECT_TRUE(kv::lookup::billRowRed(QStringLiteral("-0.0100")));
    EXPECT_FALSE(kv::lookup::billRowRed(QStringLiteral("0.0000")));
}

// --- the views -------------------------------------------------------------------------

class ViewsTest : public LookupTest {
protected:
    // The view is made after the members and bills are stored, and it is shown because the tests
    // ask about visible columns and focus.
    void SetUp() override
    {
        LookupTest::SetUp();
        if (HasFatalFailure())
            return;
        v = std::make_unique<TMainViews>();
        v->resize(1000, 700);
        v->show();
    }
    void TearDown() override
    {
        // The view goes first, so that it does not outlive the database and settings that the base
        // class takes down.
        v.reset();
        LookupTest::TearDown();
    }
    // Looks a text up as the operator does, by filling the search box and running its key handler.
    // The sink is cleared before, so texts() afterwards holds the messages of this lookup alone.
    void enter(const QString &text)
    {
        rec->sink.clear();
        v->Edthykh->setText(text);
        v->EdthykhKeyPress();
    }
    std::unique_ptr<TMainViews> v;
};

TEST_F(ViewsTest, OneMemberFillsTheLabelsAndListsTheBills)
{
    // Card 1001 was added with a card number, a name and pinyin, so the figures below are the
    // fixture's default ones. Money is shown with two decimals and points without trailing zeros.
    enter(QStringLiteral("1001"));
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(v->Lblhykh->text(), QStringLiteral("1001"));
    EXPECT_EQ(v->Lblhyxm->text(), QStringLiteral("张三"));
    EXPECT_EQ(v->Lblknye->text(), QStringLiteral("30.25"));
    EXPECT_EQ(v->Lblljxfje->text(), QStringLiteral("100.00"));
    EXPECT_EQ(v->Lblhyjf->text(), QStringLiteral("12.5"));
    EXPECT_EQ(v->Lblkycs->text(), QStringLiteral("7"));
    EXPECT_EQ(v->Lblljxfcs->text(), QStringLiteral("3"));
    EXPECT_EQ(v->Lblbkrq->text(), QStringLiteral("2024-01-02"));
    EXPECT_TRUE(v->Lbldqrq->text().isEmpty());
    EXPECT_TRUE(v->Btnphoto->isHidden());
    ASSERT_EQ(v->DBGridEh1->rowCount(), 2);
    // Newest first; the return bill is listed (drawn red).
    EXPECT_EQ(v->DBGridEh1->text(0, QStringLiteral("xfid")), QStringLiteral("XF202403010002"));
    // The amount due stays visible for a member without a count card; the test for count cards
    // checks the opposite.
    EXPECT_TRUE(v->DBGridEh1->isColumnVisible(QStringLiteral("ysje")));
    EXPECT_EQ(v->DBGridEh1->footerText(QStringLiteral("xfid")), QStringLiteral("单据合计："));
}

TEST_F(ViewsTest, RefusalsKeepTheLabelsAndCloseTheLists)
{
    // A bills value of -1 means that no member was found, so the labels must still show the one
    // before. From 0 on, a member was found and the labels change, even when that member is
    // refused; the number is then the count of bills listed.
    struct Case {
        const char *text;
        QString message;
        int bills;
    };
    const Case cases[] = {
        {"", kv::lookup::kEnterMemberText, -1},
        {"nobody", kv::lookup::kNoMemberText, -1},
        {"GQ", kv::lookup::kLookupExpiredText, 0},
        {"TYZ", kv::lookup::kLookupUnusableText, 0},
        {"JTDQ", QString(), 1}, // expiring today passes the lookup
    };
    for (const Case &c : cases) {
        // Starting each case from a member with two bills shows that an empty list was really
        // emptied, and that kept labels are those of 1001 and not blank ones.
        enter(QStringLiteral("1001")); // a member with bills shown before
        ASSERT_EQ(v->DBGridEh1->rowCount(), 2);
        enter(QString::fromUtf8(c.text));
        // Member 4002 expires on the date read at the start. If midnight has passed since, the
        // lookup rightly refuses that member, and the expected values no longer hold.
        if (today.changed())   // the member expiring today has expired
            GTEST_SKIP() << kvtest::kDayChanged;
        EXPECT_EQ(texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.text;
        if (c.bills >= 0) {
            EXPECT_EQ(v->DBGridEh1->rowCount(), c.bills) << c.text;
            EXPECT_NE(v->Lblhykh->text(), QStringLiteral("1001")) << c.text;
        } else {
            EXPECT_EQ(v->Lblhykh->text(), QStringLiteral("1001")) << c.text;
        }
    }
    // The lines follow the bills.
    enter(QStringLiteral("GQ"));
    EXPECT_EQ(v->DBGridEh2->rowCount(), 0);
    EXPECT_EQ(v->Lblhyxm->text(), QStringLiteral("过期"));
}

TEST_F(ViewsTest, CountCardMembersHideTheAmountDueColumn)
{
    // Stored amounts of 3.0000 and 1.5000 stand for uses here. The later bill number is listed
    // first, so row 0 shows 1.5.
    addBill(QStringLiteral("XF202403010011"), QStringLiteral("5001"), QStringLiteral("3.0000"));
    addBill(QStringLiteral("XF202403010012"), QStringLiteral("5001"), QStringLiteral("1.5000"));
    enter(QStringLiteral("JC"));
    EXPECT_FALSE(v->DBGridEh1->isColumnVisible(QStringLiteral("ysje")));
    EXPECT_EQ(v->DBGridEh1->model()->headerData(v->DBGridEh1->columnOf(QStringLiteral("xfje")), Qt::Horizontal).toString(),
              QStringLiteral("消费次数"));
    // Uses, not money: "3", "1.5" and their sum "4.5".
    EXPECT_EQ(v->DBGridEh1->text(0, QStringLiteral("xfje")), QStringLiteral("1.5"));
    EXPECT_EQ(v->DBGridEh1->text(1, QStringLiteral("xfje")), QStringLiteral("3"));
    EXPECT_EQ(v->DBGridEh1->footerText(QStringLiteral("xfje")), QStringLiteral("4.5"));
    // Going back to a member who pays in money must undo the title, the hidden column and the
    // number format. The sum is 50 less 20, shown as 30.00.
    enter(QStringLiteral("1001"));
    EXPECT_EQ(v->DBGridEh1->text(0, QStringLiteral("xfje")), QStringLiteral("-20.00"));
    EXPECT_EQ(v->DBGridEh1->footerText(QStringLiteral("xfje")), QStringLiteral("30.00"));
    EXPECT_TRUE(v->DBGridEh1->isColumnVisible(QStringLiteral("ysje")));
    EXPECT_EQ(v->DBGridEh1->model()->headerData(v->DBGridEh1->columnOf(QStringLiteral("xfje")), Qt::Horizontal).toString(),
              QStringLiteral("实收金额"));
}

TEST_F(ViewsTest, SeveralMatchesOpenTheLookupWindowWithTheText)
{
    QString listedText;
    int listed = -1;
    // The lookup window is modal, so enter() does not return until it closes. The timer has to be
    // set before that call: it fires inside the window's own event loop and plays the operator
    // there.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TfrmMain_hyselect *>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda leaves the lambda, not the test; the values set beforehand
        // then make the checks after enter() fail too.
        ASSERT_NE(w, nullptr);
        listedText = w->Edtsearch->text();
        listed = w->DBGridEh1->rowCount();
        // Pick the second row: 张三丰.
        w->DBGridEh1->setCurrentRow(1);
        w->BtnSaveClick();
    });
    enter(QStringLiteral("张三"));
    EXPECT_EQ(listedText, QStringLiteral("张三"));
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(v->Lblhykh->text(), QStringLiteral("1002"));
    // A successful pick empties the search box, ready for the next customer.
    EXPECT_TRUE(v->Edthykh->text().isEmpty());
    EXPECT_TRUE(v->billListOpen());
}

TEST_F(ViewsTest, LookupWindowRefusesAndStaysOpen)
{
    enter(QStringLiteral("1001"));
    // Opened with show() rather than as a modal window, so that the test can go on and call its
    // handlers one after another.
    TfrmMain_hyselect w(v.get(), v.get());
    w.show();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 11); // empty text: every member
    // The list as the operator sees it: the columns titled as the member
    // grid titles them (never the field names), each title whole, members
    // in id order, the count below, unusable and expired ones red (from the
    // expiry day on).
    QStringList titles;
    // The width needed is measured with the header's own font, so the check holds for whatever
    // font the machine uses.
    const QFontMetrics fm = w.DBGridEh1->view()->horizontalHeader()->fontMetrics();
    for (int c = 0; c < w.DBGridEh1->columnCount(); ++c) {
        titles << w.DBGridEh1->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(w.DBGridEh1->view()->horizontalHeader()->sectionSize(c), fm.horizontalAdvance(titles.last()))
            << titles.last().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"会员卡号", "姓名", "性别", "会员状态", "折扣卡类型", "储值卡类型", "计次卡类型",
                                   "到期日期"}));
    kvtest::grab(&w, "member-pick-list");
    QStringList cards, red;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r) {
        cards << w.DBGridEh1->text(r, QStringLiteral("hykh"));
        // A row in the normal colour may give no brush at all, so validity is asked before the
        // colour is compared.
        const QVariant fg = w.DBGridEh1->model()->data(w.DBGridEh1->model()->index(r, 0), Qt::ForegroundRole);
        if (fg.isValid() && fg.value<QBrush>().color() == QColor(Qt::red))
            red << cards.last();
    }
    EXPECT_EQ(cards, (QStringList{"0000", "1001", "1002", "13", "2001", "3001", "3002", "4001", "4002", "4003", "5001"}));
    // 4001 expired yesterday, 4002 expires today and 4003 is out of use.
    EXPECT_EQ(red, (QStringList{"4001", "4002", "4003"}));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("hykh")), QStringLiteral("共11条记录"));
    // Row 8, counted from zero, is 4002 in the list above. The date is shown without its time.
    EXPECT_EQ(w.DBGridEh1->text(8, QStringLiteral("dqrq")), today.day().toString(QStringLiteral("yyyy-MM-dd")));
    struct Case {
        const char *card;
        const char *message;
    };
    const Case cases[] = {
        {"4002", "该会员已过期，不能再消费，请另外选取！"},  // expires today: refused here
        {"4003", "该会员卡不可用，不能消费，请另外选取！"},
    };
    for (const Case &c : cases) {
        rec->sink.clear();
        // Setting the text is enough to list anew; no key or button is needed before the row count
        // is read.
        w.Edtsearch->setText(QLatin1String(c.card));
        ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
        w.BtnSaveClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(w.isVisible());
        // The refused member still goes into the labels. 4002 does have a bill of 10.00, so a
        // count of 0 below shows that the list was closed and not merely filled with nothing.
        EXPECT_EQ(v->Lblhykh->text(), QLatin1String(c.card));
        // No other member's bills stay beside the refused member.
        EXPECT_EQ(v->DBGridEh1->rowCount(), 0);
    }
    rec->sink.clear();
    // With no row to pick, the button has to say so and must not fall back on the member of an
    // earlier list.
    w.Edtsearch->setText(QStringLiteral("nobody"));
    w.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有会员信息，无法选择！")});
}

TEST_F(ViewsTest, PickOfAMemberGoneMeanwhileIsRefusedAndAFailedReadShown)
{
    enter(QStringLiteral("1001"));
    TfrmMain_hyselect w(v.get(), v.get());
    w.Edtsearch->setText(QStringLiteral("张三"));
    w.show();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("hykh"), QStringLiteral("1002")));
    // Deleted at another till while listed here.
    QSqlDatabase other = openSecond();
    QSqlQuery d = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(d, QStringLiteral("delete from hyxx where hykh = '1002'")));
    rec->sink.clear();
    // Picking reads the member from the database again instead of trusting the listed row, which
    // is how the deletion is noticed.
    w.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{kv::lookup::kNoMemberText});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);   // listed anew
    // The labels still show the member of before, with that member's bills.
    EXPECT_EQ(v->Lblhykh->text(), QStringLiteral("1001"));
    EXPECT_EQ(v->Lblknye->text(), QStringLiteral("30.25"));
    EXPECT_TRUE(v->billListOpen());

    // The connection is lost: the read error is shown, nothing is picked.
    const qint64 id = kv::db::scalar(db, QStringLiteral("select connection_id()")).toLongLong();
    QSqlQuery k = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(k, QStringLiteral("kill connection ?"), {id}));
    rec->sink.clear();
    w.BtnSaveClick();
    // This stops the test when nothing was shown, as the next line reads the first entry.
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_TRUE(rec->sink.shown[0].text.startsWith(kv::client::kDatabaseLostText)) << rec->sink.shown[0].text.toStdString();
    EXPECT_EQ(v->Lblhykh->text(), QStringLiteral("1001"));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ViewsTest, HomeLoadsTheWalkInCustomerAndF2ReadsTheCard)
{
    // Another member is shown first, so that the walk-in customer's name can only come from the
    // Home key.
    enter(QStringLiteral("GQ"));
    v->FormKeyDown(Qt::Key_Home, nullptr);
    EXPECT_EQ(v->Edthykh->text(), QStringLiteral("0000"));
    EXPECT_EQ(v->Lblhyxm->text(), QStringLiteral("无卡客户"));
    EXPECT_TRUE(v->billListOpen());

    // F2 with the reader setting off does nothing at all (not even the focus).
    QApplication::setActiveWindow(v.get());
    v->Btnaddxf->setFocus();
    rec->sink.clear();
    v->FormKeyDown(Qt::Key_F2, nullptr);
    EXPECT_EQ(v->Edthykh->text(), QStringLiteral("0000"));
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(v->focusWidget(), v->Btnaddxf);

    // F2 with the simulated reader: the card number into the search box only.
    auto sim = std::make_unique<kv::SimulatedCardReader>();
    // The reader takes over the device; this plain pointer is kept to change the card lying on it,
    // and is not to be used after setDevice(nullptr).
    kv::SimulatedCardReader *reader = sim.get();
    kv::CardReader::instance().setDevice(std::move(sim));
    // The setting must be on in the database before the reader is opened, since with it off F2
    // does nothing, as checked above.
    exec(QStringLiteral("update baseset set Is_IC_Read = 1"));
    ASSERT_TRUE(kv::OpenCardReader(v.get(), db, kv::CardReaderOpen::BeepOnly));
    reader->card = 1001u;
    v->FormKeyDown(Qt::Key_F2, nullptr);
    EXPECT_EQ(v->Edthykh->text(), QStringLiteral("1001"));
    EXPECT_EQ(v->Lblhyxm->text(), QStringLiteral("无卡客户")); // the lookup waits for Enter
    reader->card.reset();
    rec->sink.clear();
    v->FormKeyDown(Qt::Key_F2, nullptr);
    // A failed read empties the box, so that the number of the card before is not taken for the
    // new one.
    EXPECT_TRUE(v->Edthykh->text().isEmpty());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("无法读取IC卡的卡号！")});
    // The reader is shared by the whole process. It is closed and its device taken away so that
    // later tests do not find a simulated card.
    kv::CloseCardReader(v.get());
    kv::CardReader::instance().setDevice(nullptr);
}

TEST_F(ViewsTest, MemberViewTreeSearchAndRedRows)
{
    v->BtnhyglClick();
    EXPECT_TRUE(v->memberViewShown());
    EXPECT_TRUE(v->memberListOpen());
    EXPECT_EQ(v->DBGridEh3->rowCount(), 11);
    // The tree starts on its first group, 性别, which does not narrow the list: all 11 members are
    // shown.
    ASSERT_NE(v->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(v->TreeView1->currentItem()->text(0), QStringLiteral("性别"));
    // "不使用" under "储值卡": members without a stored-value card.
    QTreeWidgetItem *stored = v->TreeView1->topLevelItem(0)->child(2);
    ASSERT_EQ(stored->text(0), QStringLiteral("储值卡"));
    // Nobody in this shop has a stored-value card, so this choice keeps all 11 rows.
    v->TreeView1->setCurrentItem(stored->child(0));
    EXPECT_EQ(v->DBGridEh3->rowCount(), 11);
    QTreeWidgetItem *state = v->TreeView1->topLevelItem(0)->child(4);
    v->TreeView1->setCurrentItem(state->child(1)); // 停用
    ASSERT_EQ(v->DBGridEh3->rowCount(), 1);
    EXPECT_EQ(v->DBGridEh3->text(0, QStringLiteral("hykh")), QStringLiteral("4003"));
    EXPECT_EQ(v->DBGridEh3->model()->data(v->DBGridEh3->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::red));
    // The tree still stood on 停用, yet two usable members are found: a search replaces the choice
    // in the tree and is not combined with it.
    v->Edthykh_1->setText(QStringLiteral("ZS"));
    v->Edthykh_1KeyPress();
    EXPECT_EQ(v->DBGridEh3->rowCount(), 2);
    v->pop4_member_refreshClick();
    EXPECT_EQ(v->DBGridEh3->rowCount(), 11);
    // Today's expiry is red in the list.
    ASSERT_TRUE(v->DBGridEh3->locate(QStringLiteral("hykh"), QStringLiteral("4002")));
    const int row = v->DBGridEh3->currentRow();
    EXPECT_EQ(v->DBGridEh3->model()->data(v->DBGridEh3->model()->index(row, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::red));
}

TEST_F(ViewsTest, DeleteKeyNeedsTheFocusedMemberGridAndTheConfirmation)
{
    // The balance and remaining uses are cleared first, so that the confirmation is the one text
    // to expect.
    exec(QStringLiteral("update hyxx set knye = 0, sycs = 0 where hykh = '13'"));
    v->BtnhyglClick();
    ASSERT_TRUE(v->DBGridEh3->locate(QStringLiteral("hykh"), QStringLiteral("13")));
    // Asks the database and not the grid, which could have dropped the row without deleting the
    // member.
    auto exists = [&] {
        return kv::db::scalar(db, QStringLiteral("select count(*) from hyxx where hykh = '13'")).toInt() == 1;
    };
    // Focus elsewhere: nothing.
    v->FormKeyDown(Qt::Key_Delete, v->Edthykh_1);
    EXPECT_TRUE(texts().isEmpty());
    // Focused grid, answer No: asked, nothing deleted.
    rec->sink.answers << kv::MsgResult::No;
    v->FormKeyDown(Qt::Key_Delete, v->DBGridEh3->view());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除会员〖李四〗吗？")});
    EXPECT_TRUE(exists());
    // Yes: deleted and the list re-read.
    rec->sink.clear();
    rec->sink.answers << kv::MsgResult::Yes;
    v->FormKeyDown(Qt::Key_Delete, v->DBGridEh3->view());
    EXPECT_FALSE(exists());
    EXPECT_EQ(v->DBGridEh3->rowCount(), 10);
    // Consumption view: Delete does nothing.
    v->BtnhyxfClick();
    rec->sink.clear();
    // The same grid is passed as the focused widget, so what stops the key here is the view shown,
    // not the focus.
    v->FormKeyDown(Qt::Key_Delete, v->DBGridEh3->view());
    EXPECT_TRUE(texts().isEmpty());
    // The walk-in customer is refused.
    v->BtnhyglClick();
    ASSERT_TRUE(v->DBGridEh3->locate(QStringLiteral("hykh"), QStringLiteral("0000")));
    // No answer is queued: the refusal must come before any question is asked.
    v->FormKeyDown(Qt::Key_Delete, v->DBGridEh3->view());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("“无卡客户”是系统默认客户，不能删除！")});
}

TEST_F(ViewsTest, ViewButtonsWithoutTheRightShowOnlyTheRefusal)
{
    // A new operator without granted rights. The name must match LoginOperator, as the rights are
    // looked up for the operator logged in.
    addOperator(QStringLiteral("收银员"));
    share::LoginOperator = QStringLiteral("收银员");
    QStringList opened;
    // The hook notes the class name of a window a command asks for. It refers to the local list,
    // so it must not be called after this test has returned.
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    v->BtnhyglClick();
    // Keys, buttons and popup entries are mixed on purpose: each way into a command has to reach
    // the same check and give exactly one refusal.
    const std::function<void()> commands[] = {
        [&] { v->FormKeyDown(Qt::Key_F3, nullptr); }, [&] { v->FormKeyDown(Qt::Key_F4, nullptr); },
        [&] { v->FormKeyDown(Qt::Key_F5, nullptr); }, [&] { v->BtnchongzhiClick(); },
        [&] { v->pop_editxfClick(); },               [&] { v->pop_deletexfClick(); },
        [&] { v->pop_hythClick(); },                 [&] { v->pop_hykgsClick(); },
        [&] { v->pop_hyztsetClick(); },              [&] { v->pop4_member_editClick(); },
        [&] { v->pop4_member_deleteClick(); },        [&] { v->zeroingClick(QStringLiteral("pop_syhyjfql")); },
    };
    for (const auto &run : commands) {
        rec->sink.clear();
        run();
        EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText});
    }
    EXPECT_TRUE(opened.isEmpty());
    // With the right, the add command opens the member editor in add mode.
    grant(QStringLiteral("收银员"), QStringLiteral("base_addhy"));
    // Set to false first, so that true afterwards comes from this command.
    share::MemberAddMode = false;
    v->FormKeyDown(Qt::Key_F5, nullptr);
    EXPECT_EQ(opened, QStringList{QStringLiteral("Tfrmhygl_add")});
    EXPECT_TRUE(share::MemberAddMode);
}

// Walks the command table instead of a fixed list, so a popup entry or button added there is
// tested without a change here. Unlike the test before, it goes through the widgets themselves,
// which also proves that each is connected to its command.
TEST_F(ViewsTest, EveryPopupAndButtonCommandIsGatedByItsRight)
{
    addOperator(QStringLiteral("收银员"));
    share::LoginOperator = QStringLiteral("收银员");
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    v->BtnhyglClick();
    int checked = 0;
    for (const kv::commands::Command &c : kv::commands::commandTable()) {
        if (c.place != kv::commands::Place::Popup && c.place != kv::commands::Place::Button)
            continue;
        if (c.parent == QStringLiteral("PopupMenu5"))
            continue; // the toolbar's drop-down: main window
        const kv::commands::Command *eff = &c;
        // An entry without a right of its own may run another command; the right that counts is
        // the first one found along that chain. The chain must come to an end, as a circle of
        // entries without rights would loop here for good.
        while (eff && eff->right.isEmpty() && !eff->runs.isEmpty())
            eff = kv::commands::findCommand(eff->runs);
        // What needs no right cannot be refused, so it is left out and not counted.
        if (!eff || eff->right.isEmpty())
            continue;
        rec->sink.clear();
        if (c.place == kv::commands::Place::Popup) {
            // Widgets are found by object name, which has to equal the item name in the table;
            // captions must agree as well.
            auto *a = v->findChild<QAction *>(c.item);
            ASSERT_NE(a, nullptr) << c.item.toStdString();
            EXPECT_EQ(a->text(), c.caption) << c.item.toStdString();
            a->trigger();
        } else {
            auto *b = v->findChild<QPushButton *>(c.item);
            ASSERT_NE(b, nullptr) << c.item.toStdString();
            EXPECT_EQ(b->text(), c.caption) << c.item.toStdString();
            b->click();
        }
        EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText}) << c.item.toStdString();
        ++checked;
    }
    // Guards the filters above: if they skipped nearly everything, the loop would pass without
    // having tested much.
    EXPECT_GE(checked, 30);
    EXPECT_TRUE(opened.isEmpty());
}
