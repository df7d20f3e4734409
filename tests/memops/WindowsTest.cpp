// The member operations' windows on the offscreen platform, opened from the
// main window and the member window as the operator opens them. Each window
// is also grabbed to a PNG (folder KV_SHOTS_DIR, when set).
#include "support/Shots.h"
#include "support/SourceDir.h"
#include "support/WindowScripts.h"
#include "MemopsFixture.h"
#include "support/CraftedWorkbook.h"

#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/members/CameraWindow.h"
#include "client/members/CardDialogs.h"
#include "client/members/ImportWindow.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberEditPassword.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberInfoWindows.h"
#include "client/members/MemberPassword.h"
#include "client/members/MemberStore.h"
#include "client/members/MemberWindow.h"
#include "client/members/MobileExportWindow.h"
#include "client/members/SettingsListWindows.h"
#include "client/members/TransferWindows.h"
#include "common/AppPaths.h"
#include "common/InstallSettings.h"
#include "members/OtherTill.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QKeyEvent>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>
#include <functional>

using namespace kv::members;
using kv::Money;
using kvtest::grab;

namespace {

// Looks the label up by object name among all descendants, so a test can read a window without its
// class. A label that isn't there gives "<missing>" instead of a null pointer: the comparison then
// fails with a readable value and the rest of the test still runs.
QString labelText(QWidget *w, const char *name)
{
    auto *l = w->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

// A message sink that also notes a label's text at the moment a message shows.
class LabelAtMessage : public kv::RecordingMessageSink {
public:
    // Not owned. While it is null each message notes an empty text, so a test may set it late and
    // still find the entries in step with the messages.
    QLabel *watched = nullptr;
    // One entry per message, in the order shown, so labelTexts[2] belongs to the third message.
    QStringList labelTexts;
    kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
    {
        // The text is read before the message is passed on, because the window may empty its
        // labels as soon as the call returns.
        labelTexts << (watched ? watched->text() : QString());
        return RecordingMessageSink::show(parent, msg);
    }
};

// A frame as a camera delivers it.
QVideoFrame frameOf(const QImage &image)
{
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is the
    // byte order of the frame's BGRA8888. The rows can therefore be copied without swapping
    // channels.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame f(QVideoFrameFormat(src.size(), QVideoFrameFormat::Format_BGRA8888));
    // If the frame can't be mapped an empty, invalid frame is returned, and a test using it fails
    // on the missing picture.
    if (!f.map(QVideoFrame::WriteOnly))
        return {};
    // The frame's rows may be padded beyond width * 4 bytes, so each row is placed by the frame's
    // own bytesPerLine. One copy of the whole block would slant the picture wherever the two
    // strides differ.
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(f.bits(0) + y * f.bytesPerLine(0), src.constScanLine(y), size_t(src.width()) * 4);
    // The mapping must end before the frame is handed on, since the receiver maps it again to read
    // it.
    f.unmap();
    return f;
}

// Every pixel tells where it is: red = x mod 256, green = y mod 256, blue
// the high bits of both.
QImage positions(const QSize &size)
{
    // For (300, 200) red is 300 & 255 = 44, green is 200 and blue is (1 << 4) | 0 = 16. Blue has
    // four bits for each axis, so a position is unique up to 4095 in x and y.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8)));
    return img;
}

// The inverse of positions(). Red 5, green 203 and blue 33 give x = 5 | (2 << 8) = 517 and y = 203
// | (1 << 8) = 459. It holds only for pixels copied unchanged: scaling or lossy compression would
// mix the channels and give a wrong place.
QPoint positionOf(QRgb p) { return {qRed(p) | ((qBlue(p) >> 4) << 8), qGreen(p) | ((qBlue(p) & 15) << 8)}; }

// A mouse event with the left button (held during a move).
void mouse(QWidget *w, QEvent::Type type, const QPoint &pos)
{
    // Qt's convention: a move carries no button of its own and names the left one as held, while a
    // release names the left one but no longer counts it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The position is in the widget's own coordinates and may lie outside it, as in a drag past
    // the edge. sendEvent delivers at once, so the caller can check the result on the next line.
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Gives each test a small set of members, a home folder of its own and a main window that is built
// only when first asked for. Windows are driven through their handler methods, with the messages
// collected in rec->sink and the stored rows read back as proof.
class WindowsTest : public kvtest::MemopsTest {
protected:
    void SetUp() override
    {
        MemopsTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // looked for here. Going on would add members to a database that may not be there.
        if (HasFatalFailure())
            return;
        home.reset(new QTemporaryDir);
        // Files the windows write, such as the camera's Pic folder, go to this temporary folder
        // and disappear with it.
        kv::paths::setHome(home->path());
        // The arguments are card, name, kind, state, points, balance and remaining count. Tests
        // below calculate with these figures (1001 has 12.5 points and a balance of 100, 1002 has
        // 120 points, 1003 has 8 uses, 1004 has a balance of 20), so changing one here changes
        // what they expect.
        add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Stored, QStringLiteral("可用"), QStringLiteral("12.5"),
             QStringLiteral("100")});
        add({QStringLiteral("1002"), QStringLiteral("李四"), Kind::Discount, QStringLiteral("挂失"), QStringLiteral("120")});
        add({QStringLiteral("1003"), QStringLiteral("王五"), Kind::Count, QStringLiteral("可用"), {}, {}, QStringLiteral("8")});
        add({QStringLiteral("1004"), QStringLiteral("赵六"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("20")});
        // Makes exactly two members "女", the number of rows the zeroing test expects under that
        // tree node.
        exec(QStringLiteral("update hyxx set hyxb = '女' where hykh in ('1002', '1004')"));
    }
    void TearDown() override
    {
        // The window goes first, while everything the base fixture set up is still there.
        w.reset();
        share::LoginOk = false;
        MemopsTest::TearDown();
    }
    // Built on the first call and kept until TearDown. Tests that don't need it never pay for it,
    // and windows that report changes find it only in tests that asked for it.
    TfrmMain *mainWindow()
    {
        if (!w) {
            // These flags are shared by the whole program and may hold what an earlier test left,
            // so they are set before the constructor runs.
            share::LoginOk = true;
            share::ReturnFromLock = false;
            share::ServerEnded = false;
            w = std::make_unique<TfrmMain>(false);
            w->resize(1280, 800);
            w->show();
            // Lets the show and layout events run, so that visibility and grabs are right from the
            // start.
            QApplication::processEvents();
        }
        return w.get();
    }
    // The first call builds and shows the main window.
    TMainViews *views() { return mainWindow()->Views; }
    // The member view showing the members the text finds.
    void listMembers(const QString &text)
    {
        // Goes the operator's way: switch the view, type, press search. The text may be a card
        // number, a name or a part that fits several members, such as "100".
        views()->BtnhyglClick();
        views()->Edthykh_1->setText(text);
        views()->BtnSearchClick();
    }
    // The consumption view showing the member's bills.
    void showMember(const QString &hykh)
    {
        // The view has to be switched before the number is typed. Afterwards the labels and the
        // bill grid hold this member, also while another view is in front, and later tests rely on
        // that.
        views()->BtnhyxfClick();
        views()->Edthykh->setText(hykh);
        views()->EdthykhKeyPress();
    }
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<TfrmMain> w;
};

// --- main window: the member popup -----------------------------------------------------------

TEST_F(WindowsTest, MemberCommandsRefuseAnEmptyListAndTheWalkInCustomer)
{
    // The hook notes the class name of a window a command opens, so the test can tell a command
    // that was refused from one that went through.
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    listMembers(QStringLiteral("没有这个人"));
    ASSERT_TRUE(views()->DBGridEh3->isEmpty());
    // One row per popup command. A row has either a walkIn message or a window: the commands that
    // refuse the walk-in customer open nothing, the others must open the window named.
    struct Case {
        void (TMainViews::*command)();
        const char *empty, *walkIn; // walkIn nullptr: the walk-in customer may use it
        const char *window;
    };
    // Only the cancelling of a loss answers the walk-in customer with the plain "not reported
    // lost" text. It needs no special refusal, as that customer isn't in that state.
    const Case cases[] = {
        {&TMainViews::pop_hykgsClick, "表格内没有要挂失的会员资料！", "“无卡客户”是系统默认客户，不能挂失！", nullptr},
        {&TMainViews::pop_unguashiClick, "表格内没有要取消挂失的会员资料！", "该会员卡没有挂失！", nullptr},
        {&TMainViews::pop_hyztsetClick, "表格内没有要设置会员状态的会员资料！",
         "“无卡客户”是系统默认客户，不能设置会员的状态！", nullptr},
        {&TMainViews::pop_hyhk_bkClick, "表格内没有要换卡、补卡的会员资料！", "“无卡客户”是系统默认客户，不能换卡或补卡！",
         nullptr},
        {&TMainViews::pop_hyzzClick, "表格内没有要转帐的会员资料！", "“无卡客户”是系统默认客户，不能转帐！", nullptr},
        {&TMainViews::pop4_member_editClick, "没有要修改的会员数据！", "“无卡客户”是系统默认客户，不能被修改！", nullptr},
        {&TMainViews::pop4_member_deleteClick, "没有要删除的会员数据！", "“无卡客户”是系统默认客户，不能删除！", nullptr},
        {&TMainViews::pop_hyjfinfoClick, "表格内没有可查看积分变化的会员！", nullptr, "Tfrmhyjfinfo"},
        {&TMainViews::pop_hybillinfoClick, "表格内没有要查看账务信息的会员资料！", nullptr, "Tfrmhybillinfo"},
    };
    for (const Case &c : cases) {
        // Cleared for each command, so the comparison below also proves that just one message
        // came.
        rec->sink.clear();
        (views()->*c.command)();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.empty)});
    }
    rec->sink.clear();
    // The zeroing commands share one handler, which is told the command's object name.
    views()->zeroingClick(QStringLiteral("pop_dqhyknyeql"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内没有要卡内余额清零的会员数据！")});
    EXPECT_TRUE(opened.isEmpty());

    // Card 0000 is the walk-in customer. The search must give this one row, since the commands act
    // on the grid's current member.
    listMembers(QStringLiteral("0000"));
    ASSERT_EQ(views()->DBGridEh3->rowCount(), 1);
    for (const Case &c : cases) {
        rec->sink.clear();
        opened.clear();
        (views()->*c.command)();
        if (c.walkIn) {
            EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.walkIn)});
            EXPECT_TRUE(opened.isEmpty());
        } else {
            EXPECT_TRUE(texts().isEmpty());
            EXPECT_EQ(opened, QStringList{QLatin1String(c.window)});
        }
    }
    // Without the right the rights message comes first, even on an empty list.
    addOperator(QStringLiteral("收银员"));
    // This operator has no right to the two commands below, and the empty list would give them a
    // second reason to refuse. Seeing only the rights text shows which check runs first.
    share::LoginOperator = QStringLiteral("收银员");
    listMembers(QStringLiteral("没有这个人"));
    rec->sink.clear();
    views()->pop_hyjfinfoClick();
    views()->zeroingClick(QStringLiteral("pop_syhyjfql"));
    EXPECT_EQ(texts(), (QStringList{kv::rights::kNoRightText, kv::rights::kNoRightText}));
}

