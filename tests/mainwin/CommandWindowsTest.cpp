// Every command that opens a window, run through its real handler with its
// right granted and the window registry of the program: the window that
// opens has the class the command names and the caption its description
// gives. Windows still being built elsewhere sit in kPendingWindows: their
// commands must say "该功能尚未安装！" instead of doing nothing, and a class
// on that list that has become available fails the test until it is taken
// off the list.
#include "CommandDriver.h"
#include "support/EnglishText.h"

#include "client/mainwin/MainCommandTable.h"
#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberWindow.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace kvtest;
using kv::commands::Command;
using kv::commands::Place;

namespace {

// Window classes whose windows are being built in other folders. Take a
// class off this list when its window is registered.
const QStringList kPendingWindows = {};

// The captions the windows' descriptions give them.
const QHash<QString, QString> &captions()
{
    // Built on the first call and kept for the whole run, so handing out a reference is fine. The
    // texts are compared exactly, including runs of spaces and the notes in brackets. A command
    // that gives its window another title is handled where the captions are checked.
    static const QHash<QString, QString> c = {
        {QStringLiteral("Tfrmlikai"), QStringLiteral("暂时离开锁定")},
        {QStringLiteral("Tfrmrelogin"), QStringLiteral("更换操作员重新登陆")},
        {QStringLiteral("Tfrmsetquanxian_edit"), QStringLiteral("修改操作员口令")},
        {QStringLiteral("Tfrmsetquanxian_add"), QStringLiteral("添加或删除操作员")},
        {QStringLiteral("Tfrmsetquanxian"), QStringLiteral("操作员及权限设置")},
        {QStringLiteral("Tfrmsystemset"), QStringLiteral("系统参数设置")},
        {QStringLiteral("Tfrmjbtj"), QStringLiteral("交班统计")},
        {QStringLiteral("Tfrmsjtx"), QStringLiteral("事件提醒")},
        {QStringLiteral("Tfrmmrsjtx_alert"), QStringLiteral("每日提醒")},
        {QStringLiteral("Tfrmspzl"), QStringLiteral("商品资料")},
        {QStringLiteral("Tfrmlpset"), QStringLiteral("兑换商品资料")},
        {QStringLiteral("Tfrmhyk_set"), QStringLiteral("会员卡设置")},
        {QStringLiteral("Tfrmhyzy_set"), QStringLiteral("会员职业设置")},
        {QStringLiteral("Tfrmhyzjlx_set"), QStringLiteral("会员证件类型设置")},
        {QStringLiteral("Tfrmhyxqah_set"), QStringLiteral("会员兴趣爱好设置")},
        {QStringLiteral("Tfrmxfjf_set"), QStringLiteral("消费金额积分设置")},
        {QStringLiteral("Tfrmjfcs_set"), QStringLiteral("消费次数积分设置")},
        {QStringLiteral("Tfrmsplb"), QStringLiteral("商品类别设置")},
        {QStringLiteral("Tfrmggmc"), QStringLiteral("商品规格名称设置")},
        {QStringLiteral("Tfrmjldw"), QStringLiteral("计量单位设置")},
        {QStringLiteral("Tfrmghsxx"), QStringLiteral("供货商设置")},
        {QStringLiteral("Tfrmgsxx"), QStringLiteral("公司信息修改")},
        {QStringLiteral("Tfrmcgrk"), QStringLiteral("采购入库")},
        {QStringLiteral("Tfrmcgrk_manage"), QStringLiteral("采购入库单管理    (红色行表示“挂帐”)")},
        {QStringLiteral("Tfrmcgth"), QStringLiteral("采购退货")},
        {QStringLiteral("Tfrmcgth_manage"), QStringLiteral("采购退货单管理     (红色行表示“挂帐”)")},
        {QStringLiteral("Tfrmkctj"), QStringLiteral("商品库存统计")},
        {QStringLiteral("Tfrmspzl_alert"), QStringLiteral("库存警戒商品")},
        {QStringLiteral("Tfrmhygl"), QStringLiteral("会员资料")},
        {QStringLiteral("Tfrmhyzt_set"), QStringLiteral("会员状态设置")},
        {QStringLiteral("Tfrmhyhk_bk"), QStringLiteral("会员换卡、补卡")},
        {QStringLiteral("Tfrmhychongzhi"), QStringLiteral("会员充值")},
        {QStringLiteral("Tfrminputpass"), QStringLiteral("请输入准备转帐的会员密码")},
        {QStringLiteral("Tfrmjf_to_lp"), QStringLiteral("会员积分兑换")},
        {QStringLiteral("Tfrmghsyfk"),
         QStringLiteral("供货商应付款——我公司应该付给供货商的款项   (红色行表示“挂帐”)")},
        {QStringLiteral("Tfrmghsysk"),
         QStringLiteral("供货商应退款——供货商应退还我公司的款项   (红色行表示“挂帐”)")},
        {QStringLiteral("Tfrmszlx_set"), QStringLiteral("收支类型设置")},
        {QStringLiteral("Tfrmshouru_zhichu"), QStringLiteral("其它收入/支出")},
        {QStringLiteral("Tfrmshouru_zhichu_info"), QStringLiteral("其它收支金额查询     (红色行表示“支出”)")},
        {QStringLiteral("Tfrmghsgh_bill_info"), QStringLiteral("供货商供货情况及帐务查询")},
        {QStringLiteral("Tfrmsprkinfo"), QStringLiteral("商品采购情况查询    (红色行表示“采购退货单”)")},
        {QStringLiteral("Tfrmhyxxinfo"), QStringLiteral("会员情况查询")},
        {QStringLiteral("Tfrmhyxfhzinfo"), QStringLiteral("会员消费汇总查询")},
        {QStringLiteral("Tfrmhyxfmxinfo"), QStringLiteral("会员消费明细查询")},
        {QStringLiteral("Tfrmhyjckxfmxinfo"), QStringLiteral("会员计次卡消费明细查询")},
        {QStringLiteral("Tfrmhychongzhi_info"), QStringLiteral("会员充值记录查询")},
        {QStringLiteral("Tfrmhygbfinfo"), QStringLiteral("会员工本费查询")},
        {QStringLiteral("Tfrmspxfhzinfo"), QStringLiteral("商品消费汇总查询")},
        {QStringLiteral("Tfrmspxfmxinfo"), QStringLiteral("商品消费明细查询")},
        {QStringLiteral("Tfrmsplbxfhz"), QStringLiteral("商品类别消费汇总")},
        {QStringLiteral("Tfrmjf_to_lp_search"), QStringLiteral("商品兑换查询")},
        {QStringLiteral("Tfrmspxfsl_index"), QStringLiteral("商品消费数量排行榜")},
        {QStringLiteral("Tfrmhyxfje_index"), QStringLiteral("会员消费金额(次数)排行榜")},
        {QStringLiteral("Tfrmspdhsl_index"), QStringLiteral("商品兑换数量排行榜")},
        {QStringLiteral("Tfrmhyjfdh_index"), QStringLiteral("会员积分兑换排行榜")},
        {QStringLiteral("Tfrmhyljcz_index"), QStringLiteral("会员累计充值金额排行榜")},
        {QStringLiteral("Tfrmzhtj"), QStringLiteral("综合统计")},
        {QStringLiteral("TfrmSendMessage"), QStringLiteral("发送消息")},
        {QStringLiteral("Tfrmwnl"), QStringLiteral("万年历查询")},
        {QStringLiteral("Tfrmabout"), QStringLiteral("关于本软件")},
        {QStringLiteral("Tfrmhyxf_sp_edit"), QStringLiteral("修改会员消费")},
        {QStringLiteral("Tfrmhyth"), QStringLiteral("会员退货")},
        {QStringLiteral("Tfrmguashi_pass"), QStringLiteral("会员挂失")},
        {QStringLiteral("Tfrmhygl_exportmobile"), QStringLiteral("导出会员手机号码到文本(TXT)文件")},
        {QStringLiteral("Tfrmhyjfinfo"), QStringLiteral("会员积分变化情况查询")},
        {QStringLiteral("Tfrmhybillinfo"), QStringLiteral("会员帐务信息")},
        {QStringLiteral("Tfrmhygl_add"), QStringLiteral("新增会员信息")},
        {QStringLiteral("TfrmMain_hyselect"), QString()},   // borderless, without caption
        {QStringLiteral("Tfrmviewmemberphoto"), QStringLiteral("会员照片大图")},
        {QStringLiteral("Tfrmhyxf"), QStringLiteral("新增会员消费")},
        {QStringLiteral("Tfrmhyxxinfo_search"), QStringLiteral("高级查询")},
        {QStringLiteral("Tfrmhygl_in_excel"), QStringLiteral("会员资料外部Excel导入")},
        {QStringLiteral("Tfrmhyglfieldviewset"), QStringLiteral("会员资料表格显示字段设置")},
        {QStringLiteral("Tfrmhyzl_gird_frozenCols"), QStringLiteral("冻结表格列")},
    };
    return c;
}

// Holds copies of what was seen, since the dialog itself may be gone by the time the test
// compares.
struct Opened {
    QString cls;
    QString caption;
    QStringList english;   // texts of the window that read as English
};

// Runs `action`; every modal window that opens meanwhile is noted and
// closed again (without its own closing checks).
QList<Opened> catchWindows(const std::function<void()> &action)
{
    // A modal window blocks action() in an event loop of its own, and the timer fires inside that
    // loop, reads the window and closes it so that action() can return. If action() opens nothing
    // and runs no event loop, the timer gets no turn and the list stays empty. Windows that are
    // not modal are not noted.
    QList<Opened> seen;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Qt names the innermost modal window here, so if a dialog opens another, the inner one is
        // closed before the outer one can continue. Anything that is not a QDialog is passed over
        // and would keep blocking.
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d->property("kvtest_seen").toBool())
            return;
        // The mark keeps a window from being noted twice if the timer fires again before it has
        // gone.
        d->setProperty("kvtest_seen", true);
        // The title and texts are taken before the window is closed, while it is still as the
        // operator would see it.
        seen << Opened{plainClassName(d), d->windowTitle(), kvtest::englishTexts(d)};
        // The qualified name calls the base version directly and skips an override in the window's
        // class, so no closing check or question can hold the test up.
        d->QDialog::done(QDialog::Rejected);
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

// The right a command tests first: its own, else that of the command it runs.
QString effectiveRight(const Command &c)
{
    // Stops at the first right on the way, whereas resolve() goes on to the row with the window. A
    // button with a right of its own is thus tested for that right, even if the command it runs
    // names another.
    const Command *cur = &c;
    for (int i = 0; cur && i < 4; ++i) {
        if (!cur->right.isEmpty())
            return cur->right;
        cur = cur->runs.isEmpty() ? nullptr : kv::commands::findCommand(cur->runs);
    }
    return QString();
}

QByteArray smallJpeg()
{
    // Encodes a real picture, so that code decoding the member's photo gets valid JPEG data and
    // not arbitrary bytes.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
}

class CommandWindowsTest : public CommandDriverTest {
protected:
    void SetUp() override
    {
        CommandDriverTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure())
            return;
        // The member windows take their database from this shared setting, which TearDown clears
        // again. It has to be set before any of them opens.
        kv::members::setDatabase(db);
        // The card kind that A001 and B002 refer to by name in their czk field below.
        exec(QStringLiteral("insert into hyczk (czkjb, czkzl, yhzl_type, yhl) values ('金卡', '存款优惠', 0, 1)"));
        Member a{QStringLiteral("A001"), QStringLiteral("测试会员"), QStringLiteral("CSHY")};
        a.zkk = QStringLiteral("不使用");
        a.czk = QStringLiteral("金卡");
        addMember(a);
        Member lost{QStringLiteral("B002"), QStringLiteral("挂失会员"), QStringLiteral("GSHY")};
        // The lost status gives the command that cancels a loss a member to act on.
        lost.hyzt = QStringLiteral("挂失");
        lost.zkk = QStringLiteral("不使用");
        lost.czk = QStringLiteral("金卡");
        addMember(lost);
        // A discount card: its return opens the return window without the
        // stored-value card's password dialog.
        addMember({QStringLiteral("D003"), QStringLiteral("折扣会员"), QStringLiteral("ZKHY")});
        // Only A001 gets a photo, as it is the member selected for nearly all commands. The bytes
        // are passed as a bound value and not written into the statement.
        exec(QStringLiteral("update hyxx set pic_type='jpg', pic=? where hykh='A001'"), {smallJpeg()});
        // Both members that the tests look up need a bill, because the commands of the consumption
        // view act on the bill shown there.
        addBill(QStringLiteral("XF202403010001"), QStringLiteral("A001"), QStringLiteral("20.0000"));
        addBill(QStringLiteral("XF202403010002"), QStringLiteral("D003"), QStringLiteral("30.0000"));
        share::LoginOk = true;
        w = std::make_unique<TfrmMain>(false);
        w->resize(1280, 800);
        w->show();
        QApplication::setActiveWindow(w.get());
    }
    void TearDown() override
    {
        // The main window goes first, while the database its views use is still set; the base
        // class clears up last.
        w.reset();
        share::LoginOk = false;
        kv::members::clearDatabase();
        CommandDriverTest::TearDown();
    }

