// Editing a stored bill's points: every line's points from the ratio, the
// bill's cashier, remark and ratio, the member untouched; the refusals of a
// missing, zero or unreadable ratio; the window with and without the right
// to change the ratio, and its reprint.
#include "GiftFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/sales/BillEdit.h"
#include "client/core/DbErrors.h"
#include "client/sales/BillEditStore.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

using namespace kv::gifts;
using kv::Money;
using kvtest::grab;

namespace {

// Gives each test member 1001 with 50 points and two unpointed bills: a sale of 100 + 50 at ratio
// 10, and a return of -90 whose ratio text is 不扣积分. The tests change these rows freely and rely on
// this starting state.
class BillEditTest : public kvtest::GiftTest {
protected:
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        // A failed ASSERT in the base SetUp() only returns from that function, so the derived one
        // has to stop here itself before it uses the database.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("insert into jfmoney (jfmoney, isselect) values (5, 0), (10, 1)"));
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("50.0000"));
        bill(QStringLiteral("XF202405060001"), {"100", "50"}, QStringLiteral("10"));
        bill(QStringLiteral("XF202405060002"), {"-90"}, QStringLiteral("不扣积分"));
    }
    // Writes a bill straight into the tables, one line per amount and then the header with their
    // sum. Points are stored as 0 in both places, so a non-zero figure found later was put there
    // by the test or by the save it ran.
    void bill(const QString &xfid, std::initializer_list<const char *> amounts, const QString &ratio)
    {
        Money due;
        for (const char *a : amounts) {
            const Money m = *Money::parse(QString::fromLatin1(a));
            due = kvtest::within(due + m);
            // The sign of the amount decides between sale and return: "-90" is stored with price
            // 90, quantity -1 and line amount -90, so the sign stays in the quantity and the line
            // amount while the price is positive.
            exec(QStringLiteral("insert into xfsp (xfid, hykh, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf) "
                                "values (?, '1001', 'A01', '牙膏', ?, ?, 1, ?, ?, 0)"),
                 {xfid, m.abs().toSqlVariant(), m < Money() ? -1 : 1, m.abs().toSqlVariant(), m.toSqlVariant()});
        }
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, xj, czk, sdjf, jf_bl, czy, bz) "
                            "values (?, '1001', '2024-05-06 10:00:00', ?, ?, ?, 0, 0, ?, '系统管理员', '原备注')"),
             {xfid, due.toSqlVariant(), due.toSqlVariant(), due.toSqlVariant(), ratio});
    }
    // Reads the points of a bill's lines ordered by id, so the list can be compared position by
    // position with the amounts given to bill().
    QList<Money> linePoints(const QString &xfid)
    {
        QSqlQuery q = kv::db::query(db);
        QList<Money> out;
        kv::db::exec(q, QStringLiteral("select sdjf from xfsp where xfid = ? order by id"), {xfid});
        while (q.next())
            out << kvtest::storedMoney(q.value(0));
        return out;
    }
};

