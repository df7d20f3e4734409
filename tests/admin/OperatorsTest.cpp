// Operators and rights: the rights tree and its grant, adding, deleting and
// the password change, with the refusals in their order and the writes
// that meet a row deleted at another till.
#include "AdminFixture.h"
#include "support/Outcomes.h"

#include "client/admin/OperatorStore.h"
#include "client/admin/OperatorWindows.h"
#include "client/admin/Reminders.h"
#include "client/core/CommandTable.h"
#include "client/mainwin/MainCommandTable.h"
#include "client/core/OperatorPassword.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "common/Cipher.h"

#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QKeyEvent>

#include <atomic>
#include <functional>
#include <thread>

using namespace kvtest;
using namespace kv::admin;

namespace {

// Drives the operator windows and the store functions behind them against a real MariaDB database,
// then reads the operator table back to see what was written. The windows' click methods are
// called directly. Confirmations take their answers from rec->sink.answers, and texts() gives the
// messages shown since the last clear. The logged-in operator is the global share::LoginOperator,
// which tests change midway to act as someone else. Expected grants are slices of RightColumns(),
// so the column order is part of what is tested.
const QString kAdmin = QStringLiteral("系统管理员");
const QString kClerk = QStringLiteral("收银员");

class OperatorsTest : public AdminTest {
protected:
    // Asks one query per right column and returns the granted ones in RightColumns() order, which
    // lets callers compare with a mid() slice. A column name cannot be a bound value, so it goes
    // into the SQL text, while the operator's name is bound. coalesce makes a NULL right count as
    // not granted.
    QStringList grantedColumns(const QString &name)
    {
        QStringList on;
        for (const QString &c : kv::rights::RightColumns())
            if (count(QStringLiteral("select coalesce(`%1`, 0) from operator where czy = ?").arg(c), {name}))
                on << c;
        return on;
    }
    // Store functions address an operator by id, so a test that deletes or changes the row behind
    // a window's back has to read the id beforehand.
    qint64 idOf(const QString &name)
    {
        return value(QStringLiteral("select id from operator where czy = ?"), {name}).toLongLong();
    }
    // The rights window shown, with the list on `name`.
    std::unique_ptr<Tfrmsetquanxian> rightsWindow(const QString &name)
    {
        // The row is located after show(), and the pending events then run, so a caller gets a
        // window whose selection has settled. A failed locate is reported with EXPECT because the
        // ASSERT macros cannot be used in a function that returns a value.
        auto w = std::make_unique<Tfrmsetquanxian>();
        w->show();
        EXPECT_TRUE(w->DBGridEh1->locate(QStringLiteral("czy"), name));
        QApplication::processEvents();
        return w;
    }
};

} // namespace

TEST_F(OperatorsTest, TreeHoldsSixGroupsBoundToTheRightColumnsInOrder)
{
    Tfrmsetquanxian w;
    // An ASSERT, because the loop below takes six top-level items and uses them unchecked;
    // topLevelItem() returns null past the end.
    ASSERT_EQ(w.TreeView1->topLevelItemCount(), 6);
    int nodes = 0;
    QStringList bound;
    const QStringList groups = {"系统管理", "基础数据", "商品管理", "会员业务", "财务管理", "统计查询"};
    // The sizes add up to 102 rights: 8 + 25 + 15 + 21 + 10 + 23. With the 6 group nodes that
    // makes the 108 nodes expected below. The first five groups hold 79, so the last group starts
    // at column index 79.
    const int sizes[] = {8, 25, 15, 21, 10, 23};
    for (int g = 0; g < 6; ++g) {
        QTreeWidgetItem *group = w.TreeView1->topLevelItem(g);
        EXPECT_EQ(group->text(0), groups.at(g));
        EXPECT_EQ(group->childCount(), sizes[g]);
        ++nodes;
        // Each child carries its column name in Qt::UserRole. Collecting them group by group gives
        // one flat list, so a right in the wrong group or in the wrong place within it breaks the
        // comparison with RightColumns().
        for (int i = 0; i < group->childCount(); ++i, ++nodes)
            bound << group->child(i)->data(0, Qt::UserRole).toString();
    }
    EXPECT_EQ(nodes, 108);
    EXPECT_EQ(bound, kv::rights::RightColumns());
    // Captions sit on their columns (a shifted caption list would show here).
    EXPECT_EQ(w.rightNode(QStringLiteral("xtgl_mrtx"))->text(0), QStringLiteral("每日提醒"));
    EXPECT_EQ(w.rightNode(QStringLiteral("base_gsxxedit"))->text(0), QStringLiteral("公司信息修改"));
    EXPECT_EQ(w.rightNode(QStringLiteral("hyyw_exportmobile"))->text(0), QStringLiteral("导出会员手机号码"));
    EXPECT_EQ(w.rightNode(QStringLiteral("tjcx_zhtj"))->text(0), QStringLiteral("综合统计"));
}

