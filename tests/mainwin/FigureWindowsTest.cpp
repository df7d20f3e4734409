// A shop's longest and largest values in every window: each command that
// opens a window is run through its real handler over a member, goods,
// bills, slips, top-ups, exchanges and income at their largest; a window
// opened without a member looks one up as the operator does, and the first
// row of its list is opened as a double click opens it. Every label and box
// of every window shown that holds a figure shows it whole.
#include "CommandDriver.h"
#include "support/FigureText.h"
#include "support/Reads.h"
#include "support/Shots.h"

#include "client/members/MemberCommon.h"
#include "common/WholeFigures.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

using namespace kvtest;
using kv::commands::Command;
using kv::commands::Place;

namespace {

const QString kCard = QStringLiteral("12345678901234567890");
const QString kCountCard = QStringLiteral("98765432109876543210");
const QString kLongName = QStringLiteral("欧阳诸葛司马上官慕容皇甫令狐东方独孤南宫夏侯轩辕长孙宇文尉迟公孙端木百里东郭呼延");
const QString kLarge = QStringLiteral("123456789012.3400");
const QString kPrice = QStringLiteral("24691357802.4700");
const QString kGoods = QStringLiteral("69012345678901234567");
const QString kGoodsName = QStringLiteral("九百克礼盒装限量版特惠组合装四十");
const QString kSupplier = QStringLiteral("广州市天河区日用百货批发有限公司");
const QString kRemark = QStringLiteral("货已验收，部分包装破损已与供货商协商退换");

// Runs `action`; every window that opens meanwhile is read and closed
// again. A window opened by the action itself also opens the first row of
// its list first (one level deep).
class WindowWalk {
public:
    QStringList cut;     // "<window class> > <what is cut>"
    QStringList classes; // the windows read

    void run(const std::function<void()> &action)
    {
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [this] { step(); });
        poll.start();
        action();
        poll.stop();
    }

private:
    void step()
    {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        const int state = d->property("kvtest_walk").toInt();
        if (state == 1)   // its row is being opened
            return;
        if (state == 2) {
            d->QDialog::done(QDialog::Rejected);
            return;
        }
        d->setProperty("kvtest_walk", 1);
        read(d);
        kv::DataGrid *rows = nullptr;
        if (m_depth == 0)
            for (kv::DataGrid *g : d->findChildren<kv::DataGrid *>())
                if (g->isVisible() && g->rowCount() > 0) {
                    rows = g;
                    break;
                }
        if (!rows) {
            d->QDialog::done(QDialog::Rejected);
            return;
        }
        // Opened after this poll returns, so that the window it opens is
        // read by the next polls.
        QTimer::singleShot(0, d, [this, dlg = QPointer<QDialog>(d), g = QPointer<kv::DataGrid>(rows)] {
            ++m_depth;
            if (g) {
                g->setCurrentRow(0);
                Q_EMIT g->rowDoubleClicked(0);
            }
            --m_depth;
            if (dlg)
                dlg->setProperty("kvtest_walk", 2);
        });
    }

    void read(QDialog *d)
    {
        // A window opened without a member looks one up: the card typed
        // and Enter.
        if (auto *e = d->findChild<QLineEdit *>(QStringLiteral("Edthykh"));
            e && e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->text().isEmpty()) {
            e->setText(kCard);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(e, &enter);
        }
        const QString cls = plainClassName(d);
        classes << cls;
        // What it shows once its reads are in (a grouping's rows, a page's figures).
        auto readPage = [&](const QString &page) {
            EXPECT_TRUE(kvtest::waitForReads(d)) << cls.toStdString() << page.toStdString();
            for (const QString &t : kvtest::cutFigures(d))
                cut << cls + page + QStringLiteral(" > ") + t;
            kvtest::grab(d, QStringLiteral("figures-%1%2-%3").arg(cls, page).arg(classes.size()));
        };
        readPage(QString());
        // Every page of its tabs.
        for (QTabWidget *tabs : d->findChildren<QTabWidget *>()) {
            if (!tabs->isVisible())
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == shown || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                readPage(QStringLiteral(" ") + tabs->tabText(i));
            }
            tabs->setCurrentIndex(shown);
        }
    }

    int m_depth = 0;
};

class FigureWindowsTest : public CommandDriverTest {
protected:
    void SetUp() override
    {
        CommandDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        kv::installWholeFigures();   // as the programs do at start
        kv::members::setDatabase(db);
        fillShop();
        if (HasFatalFailure())
            return;
        share::LoginOk = true;
        w = std::make_unique<TfrmMain>(false);
        w->resize(1024, 768);   // the smallest screen of a till
        w->show();
        QApplication::setActiveWindow(w.get());
    }
    void TearDown() override
    {
        w.reset();
        share::LoginOk = false;
        kv::members::clearDatabase();
        kv::removeWholeFigures();
        CommandDriverTest::TearDown();
    }

