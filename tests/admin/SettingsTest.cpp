// System settings and company information: each page writes only its own
// columns, the refusals, the reader page's test-before-save, the caption.
#include "AdminFixture.h"

#include "client/admin/SettingsStore.h"
#include "client/admin/SettingsWindows.h"
#include "client/core/CardReader.h"
#include "client/mainwin/MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace kvtest;
using namespace kv::admin;

namespace {

// Shared ground for the settings tests: a fixed printer list and a simulated card reader take the
// place of the machine's own, then each test fills the boxes of a window, calls its slots directly
// and reads the baseset columns back. Both replacements are process-wide, so they are put in place
// before a window is built and taken out again after each test.
class SettingsTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        Tfrmsystemset::setPrinterSource([] {
            return Tfrmsystemset::Printers{{QStringLiteral("Office"), QStringLiteral("POS-58")}, QStringLiteral("POS-58")};
        });
        // The raw pointer is taken before the move, because sim gives the device up two steps
        // later. Tests use it to set connected and to read the recorded port, baud and call count.
        auto sim = std::make_unique<kv::SimulatedCardReader>();
        reader = sim.get();
        kv::CardReader::instance().setDevice(std::move(sim));
    }
    // Undoes the set-up in reverse order, so that the next test doesn't inherit the printer list
    // or the device.
    void TearDown() override
    {
        Tfrmsystemset::setPrinterSource({});
        kv::CardReader::instance().setDevice(nullptr);
        AdminTest::TearDown();
    }
    // A column name can't be bound as a parameter, so it goes into the SQL text; pass only
    // literals. Everything is compared as text, so a stored 1 reads "1", and a NULL can't be told
    // from an empty string.
    QString text(const char *column) { return value(QStringLiteral("select `%1` from baseset").arg(QLatin1String(column))).toString(); }
    // Not owned here; it points to the device handed over in SetUp and must not be used once
    // TearDown has replaced that.
    kv::SimulatedCardReader *reader = nullptr;
};

} // namespace

TEST_F(SettingsTest, ReceiptPageKeepsBlanksOfTheLinesAndPreselectsTheDefaultPrinter)
{
    {
        Tfrmsystemset w;
        w.show();
        EXPECT_EQ(w.PageControl1->currentIndex(), 0);
        EXPECT_EQ(w.CmbPrinters->count(), 2);
        EXPECT_EQ(w.CmbPrinters->currentText(), QStringLiteral("POS-58"));   // print_name empty
        w.Chk_Select_Pos_Printer->setChecked(true);
        w.Edttitle_1->setText(QStringLiteral("  欢迎光临  "));
        w.Edtend_2->setText(QStringLiteral(" 谢谢 "));
        // The name is typed, not picked, so the save has to take the edit text and not the list
        // index. Its outer blanks are trimmed, unlike those of the receipt lines.
        w.CmbPrinters->setEditText(QStringLiteral("  Gone printer  "));
        w.BtnXiaoPiao_SaveClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("小票打印及相关参数保存成功！")});
        EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("成功"));
        kvtest::grab(&w, QStringLiteral("settings-receipt"));
    }
    EXPECT_EQ(text("printtitle"), QStringLiteral("  欢迎光临  "));
    EXPECT_EQ(text("printend2"), QStringLiteral(" 谢谢 "));
    EXPECT_EQ(text("print_name"), QStringLiteral("Gone printer"));
    EXPECT_EQ(text("isprintxiaopiao"), QStringLiteral("1"));
    // A printer no longer installed still shows, and is kept.
    Tfrmsystemset w;
    w.show();
    EXPECT_EQ(w.CmbPrinters->currentText(), QStringLiteral("Gone printer"));
}