TEST_F(OperatorsTest, TabLeavesTheListForTheTreeAndLongCaptionsShowWhole)
{
    addOperator(kClerk);
    auto w = rightsWindow(kClerk);
    w->activateWindow();
    w->DBGridEh1->view()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w->DBGridEh1->view()->hasFocus());
    // The key event goes straight to the grid's view, so the outcome does not depend on the
    // desktop delivering keys. The view must hold the focus first, otherwise the later check on
    // the tree would say nothing about Tab.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w->DBGridEh1->view(), &tab);
    QApplication::processEvents();
    EXPECT_TRUE(w->TreeView1->hasFocus());
    EXPECT_EQ(w->DBGridEh1->currentText(QStringLiteral("czy")), kClerk);
    // The three report-design rights differ only at their ends; none is cut.
    QTreeWidgetItem *node = w->rightNode(QStringLiteral("tjcx_ghsbill_designer_gh_ls"));
    // A right sits one level below its group, hence two indentation steps, then the caption's
    // width in the tree's own font and 16 pixels more. A column narrower than that would cut the
    // end of the caption.
    const int needed = 2 * w->TreeView1->indentation()
                       + QFontMetrics(w->TreeView1->font()).horizontalAdvance(node->text(0)) + 16;
    EXPECT_GE(w->TreeView1->columnWidth(0), needed);
    EXPECT_GT(w->TreeView1->columnWidth(0), w->TreeView1->viewport()->width());   // scrolls sideways
}