    // Every table the windows show, at a shop's longest and largest values,
    // dated today (the statistics' default period).
    void fillShop()
    {
        const QDateTime at = QDateTime::currentDateTime();
        const QString today = at.date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString now = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QString day = at.date().toString(QStringLiteral("yyyyMMdd"));
        exec(QStringLiteral("insert into hyczk (czkjb, czkzl, yhzl_type, yhl, yhsm) values "
                            "('钻石会员储值卡', '存款优惠', 0, 1, '充一百送十元')"));
        exec(QStringLiteral("insert into hyjck (jckjb, ljxf, cs, yhsm) values ('白金会员计次卡', 100, 10, '一百元十次')"));
        exec(QStringLiteral(
                 "insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, dqrq, zkk, czk, jck, hyjf, knye, sycs, "
                 "ljxfje, ljxfcs, ljczje, ljczcs, hyzy, mobile, zjlx, zjhm, email, lxdz, bz, birth_type, birthday, "
                 "zhxfsj) values (?, ?, 'OYZG', '男', '可用', ?, '2099-12-31 00:00:00', '不使用', '钻石会员储值卡', "
                 "'不使用', ?, ?, 0, ?, 2147483647, ?, 99999999, '高级工程师', '0755-88886666-8888', '居民身份证', "
                 "'110101199912319999X', 'ouyang.zhuge.sima@example.com', '广东省深圳市南山区科技园南区十八栋', ?, "
                 "'公历', '12-31', ?)"),
             {kCard, kLongName, now, kLarge, kLarge, kLarge, kLarge, kRemark, today});
        exec(QStringLiteral(
                 "insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, zkk, czk, jck, hyjf, knye, sycs, ljxfje, "
                 "ljxfcs, ljczje, ljczcs, mobile, zjhm) values (?, ?, 'OYZGE', '女', '可用', ?, '不使用', '不使用', "
                 "'白金会员计次卡', ?, 0, 99999999, ?, 2147483647, ?, 99999999, '13912345678', "
                 "'110101199912319999X')"),
             {kCountCard, kLongName.left(39) + QStringLiteral("二"), now, kLarge, kLarge, kLarge});
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, xj, czk, sdjf, czy, bz) values "
                            "(?, ?, ?, ?, ?, ?, 0, ?, '系统管理员', ?)"),
             {QStringLiteral("XF") + day + QStringLiteral("9999"), kCard, now, kLarge, kLarge, kLarge, kLarge, kRemark});
        exec(QStringLiteral("insert into splb (lb_name, pid, pyjm) values ('进口食品饮料礼盒类', 0, 'JKSPYLLHL')"));
        exec(QStringLiteral(
                 "insert into kcxx (bh, spmc, pyjm, sptm, spgg, dw, lbid, jj, sj, cbj, zdsj, kcsl, kcsx, kcxx, zjjhrq, "
                 "zjjj, bz) select ?, ?, 'JBKLHZ', '6901234567890', '900克×12盒', '礼盒', id, ?, ?, ?, ?, 99999999, "
                 "99999999, 1, ?, ?, ? from splb where lb_name = '进口食品饮料礼盒类'"),
             {kGoods, kGoodsName, kPrice, kPrice, kPrice, kPrice, today, kPrice, kRemark});
        exec(QStringLiteral("insert into xfsp (xfid, hykh, xfrq, spid, spmc, lbid, dj, zk, zhdj, sl, hjje, sdjf) "
                            "select ?, ?, ?, ?, ?, id, ?, 1, ?, 5, ?, ? from splb where lb_name = '进口食品饮料礼盒类'"),
             {QStringLiteral("XF") + day + QStringLiteral("9999"), kCard, now, kGoods, kGoodsName, kPrice, kPrice,
              kLarge, kLarge});
        exec(QStringLiteral("insert into ghsxx (ghsmc, pyjm, lxr, dh, cz, lxdz, yhzh) values (?, 'GZSTHQ', '欧阳晓明', "
                            "'020-88886666-8888', '020-88886666-9999', '广州市天河区天河路三百八十五号', "
                            "'6222021234567890123')"),
             {kSupplier});
        exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, spgg, dw, ghs, rksl, xfsl) values "
                            "(?, ?, '6901234567890', '900克×12盒', '礼盒', ?, 99999999, 5)"),
             {kGoods, kGoodsName, kSupplier});
        const QString rk = QStringLiteral("RK") + day + QStringLiteral("9999");
        exec(QStringLiteral("insert into rkd (rkid, ghs, rkrq, fkfs, yfje, yf, wfje, czy, bz) values "
                            "(?, ?, ?, '挂帐', ?, 0, ?, '系统管理员', ?)"),
             {rk, kSupplier, now, kLarge, kLarge, kRemark});
        exec(QStringLiteral("insert into rkinfo (rkid, rkrq, ghs, spid, spmc, sptm, spgg, dw, sl, jhj, zk, zhdj, zje, "
                            "czy) values (?, ?, ?, ?, ?, '6901234567890', '900克×12盒', '礼盒', 5, ?, 1, ?, ?, "
                            "'系统管理员')"),
             {rk, now, kSupplier, kGoods, kGoodsName, kPrice, kPrice, kLarge});
        exec(QStringLiteral("insert into ghsyfyt (ghs, yfje, yf, wfje, ytje, yt, wtje) values (?, ?, 0, ?, ?, 0, ?)"),
             {kSupplier, kLarge, kLarge, kLarge, kLarge});
        exec(QStringLiteral("insert into chongzhi (czid, hykh, czje, yhje, sjczje, czy, bz) values "
                            "(?, ?, ?, 0, ?, '系统管理员', ?)"),
             {now, kCard, kLarge, kLarge, kRemark});
        exec(QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values "
                            "(?, '增加积分', ?, ?, '系统管理员', ?)"),
             {now, kLarge, kCard, kRemark});
        exec(QStringLiteral("insert into dhsp (spid, spmc, sptm, pyjm, dhjf, kcsl, bz) values "
                            "(?, ?, '6901234567890', 'JBKLHZ', ?, 99999999, ?)"),
             {kGoods, kGoodsName, kLarge, kRemark});
        exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sptm, sl, jf, zjf, czy) values "
                            "(?, 'done', ?, ?, ?, '6901234567890', 99999999, ?, ?, '系统管理员')"),
             {now, kCard, kGoods, kGoodsName, kLarge, kLarge});
        exec(QStringLiteral("insert into szjl (szid, szxm, szlx, srje, zcje, czy, bz) values "
                            "(?, '会员卡工本费', '收入', ?, NULL, '系统管理员', ?)"),
             {now, kLarge, kRemark});
    }

    void prepareViews(const QString &card, bool memberViewLast) { prepareViews(card, card, memberViewLast); }
    using CommandDriverTest::prepareViews;
};

} // namespace