    using CommandDriverTest::prepareViews;
    // Without the using line above, this overload would hide the one with three parameters. It
    // selects the card in the member view and then looks up A001, so the consumption view is the
    // one shown last.
    void prepareViews(const QString &card) { prepareViews(card, QStringLiteral("A001"), false); }
};

} // namespace

TEST_F(CommandWindowsTest, EveryCommandChecksItsRightThenOpensItsWindowWithItsCaptionInChinese)
{
    // An operator without rights: each guarded command refuses with the one
    // message and opens nothing; the right granted on the spot (as from
    // another till) opens the window at the next use. The main window and
    // every window opened show no English (Qt's Chinese texts installed as
    // the programs install them).
    kvtest::ChineseQt chinese;
    {
        // The main window is searched once, before the commands run; the texts of each opened
        // window are collected by catchWindows.
        const QStringList english = kvtest::englishTexts(w.get());
        EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
    }
    addOperator(QStringLiteral("收银员"));
    share::LoginOperator = QStringLiteral("收银员");
    int opened = 0, pending = 0;
    for (const Command &c : kv::commands::commandTable()) {
        // Buttons and popup items often only run another command, so the window is looked for on
        // the row the chain ends at. Commands that lead to no window are left to the test of
        // silent commands below.
        const Command *eff = resolve(c);
        if (!eff || eff->window.isEmpty())
            continue;
        const QString cls = eff->window;
        // Taken from the command that is triggered and not from the resolved row, since a right
        // found earlier in the chain is the one tested first.
        const QString right = effectiveRight(c);
        SCOPED_TRACE(c.item.toStdString() + " -> " + cls.toStdString());
        // The loss is cancelled on a lost card, goods are taken back from a
        // discount-card member; everything else acts on A001. Commands of
        // the member view act there.
        const QString card =
            eff->item == QStringLiteral("pop_unguashi") ? QStringLiteral("B002") : QStringLiteral("A001");
        const QString lookedUp =
            eff->item == QStringLiteral("pop_hyth") ? QStringLiteral("D003") : QStringLiteral("A001");
        const bool inMemberView = c.parent == QStringLiteral("Panel7") || c.shortcut == QStringLiteral("F8");
        // A command without a right cannot be refused, so for it only the second half applies.
        if (!right.isEmpty()) {
            // The views are prepared before each trigger: an earlier command may have moved the
            // selection, and the texts recorded so far have to be cleared for the exact comparison
            // below.
            prepareViews(card, lookedUp, inMemberView);
            const QList<Opened> refused = catchWindows([&] { trigger(c); });
            EXPECT_TRUE(refused.isEmpty());
            // Compares the whole list, so a second message or a different wording fails as well.
            EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText});
            grant(QStringLiteral("收银员"), right);
        }
        prepareViews(card, lookedUp, inMemberView);
        if (eff->item == QStringLiteral("Menu_system_jbgl_startjb"))
            rec->sink.answers << kv::MsgResult::Yes;   // "现在交班吗？"
        const QList<Opened> seen = catchWindows([&] { trigger(c); });
        // Copied now, before the next round clears the recorded texts.
        const QStringList shown = texts();
        // The right is taken away again, so that a later command with the same right starts from a
        // refusal too.
        if (!right.isEmpty())
            grant(QStringLiteral("收银员"), right, false);

        if (kPendingWindows.contains(cls)) {
            ++pending;
            // Fatal on purpose: once a listed class can be opened, the checks below for the
            // missing-window message no longer fit.
            ASSERT_FALSE(kv::commands::isWindowAvailable(cls))
                << cls.toStdString() << " is registered now: take it off kPendingWindows in "
                << "tests/mainwin/CommandWindowsTest.cpp";
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_TRUE(shown.contains(kv::commands::kWindowMissingText)) << shown.join(QLatin1Char('|')).toStdString();
            continue;
        }
        ++opened;
        // Must end the test when the list is empty, because first() is read next. The texts shown
        // are printed, as they often tell why nothing opened.
        ASSERT_FALSE(seen.isEmpty()) << "nothing opened; shown: " << shown.join(QLatin1Char('|')).toStdString();
        // Only the first window counts as the command's own; it may open others after it.
        EXPECT_EQ(seen.first().cls, cls);
        ASSERT_TRUE(captions().contains(cls)) << "no caption listed for " << cls.toStdString();
        QString expected = captions().value(cls);
        // One window class can serve two purposes under different titles, such as adding and
        // editing a member, so these two commands replace the caption listed for the class.
        if (eff->item == QStringLiteral("pop4_member_edit"))
            expected = QStringLiteral("修改会员信息");
        if (eff->item == QStringLiteral("pop_unguashi"))
            expected = QStringLiteral("取消挂失");
        EXPECT_EQ(seen.first().caption, expected);
        EXPECT_TRUE(seen.first().english.isEmpty()) << seen.first().english.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(shown.contains(kv::commands::kWindowMissingText));
    }
    // The lists stay honest: every pending class is one a command opens and
    // is not registered.
    for (const QString &cls : kPendingWindows) {
        // A pending class counts as used if a row of the table names it or if it is one of the
        // windows opened from inside other windows, which the table need not list.
        bool used = false;
        for (const Command &c : kv::commands::commandTable())
            used = used || c.window == cls;
        for (const char *member : {"Tfrmhyxxinfo_search", "Tfrmhygl_in_excel", "Tfrmguashi_pass",
                                   "Tfrmviewmemberphoto"})
            used = used || cls == QLatin1String(member);
        EXPECT_TRUE(used) << cls.toStdString() << " is opened by no command: take it off kPendingWindows";
        EXPECT_FALSE(kv::commands::isWindowAvailable(cls))
            << cls.toStdString() << " is registered now: take it off kPendingWindows";
    }
    // Keeps the test from passing when the loop has skipped every row, for example with an empty
    // table.
    EXPECT_GT(opened + pending, 0);
}