TEST_F(OperatorsTest, GrantingAGroupSetsExactlyItsColumnsAndCountsAtTheNextCommand)
{
    addOperator(kClerk);
    auto w = rightsWindow(kClerk);
    // Two operators: the administrator already in the table and the one just added.
    EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("czy")), QStringLiteral("  共 2 人"));
    // A new operator: nothing checked.
    EXPECT_EQ(w->checkedRights(), QVector<bool>(102, false));
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(w->groupNode(g)->checkState(0), Qt::Unchecked);
    // Only the group node is set. The marks must spread to its 23 children, because the saved
    // columns are compared below.
    w->groupNode(5)->setCheckState(0, Qt::Checked);   // 统计查询
    // Answers the confirmation that comes before the write. The success message that follows needs
    // no scripted answer.
    rec->sink.answers = {kv::MsgResult::Yes};
    w->BitBtn1Click();
    ASSERT_EQ(texts(), (QStringList{QStringLiteral("确实要给操作员【收银员】授权吗？"), QStringLiteral("该操作员授权成功！")}));
    EXPECT_EQ(rec->sink.shown[1].caption, QStringLiteral("提醒"));
    const QStringList granted = grantedColumns(kClerk);
    // Columns 79 to 101, the whole last group and nothing from the five before it. A shift of one
    // column between tree and table would show here.
    EXPECT_EQ(granted, kv::rights::RightColumns().mid(79));
    // The super user's row is untouched.
    EXPECT_EQ(grantedColumns(kAdmin).size(), 102);

    // That operator, without logging in again: the queries open, the settings do not.
    share::LoginOperator = kClerk;
    // The hook notes the class name of a window being opened. An empty or unchanged list therefore
    // tells that a command was refused before it got that far.
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    // Drops the grant's two messages, so that the text checked after the two commands can only be
    // the refusal of the second.
    rec->sink.clear();
    EXPECT_TRUE(kv::commands::runWindowCommand(QStringLiteral("Menu_tj_memberinfo"), w.get()));
    EXPECT_FALSE(kv::commands::runWindowCommand(QStringLiteral("Menu_system_xtcs_set"), w.get()));
    EXPECT_EQ(opened, QStringList{QStringLiteral("Tfrmhyxxinfo")});
    EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText});

    // Withdrawn: refused from the next command on.
    w->groupNode(5)->setCheckState(0, Qt::Unchecked);
    rec->sink.answers = {kv::MsgResult::Yes};
    w->BitBtn1Click();
    EXPECT_TRUE(grantedColumns(kClerk).isEmpty());
    EXPECT_FALSE(kv::commands::runWindowCommand(QStringLiteral("Menu_tj_memberinfo"), w.get()));
    // Still one entry, from the command that was allowed earlier: the refused command did not
    // reach the hook.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(OperatorsTest, GroupMarkFollowsItsRightsAndIsNeverStored)
{
    addOperator(kClerk);
    // One right granted and another set to NULL gives a group with both kinds of row value, the
    // state in which its mark must be partial.
    grant(kClerk, QStringLiteral("xtgl_sjtx"));
    exec(QStringLiteral("update operator set xtgl_mrtx = null where czy = ?"), {kClerk});
    auto w = rightsWindow(kClerk);
    EXPECT_EQ(w->rightNode(QStringLiteral("xtgl_sjtx"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w->rightNode(QStringLiteral("xtgl_mrtx"))->checkState(0), Qt::Unchecked);   // NULL reads false
    EXPECT_EQ(w->groupNode(0)->checkState(0), Qt::PartiallyChecked);
    // The children are set one at a time and the group node is left alone, so its full mark can
    // only come from its rights.
    for (int i = 0; i < w->groupNode(0)->childCount(); ++i)
        w->groupNode(0)->child(i)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(w->groupNode(0)->checkState(0), Qt::Checked);
    w->rightNode(QStringLiteral("xtgl_modi_pass"))->setCheckState(0, Qt::Unchecked);
    rec->sink.answers = {kv::MsgResult::Yes};
    w->BitBtn1Click();
    // The group's first column, xtgl_modi_pass, was unchecked again, leaving indexes 1 to 7 of its
    // eight. xtgl_mrtx, NULL before, was checked in the loop and is among those seven. The group's
    // own mark adds no column.
    EXPECT_EQ(grantedColumns(kClerk), kv::rights::RightColumns().mid(1, 7));
    // NULL written as false.
    EXPECT_EQ(value(QStringLiteral("select xtgl_mrtx is null from operator where czy = ?"), {kClerk}).toInt(), 0);
}

TEST_F(OperatorsTest, SelectionLoadsThatOperatorAndOnlyItsRowIsWritten)
{
    addOperator(kClerk);
    addOperator(QStringLiteral("店长"));
    grant(QStringLiteral("店长"), QStringLiteral("base_addhy"));
    auto w = rightsWindow(kClerk);
    // This mark exists in the tree only. It must neither follow the selection to the next operator
    // nor reach the database, which the last check of the test confirms.
    w->rightNode(QStringLiteral("tjcx_zhtj"))->setCheckState(0, Qt::Checked);
    // Another row by the keyboard: its rights show, the unsaved mark is gone.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w->DBGridEh1->view(), &down);
    QApplication::processEvents();
    EXPECT_EQ(w->DBGridEh1->currentText(QStringLiteral("czy")), QStringLiteral("店长"));
    EXPECT_EQ(w->rightNode(QStringLiteral("base_addhy"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w->rightNode(QStringLiteral("tjcx_zhtj"))->checkState(0), Qt::Unchecked);
    // Sorting keeps the operator and its rights on show.
    w->DBGridEh1->sortBy(QStringLiteral("czy"), Qt::DescendingOrder);
    EXPECT_EQ(w->DBGridEh1->currentText(QStringLiteral("czy")), QStringLiteral("店长"));
    w->rightNode(QStringLiteral("spgl_kctj"))->setCheckState(0, Qt::Checked);
    rec->sink.answers = {kv::MsgResult::Yes};
    w->BitBtn1Click();
    EXPECT_EQ(texts().value(0), QStringLiteral("确实要给操作员【店长】授权吗？"));
    // The right loaded from the table is still there beside the new one. A save writes the state
    // of the whole tree, so rights that had not been loaded would be lost.
    EXPECT_EQ(grantedColumns(QStringLiteral("店长")),
              (QStringList{QStringLiteral("base_addhy"), QStringLiteral("spgl_kctj")}));
    EXPECT_TRUE(grantedColumns(kClerk).isEmpty());
}

TEST_F(OperatorsTest, SuperUserAndNoAnswerWriteNothing)
{
    addOperator(kClerk);
    auto w = rightsWindow(kAdmin);
    EXPECT_EQ(w->checkedRights(), QVector<bool>(102, true));
    // No answer is scripted here, since the refusal has to come before any question. The single
    // expected text proves that order.
    w->groupNode(0)->setCheckState(0, Qt::Unchecked);
    w->BitBtn1Click();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("不能给超级用户——系统管理员授权！")});
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    EXPECT_EQ(grantedColumns(kAdmin).size(), 102);
    // The write itself refuses the super user's row too.
    EXPECT_EQ(said(writeRights(db, idOf(kAdmin), QVector<bool>(102, false))), kNoGrantToSuperUserText);
    EXPECT_EQ(grantedColumns(kAdmin).size(), 102);

    rec->sink.clear();
    ASSERT_TRUE(w->DBGridEh1->locate(QStringLiteral("czy"), kClerk));
    w->groupNode(1)->setCheckState(0, Qt::Checked);
    rec->sink.answers = {kv::MsgResult::No};
    w->BitBtn1Click();
    // One text, the question itself; after No there is neither a success message nor an error.
    EXPECT_EQ(texts().size(), 1);
    EXPECT_TRUE(grantedColumns(kClerk).isEmpty());
    EXPECT_EQ(w->groupNode(1)->checkState(0), Qt::Checked);   // the marks stay
}

TEST_F(OperatorsTest, GrantToAnOperatorDeletedElsewhereIsAnErrorAndReloadsTheList)
{
    addOperator(kClerk);
    auto w = rightsWindow(kClerk);
    w->groupNode(2)->setCheckState(0, Qt::Checked);
    // The delete runs on a second connection after the window has filled its list, so the window
    // still shows a row that no longer exists when the grant is confirmed.
    QSqlDatabase other = openSecond();
    QSqlQuery q = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from operator where czy = ?"), {kClerk}));
    rec->sink.answers = {kv::MsgResult::Yes};
    w->BitBtn1Click();
    // The question and then the error. The ASSERT guards the indexed reads that follow.
    ASSERT_EQ(texts().size(), 2);
    EXPECT_NE(texts().at(1), QStringLiteral("该操作员授权成功！"));
    EXPECT_EQ(rec->sink.shown[1].icon, kv::MsgIcon::Error);
    // Down from two rows to one: the failed write has made the window read the list again. The
    // table count then shows that the write did not bring the deleted row back.
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from operator")), 1);
}

TEST_F(OperatorsTest, GrantingTheRightsAlreadyStoredIsASuccess)
{
    // MariaDB counts changed rows only: an unchanged row must not read as "gone".
    addOperator(kClerk);
    EXPECT_EQ(said(writeRights(db, idOf(kClerk), QVector<bool>(102, false))), QString());
}

TEST_F(OperatorsTest, AddOperatorTrimsEnciphersAndRefusesInOrder)
{
    Tfrmsetquanxian_add w;
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    // focus is a pointer to member, so a table row can name the edit box that should hold the
    // focus after its refusal; it is applied to the window as w.*c.focus.
    struct Case {
        const char *name;
        const char *pass;
        const char *text;
        const char *caption;
        kv::MsgIcon icon;
        QLineEdit *Tfrmsetquanxian_add::*focus;
    };
    // The rows fix the order of the checks by being wrong in more than one way. 张'三 comes with an
    // empty password and still gets the quote message, so the name is checked before the password.
    // The last row has blanks around an existing name, so the duplicate is found after trimming.
    const Case cases[] = {
        {"  ", "abc", "请填写操作员名！", "提示", kv::MsgIcon::Information, &Tfrmsetquanxian_add::UserEdt},
        {"张'三", "", "操作员名称中不能出现引号！", "提示", kv::MsgIcon::Information, &Tfrmsetquanxian_add::UserEdt},
        {"张三", "   ", "请填写该操作员的登陆密码！", "提示", kv::MsgIcon::Information, &Tfrmsetquanxian_add::PassEdt},
        {" 系统管理员 ", "x", "操作员名称重复，请检查！", "提醒", kv::MsgIcon::Error, &Tfrmsetquanxian_add::UserEdt},
    };
    for (const Case &c : cases) {
        rec->sink.clear();
        w.UserEdt->setText(QString::fromUtf8(c.name));
        w.PassEdt->setText(QString::fromUtf8(c.pass));
        w.AddBtnClick();
        ASSERT_EQ(texts(), QStringList{QString::fromUtf8(c.text)}) << c.name;
        EXPECT_EQ(rec->sink.shown[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(rec->sink.shown[0].icon, c.icon);
        // The focus is read after the event loop has run, so a focus change still queued by the
        // refusal has taken effect.
        QApplication::processEvents();
        EXPECT_TRUE((w.*c.focus)->hasFocus()) << c.name;
        // The one row is the administrator's; after each refusal nothing has been added.
        EXPECT_EQ(count(QStringLiteral("select count(*) from operator")), 1);
    }
    rec->sink.clear();
    w.UserEdt->setText(QStringLiteral(" 张三 "));
    w.PassEdt->setText(QStringLiteral(" abc "));
    w.AddBtnClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("操作员添加成功！")});
    EXPECT_TRUE(w.UserEdt->text().isEmpty());
    EXPECT_TRUE(w.PassEdt->text().isEmpty());
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    // Looks the row up by the bare name. A name stored with its leading blank would not be found.
    const QString stored = value(QStringLiteral("select pass from operator where czy = '张三'")).toString();
    EXPECT_NE(stored, QStringLiteral("abc"));
    // Decoding and encoding again gives back the same text only for well-formed base64, because
    // Qt's decoder skips characters that do not belong. A stray character would be missing from
    // the result.
    EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1()).toBase64(), stored.toLatin1());
    // The login reads it, blanks or not; no right yet.
    EXPECT_TRUE(kv::client::operatorPasswordMatches(db, QStringLiteral("张三"), QStringLiteral("abc")));
    EXPECT_TRUE(kv::client::operatorPasswordMatches(db, QStringLiteral("张三"), QStringLiteral(" abc ")));
    EXPECT_FALSE(kv::client::operatorPasswordMatches(db, QStringLiteral("张三"), QStringLiteral("abd")));
    EXPECT_TRUE(grantedColumns(QStringLiteral("张三")).isEmpty());
    // A password the stored form cannot keep would lock the operator out.
    EXPECT_EQ(said(kv::admin::addOperator(db, QStringLiteral("李四"), QStringLiteral("pass😀"))),
              kUnstorablePasswordText);
    // The counterpart to the refusal above: the euro sign is outside ASCII as well, yet it is
    // accepted and has to match at the login check that follows.
    EXPECT_EQ(said(kv::admin::addOperator(db, QStringLiteral("李四"), QStringLiteral("口令€"))), QString());
    EXPECT_TRUE(kv::client::operatorPasswordMatches(db, QStringLiteral("李四"), QStringLiteral("口令€")));
    // As long a password as the box takes, all two-byte characters, fits the column.
    const QString longest(w.PassEdt->maxLength(), QChar(0x53E3));   // 口
    rec->sink.clear();
    w.UserEdt->setText(QStringLiteral("王五"));
    w.PassEdt->setText(longest + QStringLiteral("口口"));   // the box keeps its maximum
    w.AddBtnClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("操作员添加成功！")});
    // Compared with the shortened password, not the typed one. If the column had cut the
    // enciphered text, this match would fail even though the add reported success.
    EXPECT_TRUE(kv::client::operatorPasswordMatches(db, QStringLiteral("王五"), longest));
}

