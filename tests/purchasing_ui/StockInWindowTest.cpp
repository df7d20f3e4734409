// The stock-in slip window: a slip booked from picking to posting, part
// payments and the payment way, the checks of 完成 and 打印, the date
// change, reopening and closing with pending lines.
#include "UiFixture.h"
#include "support/Today.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/GoodsPickers.h"
#include "client/purchasing/LineDialogs.h"
#include "client/purchasing/ScratchLines.h"
#include "client/purchasing/SlipDialogs.h"
#include "client/purchasing/SlipEntry.h"
#include "client/purchasing/SlipLines.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace kvtest {
namespace {

// Records the messages and, when the posting's success is shown, reads on
// another connection what has been committed at that moment.
class CommitProbe : public kv::MessageSink {
public:
    CommitProbe(QSqlDatabase other, QLabel *number) : m_other(other), m_number(number) {}
    kv::MsgResult show(QWidget *, const kv::MsgRecord &msg) override
    {
        texts << msg.text;
        if (msg.text == kStockInSavedText || msg.text == kReturnSavedText) {
            committedSlips = kv::db::scalar(m_other, QStringLiteral("select count(*) from rkd where czy is not null"))
                                 .toInt();
            numberShown = m_number->text();
        }
        return msg.buttons == kv::MsgButtons::Ok ? kv::MsgResult::Ok : kv::MsgResult::Yes;
    }
    QStringList texts;
    int committedSlips = -1;
    QString numberShown;
private:
    QSqlDatabase m_other;
    QLabel *m_number;
};

class StockInWindowTest : public UiTest {
protected:
    // The date read once, before the window opens: the window's date is
    // that day, or a later one when the run crossed midnight since.
    const kvtest::Today readBefore;
    static QString number(const QDate &day, int seq = 1)
    {
        return kv::bills::formatBillNumber(kv::bills::kStockIn, day, seq);
    }
    // A number of the day read, for lines left before the window opens.
    QString today(int seq = 1) const { return number(readBefore.day(), seq); }
};

TEST_F(StockInWindowTest, AnOperatorBooksAStockInFromPickingToPosting)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    exec("update kcxx set jj = 8.5 where bh = '001'");
    addSupplier(QStringLiteral("甲供货商"), QStringLiteral("JGHS"));
    Tfrmcgrk w;
    w.show();
    const QDate day = readBefore.as(w.DTrkrq->date());
    EXPECT_EQ(w.Lblrkdh->text(), number(day));
    EXPECT_EQ(w.Cmbfkfs->currentText(), kPayNow);
    grab(&w, "cgrk_empty");

    // Supplier by its initials.
    w.Cmbgys->setEditText(QStringLiteral("GH"));
    w.CmbgysExit();
    EXPECT_EQ(w.Cmbgys->currentText(), QStringLiteral("甲供货商"));

