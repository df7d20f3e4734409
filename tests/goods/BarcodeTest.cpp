// Barcode labels: our Code 128 symbols against libzint's, labels decoded
// back from the rendered sheet with zbarimg, the layout, and the label
// window's ticks (kept in the window, never in the goods table).
#include "GoodsFixture.h"
#include "members/OtherTill.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/BarcodeWindow.h"
#include "client/goods/CategoryWidgets.h"
#include "client/goods/LabelSheet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zint.h>

using namespace kv::goods;

namespace {

// The modules of a libzint symbol.
QVector<bool> zintModules(int symbology, const QByteArray &data, int inputMode = DATA_MODE)
{
    zint_symbol *s = ZBarcode_Create();
    s->symbology = symbology;
    s->input_mode = inputMode;
    QVector<bool> m;
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char *>(data.constData()), data.size()) < ZINT_ERROR)
        for (int i = 0; i < s->width; ++i)
            m << bool((s->encoded_data[0][i / 8] >> (i % 8)) & 1);
    ZBarcode_Delete(s);
    return m;
}

QVector<bool> ownModules(char set, bool fnc1, const QString &text)
{
    BarPattern p = encodeBarcode(set == 'A'   ? (fnc1 ? Symbology::Ean128A : Symbology::Code128A)
                                 : set == 'C' ? (fnc1 ? Symbology::Ean128C : Symbology::Code128C)
                                              : Symbology::Ean128B,
                                 text);
    return p.modules;
}

TEST(Code128, OurSymbolsMatchLibzint)
{
    // Every value of set B (and so the table's values 0..95), its start
    // and the stop, through one-character and longer texts.
    for (int c = 32; c <= 127; ++c) {
        SCOPED_TRACE(c);
        const QString text = QString(QChar(c));
        EXPECT_EQ(encodeBarcode(Symbology::Code128B, text).modules, zintModules(BARCODE_CODE128B, text.toLatin1()));
    }
    EXPECT_EQ(encodeBarcode(Symbology::Code128B, QStringLiteral("Goods-00012 x")).modules,
              zintModules(BARCODE_CODE128B, "Goods-00012 x"));
    // Start C with digit pairs: libzint picks set C for digits.
    EXPECT_EQ(ownModules('C', false, QStringLiteral("00123456")), zintModules(BARCODE_CODE128, "00123456"));
    // Start A: libzint picks set A for control characters.
    EXPECT_EQ(ownModules('A', false, QStringLiteral("\x01" "AB")), zintModules(BARCODE_CODE128, "\x01" "AB"));
    // EAN-128 C: start C, FNC1, the digit pairs (libzint's GS1-128).
    EXPECT_EQ(ownModules('C', true, QStringLiteral("0112345678901231")),
              zintModules(BARCODE_GS1_128, "[01]12345678901231", GS1_MODE));
}

TEST(Code128, FnC1FollowsTheStartOfEan128AndSetsRefuseWhatTheyCannotEncode)
{
    struct Case {
        char set;
        bool fnc1;
        const char *text;
        QVector<int> expected; // empty: cannot encode
    };
    const Case cases[] = {
        {'A', true, "AB", {103, 102, 33, 34, (103 + 102 + 2 * 33 + 3 * 34) % 103, 106}},
        {'B', true, "ab", {104, 102, 65, 66, (104 + 102 + 2 * 65 + 3 * 66) % 103, 106}},
        {'C', true, "1234", {105, 102, 12, 34, (105 + 102 + 2 * 12 + 3 * 34) % 103, 106}},
        {'C', false, "0099", {105, 0, 99, (105 + 0 + 2 * 99) % 103, 106}},
        {'A', false, "ab", {}},     // lower case is not in set A
        {'C', false, "123", {}},    // odd length
        {'C', false, "12a4", {}},
        {'B', false, "商品", {}},    // not ASCII
        {'B', false, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.set) + " " + c.text);
        const std::optional<QVector<int>> v = code128Values(c.set, c.fnc1, QString::fromUtf8(c.text));
        if (c.expected.isEmpty())
            EXPECT_FALSE(v.has_value());
        else
            EXPECT_EQ(v.value_or(QVector<int>()), c.expected);
    }
    // No bars, but the text stays.
    const BarPattern p = encodeBarcode(Symbology::Code128C, QStringLiteral("123"));
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.modules.isEmpty());
    EXPECT_EQ(p.text, QStringLiteral("123"));
    EXPECT_FALSE(encodeBarcode(Symbology::Code39, QStringLiteral("商品")).ok);
    EXPECT_FALSE(encodeBarcode(Symbology::Code39, QString()).ok);
}