TEST_F(WindowsTest, PointsHistoryListsNewestFirstWithItsFootersAndForgetsItsSort)
{
    // "Newest" means last inserted, not latest by jfid: the third row has the earliest time but
    // must head the list. The row of 1004 with 99 points is there to show up in the count and the
    // sum if the history weren't limited to one member.
    exec(QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values "
                        "('2024-01-01 10:00:00', '增加积分', 10, '1001', '甲', '第一'), "
                        "('2024-01-02 10:00:00', '减少积分', -2.5, '1001', '乙', '第二'), "
                        "('2024-01-01 09:00:00', '增加积分', 5, '1001', '丙', '第三'), "
                        "('2024-01-03 10:00:00', '增加积分', 99, '1004', '丁', '别人')"));
    listMembers(QStringLiteral("1001"));
    // The same window is opened twice. The first round sorts it by points, the second must find
    // the order it had at first, which proves that the sort isn't carried over.
    for (int round = 0; round < 2; ++round) {
        // The handler is set before the click, because the click comes back only when the modal
        // window has closed. A failed ASSERT inside leaves just the handler, not the test.
        kvtest::onNextModal([&](QWidget *m) {
            auto *h = qobject_cast<Tfrmhyjfinfo *>(m);
            ASSERT_TRUE(h);
            const kv::DataGrid *g = h->DBGridEh1;
            ASSERT_EQ(g->rowCount(), 3);
            EXPECT_EQ(g->text(0, QStringLiteral("remark")), QStringLiteral("第三"));
            EXPECT_EQ(g->text(2, QStringLiteral("remark")), QStringLiteral("第一"));
            EXPECT_EQ(g->text(0, QStringLiteral("hyxm")), QStringLiteral("张三"));
            EXPECT_EQ(g->text(0, QStringLiteral("czk")), QStringLiteral("金卡"));
            EXPECT_EQ(g->footerText(QStringLiteral("jfid")), QStringLiteral("合计："));
            EXPECT_EQ(g->footerText(QStringLiteral("jflx")), QStringLiteral("3"));
            // 10 - 2.5 + 5 = 12.5, from the member's three rows alone.
            EXPECT_EQ(g->footerText(QStringLiteral("jf")), QStringLiteral("12.5"));
            if (round == 0) {
                grab(m, "points-history");
                h->DBGridEh1->sortBy(QStringLiteral("jf"));
                // Ascending by points puts -2.5 before 5 and 10, so the second entry moves to the
                // top.
                EXPECT_EQ(g->text(0, QStringLiteral("remark")), QStringLiteral("第二"));
            }
        });
        views()->pop_hyjfinfoClick();
    }
    // An empty history exports and prints nothing.
    Tfrmhyjfinfo empty;
    rec->sink.clear();
    empty.TBtnExportClick();
    empty.TBtnPrintClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("表格内没有要导出的数据！"),
                                    QStringLiteral("表格内没有要打印的会员积分变化情况数据！")}));
}

TEST_F(WindowsTest, AccountSummaryShowsShortestFiguresWithTheirUnits)
{
    // Spending the database holds beyond the money type shows as stored.
    exec(QStringLiteral("update hyxx set ljczcs = 3, ljczje = 300, knye = 12.5, ljxfje = 999999999999999.8, "
                        "ljxfcs = 4, zhxfsj = '2024-05-06' where hykh = '1001'"));
    listMembers(QStringLiteral("1001"));
    kvtest::onNextModal([&](QWidget *m) {
        EXPECT_EQ(labelText(m, "Lblhykh"), QStringLiteral("1001"));
        EXPECT_EQ(labelText(m, "Lblczklx"), QStringLiteral("金卡"));
        EXPECT_EQ(labelText(m, "Lblljczcs"), QStringLiteral("3次"));
        EXPECT_EQ(labelText(m, "Lblljczje"), QStringLiteral("300元"));
        EXPECT_EQ(labelText(m, "Lblknye"), QStringLiteral("12.5元"));
        EXPECT_EQ(labelText(m, "Lblljxfje"), QStringLiteral("999999999999999.8元"));
        // The points come from SetUp, as the update above leaves hyjf alone.
        EXPECT_EQ(labelText(m, "Lblhyjf"), QStringLiteral("12.5分"));
        EXPECT_EQ(labelText(m, "Lblzhxfsj"), QStringLiteral("2024-05-06"));
        grab(m, "bill-info");
    });
    views()->pop_hybillinfoClick();
}

TEST_F(WindowsTest, ZeroingActsOnTheListAsFilteredAfterItsQuestion)
{
    // Narrows the list to 1001, so the "all members" command below can be seen to reach the listed
    // members and no others.
    listMembers(QStringLiteral("张三")); // one of the stored-value members
    ASSERT_EQ(views()->DBGridEh3->rowCount(), 1);
    // Queues a No for the next question. When nothing is queued the sink agrees, which is why the
    // second call below goes through without an answer being set.
    rec->sink.answers = {kv::MsgResult::No};
    views()->zeroingClick(QStringLiteral("pop_syhyknyeql"));
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].text, QStringLiteral("确实要将所有会员的卡内余额清零吗？"));
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("所有会员卡内余额清零"));
    // Zeroing every listed member has No as its default button. The command for the current
    // member, further down, does not.
    EXPECT_TRUE(rec->sink.shown[0].defaultNo);
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "knye"), Money::fromInt(100));
    rec->sink.clear();
    views()->zeroingClick(QStringLiteral("pop_syhyknyeql"));
    EXPECT_EQ(texts().last(), QStringLiteral("所有会员卡内余额清零成功！"));
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "knye"), Money());
    // 1004 also has a balance, but wasn't in the list, so its 20 must still be there.
    EXPECT_EQ(memberMoney(QStringLiteral("1004"), "knye"), Money::fromInt(20));
    EXPECT_EQ(views()->DBGridEh3->currentMoney(QStringLiteral("knye")), Money()); // the list shows it

    rec->sink.clear();
    views()->zeroingClick(QStringLiteral("pop_dqhyjfql"));
    EXPECT_EQ(rec->sink.shown[0].text, QStringLiteral("确实要将当前会员“1001”，“张三”的积分清零吗？"));
    EXPECT_FALSE(rec->sink.shown[0].defaultNo);
    EXPECT_EQ(texts().last(), QStringLiteral("当前选中会员积分清零成功！"));
    // The single log row so far, which makes the query unambiguous. Its remark keeps the 12.5
    // points that were taken, a figure the member's own row no longer has after the zeroing.
    EXPECT_EQ(value(QStringLiteral("select remark from hyjfinfo")).toString(),
              QStringLiteral("会员《1001，张三》积分清零，扣减【12.5】个积分"));

    // The member window: the tree's "女" lists two members, one log row each.
    Tfrmhygl list;
    list.show();
    QApplication::processEvents();
    QTreeWidgetItem *women = nullptr;
    // The same text could stand elsewhere in the tree, so only the item whose parent is "性别"
    // counts.
    for (QTreeWidgetItem *it : list.TreeView1->findItems(QStringLiteral("女"), Qt::MatchExactly | Qt::MatchRecursive))
        if (it->parent() && it->parent()->text(0) == QStringLiteral("性别"))
            women = it;
    ASSERT_TRUE(women);
    list.TreeView1->setCurrentItem(women);
    ASSERT_EQ(list.DBGridEh1->rowCount(), 2);
    // Sorted on the very column the command sets to zero, so rows could change places while it
    // works. The checks below make sure that each of the two members is still dealt with once.
    list.DBGridEh1->sortBy(QStringLiteral("hyjf"), Qt::DescendingOrder);
    rec->sink.clear();
    list.popmenu_hyjftozero_allmemberClick();
    EXPECT_EQ(texts().last(), QStringLiteral("所有会员积分清零成功！"));
    // 1004 was added without points and still gets its log row, so there is one per listed member
    // and not one per member with points.
    EXPECT_EQ(count(QStringLiteral("hyjfinfo"), QStringLiteral("hykh in ('1002', '1004')")), 2);
    // The one row of 1001 from before and the two new ones.
    EXPECT_EQ(count(QStringLiteral("hyjfinfo")), 3);
    EXPECT_EQ(memberMoney(QStringLiteral("1002"), "hyjf"), Money());
    // Both windows offer the fourteen commands, a separator between counters.
    ASSERT_TRUE(list.popmenu_hysjql);
    // The commands stand in seven pairs, for the current member and for all, and seven pairs need
    // six separators: 20 entries in all.
    EXPECT_EQ(list.popmenu_hysjql->actions().size(), 14 + 6);
    auto *mainZero = views()->PopupMenu2->findChild<QMenu *>(QStringLiteral("pop_hysjql"));
    ASSERT_TRUE(mainZero);
    ASSERT_EQ(mainZero->actions().size(), 14 + 6);
    // Entries 0 and 1 are the first pair, so the first separator is at 2 and the next pair starts
    // at 3.
    EXPECT_TRUE(mainZero->actions().at(2)->isSeparator());
    EXPECT_EQ(mainZero->actions().at(3)->text(), QStringLiteral("当前会员卡内余额清零"));
}