TEST_F(OperatorsTest, TwoTillsAddingOneNameGetOneOperator)
{
    // Each till on its own connection; the unique key settles a tie.
    for (int round = 0; round < 5; ++round) {
        // A new name for each round, so that each starts with the name free and can expect exactly
        // one winner.
        const QString name = QStringLiteral("并发%1").arg(round);
        // Both threads count into these, hence the atomics. They live in this round's scope and
        // are captured by reference, so both threads must be joined before the round ends.
        std::atomic<int> ok{0}, dup{0}, other{0};
        auto till = [&](const QString &connection) {
            kv::db::ConnParams p = TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
            QString err;
            {
                // A Qt database connection may be used only in the thread that opened it, so each
                // till opens its own. The inner block ends the handle's life before
                // removeDatabase(), which must not run while a handle still refers to the
                // connection.
                QSqlDatabase c = kv::db::openMySql(connection, p, &err);
                const QString r = said(kv::admin::addOperator(c, name, QStringLiteral("x")));
                if (r.isEmpty())
                    ++ok;
                else if (r == kOperatorNameTakenText)
                    ++dup;
                else
                    ++other;
                c.close();
            }
            QSqlDatabase::removeDatabase(connection);
        };
        // The connection names differ by till and round; opening a second connection under a name
        // in use would replace the first.
        std::thread a(till, QStringLiteral("tillA%1").arg(round));
        std::thread b(till, QStringLiteral("tillB%1").arg(round));
        a.join();
        b.join();
        // Nothing lines the two threads up, so they may overlap or run one after the other. The
        // counts must be the same either way: one success, one refusal for a taken name, and no
        // raw database error.
        EXPECT_EQ(ok.load(), 1);
        EXPECT_EQ(dup.load(), 1);
        EXPECT_EQ(other.load(), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from operator where czy = ?"), {name}), 1);
    }
}

TEST_F(OperatorsTest, DeleteRulesAndAnOperatorDeletedWhileLoggedInElsewhere)
{
    addOperator(kClerk);
    addOperator(QStringLiteral("店长"));
    grant(kClerk, QStringLiteral("base_addxf"));
    share::LoginOperator = QStringLiteral("店长");
    Tfrmsetquanxian_add w;
    w.show();
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("czy"), QStringLiteral("店长")));
    w.DeleteBtnClick();
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("czy"), kAdmin));
    w.DeleteBtnClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("不能删除当前登陆操作员！"), QStringLiteral("不能删除超级用户——系统管理员！")}));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    // The administrator selecting itself hears the logged-in message.
    share::LoginOperator = kAdmin;
    rec->sink.clear();
    // The administrator's row is still selected and now breaks both rules at once. The text shows
    // that the logged-in rule is checked before the super user's.
    w.DeleteBtnClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("不能删除当前登陆操作员！")});

    rec->sink.clear();
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("czy"), kClerk));
    rec->sink.answers = {kv::MsgResult::No};
    w.DeleteBtnClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from operator")), 3);
    // The sink is not cleared after the No, which is why the same question is expected twice
    // below.
    rec->sink.answers = {kv::MsgResult::Yes};
    w.DeleteBtnClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除操作员〖收银员〗吗？"), QStringLiteral("确实要删除操作员〖收银员〗吗？")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from operator where czy = ?"), {kClerk}), 0);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    // Logged in at another till: its next guarded command is refused.
    share::LoginOperator = kClerk;
    rec->sink.clear();
    // This right had been granted to the clerk before the delete, so the refusal comes from the
    // missing row and not from a missing grant.
    EXPECT_FALSE(OperatorHasRight(QStringLiteral("base_addxf")));
    EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText});
    // The store refuses the two protected names whatever the window checked.
    EXPECT_EQ(said(deleteOperator(db, idOf(kAdmin), kAdmin, QStringLiteral("x"))),
              QStringLiteral("不能删除超级用户——系统管理员！"));
    EXPECT_EQ(said(deleteOperator(db, idOf(QStringLiteral("店长")), QStringLiteral("店长"), QStringLiteral("店长"))),
              QStringLiteral("不能删除当前登陆操作员！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from operator")), 2);
}