// Runs the edits one after another on the same rows without resetting them. Points have to come
// from the line amounts each time: after 不积分 has set both lines to 0, ratio 3 must still give 50.
TEST_F(BillEditTest, RatioRewritesTheLinesAndTheBillOnly)
{
    // A line's points are its amount divided by the ratio: 100 / 5 = 20 and 50 / 5 = 10, together
    // 30. With ratio 3 the lines round to four decimals, 33.3333 and 16.6667, which still add up
    // to 50. The return keeps its sign: -90 / 10 = -9.
    struct Case {
        const char *xfid, *ratio;
        QList<Money> lines;
        Money bill;
    } cases[] = {
        {"XF202405060001", "5", {Money::fromInt(20), Money::fromInt(10)}, Money::fromInt(30)},
        {"XF202405060001", "不积分", {Money(), Money()}, Money()},
        {"XF202405060001", "3", {*Money::parse(QStringLiteral("33.3333")), *Money::parse(QStringLiteral("16.6667"))},
         Money::fromInt(50)},
        {"XF202405060002", "10", {Money::fromInt(-9)}, Money::fromInt(-9)},
    };
    for (const Case &c : cases) {
        // Cashier and remark carry spaces at both ends on purpose; the checks below expect them
        // stored trimmed. The fifth field, the ratio the caller had read from the bill, is left
        // out here.
        BillPointsEdit e{QString::fromLatin1(c.xfid), QString::fromUtf8(c.ratio), QStringLiteral(" 收银员乙 "),
                         QStringLiteral(" 改过 ")};
        const kv::db::Result<Money> r = saveBillPoints(db, e);
        ASSERT_TRUE(r.ok()) << c.ratio << r.error().text().toStdString();
        // The returned value is the bill's new total, and it has to agree with both the stored
        // lines and the stored header.
        EXPECT_EQ(r.value, c.bill) << c.ratio;
        EXPECT_EQ(linePoints(e.xfid), c.lines) << c.ratio;
        EXPECT_EQ(money(QStringLiteral("select sdjf from xfxx where xfid = ?"), {e.xfid}), c.bill) << c.ratio;
        EXPECT_EQ(value(QStringLiteral("select jf_bl from xfxx where xfid = ?"), {e.xfid}).toString(),
                  QString::fromUtf8(c.ratio));
        EXPECT_EQ(value(QStringLiteral("select czy from xfxx where xfid = ?"), {e.xfid}).toString(), QStringLiteral("收银员乙"));
        EXPECT_EQ(value(QStringLiteral("select bz from xfxx where xfid = ?"), {e.xfid}).toString(), QStringLiteral("改过"));
    }
    // The member keeps the 50 points from SetUp() and no ledger row appears: an edit changes the
    // points recorded on the bill, not the balance.
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(50));
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyjfinfo")), 0);
}

TEST_F(BillEditTest, RefusalsBeforeAnythingIsWritten)
{
    // A cashier of one space counts as missing. The text 不扣积分 is refused here although the bill
    // holds exactly that ratio, because the edit does not pass it as the ratio read earlier.
    struct Case {
        const char *ratio, *cashier;
        const char *message;
    } cases[] = {
        {"", "甲", "请选择消费积分标准！"},
        {"10", " ", "请选择收银员！"},
        {"0", "甲", "消费积分标准不能为零！"},
        {"不扣积分", "甲", "输入的消费积分标准不合法！请检查。"},
        {"abc", "甲", "输入的消费积分标准不合法！请检查。"},
    };
    for (const Case &c : cases) {
        const kv::db::Result<Money> r = saveBillPoints(
            db, {QStringLiteral("XF202405060002"), QString::fromUtf8(c.ratio), QString::fromUtf8(c.cashier), QString()});
        ASSERT_TRUE(r.isRefused()) << c.message;
        EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.message));
    }
    // The refused edits above were aimed at this bill and named another cashier, so the cashier
    // written by bill() shows that none of them got through.
    EXPECT_EQ(value(QStringLiteral("select czy from xfxx where xfid = 'XF202405060002'")).toString(),
              QStringLiteral("系统管理员"));
    // A well-formed edit of a bill that does not exist is refused too, with the requested number
    // in the message.
    const kv::db::Result<Money> gone =
        saveBillPoints(db, {QStringLiteral("XF209901010001"), QStringLiteral("10"), QStringLiteral("甲"), QString()});
    ASSERT_TRUE(gone.isRefused());
    EXPECT_EQ(gone.refusal().text, QStringLiteral("没有找到消费单号为“XF209901010001”的消费记录！"));

    // Points beyond the money type are no points: refused, never written clamped.
    bill(QStringLiteral("XF202405060003"), {"600000000000", "400000000000"}, QStringLiteral("10"));
    const QString limit = QStringLiteral("超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！");
    // With 0.001 the lines give 600000000000000 and 400000000000000, each within the limit, but
    // their sum of 1000000000000000 is beyond it. With 0.0005 the first line alone gives
    // 1200000000000000.
    for (const char *ratio : {"0.001", "0.0005"}) {   // the sum, a line
        const kv::db::Result<Money> r = saveBillPoints(
            db, {QStringLiteral("XF202405060003"), QString::fromLatin1(ratio), QStringLiteral("甲"), QString()});
        ASSERT_TRUE(r.isRefused()) << ratio;
        EXPECT_EQ(r.refusal().text, QStringLiteral("按该积分标准计算的积分") + limit) << ratio;
    }
    // Lines and header still hold the zeros written by bill(), so a refusal for the total leaves
    // no line points behind either.
    EXPECT_EQ(linePoints(QStringLiteral("XF202405060003")), (QList<Money>{Money(), Money()}));
    EXPECT_EQ(money(QStringLiteral("select sdjf from xfxx where xfid = 'XF202405060003'")), Money());
}