TEST_F(SettingsTest, OtherPageRefusesZeroAndOverlongLengthsAndSetsTheCaption)
{
    // The null works as a marker: a refused save that still wrote the page would fill it, and the
    // count in the loop below would drop from 1 to 0.
    exec(QStringLiteral("update baseset set gs_name = '星光商店', spid_length = null"));
    // Built before the save, so the title checked at the end must have been refreshed while the
    // main window was already there.
    TfrmMain main(false);
    Tfrmsystemset w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    kvtest::grab(&w, QStringLiteral("settings-other"));
    EXPECT_EQ(w.spid_len_Edt->text(), QStringLiteral("0"));   // no length stored
    struct Case {
        const char *goods;
        const char *card;
        const char *text;
        QLineEdit *Tfrmsystemset::*focus;
    };
    // Each case spoils one box and leaves the other valid. 19 is the first length past the limit,
    // and "00" shows that the number is judged, not the text.
    const Case cases[] = {
        {"0", "6", "商品编号位数不能为零！", &Tfrmsystemset::spid_len_Edt},
        {"19", "6", "商品编号位数不能大于18位！", &Tfrmsystemset::spid_len_Edt},
        {"8", "00", "会员卡号位数不能为零！", &Tfrmsystemset::hyid_len_Edt},
        {"8", "99", "会员卡号位数不能大于18位！", &Tfrmsystemset::hyid_len_Edt},
    };
    for (const Case &c : cases) {
        // Without this, texts() would still hold the message of the previous case.
        rec->sink.clear();
        w.spid_len_Edt->setText(QString::fromLatin1(c.goods));
        w.hyid_len_Edt->setText(QString::fromLatin1(c.card));
        w.BitBtn3Click();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.text)}) << c.goods << " " << c.card;
        // value(0) yields a default entry when no message was shown, so the case fails and the
        // loop carries on.
        EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("提醒"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from baseset where spid_length is null")), 1);
    }
    // Only digits are typed; an emptied box reads "4" once it is left.
    w.spid_len_Edt->setText(QString());
    // Called by hand, since setText() doesn't move the focus.
    w.spid_len_EdtExit();
    EXPECT_EQ(w.spid_len_Edt->text(), QStringLiteral("4"));
    EXPECT_EQ(w.spid_len_Edt->maxLength(), 2);
    rec->sink.clear();
    // 18 is the highest accepted length, the counterpart of the refused 19.
    w.hyid_len_Edt->setText(QStringLiteral("18"));
    w.Edtsoftname->setText(QStringLiteral("  星光会员  "));
    w.Chkmrtx_alert->setChecked(true);
    w.Cmbmrtx_show_index->setCurrentIndex(3);
    w.Chk_Auto_hykh->setChecked(true);
    w.BitBtn3Click();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("其它参数保存成功！")});
    EXPECT_EQ(text("softname"), QStringLiteral("星光会员"));
    EXPECT_EQ(text("spid_length"), QStringLiteral("4"));
    EXPECT_EQ(text("hyid_length"), QStringLiteral("18"));
    EXPECT_EQ(text("mrsjtx_alert"), QStringLiteral("1"));
    EXPECT_EQ(text("mrtx_show_index"), QStringLiteral("3"));
    EXPECT_EQ(text("is_auto_hykh"), QStringLiteral("1"));
    // The title joins the trimmed softname just saved, four blanks and the gs_name stored at the
    // start in brackets.
    EXPECT_EQ(main.windowTitle(), QStringLiteral("星光会员    [星光商店]"));
}

TEST_F(SettingsTest, TwoTillsSavingDifferentPagesKeepBothValues)
{
    // Opened before the other till writes, so its boxes hold old values. A save of the whole row
    // would put those back over the new ones.
    Tfrmsystemset w;
    w.show();
    // Meanwhile another till saves the company and the reader settings, and
    // the daily reminders store their thresholds.
    QSqlDatabase other = openSecond();
    QSqlQuery q = kv::db::query(other);
    ASSERT_TRUE(saveCompanyInfo(other, QStringLiteral("别处"), QStringLiteral("王"), QString(), QString()).ok());
    ASSERT_TRUE(saveCardReaderSettings(other, true, 3, 9600).ok());
    ASSERT_TRUE(saveDailyReminderSettings(other, true, 50, 3, 10).ok());
    w.Edttitle_1->setText(QStringLiteral("标题"));
    w.BtnXiaoPiao_SaveClick();
    // The receipt page leaves the start-up box (another page's) alone.
    EXPECT_EQ(text("mrsjtx_alert"), QStringLiteral("1"));
    // Both lengths must lie within 1 to 18, or the page refuses the save.
    w.spid_len_Edt->setText(QStringLiteral("5"));
    w.hyid_len_Edt->setText(QStringLiteral("7"));
    w.BitBtn3Click();
    EXPECT_EQ(text("printtitle"), QStringLiteral("标题"));
    EXPECT_EQ(text("spid_length"), QStringLiteral("5"));
    EXPECT_EQ(text("gs_name"), QStringLiteral("别处"));
    EXPECT_EQ(text("gs_fr"), QStringLiteral("王"));
    EXPECT_EQ(text("Is_IC_Read"), QStringLiteral("1"));
    EXPECT_EQ(text("IC_Ckh"), QStringLiteral("3"));
    EXPECT_EQ(text("IC_Btl"), QStringLiteral("9600"));
    EXPECT_EQ(text("mrtx_knye"), QStringLiteral("50"));
    EXPECT_EQ(text("mrtx_srtx"), QStringLiteral("10"));
    // The other page owns the start-up box and stores what it shows.
    EXPECT_EQ(text("mrsjtx_alert"), QStringLiteral("0"));
}