// The operator logged in, named in another letter case (the database holds
// "Tom" and "tom" for one name), is the operator logged in.
TEST_F(OperatorsTest, TheLoggedInOperatorInAnotherLetterCaseIsNotDeleted)
{
    ASSERT_EQ(said(kv::admin::addOperator(db, QStringLiteral("Tom"), QStringLiteral("pw"))), QString());
    // The id and the name are those of a real row, so a comparison that minds letter case would
    // let this delete go through.
    EXPECT_EQ(said(deleteOperator(db, idOf(QStringLiteral("Tom")), QStringLiteral("Tom"), QStringLiteral("tom"))),
              QStringLiteral("不能删除当前登陆操作员！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from operator where czy = 'Tom'")), 1);
}

TEST_F(OperatorsTest, PasswordChangeChecksInOrderAndConcernsTheLoggedInOperator)
{
    ASSERT_EQ(said(kv::admin::addOperator(db, kClerk, QStringLiteral("old"))), QString());
    share::LoginOperator = kClerk;
    // Opens a fresh window for each attempt, so no text is left over from the one before. The sink
    // is cleared at the start only, leaving the icon and caption of the last attempt for the
    // caller to check.
    auto run = [&](const char *oldp, const char *p1, const char *p2) {
        rec->sink.clear();
        Tfrmsetquanxian_edit w;
        w.EdtName->setText(kClerk);
        w.Edtoldpass->setText(QString::fromUtf8(oldp));
        w.Edtnewpass1->setText(QString::fromUtf8(p1));
        w.Edtnewpass2->setText(QString::fromUtf8(p2));
        w.BtnOkClick();
        EXPECT_FALSE(w.EdtName->isEnabled());
        return texts().value(0);
    };
    // Each call gets one check further than the last: the old password, the new one, the
    // confirmation, then their equality. The blanks around the old password in the second call are
    // trimmed, and neW differs from new by its case.
    EXPECT_EQ(run("wrong", "new", "new"), QStringLiteral("输入的旧密码错误，您无权修改！"));
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("出错了"));
    EXPECT_EQ(run(" old ", "", "x"), QStringLiteral("请输入要修改的新密码！"));
    EXPECT_EQ(run("old", "new", "  "), QStringLiteral("请输入确认密码！"));
    EXPECT_EQ(run("old", "new", "neW"), QStringLiteral("两次输入的密码不一致！"));
    EXPECT_TRUE(kv::client::operatorPasswordMatches(db, kClerk, QStringLiteral("old")));
    // The two entries have their blank on opposite sides and count as equal, so they are trimmed
    // before the comparison. The login then accepts the bare word.
    EXPECT_EQ(run("old", " new", "new "), QStringLiteral("操作员密码修改成功！请牢记新密码。"));
    EXPECT_TRUE(kv::client::operatorPasswordMatches(db, kClerk, QStringLiteral("new")));
    // The same password again is a success, not "operator gone".
    EXPECT_EQ(run("new", "new", "new"), QStringLiteral("操作员密码修改成功！请牢记新密码。"));
    // Deleted at another till meanwhile: an error, never success.
    exec(QStringLiteral("delete from operator where czy = ?"), {kClerk});
    const QString t = run("new", "x", "x");
    EXPECT_NE(t, QStringLiteral("操作员密码修改成功！请牢记新密码。"));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Error);
    // A stored password that is not readable never equals a typed one.
    exec(QStringLiteral("insert into operator (czy, pass) values ('坏', '!!not base64!!')"));
    EXPECT_EQ(said(changePassword(db, QStringLiteral("坏"), QStringLiteral("x"), QStringLiteral("y"),
                                  QStringLiteral("y"))),
              kWrongOldPasswordText);
}