// --- card windows -------------------------------------------------------------------------------

TEST_F(WindowsTest, StateWindowFromTheMainPopupCancelsALossAndEmptiesItself)
{
    listMembers(QStringLiteral("李四"));
    LabelAtMessage sink;
    // Replaces the fixture's sink for this first part. It lives on the stack, so rec->sink must be
    // put back before the test ends, and the later checks need that sink as well.
    kv::setMessageSink(&sink);
    kvtest::onNextModal([&](QWidget *m) {
        auto *s = qobject_cast<Tfrmhyzt_set *>(m);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Lblhykh->text(), QStringLiteral("1002"));
        EXPECT_EQ(s->Lblhyzt->text(), QStringLiteral("挂失"));
        EXPECT_EQ(s->Lblhyjf->text(), QStringLiteral("120"));
        // The member was handed over by the popup, so the fields for looking up another one are
        // locked.
        EXPECT_TRUE(s->Edthykh->isReadOnly());
        EXPECT_FALSE(s->Btnsearch->isEnabled());
        grab(m, "state-window");
        // Choosing the state the member already has gives the first of the three messages and
        // changes nothing.
        s->Cmbzhuangtai->setCurrentText(QStringLiteral("挂失"));
        s->BtnSaveClick();
        s->Cmbzhuangtai->setCurrentText(QStringLiteral("解除挂失"));
        // Set only before the second save, so the entry for the success message holds the state
        // label as it was while that message was up.
        sink.watched = s->Lblhyzt;
        s->BtnSaveClick();
        EXPECT_TRUE(s->Lblhykh->text().isEmpty());
        EXPECT_EQ(s->Cmbzhuangtai->currentIndex(), -1);
    });
    views()->pop_hyztsetClick();
    kv::setMessageSink(&rec->sink);
    ASSERT_EQ(sink.shown.size(), 3);
    EXPECT_EQ(sink.shown[0].text, QStringLiteral("该会员状态已经是“挂失”状态下！"));
    EXPECT_EQ(sink.shown[1].text, QStringLiteral("确实要将会员〖李四〗的状态设置为【解除挂失】吗？"));
    EXPECT_EQ(sink.shown[1].caption, QStringLiteral("设置会员状态"));
    EXPECT_EQ(sink.shown[2].text, QStringLiteral("会员状态设置成功！"));
    EXPECT_EQ(sink.labelTexts[2], QStringLiteral("可用")); // shown before the window empties
    // "解除挂失" is a choice in the box, not a state: what is stored is "可用".
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1002'")).toString(), QStringLiteral("可用"));
    EXPECT_EQ(views()->DBGridEh3->currentText(QStringLiteral("hyzt")), QStringLiteral("可用"));
    // The popup's flag has to be down again afterwards, or the next state window would take itself
    // for one opened from there.
    EXPECT_FALSE(share::StatusSetFromMainPopup);

    // From the menu: typed lookups.
    share::StatusSetFromMenu = true;
    Tfrmhyzt_set s;
    s.show();
    rec->sink.clear();
    // Four lookups follow and three messages: an empty entry, an unknown member and the walk-in
    // customer are refused, and 1003 is found without a word.
    s.EdthykhKeyPress();
    s.Edthykh->setText(QStringLiteral("不存在"));
    s.EdthykhKeyPress();
    s.Edthykh->setText(QStringLiteral("0000"));
    s.EdthykhKeyPress();
    // A refused lookup must leave the labels empty, otherwise a later save could act on a member
    // who isn't shown.
    EXPECT_TRUE(s.Lblhykh->text().isEmpty());
    s.Edthykh->setText(QStringLiteral("1003"));
    s.EdthykhKeyPress();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("请输入会员卡号或姓名拼音简码！"),
                                    QStringLiteral("没有找到该会员资料！请核对输入资料。"),
                                    QStringLiteral("“无卡客户”是系统默认客户，不能设置此类会员的状态！")}));
    EXPECT_EQ(s.Lblhyname->text(), QStringLiteral("王五"));
    EXPECT_EQ(s.Lblsycs->text(), QStringLiteral("8"));
    s.Cmbzhuangtai->setCurrentText(QStringLiteral("停用"));
    s.BtnSaveClick();
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1003'")).toString(), QStringLiteral("停用"));
}

TEST_F(WindowsTest, LossWindowTakesOnlyTheMembersOwnPassword)
{
    // The table holds the hash, so the test stores one too, and the window must hash the entry
    // before comparing.
    exec(QStringLiteral("update hyxx set hypass = ? where hykh = '1001'"), {hashMemberPassword(QStringLiteral("pw"))});
    listMembers(QStringLiteral("1001"));
    kvtest::onNextModal([&](QWidget *m) {
        auto *g = qobject_cast<Tfrmguashi_pass *>(m);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->windowTitle(), QStringLiteral("会员挂失"));
        EXPECT_EQ(g->Lblhyxm->text(), QStringLiteral("张三"));
        grab(m, "loss-window");
        // The administrator's password opens other windows (see the transfer test) but must not do
        // so here. The refusal leaves the window open for another try.
        g->Edtpass->setText(kv::InstallSettings::get().initialAdminPassword);
        g->BtnokClick();
        EXPECT_TRUE(g->isVisible());
        // The blanks around the entry are dropped before the comparison, so this is the right
        // password.
        g->Edtpass->setText(QStringLiteral(" pw "));
        g->BtnokClick();
    });
    views()->pop_hykgsClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("会员密码错误，不能办理！"), QStringLiteral("会员挂失办理成功！")}));
    EXPECT_EQ(rec->sink.shown.last().caption, QStringLiteral("提醒"));
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1001'")).toString(), QStringLiteral("挂失"));
    // Cancelling the loss of a member without a password: an empty entry will do.
    exec(QStringLiteral("update hyxx set hypass = '' where hykh = '1001'"));
    rec->sink.clear();
    kvtest::onNextModal([&](QWidget *m) {
        EXPECT_EQ(m->windowTitle(), QStringLiteral("取消挂失"));
        // Nothing is typed: the stored password is empty, and so is the entry.
        qobject_cast<Tfrmguashi_pass *>(m)->BtnokClick();
    });
    views()->pop_unguashiClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("取消挂失办理成功！")});
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1001'")).toString(), QStringLiteral("可用"));
}

TEST_F(WindowsTest, LossItsCancelAndAStateChangeShowInTheMainWindowAtOnce)
{
    // 张三 is the consumption view's member, then listed in the member view
    // among the members a search finds.
    showMember(QStringLiteral("1001"));
    ASSERT_EQ(views()->Lblhyzt->text(), QStringLiteral("可用"));
    // "100" fits several cards, so the row count taken below can reveal a search that was lost
    // when the list was read again.
    listMembers(QStringLiteral("100"));
    ASSERT_TRUE(views()->DBGridEh3->locate(QStringLiteral("hykh"), QStringLiteral("1001")));
    const int listed = views()->DBGridEh3->rowCount();
    // No member has a password after SetUp, so confirming with an empty field is enough.
    const auto confirmLoss = [](QWidget *m) { qobject_cast<Tfrmguashi_pass *>(m)->BtnokClick(); };
    // The steps run in this order on the same member and each starts from the state the last one
    // left: 可用, then 挂失, 可用 and 停用. Cancelling a loss, for example, would be refused without the
    // step before it.
    struct Step {
        void (TMainViews::*command)();
        std::function<void(QWidget *)> inWindow;
        const char *state, *told;
    } steps[] = {{&TMainViews::pop_hykgsClick, confirmLoss, "挂失", "会员挂失办理成功！"},
                 {&TMainViews::pop_unguashiClick, confirmLoss, "可用", "取消挂失办理成功！"},
                 {&TMainViews::pop_hyztsetClick,
                  [](QWidget *m) {
                      auto *s = qobject_cast<Tfrmhyzt_set *>(m);
                      s->Cmbzhuangtai->setCurrentText(QStringLiteral("停用"));
                      s->BtnSaveClick();
                  },
                  "停用", "会员状态设置成功！"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.state);
        rec->sink.clear();
        kvtest::onNextModal(step.inWindow);
        (views()->*step.command)();
        ASSERT_FALSE(texts().isEmpty());
        // Only the last message is compared, since setting a state asks a question before it
        // reports success.
        EXPECT_EQ(texts().last(), QString::fromUtf8(step.told));
        EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1001'")).toString(),
                  QString::fromUtf8(step.state));
        // The member view shows the stored state on the same member, its
        // search kept; the consumption view's member too.
        EXPECT_EQ(views()->DBGridEh3->currentText(QStringLiteral("hykh")), QStringLiteral("1001"));
        EXPECT_EQ(views()->DBGridEh3->currentText(QStringLiteral("hyzt")), QString::fromUtf8(step.state));
        EXPECT_EQ(views()->DBGridEh3->rowCount(), listed);
        // The consumption view lies behind the member view at this point and must be brought up to
        // date all the same.
        EXPECT_EQ(views()->Lblhyzt->text(), QString::fromUtf8(step.state));
    }
    views()->BtnhyxfClick();
    grab(mainWindow(), "main-member-stopped");
}