// The first label rows of a sheet at 600 dpi, decoded with zbarimg; each
// symbol as "TYPE:data".
QStringList decodeSheet(const QList<LabelItem> &items, const LabelOptions &o)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    EXPECT_FALSE(zbar.isEmpty()) << "zbarimg (Debian zbar-tools) is missing";
    if (zbar.isEmpty())
        return {};
    const double dpmm = 600 / 25.4;
    const int rows = (items.size() + 2) / 3;
    QImage img(qRound(210 * dpmm), qRound((rows * 29 + 2) * dpmm), QImage::Format_Grayscale8);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintLabelPage(&p, dpmm, items, 0, o);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.png"));
    EXPECT_TRUE(img.save(file));
    QProcess z;
    z.start(zbar, {QStringLiteral("-q"), file});
    z.waitForFinished(60000);
    QStringList out = QString::fromUtf8(z.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out.sort();
    return out;
}

TEST(LabelSheet, PrintedLabelsDecodeToTheirNumbers)
{
    const QList<LabelItem> items{{QStringLiteral("000123"), QStringLiteral("6901234567892"), QStringLiteral("可乐")},
                                 {QStringLiteral("A-17"), QStringLiteral("ABC123"), QStringLiteral("雪碧")},
                                 {QStringLiteral("000125"), QStringLiteral("12345678"), QStringLiteral("芬达")}};
    struct Case {
        Symbology s;
        bool byNumber;
        QStringList expected;
    };
    const Case cases[] = {
        {Symbology::Code39, true, {"CODE-39:000123", "CODE-39:000125", "CODE-39:A-17"}},
        {Symbology::Code39Extended, true, {"CODE-39:000123", "CODE-39:000125", "CODE-39:A-17"}},
        {Symbology::Code128A, true, {"CODE-128:000123", "CODE-128:000125", "CODE-128:A-17"}},
        {Symbology::Code128B, false, {"CODE-128:12345678", "CODE-128:6901234567892", "CODE-128:ABC123"}},
        // Set C: the 13-digit and the lettered barcodes cannot be encoded.
        {Symbology::Code128C, false, {"CODE-128:12345678"}},
        {Symbology::Code128C, true, {"CODE-128:000123", "CODE-128:000125"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.s));
        LabelOptions o;
        o.symbology = c.s;
        o.byNumber = c.byNumber;
        EXPECT_EQ(decodeSheet(items, o), c.expected);
    }
    // EAN-128 decodes too (as a GS1 symbol), its FNC1 being no data.
    LabelOptions o;
    o.symbology = Symbology::Ean128B;
    o.byNumber = true;
    const QStringList ean = decodeSheet(items, o);
    EXPECT_EQ(ean.size(), 3);
    for (const QString &s : ean)
        EXPECT_TRUE(s.startsWith(QStringLiteral("CODE-128:"))) << s.toStdString();
}

TEST(LabelSheet, ThreeLabelsAcrossThenDown)
{
    QList<LabelItem> items;
    for (int i = 0; i < 31; ++i)
        items.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QString(), QStringLiteral("商品")});
    EXPECT_EQ(labelPageCount(items.size()), 2);
    EXPECT_EQ(labelPageCount(30), 1);
    LabelOptions o;
    o.byNumber = true;
    const double dpi = 100;
    const QImage page = labelPageImage(items.mid(0, 4), 0, o, dpi);
    auto inked = [&](double xmm, double ymm) {
        // Any dark pixel in the bars' box of the label at (xmm, ymm).
        const double d = dpi / 25.4;
        for (int y = qRound((ymm + 4) * d); y < qRound((ymm + 14) * d); ++y)
            for (int x = qRound((xmm + 10) * d); x < qRound((xmm + 44) * d); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(0, 0));
    EXPECT_TRUE(inked(70, 0));
    EXPECT_TRUE(inked(140, 0));
    EXPECT_TRUE(inked(0, 29));
    EXPECT_FALSE(inked(70, 29));
    const QImage second = labelPageImage(items, 1, o, dpi);
    EXPECT_EQ(second.size(), page.size());
}

