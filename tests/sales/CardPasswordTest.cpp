// Card password dialogs: which window opens with which labels, trimmed
// entries, unlimited retries, hashed and old clear passwords, a member gone.
#include "SalesFixture.h"

#include "client/members/MemberPassword.h"
#include "client/sales/CardPassword.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

using namespace kvtest;

namespace {

// Plays the user at the card password dialogs: a test stores a member row, puts the card number in
// Lblhykh, fills Edtpass and calls BtnOkClick directly. The outcome is read from two records, the
// window class names reported by the open hook and the message texts gathered by the fixture.
// share::CardPassForReturn is global and outlives a dialog, so its value carries over to the next
// one. The last test opens no dialog and checks the label filling and the discount rate.
class CardPasswordTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A fatal assertion in the base set-up leaves just that function, so without this check
        // the hook would be set on a half-built fixture.
        if (HasFatalFailure())
            return;
        kv::commands::setOpenHook([this](const QString &cls) { opened << cls; });
    }
    QStringList opened;
};

TEST_F(CardPasswordTest, DialogOpensItsWindowOnceAfterAnyNumberOfWrongEntries)
{
    Card c;
    c.hykh = QStringLiteral("8001");
    c.hyxm = QStringLiteral("张三");
    c.czk = QStringLiteral("金卡");
    c.hypass = kv::members::hashMemberPassword(QStringLiteral("abc"));
    addCard(c);
    // The dialog class and the return flag together choose the window: the count dialog leads to
    // Tfrmhyxf_jck for a sale and to Tfrmhyth for a return.
    struct Case {
        bool countDialog;
        bool forReturn;
        const char *window;
    } cases[] = {{false, false, "Tfrmhyxf"}, {true, false, "Tfrmhyxf_jck"}, {true, true, "Tfrmhyth"}};
    for (const Case &k : cases) {
        opened.clear();
        rec->sink.clear();
        share::CardPassForReturn = k.forReturn;
        std::unique_ptr<CardPasswordDialog> d;
        if (k.countDialog)
            d = std::make_unique<Tfrmhyxf_jck_pass>();
        else
            d = std::make_unique<Tfrmhyxf_czk_pass>();
        d->Lblhykh->setText(c.hykh);
        // A shorter entry, a longer one and an empty one show that the whole password is compared.
        // The same dialog takes them in turn, so no earlier failure may block the right entry
        // below.
        for (const char *wrong : {"ab", "abcd", ""}) {
            d->Edtpass->setText(QString::fromLatin1(wrong));
            d->BtnOkClick();
            EXPECT_EQ(d->Edtpass->text(), QString::fromLatin1(wrong)) << "the wrong entry stays for correction";
        }
        EXPECT_EQ(texts(), QStringList(3, QStringLiteral("会员密码不对，请重新输入！")));
        EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("密码错误"));
        EXPECT_TRUE(opened.isEmpty());
        d->Edtpass->setText(QStringLiteral("  abc "));
        d->BtnOkClick();
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(k.window)});
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
    }
}

TEST_F(CardPasswordTest, OldClearPasswordsAndEmptyPasswordsMatchAndAMissingMemberIsRefused)
{
    Card c;
    c.hykh = QStringLiteral("8002");
    c.hyxm = QStringLiteral("李四");
    c.czk = QStringLiteral("金卡");
    c.hypass = QStringLiteral("old");
    addCard(c);
    Tfrmhyxf_czk_pass d;
    d.Lblhykh->setText(c.hykh);
    d.Edtpass->setText(QStringLiteral("old"));
    d.BtnOkClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("Tfrmhyxf")});
    // The clear text let the member in once; afterwards the row has to hold a hash instead of
    // "old".
    EXPECT_TRUE(kv::members::isHashedPassword(one(QStringLiteral("select hypass from hyxx where hykh='8002'")).toString()));

    // A member without a password: an empty entry lets the return open.
    c.hykh = QStringLiteral("8003");
    c.hypass.clear();
    addCard(c);
    opened.clear();
    share::CardPassForReturn = true;
    Tfrmhyxf_jck_pass r;
    r.Lblhykh->setText(c.hykh);
    r.BtnOkClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("Tfrmhyth")});

    // The member row deleted meanwhile: refused, nothing opens.
    opened.clear();
    rec->sink.clear();
    exec(QStringLiteral("delete from hyxx where hykh='8003'"));
    Tfrmhyxf_jck_pass gone;
    // The number is still 8003 and the return flag is still set from the step above, which is why
    // the refusal speaks of a return.
    gone.Lblhykh->setText(c.hykh);
    gone.BtnOkClick();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员资料库中没有该会员资料，不能退货！")});
}

