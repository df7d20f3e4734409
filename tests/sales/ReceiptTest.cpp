// Receipts: the memo values of the consumption and count-card receipts,
// the reprint of a stored bill, and the printer fallback.
#include "SalesFixture.h"

#include "client/sales/SaleReceipts.h"

using namespace kvtest;
using kv::sales::ReceiptForm;

namespace {

// Each test starts with one stored-value member, one stored bill with two goods lines, and the
// shop's receipt texts. The second title and second closing line are left blank, so empty settings
// are covered as well.
class ReceiptTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // Stops when the base fixture could not be prepared, since the settings and inserts below
        // need its database.
        if (HasFatalFailure())
            return;
        setting(QStringLiteral("printtitle"), QStringLiteral("快乐小店"));
        setting(QStringLiteral("printtitle2"), QString());
        setting(QStringLiteral("printend1"), QStringLiteral("谢谢惠顾"));
        setting(QStringLiteral("printend2"), QString());
        Card c;
        c.hykh = QStringLiteral("6001");
        c.hyxm = QStringLiteral("赵六");
        c.czk = QStringLiteral("金卡");
        addCard(c);
        // The figures belong together: 20 in cash and 30 from the card make the 50 received, and
        // 17.70 at a rate of 10 gives the 1.77 points.
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, xj, czk, sdjf, czy, bz, jf_bl) values "
                            "('XF202401150003', '6001', '2024-01-15 10:00:00', '17.7000', '50.0000', '20.0000', "
                            "'30.0000', '1.7700', '收银员甲', '', '10')"));
        for (const auto &l : {QStringList{"A01", "苹果", "8.4000", "2", "8.4000"}, QStringList{"B02", "香蕉", "9.3000", "1", "9.3000"}})
            exec(QStringLiteral("insert into xfsp (xfid, hykh, spid, spmc, zhdj, sl, hjje) values ('XF202401150003', "
                                "'6001', ?, ?, ?, ?, ?)"),
                 {l[0], l[1], l[2], l[3], l[4]});
    }
};

TEST_F(ReceiptTest, StoredSaleReprintsWithTheBookedSplitAndTheReprintingOperator)
{
    QString error, printName;
    // The operator passed in differs from the one stored with the bill, so the memo shows which of
    // them is printed.
    auto rep = kv::sales::storedBillReceipt(db, QStringLiteral("XF202401150003"), QStringLiteral("店长"),
                                            ReceiptForm::ByMemberCard, &error, &printName);
    ASSERT_TRUE(rep) << error.toStdString();
    EXPECT_EQ(rep->tmpl().name, QStringLiteral("ConsumptionReceipt"));
    // Meo_hjsl is the sum of the quantities, 2 + 1 = 3. Amounts stored with four decimals appear
    // with two, so 17.7000 becomes 17.70. Memo18 is the caption of the change, and it stays blank
    // together with Meo_zlk on a reprint.
    struct Memo {
        const char *name;
        const char *text;
    } memos[] = {{"Meo_title1", "快乐小店"}, {"Meo_title2", ""},         {"Meo_xfdh", "XF202401150003"},
                 {"Meo_czy", "店长"},        {"Meo_hykh", "6001"},       {"Meo_hyxm", "赵六"},
                 {"Meo_hjsl", "3"},          {"Meo_ysk", "17.70"},       {"Meo_ssk", "50.00"},
                 {"Memo18", ""},             {"Meo_zlk", ""},            {"Meo_xjzf", "20.00"},
                 {"Meo_czkzf", "30.00"},     {"Meo_bcjf", "1.77"},       {"Meo_end1", "谢谢惠顾"}};
    for (const Memo &m : memos)
        EXPECT_EQ(rep->memoText(QLatin1String(m.name)), QString::fromUtf8(m.text)) << m.name;

    // Printed through the PDF redirect: the lines and the figures are on paper.
    const QString pdf = home.filePath(QStringLiteral("r.pdf"));
    QString warning;
    ASSERT_TRUE(kv::sales::printReceipt(*rep, QStringLiteral("pdf:") + pdf, &warning, &error)) << error.toStdString();
    EXPECT_TRUE(warning.isEmpty());
    const QString text = pdfText(pdf);
    for (const char *s : {"苹果", "香蕉", "17.70", "8.40", "9.30", "XF202401150003", "店长"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("找零款："))) << "no change on a reprint";
}