TEST(LabelSheet, AGoodsNameLongerThanItsBoxEndsWithAnEllipsisAfterAWholeCharacter)
{
    // A goods name as long as its column holds (100 characters), centred
    // under a barcode and left-aligned under a goods number: the label
    // shows how the name begins and ends it with "…"; a short name prints
    // whole.
    QString longName;
    while (longName.size() < 100)
        longName += QStringLiteral("特级高山云雾有机绿茶礼盒装");
    longName.truncate(100);
    const QList<LabelItem> items{{QStringLiteral("000123"), QStringLiteral("6901234567892"), longName},
                                 {QStringLiteral("000124"), QStringLiteral("6901234567893"), QStringLiteral("毛巾")}};
    QTemporaryDir dir;
    for (const bool byNumber : {false, true}) {
        SCOPED_TRACE(byNumber);
        LabelOptions o;
        o.byNumber = byNumber;
        const QString pdf = dir.filePath(QStringLiteral("labels%1.pdf").arg(int(byNumber)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        printer.setFullPage(true);
        printLabels(&printer, items, o);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        QString printed = QString::fromUtf8(text.readAllStandardOutput());
        printed.remove(QRegularExpression(QStringLiteral("\\s")));
        // Everything printed of the long name: its beginning, then "…".
        const int at = printed.indexOf(longName.left(4));
        ASSERT_GE(at, 0) << printed.toStdString();
        const int mark = printed.indexOf(QChar(0x2026), at);
        ASSERT_GT(mark, at) << printed.toStdString();
        const QString shown = printed.mid(at, mark - at);
        EXPECT_TRUE(longName.startsWith(shown)) << shown.toStdString();
        EXPECT_GE(shown.size(), 8);
        EXPECT_LT(shown.size(), longName.size());
        EXPECT_FALSE(printed.contains(longName));
        EXPECT_TRUE(printed.contains(QStringLiteral("毛巾")));
        EXPECT_EQ(printed.count(QChar(0x2026)), 1);
        // For a look: the sheet's first labels in the temporary folder.
        labelPageImage(items, 0, o, 200).copy(0, 0, 1200, 240).save(
            QDir::temp().filePath(QStringLiteral("label_long_name_%1.png").arg(int(byNumber))));
    }
}

class BarcodeWindowTest : public kvtest::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategoryRow(1, QStringLiteral("饮料"), 0);
        addGoods(QStringLiteral("001"), QStringLiteral("可乐"), 1, 0, 0, 0, QStringLiteral("6901234567892"));
        addGoods(QStringLiteral("002"), QStringLiteral("雪碧"), 1, 0, 0, 0, QString());
        addGoods(QStringLiteral("003"), QStringLiteral("芬达"), -1, 0, 0, 0, QStringLiteral("6900000000001"));
        addGoods(QStringLiteral("004"), QStringLiteral("矿泉水"), -1, 0, 0, 0, QStringLiteral("6900000000002"));
        setLabelPreviewHook([this](const QList<LabelItem> &items, const LabelOptions &o) {
            printed = items;
            options = o;
            ++previews;
        });
    }
    void TearDown() override
    {
        setLabelPreviewHook({});
        GoodsTest::TearDown();
    }
    int rowOf(Tfrmprintbarcode &w, const char *bh)
    {
        for (int i = 0; i < w.DBGridEh1->rowCount(); ++i)
            if (w.DBGridEh1->text(i, QStringLiteral("bh")) == QLatin1String(bh))
                return i;
        return -1;
    }
    QStringList numbers() const
    {
        QStringList l;
        for (const LabelItem &i : printed)
            l << i.bh;
        return l;
    }
    QList<LabelItem> printed;
    LabelOptions options;
    int previews = 0;
};