// Follows an operator who may edit bills but not the ratio through three windows: a save of a
// sale, a save of a return by key, and a close without saving.
TEST_F(BillEditTest, WindowWithoutTheRightRecomputesFromTheStoredRatio)
{
    addOperator(QStringLiteral("收银员乙"));
    grant(QStringLiteral("收银员乙"), QStringLiteral("base_editxf"));
    // The operator has to be set before the window is built and shown, since the ratio box is
    // expected to be disabled as soon as the window is up.
    share::LoginOperator = QStringLiteral("收银员乙");
    Tfrmhyxf_sp_edit w;
    // The window learns which bill to load from this label, so it is filled before show().
    w.Lblxfdh->setText(QStringLiteral("XF202405060001"));
    w.Lblhykh->setText(QStringLiteral("1001"));
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.Edtxfjetojf->isEnabled());
    EXPECT_EQ(w.Edtxfjetojf->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.Edtxfjetojf->itemText(w.Edtxfjetojf->count() - 1), QStringLiteral("不积分"));
    EXPECT_EQ(w.Edtyingshou->text(), QStringLiteral("150.00"));
    EXPECT_EQ(w.Edtczy->currentText(), QStringLiteral("系统管理员"));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("spid")), QStringLiteral("明细合计："));
    grab(&w, "bill-edit");
    w.Edtczy->setCurrentText(QStringLiteral("收银员乙"));
    w.Edtmemo->setText(QStringLiteral("新备注"));
    w.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("修改成功！")});
    EXPECT_FALSE(w.isVisible());
    // The stored points were 0 and the ratio box was locked, so 10 and 5 can only come from the
    // save dividing 100 and 50 by the bill's stored ratio of 10.
    EXPECT_EQ(linePoints(QStringLiteral("XF202405060001")), (QList<Money>{Money::fromInt(10), Money::fromInt(5)}));
    EXPECT_EQ(value(QStringLiteral("select czy from xfxx where xfid = 'XF202405060001'")).toString(),
              QStringLiteral("收银员乙"));

    // A return bill stored with "不扣积分": without the right its cashier and
    // remark still change; F5 saves, also from the cashier box.
    Tfrmhyxf_sp_edit r;
    r.Lblxfdh->setText(QStringLiteral("XF202405060002"));
    r.Lblhykh->setText(QStringLiteral("1001"));
    r.show();
    QApplication::processEvents();
    EXPECT_EQ(r.Edtxfjetojf->currentText(), QStringLiteral("不扣积分"));
    // Drops the message of the first window, so that the check below sees just what this save
    // says.
    rec->sink.clear();
    r.Edtczy->setCurrentText(QStringLiteral("收银员乙"));
    r.Edtmemo->setText(QStringLiteral("退货改备注"));
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // The key goes to the line edit inside the combo box, the widget that has the focus while
    // someone types there. sendEvent() delivers it before returning, so the outcome can be checked
    // at once and the event may live on the stack.
    QApplication::sendEvent(r.Edtczy->lineEdit(), &f5);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("修改成功！")});
    EXPECT_FALSE(r.isVisible());
    EXPECT_EQ(value(QStringLiteral("select concat(czy, '|', bz, '|', jf_bl) from xfxx where xfid = 'XF202405060002'"))
                  .toString(),
              QStringLiteral("收银员乙|退货改备注|不扣积分"));
    EXPECT_EQ(linePoints(QStringLiteral("XF202405060002")), QList<Money>{Money()});
    // F4 closes, also from the cashier box (where F4 would otherwise open
    // the list); nothing is saved.
    Tfrmhyxf_sp_edit r2;
    r2.Lblxfdh->setText(QStringLiteral("XF202405060002"));
    r2.show();
    QApplication::processEvents();
    r2.Edtmemo->setText(QStringLiteral("不保存"));
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(r2.Edtczy->lineEdit(), &f4);
    EXPECT_FALSE(r2.isVisible());
    // The remark is still the one saved by the previous window, so closing with F4 dropped the
    // typed text.
    EXPECT_EQ(value(QStringLiteral("select bz from xfxx where xfid = 'XF202405060002'")).toString(),
              QStringLiteral("退货改备注"));
}