TEST_F(WindowsTest, AnEditedMemberShowsInTheMainWindowAsSavedUnderItsNewCard)
{
    showMember(QStringLiteral("1004"));
    ASSERT_EQ(views()->Lblhyxm->text(), QStringLiteral("赵六"));
    // Says that the editor changes a member instead of adding one. It has to be set before the
    // editor is built.
    share::MemberAddMode = false;
    Tfrmhygl_add e;
    // Fills the editor from the stored member. The test then changes the name and the card in one
    // save, so the main window can't find the member again under the old number.
    e.setMemberCard(QStringLiteral("1004"));
    e.show();
    QApplication::processEvents();
    e.Edthyxm->setText(QStringLiteral("赵六娘"));
    e.Edthykh->setText(QStringLiteral("8004"));
    rec->sink.clear();
    e.BtnSaveClick();
    ASSERT_EQ(texts(), QStringList{QStringLiteral("该会员信息资料修改成功！")});
    // The test makes no new lookup here: the save itself has to tell the main window the new card.
    EXPECT_EQ(views()->Lblhykh->text(), QStringLiteral("8004"));
    EXPECT_EQ(views()->Lblhyxm->text(), QStringLiteral("赵六娘"));
}

TEST_F(WindowsTest, CardWindowRefusesATakenNumberAndChangesTheCard)
{
    exec(QStringLiteral("update hyxx set hypass = ? where hykh = '1004'"), {hashMemberPassword(QStringLiteral("old"))});
    // 赵六 is the consumption view's member while the card changes.
    showMember(QStringLiteral("1004"));
    ASSERT_EQ(views()->Lblhykh->text(), QStringLiteral("1004"));
    // Lets the window look up a typed card. Opened from the member list, it serves one member
    // only, as the last test shows.
    share::CardChangeFromMenu = true;
    Tfrmhyhk_bk c;
    c.show();
    EXPECT_EQ(c.Edtgbf->text(), QStringLiteral("0"));
    c.Edthykh->setText(QStringLiteral("1004"));
    c.EdthykhKeyPress();
    EXPECT_EQ(c.Lblhyname->text(), QStringLiteral("赵六"));
    EXPECT_EQ(c.Lblknye->text(), QStringLiteral("20.00"));
    grab(&c, "card-window");
    // Enter walks from the new number through the three passwords to the
    // fee, and from the fee to the save button.
    c.EdtNewHykh->setFocus();
    // The order of the fields is the order of this list. The key goes to whichever field has the
    // focus, not to a named one, so one wrong step makes the following ones fail too.
    for (QWidget *next : std::initializer_list<QWidget *>{c.Edtoldpass, c.Edtnewpass, c.Edtcomfirmpass, c.Edtgbf,
                                                          c.BtnSave}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(c.focusWidget(), &enter);
        EXPECT_EQ(c.focusWidget(), next) << (c.focusWidget() ? c.focusWidget()->objectName().toStdString() : "none");
    }
    // Enter on the focused button presses it.
    rec->sink.clear();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(c.BtnSave, &enter);
    // The button must act on the Enter key itself. The empty new number gives a message that
    // proves the press and stores nothing.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请填写新会员卡号！")});
    c.EdtNewHykh->setText(QStringLiteral("1003"));
    rec->sink.clear();
    c.BtnSaveClick();
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("会员卡号已启用"));
    EXPECT_EQ(rec->sink.shown[0].text, QStringLiteral("新会员卡号【1003】已经在会员库中启用，请重新填写！"));
    // The blanks around the number must not be stored: the checks below look for exactly 9004.
    c.EdtNewHykh->setText(QStringLiteral(" 9004 "));
    // Three saves follow, each with one thing put right: a wrong old password, then two new
    // passwords that differ, then all correct. The first two stop at one message each, and the
    // third gives the question and the success.
    c.Edtoldpass->setText(QStringLiteral("wrong"));
    c.BtnSaveClick();
    c.Edtoldpass->setText(QStringLiteral("old"));
    c.Edtnewpass->setText(QStringLiteral("n1"));
    c.Edtcomfirmpass->setText(QStringLiteral("n2"));
    c.BtnSaveClick();
    c.Edtcomfirmpass->setText(QStringLiteral("n1"));
    c.Edtgbf->setText(QStringLiteral("10"));
    c.BtnSaveClick();
    // mid(1) leaves out the message about the taken number, which came after the same clear.
    EXPECT_EQ(texts().mid(1), (QStringList{QStringLiteral("旧卡的会员密码错误，不能换卡或补卡！"),
                                           QStringLiteral("新卡的密码两次输入的不一样！"),
                                           QStringLiteral("会员【赵六】原卡号《1004》，新卡号《9004》，收工本费〖10〗元，是否确认？"),
                                           QStringLiteral("会员【赵六】更换的新会员卡号为〖9004〗，收取工本费〖10〗元！")}));
    EXPECT_TRUE(c.Lblhykh->text().isEmpty());
    EXPECT_EQ(c.Edtgbf->text(), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh = '9004'")), 1);
    EXPECT_TRUE(passwordMatches(value(QStringLiteral("select hypass from hyxx where hykh = '9004'")).toString(),
                                QStringLiteral("n1")));
    // The fee of 10 is booked as a row of its own in szjl, the only one there.
    EXPECT_EQ(money(QStringLiteral("select srje from szjl")), Money::fromInt(10));
    // The main window serves the member under the new card at once.
    EXPECT_EQ(views()->Lblhykh->text(), QStringLiteral("9004"));
    EXPECT_EQ(views()->Lblhyxm->text(), QStringLiteral("赵六"));
}

// A new card number that differs from the old in letter case only is the
// member's own: the window changes it instead of calling it taken, and the
// main window serves the member under the new spelling.
TEST_F(WindowsTest, CardWindowChangesTheLetterCaseOfACard)
{
    // Lower case on purpose: the new number K005 is equal to it wherever letter case is ignored,
    // so a plain look for an existing number would find the member's own row.
    add({QStringLiteral("k005"), QStringLiteral("孙七"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("20")});
    showMember(QStringLiteral("k005"));
    share::CardChangeFromMenu = true;
    Tfrmhyhk_bk c;
    c.show();
    c.Edthykh->setText(QStringLiteral("k005"));
    c.EdthykhKeyPress();
    ASSERT_EQ(c.Lblhyname->text(), QStringLiteral("孙七"));
    c.EdtNewHykh->setText(QStringLiteral("K005"));
    rec->sink.clear();
    c.BtnSaveClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("会员【孙七】原卡号《k005》，新卡号《K005》，收工本费〖0〗元，是否确认？"),
                                    QStringLiteral("会员【孙七】更换的新会员卡号为〖K005〗，收取工本费〖0〗元！")}));
    // "binary" makes the database compare the bytes. With a collation that ignores case the plain
    // condition would also count the old spelling k005, and the test would pass without any
    // change.
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("binary hykh = 'K005'")), 1);
    EXPECT_EQ(views()->Lblhykh->text(), QStringLiteral("K005"));
}

// A member respelt at another till while the main window shows it under
// the old spelling is still the member shown: a change booked at this till
// under the new spelling brings the main window up to date.
TEST_F(WindowsTest, TheMainWindowFollowsAMemberUnderAnotherSpelling)
{
    add({QStringLiteral("w001"), QStringLiteral("周八"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("20")});
    showMember(QStringLiteral("w001"));
    ASSERT_EQ(views()->Lblknye->text(), QStringLiteral("20.00"));
    // A second connection stands for the other till, so its change reaches this one only through
    // the database.
    QSqlDatabase other = openSecond();
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(other, QStringLiteral("w001"), QStringLiteral("W001")));
    // Written straight to the table, so the main window knows nothing of it until it is told. The
    // new balance of 35 then proves that the figures were read again and not just the card
    // respelt.
    exec(QStringLiteral("update hyxx set knye = 35 where hykh = 'W001'"));
    // Reports W001 while the window still shows w001. The two must be taken for the same member,
    // or the report would be passed over as one about somebody else.
    showMemberChanged(QStringLiteral("W001"));
    EXPECT_EQ(views()->Lblhykh->text(), QStringLiteral("W001"));
    EXPECT_EQ(views()->Lblknye->text(), QStringLiteral("35.00"));
}

