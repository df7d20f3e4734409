// Points rules: the store's checks, the dialog's messages, the list's
// delete guard, the readers' preselection and two tills saving at once.
#include "SalesFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/sales/PointsRules.h"
#include "client/sales/PointsRulesWindows.h"
#include "support/Outcomes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QThread>

#include <atomic>

using namespace kvtest;
using kv::sales::RuleFamily;

namespace {

// Gives the tests two ways to write a rule: addRule inserts by plain SQL and can set up any state,
// while save goes through saveRule and its checks.
class PointsRulesTest : public SalesTest {
protected:
    int addRule(RuleFamily f, const char *value, bool inForce)
    {
        // The table and its value column share one name, which is why %1 appears twice in the
        // insert.
        const QString t = f == RuleFamily::Amount ? QStringLiteral("jfmoney") : QStringLiteral("jfcs");
        exec(QStringLiteral("insert into %1 (%1, isselect) values (?, ?)").arg(t),
             {QString::fromLatin1(value), inForce ? 1 : 0});
        // The newest row is taken to be the one with the highest id, which holds as long as no
        // other connection is inserting at the same time.
        return one(QStringLiteral("select max(id) from %1").arg(t)).toInt();
    }
    // "" when saved, else the refusal's text (a failure fails the test).
    QString save(RuleFamily f, bool adding, int id, const char *value, bool makeDefault)
    {
        kv::sales::RuleSave s;
        s.family = f;
        s.adding = adding;
        s.id = id;
        s.value = M(value);
        s.makeDefault = makeDefault;
        // An outcome can be a success, a refusal with a text, or a failure. Only the last is an
        // error of the test, so a refusal is handed back for comparison.
        const kv::db::Outcome o = kv::sales::saveRule(db, s);
        EXPECT_FALSE(o.isFailed()) << kvtest::said(o).toStdString();
        return kvtest::said(o);
    }
};

TEST_F(PointsRulesTest, SaveChecksDuplicatesAndTheSingleRuleInForce)
{
    const int ten = addRule(RuleFamily::Amount, "10", true);
    const int twenty = addRule(RuleFamily::Amount, "20", false);
    const int useFive = addRule(RuleFamily::Count, "5", false);

    // The cases run in order on the same tables, and later ones rely on earlier ones. "use rule
    // added again" is a duplicate only because "use rule 0" was stored before it, so reordering
    // them changes the expected texts.
    struct Case {
        const char *what;
        RuleFamily family;
        bool adding;
        int id;
        const char *value;
        bool makeDefault;
        QString expected;
    } cases[] = {
        {"add 10 when 10 exists", RuleFamily::Amount, true, 0, "10", false, QStringLiteral("添加的这个金额标准已经存在！")},
        {"add 10.5", RuleFamily::Amount, true, 0, "10.5", false, QString()},
        {"edit 10 into 10", RuleFamily::Amount, false, ten, "10", true, QString()},
        {"edit 20 into 10", RuleFamily::Amount, false, twenty, "10", false, QStringLiteral("所修改的金额标准已经存在！")},
        {"second rule in force", RuleFamily::Amount, false, twenty, "20", true, QStringLiteral("默认的积分标准只能有一个！")},
        {"new rule in force", RuleFamily::Amount, true, 0, "30", true, QStringLiteral("默认的积分标准只能有一个！")},
        {"use rule 0", RuleFamily::Count, true, 0, "0", true, QString()},
        {"use rule 5 again", RuleFamily::Count, false, useFive, "0", false, QStringLiteral("所修改的积分标准已经存在！")},
        {"use rule added again", RuleFamily::Count, true, 0, "0", false, QStringLiteral("添加的这个积分标准已经存在！")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(save(c.family, c.adding, c.id, c.value, c.makeDefault), c.expected) << c.what;

    // The rows are 10, 20 and the added 10.5; the refused 30 left nothing behind. Saving 10 over
    // itself passed because a rule is not a duplicate of itself.
    EXPECT_EQ(one(QStringLiteral("select count(*) from jfmoney")).toInt(), 3);
    EXPECT_EQ(one(QStringLiteral("select count(*) from jfmoney where isselect = 1")).toInt(), 1);
    // This family has its own rule in force although jfmoney has one too, so the limit of one
    // applies to each table separately. A value of 0 is accepted here, while the amount dialog
    // refuses it.
    EXPECT_EQ(one(QStringLiteral("select count(*) from jfcs where jfcs = 0 and isselect = 1")).toInt(), 1);
}

TEST_F(PointsRulesTest, DialogRefusesEmptyZeroAndNonNumbersAndStaysOpenAfterAnAdd)
{
    // The mode is a shared flag and is set before the dialog is constructed.
    share::AmountPointsAddMode = true;
    int saves = 0;
    Tfrmxfjf_set_add d;
    d.saved = [&] { ++saves; };
    struct Case {
        // "0.0000" gets the same message as "0", so the value is tested and not the text. "." is
        // not empty but is no number either, which brings the third message.
        const char *text;
        const char *message;
    } refusals[] = {{"", "请填写金额！"}, {"0", "金额不能为0！"}, {"0.0000", "金额不能为0！"}, {".", "输入的不是货币型数据！请检查。"}};
    for (const Case &c : refusals) {
        rec->sink.clear();
        d.Edtjf->setText(QString::fromUtf8(c.text));
        d.BtnSaveClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)}) << c.text;
    }
    // The callback must stay silent on a refusal, as it reports only rules that were stored.
    EXPECT_EQ(saves, 0);
    rec->sink.clear();
    d.Edtjf->setText(QStringLiteral("12.5"));
    d.CheckBox1->setChecked(true);
    d.BtnSaveClick();
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(saves, 1);
    // After an add the fields are cleared for the next rule; the tick goes too, so it cannot carry
    // over to that rule.
    EXPECT_TRUE(d.Edtjf->text().isEmpty());
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_EQ(money(QStringLiteral("select jfmoney from jfmoney where isselect = 1")), M("12.5"));