    // Pick the goods: the line dialog proposes the preset price; 5 of them.
    onNextModal([this](QWidget *m) {
        auto *picker = qobject_cast<Tfrmrksp_select *>(m);
        ASSERT_NE(picker, nullptr);
        grab(picker, "rksp_select");
        onNextModal([](QWidget *d) {
            auto *dlg = qobject_cast<Tfrmrksp_select_add *>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Edtjhjg->text(), QStringLiteral("8.5"));
            EXPECT_EQ(dlg->Edtsumzje->text(), QStringLiteral("8.5"));
            grab(dlg, "rksp_select_add");
            dlg->Edtjhsl->setText(QStringLiteral("5"));
            dlg->EdtqtyExit();
            dlg->BtnokClick();
        });
        picker->SubMenu_SelectClick();
        EXPECT_EQ(picker->DBGridEh2->rowCount(), 1);
        picker->BtnokClick();
    });
    w.BtnAddSPClick();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->money(0, QStringLiteral("zje")), M("42.5"));
    EXPECT_EQ(kv::db::scalar(DM->FDCon2, QStringLiteral("select count(*) from templssp")).toInt(), 0);

    // Part payment of 20: on account, the way locked.
    onNextModal([](QWidget *m) {
        auto *dlg = qobject_cast<PartAmountDialog *>(m);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Lblyingfu->text(), QStringLiteral("42.50"));
        grab(dlg, "zhifubufen");
        dlg->Edtbenci->setText(QStringLiteral("20"));
        EXPECT_EQ(dlg->Lblweifu->text(), QStringLiteral("22.50"));
        dlg->BtnokClick();
    });
    w.BtnPartClick();
    EXPECT_EQ(w.Lblyifu->text(), QStringLiteral("20"));
    EXPECT_EQ(w.Cmbfkfs->currentText(), kOnAccount);
    EXPECT_FALSE(w.Cmbfkfs->isEnabled());
    const Memos memos = w.printMemos();
    EXPECT_EQ(memo(memos, "Meo_yfje"), QStringLiteral("42.50"));
    EXPECT_EQ(memo(memos, "Meo_yf"), QStringLiteral("20.00"));
    EXPECT_EQ(memo(memos, "Meo_wfje"), QStringLiteral("22.50"));
    EXPECT_EQ(memo(memos, "Meo_Hj"), QStringLiteral("肆拾贰元伍角整"));
    EXPECT_EQ(memo(memos, "Meo_Rkdh"), number(day));
    EXPECT_EQ(memo(memos, "Meo_czy"), op);
    w.Edtbz->setText(QStringLiteral("首批"));
    grab(&w, "cgrk_filled");

    // Complete: the success message comes once the slip is committed; the
    // number shown was taken at another till meanwhile, so the slip is
    // booked, and shown, under the next one.
    QSqlDatabase other = openSecond();
    exec("insert into rkd (rkid) values (?)", {number(day)}, other);
    CommitProbe probe(other, w.Lblrkdh);
    kv::setMessageSink(&probe);
    w.BtnSureClick();
    kv::setMessageSink(&rec->sink);
    EXPECT_EQ(probe.texts,
              (QStringList{QStringLiteral("入库单：") + number(day) + QStringLiteral("，保存后将不能再修改，是否确认？"),
                           kStockInSavedText}));
    EXPECT_EQ(probe.committedSlips, 1);
    EXPECT_EQ(probe.numberShown, number(day, 2));
    EXPECT_EQ(account(QStringLiteral("甲供货商")), QStringLiteral("42.5/20/22.5/0/0/0"));
    EXPECT_EQ(value("select bz from rkd where rkid = ?", {number(day, 2)}).toString(), QStringLiteral("首批"));
    EXPECT_EQ(stock("001"), 5);
    // Ready for the next slip; the date stays.
    EXPECT_EQ(w.Lblrkdh->text(), number(day, 3));
    EXPECT_TRUE(w.DBGridEh1->isEmpty());
    EXPECT_TRUE(w.Cmbgys->currentText().isEmpty());
    EXPECT_TRUE(w.Edtbz->text().isEmpty());
    EXPECT_EQ(w.Lblyifu->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.Cmbfkfs->isEnabled());
    EXPECT_EQ(w.Cmbfkfs->currentText(), kPayNow);
}

TEST_F(StockInWindowTest, PartPaymentSetsTheWayAndDeletingTheLastLineReleasesIt)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
    addSupplier(QStringLiteral("甲"));
    // Lines left under the number the window will show come back.
    pend(kStockInLines, today(), {line(QStringLiteral("001"), 1, "10"), line(QStringLiteral("002"), 1, "32.5")});
    Tfrmcgrk w;
    w.show();
    if (readBefore.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    auto partPay = [&](const char *amount) {
        onNextModal([amount](QWidget *m) {
            auto *dlg = qobject_cast<PartAmountDialog *>(m);
            ASSERT_NE(dlg, nullptr);
            dlg->Edtbenci->setText(QString::fromLatin1(amount));
            dlg->BtnokClick();
        });
        w.BtnPartClick();
    };
    partPay("42.5");
    EXPECT_EQ(w.Cmbfkfs->currentText(), kPayNow);
    EXPECT_FALSE(w.Cmbfkfs->isEnabled());
    partPay("40");
    EXPECT_EQ(w.Cmbfkfs->currentText(), kOnAccount);
    EXPECT_EQ(w.Lblyifu->text(), QStringLiteral("40"));

    // Lines deleted after the part payment: complete and print refuse, and
    // the part payment dialog opens again.
    w.Cmbgys->setEditText(QStringLiteral("甲"));
    w.DBGridEh1->locate(QStringLiteral("spid"), QStringLiteral("002"));
    w.BtnDeleteSPClick();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    for (auto command : {&SlipEntryWindow::BtnSureClick, &SlipEntryWindow::BtnPrintSPClick}) {
        rec->sink.clear();
        bool reopened = false;
        onNextModal([&reopened](QWidget *m) {
            reopened = qobject_cast<PartAmountDialog *>(m) != nullptr;
            m->close();
        });
        (w.*command)();
        EXPECT_TRUE(reopened);
        EXPECT_EQ(texts(), QStringList{QStringLiteral("部分付款金额不能大于总应付金额！")});
        EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("错误"));
    }
    EXPECT_EQ(count("select count(*) from rkd"), 0);
    w.BtnDeleteSPClick();
    EXPECT_TRUE(w.DBGridEh1->isEmpty());
    EXPECT_TRUE(w.Cmbfkfs->isEnabled());
    EXPECT_EQ(w.Cmbfkfs->currentText(), kPayNow);
    EXPECT_EQ(w.Lblyifu->text(), QStringLiteral("0"));
}