TEST_F(WindowsTest, TransferTakesTheGiversPasswordOrTheLoggedInAdministrators)
{
    // Static because the opener is a lambda without captures and can reach only static variables.
    // captured stays null until a transfer window is opened, which is how a refused password is
    // told from an accepted one.
    static Tfrmhyzz *captured = nullptr;
    static std::function<void(Tfrmhyzz *)> onTransfer;
    Tfrminputpass::setTransferOpener([](Tfrmhyzz *z) {
        captured = z;
        if (onTransfer)
            onTransfer(z);
    });
    exec(QStringLiteral("update hyxx set hypass = ? where hykh = '1001'"), {hashMemberPassword(QStringLiteral("pw"))});
    const QString admin = kv::InstallSettings::get().initialAdminPassword;
    addOperator(QStringLiteral("收银员"));
    // With a cashier logged in the administrator's password must count as wrong. It is accepted
    // further down, where the administrator is the one logged in.
    share::LoginOperator = QStringLiteral("收银员");
    {
        Tfrminputpass p;
        p.show();
        p.Edthykh->setText(QStringLiteral("1003"));
        p.EdthykhKeyPress();
        EXPECT_TRUE(p.Lblhykh->text().isEmpty()); // a count card gives nothing
        p.Edthykh->setText(QStringLiteral("1001"));
        p.EdthykhKeyPress();
        EXPECT_EQ(p.Lblczk->text(), QStringLiteral("金卡"));
        grab(&p, "transfer-password");
        p.Edtpass->setText(admin);
        // Drops whatever the lookups above reported, so the refused password is the only message
        // left to check.
        rec->sink.clear();
        p.BtnSaveClick();
        ASSERT_EQ(rec->sink.shown.size(), 1);
        EXPECT_EQ(rec->sink.shown[0].text, QStringLiteral("会员密码不对，请重新输入！"));
        EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("密码错误"));
        EXPECT_EQ(captured, nullptr);
    }
    share::LoginOperator = QStringLiteral("系统管理员");
    // The receiver is the consumption view's member meanwhile.
    showMember(QStringLiteral("1004"));
    ASSERT_EQ(views()->Lblknye->text(), QStringLiteral("20.00"));
    Tfrminputpass p;
    p.show();
    p.Edthykh->setText(QStringLiteral("1001"));
    p.EdthykhKeyPress();
    p.Edtpass->setText(admin);
    rec->sink.clear();
    // Runs inside BtnSaveClick below, once the password has been accepted, and goes through the
    // whole transfer before that call returns.
    onTransfer = [this](Tfrmhyzz *z) {
        EXPECT_EQ(z->Lblhykh_1->text(), QStringLiteral("1001"));
        EXPECT_EQ(z->Lblknye_1->text(), QStringLiteral("100.00"));
        // The amount starts as the giver's whole balance.
        EXPECT_EQ(z->Edtzrje->text(), QStringLiteral("100.00"));
        z->show();
        // Giver and receiver must differ. This first of the five messages comes at the lookup,
        // before an amount is looked at.
        z->Edthykh->setText(QStringLiteral("1001"));
        z->EdthykhKeyPress();
        z->Edthykh->setText(QStringLiteral("1004"));
        z->EdthykhKeyPress();
        EXPECT_EQ(z->Lblknye_2->text(), QStringLiteral("20.00"));
        grab(z, "transfer");
        // One cent above the balance of 100. Together with the 0 that follows it tests both ends
        // of the permitted range, before 30 goes through.
        z->Edtzrje->setText(QStringLiteral("100.01"));
        z->BtnokClick();
        z->Edtzrje->setText(QStringLiteral("0"));
        z->BtnokClick();
        z->Edtzrje->setText(QStringLiteral("30"));
        z->BtnokClick();
    };
    p.BtnSaveClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("转入和转出不能是同一个会员卡号！"),
                                    QStringLiteral("转入的金额不能大于转出会员的卡内余额！"),
                                    QStringLiteral("转入的金额必须大于零！"),
                                    QStringLiteral("从会员〖张三〗帐户转入【30】元到会员〖赵六〗的帐户，确认吗？"),
                                    QStringLiteral("会员转帐成功！")}));
    // 100 - 30 = 70 for the giver and 20 + 30 = 50 for the receiver, so the sum of the two is
    // unchanged.
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "knye"), Money::fromInt(70));
    EXPECT_EQ(memberMoney(QStringLiteral("1004"), "knye"), Money::fromInt(50));
    EXPECT_EQ(views()->Lblknye->text(), QStringLiteral("50.00"));
    EXPECT_EQ(p.result(), int(QDialog::Accepted));
    // The opener belongs to the class and would outlive this test, so it is put back for the next
    // one.
    Tfrminputpass::setTransferOpener(nullptr);
    onTransfer = nullptr;
}

TEST_F(WindowsTest, TransferRefusedOverAnotherTillsSaleShowsTheStoredBalances)
{
    static std::function<void(Tfrmhyzz *)> onTransfer;
    Tfrminputpass::setTransferOpener([](Tfrmhyzz *z) { onTransfer(z); });
    share::LoginOperator = QStringLiteral("系统管理员");
    Tfrminputpass p;
    p.show();
    p.Edthykh->setText(QStringLiteral("1001"));
    p.EdthykhKeyPress();
    p.Edtpass->setText(kv::InstallSettings::get().initialAdminPassword);
    QSqlDatabase other = openSecond();
    // Captures this test's locals by reference. It must be set before BtnSaveClick, as the opener
    // calls it without looking, and is cleared at the end because it is static and the locals are
    // not.
    onTransfer = [&](Tfrmhyzz *z) {
        z->show();
        z->Edthykh->setText(QStringLiteral("1004"));
        z->EdthykhKeyPress();
        ASSERT_EQ(z->Lblknye_1->text(), QStringLiteral("100.00"));
        // Another till books a card sale of 30 for the giver and a top-up
        // of 5 for the receiver while the window is open.
        QSqlQuery q = kv::db::query(other);
        // Brings the giver to 70 and the receiver to 25, while the window still shows 100 and 20.
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update hyxx set knye = knye - 30, ljxfje = ljxfje + 30 "
                                                   "where hykh = '1001'")));
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update hyxx set knye = knye + 5 where hykh = '1004'")));
        // 100 fits the balance on the screen, so the window asks its question first, as text 0.
        // The refusal is text 1 and comes from the balance as stored at the moment of booking.
        z->Edtzrje->setText(QStringLiteral("100"));
        rec->sink.clear();
        z->BtnokClick();
        EXPECT_EQ(texts().value(1), QStringLiteral("转入的金额不能大于转出会员的卡内余额！"));
        EXPECT_TRUE(z->isVisible());
        // After the refusal both members' labels are read again, so the operator sees why the
        // amount was too high.
        EXPECT_EQ(z->Lblknye_1->text(), QStringLiteral("70.00"));
        EXPECT_EQ(z->Lblljxf_1->text(), QStringLiteral("30.00"));
        EXPECT_EQ(z->Lblknye_2->text(), QStringLiteral("25.00"));
        grab(z, "transfer-refused");
        // The balance as stored now bounds the amount.
        rec->sink.clear();
        z->BtnokClick();
        // The same 100 now fails against the 70 on the screen, so there is no question before the
        // message.
        EXPECT_EQ(texts(), QStringList{QStringLiteral("转入的金额不能大于转出会员的卡内余额！")});
        z->Edtzrje->setText(QStringLiteral("70"));
        z->BtnokClick();
        EXPECT_EQ(texts().value(texts().size() - 1), QStringLiteral("会员转帐成功！"));
    };
    p.BtnSaveClick();
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "knye"), Money());
    // 25 after the other till's top-up, and 70 from the transfer, make 95. Had the window written
    // back the balance it first read, the 5 would be lost.
    EXPECT_EQ(memberMoney(QStringLiteral("1004"), "knye"), Money::fromInt(95));
    Tfrminputpass::setTransferOpener(nullptr);
    onTransfer = nullptr;
}

TEST_F(WindowsTest, AFailedPasswordReadIsNeitherNoPasswordNorAWrongOne)
{
    // Static for the lambda without captures below, and cleared because a static list keeps its
    // entries when the test is repeated in one run.
    static QStringList edited;
    edited.clear();
    Tfrmhyedit_pass::setEditorOpener([](const QString &hykh) { edited << hykh; });
    // 1001 now has a password and 1002 has none. A failed read must not pass for either case, so
    // both are tried.
    exec(QStringLiteral("update hyxx set hypass = ? where hykh = '1001'"), {hashMemberPassword(QStringLiteral("pw"))});
    // A till whose connection to the database is lost.
    QSqlDatabase lost = openSecond(QStringLiteral("lost"));
    // The server ends the second connection on a command from the first one. Its handle still
    // looks open here, and the failure shows only when a query is sent.
    exec(QStringLiteral("kill %1").arg(kv::db::scalar(lost, QStringLiteral("select connection_id()")).toString()));
    setDatabase(lost);
    rec->sink.clear();
    // Were the failed read taken for an empty password, the editor would open here without asking.
    openMemberEditor(nullptr, QStringLiteral("1002"), QStringLiteral("李四")); // has no password
    Tfrmhyedit_pass check;
    // The fields are filled by hand, because a lookup would need the lost connection.
    check.Lblhykh->setText(QStringLiteral("1001"));
    check.Edtpass->setText(QStringLiteral("pw"));
    check.BtnOkClick();
    Tfrminputpass transfer;
    transfer.Lblhykh->setText(QStringLiteral("1001"));
    transfer.Edtpass->setText(QStringLiteral("pw"));
    transfer.BtnSaveClick();
    // One message from each of the three attempts, so none fails silently and none reports twice.
    ASSERT_EQ(rec->sink.shown.size(), 3);
    for (const kv::MsgRecord &m : rec->sink.shown) {
        EXPECT_EQ(m.caption, QStringLiteral("错误")) << m.text.toStdString();
        EXPECT_NE(m.text, QStringLiteral("会员密码不对，请重新输入！"));
    }
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_FALSE(transfer.result() == QDialog::Accepted);

    // A member deleted at another till meanwhile.
    setDatabase(db);
    exec(QStringLiteral("delete from hyxx where hykh in ('1002', '1001')"));
    rec->sink.clear();
    openMemberEditor(nullptr, QStringLiteral("1002"), QStringLiteral("李四"));
    // The same window with the same entry as before. It must read the member afresh at each press
    // and report that the member is gone.
    check.BtnOkClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("该会员资料已不存在！"), QStringLiteral("该会员资料已不存在！")}));
    EXPECT_TRUE(edited.isEmpty());
    // Read as it should be: no password opens the editor at once.
    openMemberEditor(nullptr, QStringLiteral("1003"), QStringLiteral("王五"));
    EXPECT_EQ(edited, QStringList{QStringLiteral("1003")});
    Tfrmhyedit_pass::setEditorOpener(nullptr);
}