TEST_F(CardPasswordTest, LabelsOfTheNextWindowComeFromTheMemberRow)
{
    QDialog w;
    const char *names[] = {"Lblhykh", "Lblhyname", "Lblzkk", "Lblczk", "Lblknye", "Lblljxf", "Lblxfcs", "Lblhyzk",
                           "Lblxfdh", "Lblye_jf", "Lblsex", "Lblljczcs", "Lbljck", "Lblhyzt", "Lblsycs"};
    for (const char *n : names) {
        // The text "old" tells a label that was filled, even with an empty string, from one the
        // function left alone. The labels belong to w and go with it.
        auto *l = new QLabel(QStringLiteral("old"), &w);
        l->setObjectName(QLatin1String(n));
    }
    auto label = [&](const char *n) { return w.findChild<QLabel *>(QLatin1String(n))->text(); };
    kv::sales::MemberCard m;
    m.hykh = QStringLiteral("9");
    m.hyxm = QStringLiteral("王五");
    m.zkk = QStringLiteral("不使用");
    m.czk = QStringLiteral("金卡");
    m.jck = QStringLiteral("不使用");
    m.knye = M("160");
    m.ljxfje = M("12.345");
    m.ljxfcs = M("3");
    m.hyjf = M("7.25");
    kv::sales::fillCheckoutLabels(&w, m, M("1"), false);
    EXPECT_EQ(label("Lblknye"), QStringLiteral("160.00"));
    // 12.345 lies exactly between two cents and goes to the even one, 12.34.
    EXPECT_EQ(label("Lblljxf"), QStringLiteral("12.34"));
    EXPECT_EQ(label("Lblxfcs"), QStringLiteral("3"));
    EXPECT_EQ(label("Lblhyzk"), QStringLiteral("1"));
    EXPECT_EQ(label("Lblxfdh"), QString());
    EXPECT_EQ(label("Lblye_jf"), QStringLiteral("old"));
    // With true the balance label carries the points, 7.25 instead of 160.00, and its caption
    // changes to match.
    kv::sales::fillCheckoutLabels(&w, m, M("0.85"), true);
    EXPECT_EQ(label("Lblknye"), QStringLiteral("7.25"));
    EXPECT_EQ(label("Lblye_jf"), QStringLiteral("会员积分："));
    EXPECT_EQ(label("Lblhyzk"), QStringLiteral("0.85"));

    m.sycs = M("0.5");
    m.ljczcs = M("4");
    kv::sales::fillCountUseLabels(&w, m);
    EXPECT_EQ(label("Lblsycs"), QStringLiteral("0.5"));
    EXPECT_EQ(label("Lblljczcs"), QStringLiteral("4"));

    // The rate of a level without a row is 1; an unused level is 1.
    exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', '0.9000')"));
    EXPECT_EQ(*kv::sales::discountRate(db, QStringLiteral("银卡")), M("0.9"));
    EXPECT_EQ(*kv::sales::discountRate(db, QStringLiteral("铜卡")), M("1"));
    EXPECT_EQ(*kv::sales::discountRate(db, QStringLiteral("不使用")), M("1"));
}

} // namespace