TEST_F(OperatorsTest, CommandsOpenTheWindowsAndThePasswordWindowNamesTheOperator)
{
    for (const char *cls : {"Tfrmsetquanxian", "Tfrmsetquanxian_add", "Tfrmsetquanxian_edit", "Tfrmsystemset",
                            "Tfrmgsxx", "Tfrmsjtx", "Tfrmmrsjtx_alert", "Tfrmwnl"})
        EXPECT_TRUE(kv::commands::isWindowAvailable(QString::fromLatin1(cls))) << cls;
    QString name;
    bool disabled = false;
    // Has to be registered before the command runs, because a modal window does not return until
    // it closes. The values are copied out, since the window is not there to ask afterwards.
    onNextModal([&](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>(QStringLiteral("EdtName"));
        ASSERT_NE(e, nullptr);
        name = e->text();
        disabled = !e->isEnabled();
        kvtest::grab(w, QStringLiteral("password"));
    });
    QWidget owner;
    // The callback fills in the operator's name before the window is shown; the modal check above
    // already sees it.
    EXPECT_TRUE(kv::commands::runWindowCommand(QStringLiteral("Menu_system_passedit"), &owner, [](QDialog *w) {
        if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("EdtName")))
            e->setText(share::LoginOperator);
    }));
    EXPECT_EQ(name, kAdmin);
    EXPECT_TRUE(disabled);
    addOperator(kClerk);
    auto w = rightsWindow(kClerk);
    kvtest::grab(w.get(), QStringLiteral("rights"));
    Tfrmsetquanxian_add add;
    add.show();
    kvtest::grab(&add, QStringLiteral("operators"));
}