// The bill's own ratio left as it was is accepted whatever it reads; a text
// that is no ratio and not the bill's own is refused, also when another till
// changed the bill's ratio after the window read it.
TEST_F(BillEditTest, TheBillsOwnRatioUnchangedIsAlwaysAccepted)
{
    // A ratio that names none: the cashier and remark change, every point stays.
    exec(QStringLiteral("update xfxx set jf_bl = '旧标准', sdjf = '7.0000' where xfid = 'XF202405060001'"));
    // The lines' 3.5 + 3.5 match the header's 7. They are non-zero so that points left alone can
    // be told from points recomputed to 0.
    exec(QStringLiteral("update xfsp set sdjf = '3.5000' where xfid = 'XF202405060001'"));
    // The last field is the ratio as the caller read it. It equals both the new ratio and the one
    // in the database, which is what lets a text that is no number through.
    BillPointsEdit odd{QStringLiteral("XF202405060001"), QStringLiteral("旧标准"), QStringLiteral("收银员乙"),
                       QStringLiteral("新"), QStringLiteral("旧标准")};
    kv::db::Result<Money> r = saveBillPoints(db, odd);
    ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    // The result reports the stored total of 7, as nothing was recomputed.
    EXPECT_EQ(r.value, Money::fromInt(7));
    EXPECT_EQ(value(QStringLiteral("select concat(czy, '|', bz, '|', jf_bl) from xfxx where xfid = 'XF202405060001'"))
                  .toString(),
              QStringLiteral("收银员乙|新|旧标准"));
    EXPECT_EQ(money(QStringLiteral("select sdjf from xfxx where xfid = 'XF202405060001'")), Money::fromInt(7));
    EXPECT_EQ(linePoints(QStringLiteral("XF202405060001")),
              (QList<Money>{*Money::parse(QStringLiteral("3.5")), *Money::parse(QStringLiteral("3.5"))}));
    // A return's 不扣积分 unchanged: no points, as the return took none back.
    exec(QStringLiteral("update xfsp set sdjf = '-1.0000' where xfid = 'XF202405060002'"));
    // The ratio is padded with spaces and still counts as unchanged. Unlike 旧标准, this text has a
    // meaning for points, so the line goes from -1 to 0.
    r = saveBillPoints(db, {QStringLiteral("XF202405060002"), QStringLiteral(" 不扣积分 "), QStringLiteral("甲"),
                            QString(), QStringLiteral("不扣积分")});
    ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    EXPECT_EQ(linePoints(QStringLiteral("XF202405060002")), QList<Money>{Money()});
    EXPECT_EQ(value(QStringLiteral("select jf_bl from xfxx where xfid = 'XF202405060002'")).toString(),
              QStringLiteral("不扣积分"));
    // Another till set a ratio meanwhile: the old text is no longer the bill's own.
    exec(QStringLiteral("update xfxx set jf_bl = '10', czy = '丙' where xfid = 'XF202405060002'"));
    // The same edit as before, but the database now holds 10. The comparison has to use the bill's
    // current ratio, not just the two texts the caller sends.
    r = saveBillPoints(db, {QStringLiteral("XF202405060002"), QStringLiteral("不扣积分"), QStringLiteral("甲"),
                            QString(), QStringLiteral("不扣积分")});
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal().text, QStringLiteral("输入的消费积分标准不合法！请检查。"));
    EXPECT_EQ(value(QStringLiteral("select czy from xfxx where xfid = 'XF202405060002'")).toString(), QStringLiteral("丙"));
    // Leaving the ratio box with the bill's own text says nothing.
    Tfrmhyxf_sp_edit w;
    // This bill's own ratio is still 旧标准, so leaving the box untouched must raise no message.
    w.Lblxfdh->setText(QStringLiteral("XF202405060001"));
    w.show();
    QApplication::processEvents();
    rec->sink.clear();
    w.EdtxfjetojfExit();
    EXPECT_TRUE(texts().isEmpty());
    // This text is the other bill's ratio and was accepted there; on this bill it is neither a
    // ratio nor its own, so leaving the box complains.
    w.Edtxfjetojf->setCurrentText(QStringLiteral("不扣积分"));
    w.EdtxfjetojfExit();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("输入的消费积分标准不合法！请检查。")});
}