// --- bills ----------------------------------------------------------------------------------------

TEST_F(WindowsTest, DeletingABillFromTheConsumptionViewShowsTheStoredFiguresAfterwards)
{
    // XF1 is a sale paid from the card, XF2 has negative amounts and so is a return, and XF3
    // belongs to a member with a count card. The three stand for the cases the delete command
    // tells apart.
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czk, xj, czy) values "
                        "('XF1', '1001', '2024-03-01 10:00:00', 40, 40, 2.5, 40, 0, '甲'), "
                        "('XF2', '1001', '2024-03-02 10:00:00', -5, -5, -0.5, -5, 0, '甲'), "
                        "('XF3', '1003', '2024-03-02 10:00:00', 1, 1, 0, 0, 0, '甲')"));
    showMember(QStringLiteral("1001"));
    ASSERT_EQ(views()->DBGridEh1->rowCount(), 2);
    ASSERT_TRUE(views()->DBGridEh1->locate(QStringLiteral("xfid"), QStringLiteral("XF2")));
    rec->sink.clear();
    views()->pop_deletexfClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员退货单不能被删除！")});
    ASSERT_TRUE(views()->DBGridEh1->locate(QStringLiteral("xfid"), QStringLiteral("XF1")));
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::No};
    views()->pop_deletexfClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除这条消费记录吗？")});
    // All three bills are still stored after the No.
    EXPECT_EQ(count(QStringLiteral("xfxx")), 3);
    views()->pop_deletexfClick();
    EXPECT_EQ(count(QStringLiteral("xfxx")), 2);
    // Deleting the bill undoes it: the 40 paid by card go back to the balance, 100 + 40 = 140, and
    // its 2.5 points are taken off, 12.5 - 2.5 = 10.
    EXPECT_EQ(views()->Lblknye->text(), QStringLiteral("140.00"));
    EXPECT_EQ(views()->Lblhyjf->text(), QStringLiteral("10"));
    // The return bill XF2 is what remains.
    EXPECT_EQ(views()->DBGridEh1->rowCount(), 1);

    showMember(QStringLiteral("1003"));
    rec->sink.clear();
    views()->pop_deletexfClick();
    views()->pop_editxfClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("计次卡消费不能被删除！"), QStringLiteral("计次卡消费不能修改！")}));
    // Empties the view, so the same commands now find no bill at all and answer with different
    // messages than for the count card.
    views()->BtnclearClick();
    rec->sink.clear();
    views()->pop_deletexfClick();
    views()->pop_editxfClick();
    views()->pop_printxiaopiaoClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("没有要删除的消费记录！"), QStringLiteral("没有可修改的消费记录！"),
                                    QStringLiteral("表格内没有可打印的消费记录！")}));
    EXPECT_EQ(rec->sink.shown[1].caption, QStringLiteral("提醒"));
}

TEST_F(WindowsTest, ReprintPrintsTheStoredBillAtOnceWithTheOperatorWhoReprints)
{
    const QString pdf = home->filePath(QStringLiteral("receipt.pdf"));
    // A printer name that starts with "pdf:" sends the receipt to that file, so the test can read
    // what would have been printed.
    exec(QStringLiteral("update baseset set print_name = ?"), {QStringLiteral("pdf:") + pdf});
    // The bill was booked by "甲". The reprint must name the operator logged in instead, so the two
    // are kept different.
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czk, xj, czy) values "
                        "('XF202403010001', '1001', '2024-03-01 10:00:00', 40, 40, 2.5, 30, 10, '甲')"));
    exec(QStringLiteral("insert into xfsp (xfid, hykh, spid, spmc, sl, zhdj, hjje) values "
                        "('XF202403010001', '1001', '001', '洗发水', 4, 10, 40)"));
    share::LoginOperator = QStringLiteral("系统管理员");
    showMember(QStringLiteral("1001"));
    rec->sink.clear();
    views()->pop_printxiaopiaoClick();
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    // The external program pdftotext must be installed. The "-" makes it write to its standard
    // output, and if it can't be started the wait fails and the test stops there.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("XF202403010001"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("系统管理员"))) << printed.toStdString();
    // "甲" occurs in no other text this test puts on the bill, so finding it would mean that the
    // first operator was printed.
    EXPECT_FALSE(printed.contains(QStringLiteral("甲"))) << printed.toStdString();
}

TEST_F(WindowsTest, BillEditorIsFilledFromTheBillAndTheMember)
{
    // A stand-in editor with the controls the bill editor has.
    kv::commands::isWindowAvailable(QStringLiteral("Tfrmhyxf_sp_edit"));
    // The filling finds its targets by object name, so plain labels and fields with the right
    // names are enough. They are children of the dialog and are deleted with it.
    kv::commands::registerWindow(QStringLiteral("Tfrmhyxf_sp_edit"), [](QWidget *o) -> QDialog * {
        auto *d = new QDialog(o);
        for (const char *n : {"Lblhykh", "Lblhyname", "Lblzkk", "Lblhyzk", "Lblczk", "Lblknye", "Lblye_jf", "Lblljxf",
                              "Lblxfcs", "Lblxfdh"})
            (new QLabel(d))->setObjectName(QLatin1String(n));
        for (const char *n : {"Edtshishou", "Edtyingshou", "Edtmemo"})
            (new QLineEdit(d))->setObjectName(QLatin1String(n));
        for (const char *n : {"Edtczy", "Edtxfjetojf"}) {
            auto *b = new QComboBox(d);
            // Only an editable box can show a text that isn't in its list, and these lists are
            // empty.
            b->setEditable(true);
            b->setObjectName(QLatin1String(n));
        }
        (new QDateEdit(d))->setObjectName(QStringLiteral("DTxfrq"));
        return d;
    });
    // Switches the member from a stored-value card to a discount card. That decides what the
    // balance fields show: the caption becomes "会员积分：" and the figure the 12.5 points, not the
    // balance of 100.
    exec(QStringLiteral("update hyxx set zkk = '银卡', czk = '不使用' where hykh = '1001'"));
    // ysje and xfje differ on purpose (45.5 and 40), so the checks below would notice if the two
    // amount fields were swapped.
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, jf_bl, czy, bz) values "
                        "('XF1', '1001', '2024-03-01 10:00:00', 45.5, 40, 4, '10', '甲', '备注')"));
    showMember(QStringLiteral("1001"));
    kvtest::onNextModal([&](QWidget *m) {
        const struct {
            const char *name, *text;
        } expected[] = {{"Lblhykh", "1001"}, {"Lblhyname", "张三"}, {"Lblzkk", "银卡"},  {"Lblhyzk", "0.9"},
                        {"Lblknye", "12.5"}, {"Lblye_jf", "会员积分："}, {"Lblxfdh", "XF1"}, {"Lblczk", "不使用"}};
        for (const auto &e : expected)
            EXPECT_EQ(labelText(m, e.name), QString::fromUtf8(e.text)) << e.name;
        EXPECT_EQ(m->findChild<QLineEdit *>(QStringLiteral("Edtshishou"))->text(), QStringLiteral("40.00"));
        EXPECT_EQ(m->findChild<QLineEdit *>(QStringLiteral("Edtyingshou"))->text(), QStringLiteral("45.50"));
        EXPECT_EQ(m->findChild<QLineEdit *>(QStringLiteral("Edtmemo"))->text(), QStringLiteral("备注"));
        EXPECT_EQ(m->findChild<QComboBox *>(QStringLiteral("Edtczy"))->currentText(), QStringLiteral("甲"));
        EXPECT_EQ(m->findChild<QComboBox *>(QStringLiteral("Edtxfjetojf"))->currentText(), QStringLiteral("10"));
        EXPECT_EQ(m->findChild<QDateEdit *>(QStringLiteral("DTxfrq"))->date(), QDate(2024, 3, 1));
    });
    views()->DBGridEh1DblClick();
}

// --- export, settings lists, import ----------------------------------------------------------------