TEST(PartAmountDialogs, AreWideEnoughForTheirWholeCaption)
{
    // A desktop's title bar draws the caption bold at 11 points and keeps
    // about 100 pixels for the window's icon, its close button and margins;
    // a caption that does not fit is cut ("采购入库--向… 支付部分款"). Both
    // dialogs are wide enough for theirs, with a shop's largest figures.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(11);
    const QFontMetrics title(titleFont);
    for (const bool stockIn : {true, false}) {
        SCOPED_TRACE(stockIn ? "payment" : "refund");
        std::unique_ptr<PartAmountDialog> dlg;
        if (stockIn)
            dlg = std::make_unique<Tfrmzhifubufen>();
        else
            dlg = std::make_unique<Tfrmtuikuanbufen>();
        dlg->setSlip(QStringLiteral("RK202612170001"), M("123456789012.34"), QStringLiteral("0"));
        dlg->show();
        QApplication::processEvents();
        const QString caption = dlg->windowTitle();
        EXPECT_EQ(caption, stockIn ? QStringLiteral("采购入库--向供货商支付部分款") : QStringLiteral("采购退货--供货商部分退款"));
        EXPECT_GE(dlg->width(), title.horizontalAdvance(caption) + 100) << dlg->width();
        grab(dlg.get(), stockIn ? "zhifubufen_wide" : "tuikuanbufen_wide");
    }
}

TEST_F(StockInWindowTest, CompleteChecksSupplierAndLines)
{
    addSupplier(QStringLiteral("甲"));
    Tfrmcgrk w;
    w.show();
    struct Case {
        const char *supplier;
        const char *message;
        const char *caption;
    } cases[] = {
        {"  ", "请选择供货商！", "提示"},
        {"不存在的供货商", "所填写的供货商不存在！", "错误"},
        {"甲", "还没有选择入库明细商品！", "提示"},
    };
    for (const Case &c : cases) {
        rec->sink.clear();
        w.Cmbgys->setEditText(QString::fromUtf8(c.supplier));
        w.BtnSureClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(rec->sink.shown.value(0).caption, QString::fromUtf8(c.caption));
    }
    rec->sink.clear();
    w.BtnPrintSPClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有要打印的入库明细数据！")});

    // Lines whose total would pass the money type: neither a part payment
    // nor the save computes with it.
    addGoods(QStringLiteral("001"), QStringLiteral("玉器"));
    pend(kStockInLines, w.Lblrkdh->text(),
         {line(QStringLiteral("001"), 1, "900000000000000"), line(QStringLiteral("001"), 1, "900000000000000")});
    w.loadLines();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    const QString beyond =
        QStringLiteral("本单商品的合计金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！");
    for (auto command : {&SlipEntryWindow::BtnPartClick, &SlipEntryWindow::BtnSureClick}) {
        rec->sink.clear();
        bool opened = false; // a window computing with the total
        QTimer::singleShot(0, [&opened] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
        (w.*command)();
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_EQ(texts(), QStringList{beyond});
    }
    EXPECT_EQ(count("select count(*) from rkd"), 0);
}

// A slip that would take the supplier's payable past the money type: the
// refusal names it, nothing is saved, and the slip stays as entered.
TEST_F(StockInWindowTest, ASaveBeyondTheSuppliersAccountIsRefusedAndTheSlipStays)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addSupplier(QStringLiteral("甲"));
    exec("insert into ghsyfyt (ghs, yfje) values ('甲', 922337203685477)");
    Tfrmcgrk w;
    w.show();
    const QDate day = readBefore.as(w.DTrkrq->date());
    pend(kStockInLines, number(day), {line(QStringLiteral("001"), 1, "0.01")});
    w.loadLines();
    w.Cmbgys->setEditText(QStringLiteral("甲"));
    rec->sink.clear();
    w.BtnSureClick();
    EXPECT_EQ(texts(),
              (QStringList{QStringLiteral("入库单：") + number(day) + QStringLiteral("，保存后将不能再修改，是否确认？"),
                           QStringLiteral("供货商【甲】的应付金额超出了本软件能计算的范围（-922337203685477～"
                                          "922337203685477），不能保存！")}));
    EXPECT_EQ(count("select count(*) from rkd"), 0);
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("922337203685477/0/0/0/0/0"));
    EXPECT_EQ(stock("001"), 0);
    EXPECT_EQ(w.Lblrkdh->text(), number(day));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.Cmbgys->currentText(), QStringLiteral("甲"));
}