TEST_F(FigureWindowsTest, EveryWindowShowsItsFiguresWhole)
{
    WindowWalk walk;
    // The main window's member panel, and every window, with the stored-value
    // member and with the count-card member.
    for (const QString &card : {kCard, kCountCard}) {
        SCOPED_TRACE(card.toStdString());
        prepareViews(card, false);
        for (const QString &t : kvtest::cutFigures(w.get()))
            walk.cut << QStringLiteral("TfrmMain > ") + t;
        kvtest::grab(w.get(), QStringLiteral("figures-main-") + card);
        for (const Command &c : kv::commands::commandTable()) {
            const Command *eff = resolve(c);
            if (!eff || eff->window.isEmpty())
                continue;
            // The count-card member through the commands that act on the
            // member shown (the lists of the menus are the same for both).
            if (card == kCountCard && c.place != Place::Button && c.place != Place::Key && c.place != Place::Popup)
                continue;
            SCOPED_TRACE(c.item.toStdString());
            const bool inMemberView = c.parent == QStringLiteral("Panel7") || c.shortcut == QStringLiteral("F8");
            prepareViews(card, inMemberView);
            // Questions are answered No (nothing is changed), but the start of
            // a shift, which opens its window only after Yes.
            rec->sink.answers = QList<kv::MsgResult>(20, kv::MsgResult::No);
            if (eff->item == QStringLiteral("Menu_system_jbgl_startjb"))
                rec->sink.answers.prepend(kv::MsgResult::Yes);
            walk.run([&] { trigger(c); });
        }
    }
    // The windows named in the command table were all reached, filled.
    for (const char *cls : {"Tfrmjf_to_lp", "Tfrmhychongzhi", "Tfrmkctj", "Tfrmkctj_cbj", "Tfrmhyxf", "Tfrmhyxf_jck", "Tfrmhyhk_bk",
                            "Tfrmhybillinfo"})
        EXPECT_TRUE(walk.classes.contains(QLatin1String(cls))) << cls;
    walk.cut.removeDuplicates();
    EXPECT_TRUE(walk.cut.isEmpty()) << walk.cut.join(QLatin1Char('\n')).toStdString();
}