// The member window's own commands that open windows.
TEST_F(CommandWindowsTest, MemberWindowCommandsOpenTheirWindows)
{
    // The handlers are called directly through member pointers, without menus and without a check
    // of rights by the command table.
    struct Row {
        void (Tfrmhygl::*handler)();
        const char *cls;
        const char *caption;   // null: that of the class
    };
    const Row rows[] = {
        {&Tfrmhygl::TBtnAddClick, "Tfrmhygl_add", nullptr},
        {&Tfrmhygl::TBtnModifyClick, "Tfrmhygl_add", "修改会员信息"},
        {&Tfrmhygl::TBtnSearchClick, "Tfrmhyxxinfo_search", nullptr},
        {&Tfrmhygl::TBtnInExcelClick, "Tfrmhygl_in_excel", nullptr},
        {&Tfrmhygl::TBtnChongzhiClick, "Tfrmhychongzhi", nullptr},
        {&Tfrmhygl::popmenu_hyztsetClick, "Tfrmhyzt_set", nullptr},
        {&Tfrmhygl::popmenu_idchangeClick, "Tfrmhyhk_bk", nullptr},
        {&Tfrmhygl::popmenu_hyjfchangeClick, "Tfrmjf_to_lp", nullptr},
        {&Tfrmhygl::popmenu_hymoney_inoroutClick, "Tfrminputpass", nullptr},
        {&Tfrmhygl::popmenu_exportmobileClick, "Tfrmhygl_exportmobile", nullptr},
        {&Tfrmhygl::popmenu_hyjfinfoClick, "Tfrmhyjfinfo", nullptr},
        {&Tfrmhygl::popmenu_hybillinfoClick, "Tfrmhybillinfo", nullptr},
        {&Tfrmhygl::pop_setgirdClick, "Tfrmhyglfieldviewset", nullptr},
        {&Tfrmhygl::pop_frozenColsClick, "Tfrmhyzl_gird_frozenCols", nullptr},
    };
    Tfrmhygl list;
    list.show();
    // Lets the events that show() has queued run before the rows of the grid are read.
    QApplication::processEvents();
    for (const Row &r : rows) {
        const QString cls = QLatin1String(r.cls);
        SCOPED_TRACE(r.cls);
        // A001 is selected again for each row, because a handler may have reloaded the list or
        // moved the current row.
        for (int i = 0; i < list.DBGridEh1->rowCount(); ++i)
            if (list.DBGridEh1->text(i, QStringLiteral("hykh")) == QStringLiteral("A001"))
                list.DBGridEh1->setCurrentRow(i);
        rec->sink.clear();
        // This flag is shared by the whole program, so a value left by the handler for adding
        // could reach the next one, which edits in the same window class.
        share::MemberAddMode = false;
        // The inner brackets are needed: a call binds more tightly than the member pointer
        // operator.
        const QList<Opened> seen = catchWindows([&] { (list.*r.handler)(); });
        if (kPendingWindows.contains(cls)) {
            ASSERT_FALSE(kv::commands::isWindowAvailable(cls))
                << r.cls << " is registered now: take it off kPendingWindows";
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_TRUE(texts().contains(kv::commands::kWindowMissingText)) << texts().join(QLatin1Char('|')).toStdString();
            continue;
        }
        ASSERT_FALSE(seen.isEmpty()) << "nothing opened; shown: " << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(seen.first().cls, cls);
        // A null caption falls back to the one listed for the class; only editing a member has its
        // own.
        EXPECT_EQ(seen.first().caption, r.caption ? QString::fromUtf8(r.caption) : captions().value(cls));
    }
}