    // A duplicate keeps the dialog's text for correction.
    d.Edtjf->setText(QStringLiteral("12.50"));
    // "12.50" and the stored 12.5 are the same amount, so the duplicate check compares values and
    // not how they are written.
    d.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("添加的这个金额标准已经存在！")});
    EXPECT_EQ(d.Edtjf->text(), QStringLiteral("12.50"));
}

TEST_F(PointsRulesTest, ListKeepsOneRuleAndDeletingTheRuleInForceLeavesNone)
{
    const int ten = addRule(RuleFamily::Amount, "10", false);
    const int twenty = addRule(RuleFamily::Amount, "20", true);
    Tfrmxfjf_set w;
    w.reload();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("jfmoney")), QStringLiteral("共2条记录"));

    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("id"), twenty));
    // Answers the confirmation in advance, since the deletion goes ahead only on Yes.
    rec->sink.answers = {kv::MsgResult::Yes};
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除金额积分标准“每消费20元，积1分”吗？")});
    // Deleting the rule in force does not promote another: 10 remains but is not in force.
    EXPECT_EQ(one(QStringLiteral("select count(*) from jfmoney where isselect = 1")).toInt(), 0);
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);

    rec->sink.clear();
    // The single expected text shows that the last rule is refused without a confirmation first.
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("至少要保留一个积分标准！")});
    EXPECT_EQ(one(QStringLiteral("select id from jfmoney")).toInt(), ten);

    // With no rule in force the readers show the first rule; the extra item follows the rules.
    addRule(RuleFamily::Amount, "5", false);
    QComboBox box;
    box.setEditable(true);
    // The list now holds 10 and the later 5, neither in force. 10 is shown although 5 is smaller,
    // so the first rule is not the lowest amount.
    ASSERT_TRUE(kv::sales::fillRuleBox(&box, db, RuleFamily::Amount, kv::sales::kNoPointsText));
    EXPECT_EQ(box.currentText(), QStringLiteral("10"));
    EXPECT_EQ(box.itemText(box.count() - 1), QStringLiteral("不积分"));
}