TEST_F(BarcodeWindowTest, TicksSurviveNarrowingAndPrintEveryTickedGoodsItem)
{
    Tfrmprintbarcode w;
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.Rad2->isChecked());
    EXPECT_EQ(w.Cmbtmfs->currentText(), QStringLiteral("bcCode39"));
    EXPECT_EQ(w.Cmbtmfs->count(), 8);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 4);
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("bh")), QStringLiteral("品种合计："));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("spmc")), QStringLiteral("4"));

    w.BtnprintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("还没有选择要打印条形码的商品！")});
    w.setTicked(rowOf(w, "001"), true);
    w.setTicked(rowOf(w, "003"), true);
    // Narrowed by a search, then by a category: the ticks stay.
    w.Edtstr->setText(QStringLiteral("雪"));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    w.setTicked(0, true);
    w.TreeView1->selectNode(QStringLiteral("饮料"));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_TRUE(w.DBGridEh1->value(rowOf(w, "001"), QStringLiteral("tmselect")).toBool());
    EXPECT_TRUE(w.DBGridEh1->value(rowOf(w, "002"), QStringLiteral("tmselect")).toBool());
    kvtest::grab(&w, "barcode_window");

    // 条形码: the goods without a barcode is left out.
    rec->sink.clear();
    w.BtnprintClick();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(numbers(), (QStringList{"001", "003"}));
    EXPECT_FALSE(options.byNumber);
    // 商品编号: every ticked goods item, listed or not.
    w.Rad1->setChecked(true);
    w.Cmbtmfs->setCurrentIndex(3);
    w.BtnprintClick();
    EXPECT_EQ(numbers(), (QStringList{"001", "002", "003"}));
    EXPECT_TRUE(options.byNumber);
    EXPECT_EQ(options.symbology, Symbology::Code128C);
    // The goods table is never written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx where tmselect <> 0")), 0);

    // 全选 in a category ticks only its listed goods; 全清 clears them.
    w.printbarcode_unselect_allClick();
    EXPECT_EQ(w.ticks(), QSet<QString>{QStringLiteral("003")});
    w.printbarcode_select_allClick();
    EXPECT_EQ(w.ticks().size(), 3);
    EXPECT_FALSE(w.ticks().contains(QStringLiteral("004")));

    // An empty list: nothing to print.
    w.Edtstr->setText(QStringLiteral("不存在"));
    rec->sink.clear();
    w.BtnprintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内没有要打印的数据！")});
}

// Another till writes a ticked goods number in another letter case: read
// again, the list shows the goods ticked, and unticking it leaves nothing to
// print.
TEST_F(BarcodeWindowTest, ATickStaysWithAGoodsNumberWrittenInAnotherLetterCase)
{
    addGoods(QStringLiteral("ab5"), QStringLiteral("雪糕"), -1, 0, 0, 0, QStringLiteral("6900000000003"));
    Tfrmprintbarcode w;
    w.show();
    QApplication::processEvents();
    w.setTicked(rowOf(w, "ab5"), true);
    ASSERT_TRUE(kvtest::renumberGoodsAtOtherTill(openSecond(), QStringLiteral("ab5"), QStringLiteral("AB5")).ok());
    w.BtnsearchClick();
    const int row = rowOf(w, "AB5");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(w.DBGridEh1->value(row, QStringLiteral("tmselect")).toBool());
    w.BtnprintClick();
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("AB5")});
    w.setTicked(row, false);
    w.BtnprintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("还没有选择要打印条形码的商品！")});
    EXPECT_EQ(previews, 1);
}

TEST_F(BarcodeWindowTest, ReopeningShowsNoTicksAndOtherTillsTicksAreNotPrinted)
{
    {
        Tfrmprintbarcode w;
        w.show();
        QApplication::processEvents();
        w.setTicked(rowOf(w, "001"), true);
    }
    // Another till's window (an old version wrote its ticks into the table).
    exec(QStringLiteral("update kcxx set tmselect = 1 where bh = '004'"));
    Tfrmprintbarcode w;
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.ticks().isEmpty());
    for (int i = 0; i < w.DBGridEh1->rowCount(); ++i)
        EXPECT_FALSE(w.DBGridEh1->value(i, QStringLiteral("tmselect")).toBool());
    w.BtnprintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("还没有选择要打印条形码的商品！")});
    EXPECT_EQ(previews, 0);
}

} // namespace