TEST_F(StockInWindowTest, DateChangeMovesTheLinesAndOpeningDropsStaleOnes)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    const QString stale = kv::bills::formatBillNumber(kv::bills::kStockIn, QDate(2018, 1, 1), 1);
    pend(kStockInLines, stale, {line(QStringLiteral("001"), 7, "1")});
    pend(kStockInLines, today(), {line(QStringLiteral("001"), 2, "1")});
    pend(kStockInLines, today(), {line(QStringLiteral("001"), 9, "1")}, QStringLiteral("TILL2"));
    Tfrmcgrk w;
    w.show();
    if (readBefore.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    EXPECT_EQ(count("select count(*) from rkinfo where rkid_bak = ?", {stale + till}), 0);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);
    const QDate back(2018, 10, 8);
    w.DTrkrq->setDate(back);
    EXPECT_EQ(w.Lblrkdh->text(), QStringLiteral("RK201810080001"));
    EXPECT_EQ(w.Lblfkdh->text(), QStringLiteral("FK201810080001"));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(count("select count(*) from rkinfo where rkid = 'RK201810080001' and rkid_bak = ?",
                    {QStringLiteral("RK201810080001") + till}),
              1);
    // The other till's line stays where it was.
    EXPECT_EQ(count("select count(*) from rkinfo where rkid_bak = ?", {today() + QStringLiteral("TILL2")}), 1);
}

TEST_F(StockInWindowTest, ClosingWithLinesAsksWhatToDoWithThem)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    pend(kStockInLines, today(), {line(QStringLiteral("001"), 2, "1")});
    {
        Tfrmcgrk w;
        w.show();
        if (readBefore.changed())   // the window opened on the next day
            GTEST_SKIP() << kvtest::kDayChanged;
        answer({kv::MsgResult::Cancel});
        EXPECT_FALSE(w.close());
        EXPECT_EQ(lastText(), QStringLiteral("当前入库单据还未保存，是否要保存？"));
        EXPECT_EQ(count("select count(*) from rkinfo"), 1);
        answer({kv::MsgResult::No});
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(count("select count(*) from rkinfo"), 0);
}

// With the keyboard: leaving a supplier or category box with Tab puts the
// name the typed initials stand for (the box's exit check runs on the real
// focus change), and Enter goes from the note on to the commands.
TEST_F(StockInWindowTest, LeavingTheBoxesWithTheKeyboard)
{
    addSupplier(QStringLiteral("甲供货商"), QStringLiteral("JGHS"));
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    exec("insert into splb (lb_name, pid, pyjm) values ('茶叶类', 0, 'CYL')");
    bookStockIn(QStringLiteral("RK201810010001"), QStringLiteral("甲供货商"), {line(QStringLiteral("001"), 3, "8")});
    Tfrmcgrk stockIn;
    Tfrmcgth back;
    for (SlipEntryWindow *w : {static_cast<SlipEntryWindow *>(&stockIn), static_cast<SlipEntryWindow *>(&back)}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        w->show();
        typeInto(w->Cmbgys, QStringLiteral("GH"));
        press(Qt::Key_Tab);
        EXPECT_EQ(w->Cmbgys->currentText(), QStringLiteral("甲供货商"));
        EXPECT_EQ(focused(), w->CmbWay->objectName());
        typeInto(w->Edtbz, QStringLiteral("x"));
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), QStringLiteral("BtnAddSP"));
        w->hide();
    }
    // A quote in the return slip's supplier box is refused and the focus stays.
    back.show();
    typeInto(back.Cmbgys, QStringLiteral("J'"));
    rec->sink.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("供货商名称栏里不能出现引号，否则无法快速查找！")});
    EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("定位失败"));
    EXPECT_EQ(focused(), QStringLiteral("Cmbgys"));
    back.hide();

    // The picker's category box and the purchase history's supplier box.
    share::StockInSlipNo = today();
    Tfrmrksp_select picker;
    picker.show();
    typeInto(picker.Cmbsplb, QStringLiteral("CY"));
    press(Qt::Key_Tab);
    EXPECT_EQ(picker.Cmbsplb->currentText(), QStringLiteral("茶叶类"));
    picker.hide();
    share::HistoryKey = QStringLiteral("001");
    Tfrmrksp_select_rkinfo history;
    history.show();
    typeInto(history.Cmbghs, QStringLiteral("JG"));
    press(Qt::Key_Tab);
    EXPECT_EQ(history.Cmbghs->currentText(), QStringLiteral("甲供货商"));
    EXPECT_EQ(history.DBGridEh1->rowCount(), 1);
    grab(&history, "rksp_select_rkinfo");
}

