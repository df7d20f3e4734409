// Two tills installed from one disk image: one host name, two till names,
// each with its own home folder (settings and temp.mdb) and its own
// connection to the shop database. The lines each keeps while a sale, a
// return or a gift exchange is entered are its own: the other never shows,
// books or clears them.
#include "GiftFixture.h"
#include "support/Today.h"

#include "client/core/TillName.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/CardPassword.h"
#include "client/sales/CheckoutWindow.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftPicker.h"
#include "client/sales/MemberReturn.h"

#include <QLabel>
#include <QLineEdit>

using kv::Money;

namespace {

const QString kTillA = QStringLiteral("前台一");
const QString kTillB = QStringLiteral("前台二");

class TwoTillsTest : public kvtest::GiftTest {
protected:
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(otherHome.isValid());
        ASSERT_TRUE(QFile::copy(kv::paths::shipped(QStringLiteral("temp.mdb")),
                                otherHome.filePath(QStringLiteral("temp.mdb"))));
        homes[0] = home->path();
        homes[1] = otherHome.path();
        // Till A is the installed data module; till B has one of its own,
        // with its own shop connection and its own temp.mdb.
        modules[0] = DM;
        ASSERT_TRUE(DM->openScratchDatabase());
        other = std::make_unique<TDM>();
        other->FDCon1 = openSecond(QStringLiteral("till_b"));
        ASSERT_TRUE(other->isDatabaseOpen());
        other->FDCon2 = kv::db::openSqlite(QStringLiteral("till_b_scratch"), otherHome.filePath(QStringLiteral("temp.mdb")));
        ASSERT_TRUE(other->FDCon2.isOpen());
        modules[1] = other.get();
        // Each till's own setting; the host name is the same for both.
        for (int i = 0; i < 2; ++i) {
            kv::paths::setHome(homes[i]);
            ASSERT_TRUE(kv::client::writeTillNameSetting(i == 0 ? kTillA : kTillB));
        }
        asTill(0);
        ASSERT_EQ(kv::client::tillName(), kTillA);
        exec(QStringLiteral("update baseset set hyxf_money_select = 0, isprintxiaopiao = 0"));
    }
    void TearDown() override
    {
        asTill(0);
        if (DM && DM->FDCon2.isValid()) {
            DM->FDCon2.close();
            DM->FDCon2 = QSqlDatabase();
            QSqlDatabase::removeDatabase(TDM::kScratchConnection);
        }
        if (other) {
            other->FDCon2.close();
            other->FDCon2 = QSqlDatabase();
            other.reset();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("till_b_scratch"));
        QSqlDatabase::removeDatabase(QStringLiteral("till_b"));
        kvtest::GiftTest::TearDown();
    }
    // What runs next runs at till `i`: its data module (shop connection,
    // temp.mdb) and its home folder (its settings).
    void asTill(int i)
    {
        if (modules[i])
            DM = modules[i];
        kv::paths::setHome(homes[i]);
    }
    void goods(const QString &bh, const QString &spmc, const char *sj, int kcsl)
    {
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, sj, kcsl, lbid) values (?, ?, ?, '', ?, ?, 1)"),
             {bh, spmc, bh, QString::fromLatin1(sj), kcsl});
        exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values (?, ?, '', '甲', ?, 0)"),
             {bh, spmc, kcsl});
    }
    QStringList keysOf(const QString &sql, const QVariantList &binds = {})
    {
        QStringList out;
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, sql, binds));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Picks `qty` of the gift of picker row `row` through the exchange
    // window's add command.
    static void pick(Tfrmjf_to_lp &w, int row, const QString &qty)
    {
        kvtest::onNextModal([row, qty](QWidget *m) {
            auto *p = qobject_cast<Tfrmjf_to_lp_select *>(m);
            ASSERT_TRUE(p);
            p->DBGridEh1->setCurrentRow(row);
            kvtest::onNextModal([qty](QWidget *d) {
                auto *add = qobject_cast<Tfrmjf_to_lp_select_add *>(d);
                ASSERT_TRUE(add);
                add->Edtsl->setText(qty);
                add->BtnokClick();
                if (add->isVisible())
                    add->reject();
            });
            p->SubMenu_SelectClick();
            p->BtnokClick();
            if (p->isVisible())
                p->reject();
        });
        w.BtnAddSPClick();
    }
    static void lookUp(Tfrmjf_to_lp &w, const QString &hykh)
    {
        w.Edthykh->setText(hykh);
        w.EdthykhKeyPress();
    }

    QTemporaryDir otherHome;
    QString homes[2];
    TDM *modules[2] = {nullptr, nullptr};
    std::unique_ptr<TDM> other;
};