TEST_F(PointsRulesTest, ReadersShowTheRuleInForceOrTheNoPointsItemWhenThereIsNoRule)
{
    QComboBox box;
    box.setEditable(true);
    // An empty table is no error: the call succeeds and the extra item is all there is to show.
    ASSERT_TRUE(kv::sales::fillRuleBox(&box, db, RuleFamily::Amount, kv::sales::kNoPointsText));
    EXPECT_EQ(box.currentText(), QStringLiteral("不积分"));
    addRule(RuleFamily::Amount, "10", false);
    addRule(RuleFamily::Amount, "2.5", true);
    ASSERT_TRUE(kv::sales::fillRuleBox(&box, db, RuleFamily::Amount, kv::sales::kNoPointsText));
    EXPECT_EQ(box.currentText(), QStringLiteral("2.5"));
    // Two rules and the extra item make three. The box held one item from the first fill, so
    // filling again replaces the items and does not append.
    EXPECT_EQ(box.count(), 3);
}

TEST_F(PointsRulesTest, TwoTillsAddingTheSameRuleAtOnceStoreItOnce)
{
    // Each thread is a till with its own connection, adding the same
    // values as the other, with the rule in force asked for every time.
    std::atomic<int> saved{0}, failed{0};
    auto till = [&](int n) {
        {
            // The inner scope destroys the connection handle before removeDatabase, which Qt
            // requires. The connection is opened, used and removed within its own thread, under a
            // name that differs for each till.
            QString err;
            QSqlDatabase c = kv::db::openMySql(QStringLiteral("till%1").arg(n),
                                               TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &err);
            for (int i = 1; i <= 15; ++i) {
                kv::sales::RuleSave s;
                s.family = RuleFamily::Amount;
                s.value = kv::Money::fromInt(i);
                s.makeDefault = true;
                const kv::db::Outcome r = kv::sales::saveRule(c, s);
                // A refusal counts as neither saved nor failed. Failures are counted apart so that
                // a deadlock or lost connection could not pass for a refusal.
                if (r.ok())
                    ++saved;
                if (r.isFailed())
                    ++failed;
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("till%1").arg(n));
    };
    QThread *a = QThread::create(till, 1);
    QThread *b = QThread::create(till, 2);
    a->start();
    b->start();
    a->wait();
    b->wait();
    // The caller owns a thread made by QThread::create, and it may be deleted only once it has
    // finished, so the waits come first.
    delete a;
    delete b;
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(saved.load(), 1); // the first rule in force; every later one is a second default
    EXPECT_EQ(one(QStringLiteral("select count(*) from jfmoney")).toInt(), 1);

    // Without the rule-in-force request every value is stored exactly once.
    saved = 0;
    auto till2 = [&](int n) {
        {
            QString err;
            QSqlDatabase c = kv::db::openMySql(QStringLiteral("tillb%1").arg(n),
                                               TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &err);
            // Starts at 2 because the first round has already stored 1. The two tills make 28
            // attempts for 14 values, and the second attempt at each value is refused.
            for (int i = 2; i <= 15; ++i) {
                kv::sales::RuleSave s;
                s.family = RuleFamily::Amount;
                s.value = kv::Money::fromInt(i);
                if (kv::sales::saveRule(c, s).ok())
                    ++saved;
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tillb%1").arg(n));
    };
    a = QThread::create(till2, 1);
    b = QThread::create(till2, 2);
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(saved.load(), 14);
    // 14 new values and the 1 from before make 15. An equal plain count below means no value was
    // stored twice.
    EXPECT_EQ(one(QStringLiteral("select count(distinct jfmoney) from jfmoney")).toInt(), 15);
    EXPECT_EQ(one(QStringLiteral("select count(*) from jfmoney")).toInt(), 15);
}

} // namespace