// The line editor on a line of the slip: leaving the price box only checks
// it; 确定 writes the line as shown.
TEST_F(StockInWindowTest, TheLineEditorLeavesTheFiguresWhenOnlyThePriceChanges)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    pend(kStockInLines, today(), {line(QStringLiteral("001"), 3, "10", "0.9")});
    Tfrmcgrk w;
    w.show();
    if (readBefore.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    onNextModal([](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmrksp_select_edit *>(m);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改入库商品信息"));
        typeInto(dlg->Edtjhjg, QStringLiteral("12"));
        press(Qt::Key_Tab);
        EXPECT_EQ(dlg->Edtjhjg->text(), QStringLiteral("12"));
        EXPECT_EQ(dlg->Edtzhehoudj->text(), QStringLiteral("9"));
        EXPECT_EQ(dlg->Edtsumzje->text(), QStringLiteral("27"));
        dlg->BtnokClick();
    });
    w.BtnEdtSPClick();
    const auto lines = readPendingLines(db, kStockInLines, today(), till);
    ASSERT_TRUE(lines && lines->size() == 1);
    EXPECT_EQ(lines->first().values.price, M("12"));
    EXPECT_EQ(lines->first().values.unitPrice, M("9"));
    EXPECT_EQ(lines->first().values.amount, M("27"));
    EXPECT_EQ(w.DBGridEh1->money(0, QStringLiteral("jhj")), M("12"));
}

// A picked line that went from the scratch file meanwhile: its editor says
// so and closes, a deletion says so, and the picker reads its lines again.
TEST_F(StockInWindowTest, APickedLineGoneMeanwhileIsToldAndThePickerReadsItsLinesAgain)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
    share::StockInSlipNo = today();
    Tfrmrksp_select picker;
    picker.show();
    const auto twoLines = [&] {
        for (const char *spid : {"001", "002"})
            ASSERT_TRUE(scratch::append(DM->FDCon2, line(QLatin1String(spid), 2, "8")).ok());
        picker.loadPicked();
        picker.DBGridEh2->setCurrentRow(picker.DBGridEh2->rowCount() - 1);
        rec->sink.clear();
    };
    const auto lose = [&] {
        QSqlQuery q(DM->FDCon2);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from templssp where id = ?"),
                                 {picker.DBGridEh2->currentValue(QStringLiteral("id"))}));
    };
    const auto left = [&] { return kv::db::scalar(DM->FDCon2, QStringLiteral("select group_concat(spid || ':' || sl) "
                                                                             "from templssp")).toString(); };

    twoLines();
    onNextModal([&](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmrksp_select_edit *>(m);
        ASSERT_NE(dlg, nullptr);
        dlg->Edtjhsl->setText(QStringLiteral("5"));
        lose();
        dlg->BtnokClick();
        EXPECT_FALSE(dlg->isVisible()) << "the editor closes";
        if (dlg->isVisible())
            dlg->reject();
    });
    picker.SubMenu_EditClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有要修改入库明细商品！")});
    EXPECT_EQ(picker.DBGridEh2->rowCount(), 1);
    EXPECT_EQ(left(), QStringLiteral("001:2"));

    twoLines();
    lose();
    picker.SubMenu_DeleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除当前明细商品？"), QStringLiteral("表格里没有可删除的明细数据！")}));
    EXPECT_EQ(picker.DBGridEh2->rowCount(), 2);
    EXPECT_EQ(left(), QStringLiteral("001:2,001:2"));
}

} // namespace
} // namespace kvtest