TEST_F(ReceiptTest, CountCardMemberGetsTheCountReceiptAndAMissingBillIsReported)
{
    // Turns the same member into a count-card member. The form is chosen from the member's card as
    // it is now, so this change decides which receipt the next bill gets.
    exec(QStringLiteral("update hyxx set czk='不使用', jck='十次卡', sycs='7.5000', ljxfcs=9 where hykh='6001'"));
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, xfje, sdjf, czy, bz) values ('XF202401150004', '6001', "
                        "'2024-01-15 11:00:00', '2.0000', '10.0000', '甲', '洗车')"));
    QString error;
    auto rep = kv::sales::storedBillReceipt(db, QStringLiteral("XF202401150004"), QStringLiteral("乙"),
                                            ReceiptForm::ByMemberCard, &error);
    ASSERT_TRUE(rep) << error.toStdString();
    EXPECT_EQ(rep->tmpl().name, QStringLiteral("CountCardReceipt"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_jcklx")), QStringLiteral("十次卡"));
    // Counts lose their trailing zeros, unlike amounts: 7.5000 becomes 7.5, and the bill's 2.0000
    // becomes 2. The remaining and total uses come from the member's row, the uses of this visit
    // from the bill.
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_sycs")), QStringLiteral("7.5"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_ljxfcs")), QStringLiteral("9"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_bcxfcs")), QStringLiteral("2"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_bcsdjf")), QStringLiteral("10"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_bz")), QStringLiteral("洗车"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_czy")), QStringLiteral("乙"));

    // The consumption form can be asked for explicitly.
    rep = kv::sales::storedBillReceipt(db, QStringLiteral("XF202401150003"), QStringLiteral("乙"), ReceiptForm::Consumption,
                                       &error);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->tmpl().name, QStringLiteral("ConsumptionReceipt"));

    // An unknown bill gives a null result, and the error names the number so the user can see
    // which one was not found.
    EXPECT_FALSE(kv::sales::storedBillReceipt(db, QStringLiteral("XF209901010001"), QStringLiteral("乙"),
                                              ReceiptForm::ByMemberCard, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("XF209901010001")));
}

TEST_F(ReceiptTest, SettlementCopyPrintsTheChangeAndAnUnknownPrinterFallsBackToTheDefault)
{
    kv::sales::SalesSettings s;
    ASSERT_TRUE(kv::sales::readSalesSettings(db, &s));
    kv::sales::ConsumptionReceiptData d;
    // 100 received less 88.5 due leaves 11.5 in change. The stored-value part is not set and
    // prints as 0.00, not as a blank.
    d.due = M("88.5");
    d.received = M("100");
    d.change = M("11.5");
    d.cash = M("88.5");
    // Built from figures in memory without a stored bill, which is why this copy can show the
    // change that a reprint leaves out.
    auto rep = kv::sales::consumptionReceipt(s, d, true);
    EXPECT_EQ(rep.memoText(QStringLiteral("Meo_ssk")), QStringLiteral("100.00"));
    EXPECT_EQ(rep.memoText(QStringLiteral("Meo_zlk")), QStringLiteral("11.50"));
    EXPECT_EQ(rep.memoText(QStringLiteral("Memo18")), QStringLiteral("找零款："));
    EXPECT_EQ(rep.memoText(QStringLiteral("Meo_czkzf")), QStringLiteral("0.00"));

    QString warning, error;
    // Written with doubled backslashes, the name is a network printer path that this machine is
    // not expected to know.
    const bool printed = kv::sales::printReceipt(rep, QStringLiteral("\\\\SHOP-PC\\POS58"), &warning, &error);
    // The warning is checked before the result, because it is due whether or not the default
    // printer then works.
    EXPECT_EQ(warning, QStringLiteral("找不到小票打印机“\\\\SHOP-PC\\POS58”，小票改在默认打印机上打印。"));
    if (!printed) // no printer installed on this machine: the default printer was tried
        EXPECT_EQ(error, QStringLiteral("没有安装打印机。"));
}

} // namespace