TEST_F(TwoTillsTest, AGiftPickedAtOneTillIsNeitherClearedNorShownAtTheOther)
{
    addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("100"));
    addPointsMember(QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("100"));
    const qint64 cup = putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"));
    putGift(QStringLiteral("G02"), QStringLiteral("雨伞"), 10, QStringLiteral("20"));

    // Till A picks two cups for 张三: pending jifen lines under A's key.
    Tfrmjf_to_lp a;
    a.show();
    QApplication::processEvents();
    lookUp(a, QStringLiteral("1001"));
    pick(a, 0, QStringLiteral("2"));
    ASSERT_EQ(a.DBGridEh1->rowCount(), 1);
    const QString keyA = a.exchangeKey();
    EXPECT_EQ(keyA, a.Lbllpdhid->text() + kTillA);
    EXPECT_EQ(keysOf(QStringLiteral("select jfid_bak from jifen")), QStringList{keyA});

    // Till B opens its exchange window (which clears what B left behind)
    // and picks an umbrella for 李四.
    asTill(1);
    Tfrmjf_to_lp b;
    b.show();
    QApplication::processEvents();
    const QString keyB = b.exchangeKey();
    EXPECT_EQ(keyB, b.Lbllpdhid->text() + kTillB);
    EXPECT_EQ(keysOf(QStringLiteral("select jfid_bak from jifen")), QStringList{keyA}) << "A's line is not B's to clear";
    EXPECT_TRUE(b.DBGridEh1->isEmpty());
    lookUp(b, QStringLiteral("1002"));
    pick(b, 1, QStringLiteral("1"));
    ASSERT_EQ(b.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(b.DBGridEh1->currentValue(QStringLiteral("spid")).toString(), QStringLiteral("G02"));
    kvtest::grab(&b, "exchange-till-b");
    asTill(0);
    a.reloadLines();
    ASSERT_EQ(a.DBGridEh1->rowCount(), 1) << "A's grid shows its own line only";
    kvtest::grab(&a, "exchange-till-a");

    // Till A completes its exchange: its two cups, nothing of B's.
    asTill(0);
    rec->sink.clear();
    a.BtnSureClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要给会员：张三，兑换表格中选中的商品吗？"),
                                    QStringLiteral("会员积分兑换商品成功！")}));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(40));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {cup}), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ?"), {keyB}), 1)
        << "B's pending line is still there";

    // Till B completes its own.
    asTill(1);
    rec->sink.clear();
    b.BtnSureClick();
    EXPECT_EQ(texts().value(1), QStringLiteral("会员积分兑换商品成功！"));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1002'")), Money::fromInt(80));
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where hykh = '1001' and spid = 'G01' and sl = 2")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where hykh = '1002' and spid = 'G02' and sl = 1")), 1);
}

TEST_F(TwoTillsTest, SalesAndReturnsOfTwoTillsKeepTheirLinesApart)
{
    goods(QStringLiteral("A01"), QStringLiteral("牙膏"), "10", 20);
    goods(QStringLiteral("B01"), QStringLiteral("毛巾"), "20", 20);
    addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("100"));
    exec(QStringLiteral("insert into jfmoney (jfmoney, isselect) values (10, 1)"));
    const QString spids[2] = {QStringLiteral("A01"), QStringLiteral("B01")};
    const kvtest::Today today;
    const auto firstOfDay = [](const QDate &day) {
        return QStringLiteral("XF") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001");
    };

    // Both tills open a sale and enter their own goods; each shows the
    // day's same next bill number and only its own line.
    std::unique_ptr<Tfrmhyxf> sales[2];
    for (int i = 0; i < 2; ++i) {
        asTill(i);
        kv::sales::MemberCard m;
        ASSERT_EQ(kv::sales::readMemberCard(DM->db(), QStringLiteral("0000"), &m), kv::sales::ReadStatus::Found);
        sales[i] = std::make_unique<Tfrmhyxf>();
        kv::sales::fillCheckoutLabels(sales[i].get(), m, Money::fromInt(1), true);
        sales[i]->show();
        QApplication::processEvents();
        EXPECT_EQ(sales[i]->Lblxfdh->text(), today.as(sales[i]->Lblxfdh->text(), firstOfDay));
        sales[i]->Edtspid->setText(spids[i]);
        sales[i]->EdtspidKeyPress();
    }
    for (int i = 0; i < 2; ++i) {
        asTill(i);
        sales[i]->reloadLines();
        ASSERT_EQ(sales[i]->DBGridEh1->rowCount(), 1) << i;
        EXPECT_EQ(sales[i]->DBGridEh1->currentValue(QStringLiteral("spid")).toString(), spids[i]);
        rec->sink.clear();
        sales[i]->BtnSaveClick();
        ASSERT_TRUE(sales[i]->posted()) << texts().join(QLatin1Char('|')).toStdString();
    }

    // Both tills open a member return and enter their own goods.
    std::unique_ptr<Tfrmhyth> returns[2];
    for (int i = 0; i < 2; ++i) {
        asTill(i);
        returns[i] = std::make_unique<Tfrmhyth>();
        returns[i]->Lblhykh->setText(QStringLiteral("1001"));
        returns[i]->Lblhyname->setText(QStringLiteral("张三"));
        returns[i]->Lblzkk->setText(QStringLiteral("无卡客户"));
        returns[i]->Lblhyzk->setText(QStringLiteral("1"));
        returns[i]->show();
        QApplication::processEvents();
        returns[i]->Edtspid->setText(spids[i]);
        returns[i]->EdtspidKeyPress();
    }
    for (int i = 0; i < 2; ++i) {
        asTill(i);
        returns[i]->reloadLines(false);
        ASSERT_EQ(returns[i]->DBGridEh1->rowCount(), 1) << i;
        EXPECT_EQ(returns[i]->DBGridEh1->currentValue(QStringLiteral("spid")).toString(), spids[i]);
        rec->sink.clear();
        returns[i]->BtnSaveClick();
        EXPECT_FALSE(returns[i]->isVisible()) << texts().join(QLatin1Char('|')).toStdString();
    }

    // Four bills, and every sold or returned line names the till it came from.
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select xfid, spid, sl, xfid_bak from xfsp order by id")));
    QStringList rows;
    while (q.next()) {
        const QString till = q.value(1).toString() == spids[0] ? kTillA : kTillB;
        EXPECT_EQ(q.value(3).toString(), q.value(0).toString() + till) << q.value(0).toString().toStdString();
        rows << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A01 1"), QStringLiteral("B01 1"), QStringLiteral("A01 -1"),
                                 QStringLiteral("B01 -1")}));
    EXPECT_EQ(count(QStringLiteral("select count(distinct xfid) from xfsp")), 4);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'A01'")), 20);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'B01'")), 20);
}

} // namespace