// A guarded command that opens no window still answers: a question, a
// refusal or the message that its part is missing.
TEST_F(CommandWindowsTest, NoGuardedCommandDoesNothingInSilence)
{
    for (const Command &c : kv::commands::commandTable()) {
        const Command *eff = resolve(c);
        // Picks the rows whose resolved command has a right but no window. Key rows are left out.
        if (!eff || eff->right.isEmpty() || !eff->window.isEmpty() || c.place == Place::Key)
            continue;
        SCOPED_TRACE(c.item.toStdString());
        prepareViews(QStringLiteral("A001"));
        // Two refusals are queued, so that a command which asks a second question also gets a No
        // and does not go through with its work.
        rec->sink.answers << kv::MsgResult::No << kv::MsgResult::No;
        const QList<Opened> seen = catchWindows([&] { trigger(c); });
        // Either a window or any recorded text is enough; a refusal for want of the right counts
        // as an answer as well.
        EXPECT_FALSE(seen.isEmpty() && texts().isEmpty()) << "the command did nothing";
    }
}

TEST_F(CommandWindowsTest, StartOfShiftAnsweredNoOpensNothing)
{
    // Queued before the handler runs, as the question is answered from this list while the handler
    // is still working.
    rec->sink.answers << kv::MsgResult::No;
    const QList<Opened> seen = catchWindows([&] { w->pop_ksjbClick(); });
    // Exactly one text may appear: the question itself, with no further message after the No.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("现在交班吗？")});
    EXPECT_TRUE(seen.isEmpty());
}