TEST_F(SettingsTest, ReaderPageSavesOnlyAfterASuccessfulTest)
{
    Tfrmsystemset w;
    w.show();
    EXPECT_FALSE(w.Btn_IC_Save->isEnabled());
    EXPECT_FALSE(w.BtnTest->isEnabled());
    // click() also emits clicked(), as a user's click does; setChecked() would emit only
    // toggled().
    w.Chk_IC_Read->click();
    EXPECT_TRUE(w.BtnTest->isEnabled());
    // An emptied or silly baud box is refused before the reader is touched.
    for (const char *baud : {"", "0", "99999999"}) {
        rec->sink.clear();
        w.Cmbbtl->setEditText(QString::fromLatin1(baud));
        w.BtnTestClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入正确的波特率（1~4000000）！")}) << baud;
    }
    EXPECT_EQ(reader->initCalls, 0);
    // A failed test keeps the button off.
    reader->connected = false;
    rec->sink.clear();
    // Index 2 is expected as port 2 in the reader and as "2" in IC_Ckh, so the index is used
    // without an offset.
    w.Cmbckh->setCurrentIndex(2);
    w.Cmbbtl->setEditText(QStringLiteral("19200"));
    w.BtnTestClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("IC卡读卡器初始化错误，请检查读卡器\r\r是否连接或所选串口被占用？")});
    EXPECT_FALSE(w.Btn_IC_Save->isEnabled());
    // The values of the window, not the stored ones, are tested.
    reader->connected = true;
    rec->sink.clear();
    // Same port and baud as in the failed attempt; only the connection differs, so that alone
    // enables the save.
    w.BtnTestClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("IC卡读卡器测试连接成功！请保存设置。")});
    EXPECT_EQ(reader->lastPort, 2);
    EXPECT_EQ(reader->lastBaud, 19200);
    EXPECT_TRUE(w.Btn_IC_Save->isEnabled());
    // A successful test stores nothing; the column changes only with the save below.
    EXPECT_EQ(text("Is_IC_Read"), QStringLiteral("0"));
    rec->sink.clear();
    w.Btn_IC_SaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("IC卡设置参数保存成功！")});
    EXPECT_EQ(text("Is_IC_Read"), QStringLiteral("1"));
    EXPECT_EQ(text("IC_Ckh"), QStringLiteral("2"));
    EXPECT_EQ(text("IC_Btl"), QStringLiteral("19200"));
    w.PageControl1->setCurrentIndex(2);
    kvtest::grab(&w, QStringLiteral("settings-reader"));
    // Closing releases the reader the test opened.
    w.reject();
    EXPECT_FALSE(kv::CardReader::instance().isOpen());
}

TEST_F(SettingsTest, CompanyNeedsANameAndTrimsAll)
{
    exec(QStringLiteral("update baseset set softname = '星光会员'"));
    // As in the caption test, the main window exists before the save that has to change its title.
    TfrmMain main(false);
    Tfrmgsxx w;
    w.show();
    kvtest::grab(&w, QStringLiteral("company"));
    // Blanks alone count as no name, so the trimming comes before the check.
    w.GsNameEdt->setText(QStringLiteral("   "));
    w.SureBtnClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入公司名称！")});
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    // A refusal leaves the window open for another try; only the successful save further down
    // closes it.
    EXPECT_TRUE(w.isVisible());
    rec->sink.clear();
    w.GsNameEdt->setText(QStringLiteral(" 星光商店 "));
    w.FrEdt->setText(QStringLiteral(" 张三 "));
    w.SureBtnClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("公司信息修改成功！")});
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("成功"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(text("gs_name"), QStringLiteral("星光商店"));
    EXPECT_EQ(text("gs_fr"), QStringLiteral("张三"));
    // The box for this column was never filled, and an empty value is no obstacle to saving; only
    // the name is required.
    EXPECT_EQ(text("gs_dh"), QString());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("星光会员    [星光商店]"));
    // The boxes hold no more than their columns.
    EXPECT_EQ(w.GsNameEdt->maxLength(), 100);
}