TEST_F(OperatorsTest, AnEarlierFailedStatementIsNeverTheReasonShownLater)
{
    // A statement of the connection fails first: a duplicate key, whose
    // text would read as a taken name or a collision with another till.
    auto failEarlier = [&] {
        // Leaves a duplicate-key error as the latest outcome on the shared connection. A write
        // that read its reason from the connection instead of from its own statement would report
        // this one.
        QSqlQuery q = kv::db::query(db);
        ASSERT_FALSE(kv::db::exec(q, QStringLiteral("insert into operator (czy, pass) values (?, '')"), {kAdmin}));
        ASSERT_TRUE(kv::db::isDuplicateKey(q.lastError()));
    };
    addOperator(kClerk);
    const qint64 clerk = idOf(kClerk);
    struct Case {
        const char *what;
        // Held as a function so that the write runs after failEarlier(), not while the list is
        // being built.
        std::function<kv::db::Outcome()> write;
        QString said;   // "" done; a refusal's text
    };
    // Refusals and successes alternate over the same data. The id clerk + 1000 belongs to no row,
    // while the names beside it pass both protection rules, so that delete gets as far as finding
    // nothing.
    const QList<Case> cases{
        {"a name that is taken", [&] { return kv::admin::addOperator(db, kClerk, QStringLiteral("x")); },
         kOperatorNameTakenText},
        {"a new name", [&] { return kv::admin::addOperator(db, QStringLiteral("店长"), QStringLiteral("x")); }, {}},
        {"rights of an operator", [&] { return writeRights(db, clerk, QVector<bool>(102, true)); }, {}},
        {"a wrong old password",
         [&] { return changePassword(db, kClerk, QStringLiteral("wrong"), QStringLiteral("n"), QStringLiteral("n")); },
         kWrongOldPasswordText},
        {"an operator deleted elsewhere", [&] { return deleteOperator(db, clerk + 1000, kClerk, kAdmin); },
         kNoOperatorToDeleteText},
        {"a reminder deleted elsewhere", [&] { return deleteReminder(db, 999999); }, kNoReminderToDeleteText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        failEarlier();
        EXPECT_EQ(said(c.write()), c.said);
    }

    // A write that fails for a reason of its own shows that reason.
    failEarlier();
    // With its table renamed the delete fails in the database itself. The name is put back before
    // the first ASSERT, because a failing ASSERT leaves the test at once and the table would stay
    // moved.
    exec(QStringLiteral("rename table sjtx to sjtx_moved"));
    const kv::db::Outcome failed = deleteReminder(db, 1);
    exec(QStringLiteral("rename table sjtx_moved to sjtx"));
    ASSERT_TRUE(failed.isFailed());
    // what() says which action did not happen, and error() carries the database's reason. That
    // reason must name sjtx, the table this statement missed, and must not pass for a collision
    // with another till.
    EXPECT_EQ(failed.what(), QStringLiteral("事件提醒没有删除。"));
    EXPECT_TRUE(failed.error().text().contains(QStringLiteral("sjtx"))) << failed.error().text().toStdString();
    EXPECT_FALSE(failed.collided());

    // Through the window: the refusal alone, once.
    Tfrmsetquanxian_add w;
    w.show();
    // Runs after show(), so that the queries filling the window's list come before the failed
    // statement and not after it.
    failEarlier();
    w.UserEdt->setText(kClerk);
    w.PassEdt->setText(QStringLiteral("x"));
    w.AddBtnClick();
    EXPECT_EQ(texts(), QStringList{kOperatorNameTakenText});
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from operator where czy = ?"), {kClerk}), 1);
}