TEST_F(WindowsTest, MobileExportWritesTheChosenFileAndStaysOpenWhenCancelled)
{
    // 1001 gets 1391001 and 1002 gets 1391002. The other two members are given no number here.
    exec(QStringLiteral("update hyxx set mobile = concat('139', hykh) where hykh in ('1001', '1002')"));
    int asked = 0;
    QString answer;
    // Takes the place of the file dialog: it counts the questions and returns answer. While that
    // is empty the operator counts as having cancelled.
    Tfrmhygl_exportmobile::setFileChooser([&](QWidget *) {
        ++asked;
        return answer;
    });
    Tfrmhygl_exportmobile e;
    e.show();
    EXPECT_TRUE(e.Rad1->isChecked());
    EXPECT_EQ(e.CmbExporttype->currentIndex(), 0);
    EXPECT_EQ(e.Btnok->nextInFocusChain(), e.CancelBtn); // Tab goes as the buttons stand
    grab(&e, "mobile-export");
    e.Rad4->setChecked(true);
    rec->sink.clear();
    e.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择积分筛选条件！")});
    // The filter is checked before a file is asked for, so an incomplete choice doesn't cost the
    // operator a trip through the file dialog.
    EXPECT_EQ(asked, 0);
    e.Cmbjftj->setCurrentText(QStringLiteral(">="));
    // Of the two members with a number, 1002 has 120 points and passes, and 1001 with 12.5 does
    // not. The file must therefore hold a single line.
    e.Edtvalue->setText(QStringLiteral("100"));
    e.BtnokClick(); // cancelled
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(e.isVisible());
    answer = home->filePath(QStringLiteral("numbers"));
    e.CmbExporttype->setCurrentIndex(1);
    e.BtnokClick();
    // The chosen name had no ending, so the text export adds ".txt" itself.
    QFile f(answer + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1391002\r\n"));
    EXPECT_EQ(texts().last(), QStringLiteral("会员手机号导出成功！"));
    EXPECT_FALSE(e.isVisible());
    // The chooser refers to this test's local variables and must be gone before they are.
    Tfrmhygl_exportmobile::setFileChooser({});
}

TEST_F(WindowsTest, SettingsEditorProposesInitialsAndStaysOpenForTheNext)
{
    Tfrmhyzy_set l;
    l.show();
    EXPECT_EQ(l.windowTitle(), QStringLiteral("会员职业设置"));
    rec->sink.clear();
    l.TBtnModifyClick();
    l.TBtnDeleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("没有要修改的会员职业设置数据！"),
                                    QStringLiteral("没有要删除的会员职业设置数据！")}));
    kvtest::onNextModal([&](QWidget *m) {
        auto *ed = qobject_cast<Tfrmhyzy_set_add *>(m);
        ASSERT_TRUE(ed);
        EXPECT_EQ(ed->windowTitle(), QStringLiteral("新增会员职业"));
        EXPECT_EQ(ed->EdtName->objectName(), QStringLiteral("Edtzymc"));
        ed->EdtName->setText(QStringLiteral("教师"));
        // Setting the name fills in the initials at once, from JiaoShi to JS. The line after the
        // check overwrites them, and the save must keep what was typed.
        EXPECT_EQ(ed->Edtpyjm->text(), QStringLiteral("JS"));
        ed->Edtpyjm->setText(QStringLiteral("JSZ"));
        grab(m, "occupation-editor");
        ed->BtnSaveClick();
        EXPECT_TRUE(ed->isVisible());
        EXPECT_TRUE(ed->EdtName->text().isEmpty());
        // The list behind the open editor already counts the new row, so it is read again at each
        // save and not just when the editor closes.
        EXPECT_EQ(l.DBGridEh1->footerText(QStringLiteral("hyzy")), QStringLiteral("共1条记录"));
        // The trailing blank must not make it a new name, otherwise the list would show two
        // entries that look the same.
        ed->EdtName->setText(QStringLiteral("教师 "));
        ed->BtnSaveClick();
        ed->EdtName->setText(QStringLiteral("O'Neil"));
        ed->BtnSaveClick();
    });
    l.TBtnAddClick();
    // Two from the empty list at the start, then the duplicate and the quotation mark. Adding the
    // first entry gave no message.
    ASSERT_EQ(rec->sink.shown.size(), 4);
    EXPECT_EQ(rec->sink.shown[2].caption, QStringLiteral("重复"));
    EXPECT_EQ(rec->sink.shown[2].text, QStringLiteral("所填写的会员职业名称已经存在！请检查。"));
    EXPECT_EQ(rec->sink.shown[3].text, QStringLiteral("会员职业名称中不能出现引号！"));
    EXPECT_EQ(value(QStringLiteral("select pyjm from hyzy where hyzy = '教师'")).toString(), QStringLiteral("JSZ"));
    grab(&l, "occupation-list");
    // Modify shows the stored initials and closes without a message.
    kvtest::onNextModal([&](QWidget *m) {
        auto *ed = qobject_cast<TSettingsListEditor *>(m);
        EXPECT_EQ(ed->windowTitle(), QStringLiteral("修改会员职业"));
        EXPECT_EQ(ed->Edtpyjm->text(), QStringLiteral("JSZ"));
        // A changed name proposes its initials anew, so the typed JSZ gives way to LS, which the
        // last check finds in the table.
        ed->EdtName->setText(QStringLiteral("老师"));
        ed->BtnSaveClick();
        EXPECT_FALSE(ed->isVisible());
    });
    rec->sink.clear();
    l.DBGridEh1DblClick(0);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(value(QStringLiteral("select concat(hyzy, pyjm) from hyzy")).toString(), QStringLiteral("老师LS"));
}

TEST_F(WindowsTest, ImportWindowCountsTheRowsAndImportsThem)
{
    // Stands in for the file dialog and picks a fixture workbook with five member rows.
    Tfrmhygl_in_excel::setFileChooser([](QWidget *) {
        return kvtest::sourcePath(QStringLiteral("tests/fixtures/member_import/members.xlsx"));
    });
    Tfrmhygl_in_excel i;
    i.show();
    EXPECT_FALSE(i.Lblcount->isVisible());
    rec->sink.clear();
    i.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择要导入数据的外部EXCEL文件！")});
    i.BitBtn1Click();
    EXPECT_TRUE(i.Lblcount->isVisible());
    EXPECT_EQ(i.Lblcount->text(), QStringLiteral("5"));
    grab(&i, "import-window");
    {
        // The bar stands full while the success is told, and at 0 after.
        struct ProgressAtMessage : kv::MessageSink {
            QProgressBar *bar = nullptr;
            QStringList texts;
            QList<int> values;
            kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
            {
                texts << msg.text;
                values << bar->value();
                grab(parent, "import-window-done");
                return kv::MsgResult::Ok;
            }
        } probe;
        probe.bar = i.ProgressBar1;
        // Remembers the sink in use, because the probe lives only to the end of this block.
        kv::MessageSink *before = kv::messageSink();
        kv::setMessageSink(&probe);
        i.BtnokClick();
        kv::setMessageSink(before);
        EXPECT_EQ(probe.texts, QStringList{QStringLiteral("数据导入成功！本次共导入数据 5 条。")});
        // A single entry: one message came, and the bar stood at 5 of 5 at that moment.
        EXPECT_EQ(probe.values, QList<int>{5});
        EXPECT_EQ(i.ProgressBar1->maximum(), 5);
        EXPECT_EQ(i.ProgressBar1->value(), 0);
    }
    EXPECT_TRUE(i.Edtexcelpath->text().isEmpty());
    EXPECT_FALSE(i.Lblcount->isVisible());
    // The underscore stands for exactly one character, so this counts the cards 800 plus one more.
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh like '800_'")), 5);
    // The same workbook again: every number is now on file.
    i.BitBtn1Click();
    i.BtnokClick();
    // The row is the one on the sheet, where the first member stands in row 2. As every number is
    // a duplicate now, the first one is named.
    EXPECT_EQ(texts().last(), QStringLiteral("要导入的EXCEL数据中，第2行的会员卡号在数据库中重复，请检查！"));
    EXPECT_EQ(i.Lblhint->text(), QStringLiteral("准备导入的数据不正确，请检查..."));
    // Choosing a file again clears that refusal.
    i.BitBtn1Click();
    EXPECT_EQ(i.Lblhint->text(), QStringLiteral("导入进度："));
    // A crafted workbook (a cell two billion rows down) is refused in our
    // words when it is chosen and when it is imported; nothing is added.
    QTemporaryDir dir;
    const QString crafted = dir.filePath(QStringLiteral("crafted.xlsx"));
    // The sheet is given as raw XML, since the cell's address is far beyond the 1048576 rows a
    // sheet can have.
    ASSERT_TRUE(kvtest::writeZip(crafted, kvtest::workbookParts("<row><c r=\"A2000000000\" t=\"inlineStr\">"
                                                                "<is><t>x</t></is></c></row>")));
    const QString refusal = QStringLiteral("无法读取EXCEL工作簿“") + QDir::toNativeSeparators(crafted)
        + QStringLiteral("”：工作表“Sheet1”的单元格“A2000000000”超出了工作表的范围（最多1048576行、16384列）。");
    Tfrmhygl_in_excel::setFileChooser([&](QWidget *) { return crafted; });
    rec->sink.clear();
    i.BitBtn1Click();
    // The import reads the file again instead of relying on what was found when it was chosen,
    // hence the same refusal twice.
    i.BtnokClick();
    EXPECT_EQ(texts(), (QStringList{refusal, refusal}));
    EXPECT_EQ(rec->sink.shown.last().caption, QStringLiteral("错误"));
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh like '800_'")), 5);
    // The chooser refers to the local path and has to be taken out before that goes away.
    Tfrmhygl_in_excel::setFileChooser({});
    EXPECT_TRUE(QFile::exists(Tfrmhygl_in_excel::templatePath()));
}