TEST_F(BillEditTest, ReprintGoesToTheReceiptPrinter)
{
    const QString pdf = home->filePath(QStringLiteral("receipt.pdf"));
    // A printer name starting with "pdf:" sends the receipt to the file named after it, which lets
    // the test read what was printed.
    exec(QStringLiteral("update baseset set print_name = ?"), {QStringLiteral("pdf:") + pdf});
    // The amounts 120 + 30 make up the bill's 150, and they differ from each other and from the
    // points, so each can be looked for in the printed text.
    exec(QStringLiteral("update xfxx set sdjf = '15.5000', xj = '120.0000', czk = '30.0000' "
                        "where xfid = 'XF202405060001'"));
    Tfrmhyxf_sp_edit w;
    w.Lblxfdh->setText(QStringLiteral("XF202405060001"));
    // The panel may show another member than the bill's: the receipt names the bill's.
    w.Lblhykh->setText(QStringLiteral("8888"));
    w.Lblhyname->setText(QStringLiteral("别人"));
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.Edtxfjetojf->isEnabled());
    // An unsaved cashier is printed as typed, while an unsaved ratio has no effect: ratio 5 would
    // give 30 points, but the receipt must show the stored 15.5.
    w.Edtczy->setCurrentText(QStringLiteral("未保存的收银员"));
    w.Edtxfjetojf->setCurrentText(QStringLiteral("5")); // not saved: the stored points print
    w.BtnPrintClick();
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QStringLiteral("|")).toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    // Needs the pdftotext program on the machine; the final "-" makes it write the text to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const char *t : {"XF202405060001", "未保存的收银员", "1001", "张三", "150.00", "120.00", "30.00", "15.5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // The member's name comes from the bill's card number 1001, which gives 张三, and not from the
    // label filled above.
    EXPECT_FALSE(text.contains(QStringLiteral("别人")));
    // Printing reads the bill without saving it, so the points are the same afterwards.
    EXPECT_EQ(money(QStringLiteral("select sdjf from xfxx where xfid = 'XF202405060001'")),
              *Money::parse(QStringLiteral("15.5")));
}

} // namespace