// --- photos ---------------------------------------------------------------------------------------

TEST_F(WindowsTest, CameraCutsTheFramedPartAndHandsThePictureToTheEditor)
{
    share::MemberAddMode = true;
    Tfrmhygl_add editor;
    // The editor is passed in as the window that will receive the picture.
    Tfrmhygl_pz cam(&editor);
    cam.show();
    QApplication::processEvents();
    // The placeholder can be checked only on a machine without a camera. The rest of the test
    // needs none, as it feeds its frames in directly.
    if (QMediaDevices::videoInputs().isEmpty())
        EXPECT_EQ(cam.ComboBox1->placeholderText(), QStringLiteral("没有找到摄像头"));
    // Nothing seen yet: no picture, nothing to hand over or cut.
    rec->sink.clear();
    cam.BtnPzClick();
    cam.BtnSaveClick();
    cam.BtnCutClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("还没有采集照片！"), QStringLiteral("还没有采集有照片，无法截取！")}));
    // The folder for the pictures is there without the test having made it, in the temporary home.
    EXPECT_TRUE(QDir(kv::paths::inHome(QStringLiteral("Pic"))).exists());

    const QImage picture = positions(Tfrmhygl_pz::kCaptureSize);
    // The picture goes straight to the video sink, the place where a camera's frames would arrive.
    cam.videoSink()->setVideoFrame(frameOf(picture));
    // Puts an old file where the picture will be stored. It isn't even a picture, so if it were
    // left there it couldn't be taken for the new one.
    QFile::copy(kvtest::sourcePath(QStringLiteral("tests/fixtures/member_import/members.xls")), Tfrmhygl_pz::tempFilePath());
    cam.BtnPzClick();
    EXPECT_TRUE(cam.shotView());
    EXPECT_FALSE(QFile::exists(Tfrmhygl_pz::tempFilePath())); // the old file goes first
    ASSERT_EQ(cam.stillPicture().size(), QSize(640, 480));
    // Pixel (300, 200) still holds its own position, so a frame of the right size is kept without
    // scaling or mirroring.
    EXPECT_EQ(positionOf(cam.stillPicture().pixel(300, 200)), QPoint(300, 200));
    EXPECT_EQ(cam.frameOffset(), QPoint(79, 10));
    grab(&cam, "camera-shot");

    cam.BtnCutClick();
    EXPECT_TRUE(cam.cutView());
    ASSERT_EQ(cam.cutPicture().size(), QSize(360, 440));
    // The frame is moved on a view at half the picture's size, so its offset counts double: (79,
    // 10) becomes (158, 20).
    EXPECT_EQ(positionOf(cam.cutPicture().pixel(0, 0)), QPoint(158, 20));
    // The last pixel is at 158 + 359 = 517 and 20 + 439 = 459, so the cut-out is exactly 360 x 440
    // and not scaled.
    EXPECT_EQ(positionOf(cam.cutPicture().pixel(359, 439)), QPoint(517, 459));

    // A new picture, dragged past every edge: it stops at the left and top
    // edges and one pixel inside the right and bottom ones.
    cam.BtnPzClick();
    EXPECT_TRUE(cam.shotView());
    mouse(cam.Shape1, QEvent::MouseButtonPress, QPoint(5, 5));
    mouse(cam.Shape1, QEvent::MouseMove, QPoint(-500, -500));
    EXPECT_EQ(cam.frameOffset(), QPoint(0, 0));
    mouse(cam.Shape1, QEvent::MouseMove, QPoint(900, 900));
    // The frame is 180 x 220 on a view of 320 x 240, which leaves 140 and 20 to move. One less of
    // each gives (139, 19).
    EXPECT_EQ(cam.frameOffset(), QPoint(139, 19));
    mouse(cam.Shape1, QEvent::MouseButtonRelease, QPoint(900, 900));
    // This move still reports the left button as held, so the frame stays put only because the
    // release ended the drag.
    mouse(cam.Shape1, QEvent::MouseMove, QPoint(-500, -500));
    EXPECT_EQ(cam.frameOffset(), QPoint(139, 19)); // no longer dragging
    // 278 + 360 = 638 and 38 + 440 = 478, so even at its furthest the cut lies inside the 640 x
    // 480 picture.
    EXPECT_EQ(Tfrmhygl_pz::sourceRect(cam.frameOffset()), QRect(278, 38, 360, 440));

    // Saving in the shot view hands over the whole still picture.
    cam.BtnSaveClick();
    EXPECT_EQ(cam.result(), int(QDialog::Accepted));
    EXPECT_TRUE(editor.hasPhoto());
    EXPECT_EQ(editor.photo().size(), QSize(640, 480));
    EXPECT_EQ(editor.findChild<QLabel *>(QStringLiteral("Lblphototype"))->text(), QStringLiteral("pz.bmp"));
    // The file is written when the picture is handed over, not when it is taken: after the shot
    // above there was none.
    EXPECT_EQ(QImage(Tfrmhygl_pz::tempFilePath()).size(), QSize(640, 480));

    // A frame of another size is brought to 640 x 480; a cleared cut-out
    // cannot be handed over.
    Tfrmhygl_pz other(&editor);
    other.videoSink()->setVideoFrame(frameOf(positions(QSize(1280, 720))));
    other.BtnPzClick();
    EXPECT_EQ(other.stillPicture().size(), QSize(640, 480));
    other.BtnCutClick();
    // The cut view stays in front after clearing, so the save looks for a cut-out and doesn't fall
    // back on the whole still picture.
    other.BtnClearClick();
    rec->sink.clear();
    other.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("还没有截取有照片！")});
}

TEST_F(WindowsTest, PhotoViewersScaleInProportionAndCloseOnAClick)
{
    QImage tall(100, 200, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    QByteArray jpeg = encodeJpeg(tall);
    exec(QStringLiteral("update hyxx set pic = ?, pic_type = 'jpg' where hykh = '1001'"), {jpeg});
    showMember(QStringLiteral("1001"));
    ASSERT_TRUE(views()->Btnphoto->isVisible());
    kvtest::onNextModal([&](QWidget *m) {
        auto *v = qobject_cast<Tfrmviewmemberphoto *>(m);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->size(), QSize(578, 402));
        const QSize shown = v->Image1->pixmap().size();
        // The height is what limits the picture: 402 / 200 = 2.01, and 100 * 2.01 gives the width
        // of 201, well within 578.
        EXPECT_EQ(shown.height(), 402);
        EXPECT_EQ(shown.width(), 201); // enlarged, in proportion
        grab(m, "member-photo");
        // The click counts when the button is released, and it is sent to the picture, not to the
        // window around it.
        mouse(v->Image1, QEvent::MouseButtonRelease, QPoint(10, 10));
        EXPECT_FALSE(v->isVisible());
    });
    views()->BtnphotoClick();
    Tfrmviewphoto big;
    big.setPicture(QPixmap::fromImage(tall));
    big.show();
    // Resized after it is shown, so the picture must follow the window: 300 / 200 = 1.5 gives 150
    // x 300.
    big.resize(300, 300);
    QApplication::processEvents();
    EXPECT_EQ(big.Image1->pixmap().size(), QSize(150, 300));
    // Each new size can then be made from the full picture, and repeated resizing doesn't wear it
    // down.
    EXPECT_EQ(big.picture().size(), QSize(100, 200)); // the opener's picture is kept as it was
}

// Opened from the member list, the card window serves the member handed
// over: once that member's card is changed the emptied window takes no
// other member (typed, picked or read from a card); the operator closes it.
TEST_F(WindowsTest, CardWindowFromTheMemberListServesOnlyTheMemberHandedOver)
{
    Tfrmhygl list;
    list.show();
    QApplication::processEvents();
    // The popup command takes the grid's current member, so the row has to be selected first.
    ASSERT_TRUE(list.DBGridEh1->locate(QStringLiteral("hykh"), QStringLiteral("1004")));
    kvtest::onNextModal([&](QWidget *m) {
        auto *c = qobject_cast<Tfrmhyhk_bk *>(m);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Lblhykh->text(), QStringLiteral("1004"));
        c->EdtNewHykh->setText(QStringLiteral("9004"));
        rec->sink.clear();
        c->BtnSaveClick();
        // Text 0 is the question. No fee was typed, so the default of 0 appears.
        EXPECT_EQ(texts().value(1), QStringLiteral("会员【赵六】更换的新会员卡号为〖9004〗，收取工本费〖0〗元！"));
        EXPECT_TRUE(c->Lblhykh->text().isEmpty());
        grab(c, "card-window-after-save");
        EXPECT_TRUE(c->Edthykh->isReadOnly());
        EXPECT_FALSE(c->Btnsearch->isEnabled());
        // A read-only field still takes a text set from code, so this gets past the lock and shows
        // that the lookup itself refuses.
        c->Edthykh->setText(QStringLiteral("1001"));
        c->EdthykhKeyPress();
        // The other ways to a member are tried past the lock too: the F2 key in the field, and the
        // handler of the disabled button called directly.
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(c->Edthykh, &f2);
        c->BtnsearchClick();
        EXPECT_TRUE(c->Lblhykh->text().isEmpty());
        EXPECT_TRUE(c->Lblhyname->text().isEmpty());
    });
    list.popmenu_idchangeClick();
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh = '9004'")), 1);
}
