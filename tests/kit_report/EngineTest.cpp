// The report engine: values and formats, two-pass preparation, data from
// queries and models, printing into PDF read back with pdftotext.
#include "ReportTestUtil.h"

#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/Report.h"
#include "client/core/kit/report/ReportPrint.h"
#include "common/Money.h"

#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::report;
using kvreporttest::pdfText;
using kvreporttest::squeeze;

namespace {

ReportObject textObj(const QString &name, const QString &text, double x, double w, double h = 6,
                     const QString &format = QString())
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.x = x;
    o.w = w;
    o.h = h;
    o.format = format;
    return o;
}

// A list: title with Meo_Name, page header with "page n of m", rows of
// (code, name, amount), a summary with the total and Meo_hj, a page footer.
Template listTemplate(bool withName = true)
{
    Template t;
    t.name = QStringLiteral("list");
    Band title{BandType::ReportTitle, QStringLiteral("ReportTitle1"), 16, QString(), false, {}};
    title.objects << textObj(QStringLiteral("Memo_Title"), QStringLiteral("测试清单"), 0, 190, 8);
    if (withName)
        title.objects << textObj(QStringLiteral("Meo_Name"), QStringLiteral("制表单位："), 0, 120, 6);
    title.objects.last().y = 9;
    Band header{BandType::PageHeader, QStringLiteral("PageHeader1"), 7, QString(), false, {}};
    header.objects << textObj(QStringLiteral("Memo1"), QStringLiteral("编号"), 0, 40)
                   << textObj(QStringLiteral("Memo2"), QStringLiteral("名称"), 40, 80)
                   << textObj(QStringLiteral("Memo3"), QStringLiteral("金额"), 120, 40)
                   << textObj(QStringLiteral("Memo4"), QStringLiteral("页眉[Page#]/[TotalPages#]"), 160, 30);
    Band data{BandType::MasterData, QStringLiteral("MasterData1"), 6, QStringLiteral("frxDBDataset1"), false, {}};
    data.objects << textObj(QStringLiteral("Memo5"), QStringLiteral("[frxDBDataset1.\"spid\"]"), 0, 40)
                 << textObj(QStringLiteral("Memo6"), QStringLiteral("[spmc]"), 40, 80)
                 << textObj(QStringLiteral("Memo7"), QStringLiteral("[frxDBDataset1.\"zje\"]"), 120, 40, 6,
                            QStringLiteral("0.00"));
    Band summary{BandType::ReportSummary, QStringLiteral("ReportSummary1"), 14, QString(), false, {}};
    summary.objects << textObj(QStringLiteral("Memo8"), QStringLiteral("合计：[SUM(<frxDBDataset1.\"zje\">,MasterData1)]"),
                               0, 80, 6, QStringLiteral("0.00"))
                    << textObj(QStringLiteral("Meo_hj"), QString(), 80, 80);
    Band footer{BandType::PageFooter, QStringLiteral("PageFooter1"), 8, QString(), false, {}};
    footer.objects << textObj(QStringLiteral("Memo9"), QStringLiteral("第 [Page#] 页 / 共 [TotalPages#] 页"), 60, 70);
    t.bands << title << header << data << summary << footer;
    return t;
}

MemoryDataSource goodsRows(int n)
{
    MemoryDataSource ds({QStringLiteral("spid"), QStringLiteral("spmc"), QStringLiteral("zje")});
    for (int i = 1; i <= n; ++i)
        ds.addRow({QStringLiteral("SP%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                   QStringLiteral("%1.1000").arg(i)}); // DECIMAL text as MariaDB gives it
    return ds;
}

} // namespace

TEST(ReportFormat, NumbersFollowTheDisplayFormat)
{
    struct Case {
        QVariant value;
        const char *format;
        const char *expected;
    };
    const Case cases[] = {
        {QStringLiteral("12.3450"), "0.00", "12.34"}, // half to even, exact decimal text
        {QStringLiteral("12.3550"), "0.00", "12.36"},
        {QStringLiteral("-0.0040"), "0.00", "0.00"}, // no "-0.00"
        {QStringLiteral("-56.7"), "0.00", "-56.70"},
        {QStringLiteral("1234567.5"), "#,##0.00", "1,234,567.50"},
        {QStringLiteral("1234.5"), "###0.00", "1234.50"},
        {QStringLiteral("7.6"), "0", "8"},
        {QVariant(8.4 + 9.3), "0.00", "17.70"}, // a double from SQLite
        {QVariant(3), "0.00", "3.00"},
        {QStringLiteral("12.5000"), "0.####", "12.5"}, // points: shortest decimal text
        {QStringLiteral("100.0000"), "0.##", "100"},
        {QStringLiteral("0.9000"), "0.##", "0.9"},
        {QStringLiteral("-0.0001"), "0.##", "0"},
        {QStringLiteral("12.3456"), "0.0#", "12.35"},
        {QStringLiteral("12.3000"), "0.0#", "12.3"},
        {QStringLiteral("abc"), "0.00", "abc"}, // not a number: as it is
        {QVariant(), "0.00", ""},
        {QStringLiteral("0001"), "", "0001"}, // card numbers stay text
        {QVariant(12.5), "", "12.5"},
        // Beyond the money type: as stored, never 0 or its text unformatted.
        {QStringLiteral("999999999999999.5000"), "0.00", "999999999999999.50"},
        {QStringLiteral("-999999999999999.5000"), "#,##0.00", "-999,999,999,999,999.50"},
        {QStringLiteral("123456.5"), "#,##0", "123,456"},
        {QVariant(qlonglong(1000000000000000000)), "0", "1000000000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatValue(c.value, QString::fromLatin1(c.format)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with " << c.format;
}

TEST(ReportFigures, NumbersDatesDocumentNumbersAndCapitalsAreFigures)
{
    struct Case {
        const char *text;
        bool figure;
    };
    const Case cases[] = {
        {"123456789012.34", true},
        {"-56.70", true},
        {"1,234,567.50", true},
        {"0", true},
        {"85%", true},
        {"2026-12-17", true},
        {"2026-12-17 23:59:59", true},
        {"12:00:00", true},
        {"RK202612170001", true},
        {"SP0001", true},
        {"6901234567890", true},
        {"合计：370370367037.02", true},
        {"  共打印记录数：99999", true},
        {"单据总数：12", true},
        {"打印日期：2026-12-17", true},
        {"到 2026-12-31 23:59:59", true},
        {"2026-12-01 到 2026-12-31", true},
        {"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分", true},
        {"实收金额(大写)：壹拾贰元整", true},
        {"零元整", true},
        // Texts: they may wrap, and a line of text may be cut.
        {"", false},
        {"特级高山云雾有机绿茶礼盒装", false},
        {"制表单位：好运来日用百货商店", false},
        {"第 1 页 / 共 3 页", false},
        {"500ml×12瓶", false},
        {"iPhone 15 Pro", false},
        {"A1", false},
        {"货已验收，部分包装破损已与供货商协商退换", false},
        {"合计", false},
        {"12.5元", false},
        {"货已验收，部分包装破损已与供货商协商退换，差额：500", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isFigureText(QString::fromUtf8(c.text)), c.figure) << c.text;
}

TEST(ReportPrepare, AFigureIsDrawnAsSmallAsItMustBeWholeAndATextIsCutAtFourFifths)
{
    // Boxes 16 mm wide: a 15-digit amount needs about 30 mm at 9 pt.
    Template t;
    t.page.height = 0;
    Band data{BandType::MasterData, QStringLiteral("MasterData1"), 6, QStringLiteral("ds"), true, {}};
    data.objects << textObj(QStringLiteral("Amount"), QStringLiteral("[zje]"), 0, 16, 6, QStringLiteral("0.00"))
                 << textObj(QStringLiteral("Sum"), QStringLiteral("合计：[SUM(zje)]"), 20, 16, 6, QStringLiteral("0.00"))
                 << textObj(QStringLiteral("Name"), QStringLiteral("[spmc]"), 40, 16)
                 << textObj(QStringLiteral("WrapName"), QStringLiteral("[spmc]"), 60, 16)
                 << textObj(QStringLiteral("WrapAmount"), QStringLiteral("[zje]"), 80, 16, 6, QStringLiteral("0.00"));
    data.objects[3].wordWrap = true;
    data.objects[4].wordWrap = true;
    t.bands << data;
    MemoryDataSource ds({QStringLiteral("zje"), QStringLiteral("spmc")});
    ds.addRow({QStringLiteral("123456789012.3400"), QStringLiteral("特级高山云雾有机绿茶礼盒装")});
    ds.addRow({QStringLiteral("123456789012.3400"), QStringLiteral("茶")});
    Report r(t);
    r.setData(ds);
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    const auto &items = p.pages.at(0).items;
    ASSERT_EQ(items.size(), 10);
    for (int i : {0, 1, 4}) {
        SCOPED_TRACE(i);
        EXPECT_LT(items.at(i).scale, 0.8); // smaller than a text may get
        EXPECT_GT(items.at(i).scale, 0.3);
        EXPECT_FALSE(items.at(i).cut);
        EXPECT_FALSE(items.at(i).wrapped);
    }
    EXPECT_EQ(items.at(1).text, QStringLiteral("合计：246913578024.68"));
    EXPECT_DOUBLE_EQ(items.at(2).scale, 0.8);
    EXPECT_TRUE(items.at(2).cut);
    EXPECT_TRUE(items.at(3).wrapped);
    // The first row grew for the wrapped name; the second, whose name fits,
    // did not grow for the amount in a wrapping box.
    EXPECT_GT(items.at(3).rect.height(), 6.5);
    EXPECT_FALSE(items.at(9).wrapped);
    EXPECT_NEAR(p.pageHeight, t.page.top + items.at(3).rect.height() + 6 + t.page.bottom, 0.01);

    // As drawn on a printer: each amount whole, inside its box, on one line;
    // the name cut after a whole character at its box's edge, with "…".
    kvreporttest::RecordingDevice dev(p.pageWidth, p.pageHeight);
    {
        QPainter painter(&dev);
        p.renderPage(&painter, 0);
    }
    const double k = dev.pxPerMm();
    auto box = [&](int i) {
        const QRectF mm = items.at(i).rect;
        return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
    };
    int amounts = 0, names = 0;
    QVector<kvreporttest::DrawnText> nameRuns;
    for (const auto &run : dev.runs()) {
        if (run.text == QLatin1String("123456789012.34") || run.text == QLatin1String("246913578024.68")) {
            ++amounts;
            int i = run.box.center().x() < box(0).right() ? 0 : run.box.center().x() < box(1).right() ? 1 : 4;
            if (run.box.top() > box(0).bottom())
                i += 5; // the second row
            EXPECT_GE(run.box.left(), box(i).left()) << i;
            EXPECT_LE(run.box.right(), box(i).right()) << i;
            EXPECT_TRUE(run.clip.isNull()) << i;
        }
        if (box(2).contains(run.box.center())) {
            // The cut name, its characters and "…" (in a run of their own
            // when another font draws it).
            names += run.text.startsWith(QStringLiteral("特级")) ? 1 : 0;
            nameRuns << run;
        }
    }
    // Cut after the last whole character that fits with "…" after it:
    // nothing drawn beyond the box, no clip through a glyph, and one
    // character more would not have fitted.
    QString drawn;
    double right = 0, perCharacter = 0;
    for (const auto &run : nameRuns) {
        drawn += run.text;
        right = qMax(right, run.box.right());
        EXPECT_TRUE(run.clip.isNull());
        if (run.text.startsWith(QStringLiteral("特级")))
            perCharacter = run.box.width() / run.text.size();
    }
    const QString name = QStringLiteral("特级高山云雾有机绿茶礼盒装");
    ASSERT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(name.startsWith(drawn.chopped(1))) << drawn.toStdString();
    EXPECT_LT(drawn.size() - 1, name.size());
    EXPECT_LE(right, box(2).right() - 0.5 * k + 1);
    EXPECT_GT(right + perCharacter, box(2).right() - 0.5 * k);
    EXPECT_EQ(amounts, 6);
    EXPECT_EQ(names, 1);
}

TEST(ReportPrepare, ABandFollowsWhatItHoldsWhetherMarkedToStretchOrNot)
{
    // A block of a receipt or a bill head: a wrapped name with a framed
    // cell beside it, a rule and a row below, and a centred title that does
    // not wrap. The band is not marked to stretch: it grows all the same.
    Template t;
    t.page.height = 0;
    Band head{BandType::ReportTitle, QStringLiteral("Head"), 20, QString(), false, {}};
    head.objects << textObj(QStringLiteral("Name"), QStringLiteral("[hyxm]"), 0, 30, 5)
                 << textObj(QStringLiteral("Cell"), QStringLiteral("男"), 30, 20, 5)
                 << textObj(QStringLiteral("Below"), QStringLiteral("合计：[zje]"), 0, 50, 5, QStringLiteral("0.00"))
                 << textObj(QStringLiteral("Title"), QStringLiteral("好运来日用百货连锁超市有限公司天河区体育西路旗舰店"), 60, 30, 5);
    head.objects[0].wordWrap = true;
    head.objects[1].frame = QStringLiteral("LTRB");
    head.objects[2].y = 8;
    head.objects[3].align = HAlign::Center;
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.name = QStringLiteral("Rule");
    rule.y = 6.5;
    rule.w = 50;
    rule.h = 0;
    head.objects << rule;
    t.bands << head;
    MemoryDataSource ds({QStringLiteral("hyxm"), QStringLiteral("zje")});
    ds.addRow({QStringLiteral("欧阳慕容司马上官诸葛东方皇甫尉迟公孙长孙宇文轩辕令狐"), QStringLiteral("12.5000")});
    Report r(t);
    r.setData(ds);
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    const auto &items = p.pages.at(0).items;
    ASSERT_EQ(items.size(), 5);
    const QRectF name = items.at(0).rect, cell = items.at(1).rect, below = items.at(2).rect, title = items.at(3).rect,
                 line = items.at(4).rect;
    ASSERT_TRUE(items.at(0).wrapped);
    const double growth = name.height() - 5;
    EXPECT_GT(growth, 5); // lines more
    EXPECT_TRUE(p.textFits(0, 0));
    // What lies wholly below the name moves down by as much; the framed cell
    // beside it reaches down with it; the title beside it stays.
    EXPECT_NEAR(below.top(), t.page.top + 8 + growth, 1e-6);
    EXPECT_NEAR(line.top(), t.page.top + 6.5 + growth, 1e-6);
    EXPECT_NEAR(cell.top(), name.top(), 1e-6);
    EXPECT_NEAR(cell.bottom(), name.bottom(), 1e-6);
    EXPECT_NEAR(title.top(), t.page.top, 1e-6);
    EXPECT_DOUBLE_EQ(title.height(), 5.0);
    EXPECT_NEAR(p.pageHeight, t.page.top + 20 + growth + t.page.bottom, 1e-6);

    // The centred title, too long even at four fifths, is drawn from its
    // first character to the last whole one that fits and "…", centred in
    // its box, with nothing beyond either edge.
    EXPECT_TRUE(items.at(3).cut);
    kvreporttest::RecordingDevice dev(p.pageWidth, p.pageHeight);
    {
        QPainter painter(&dev);
        p.renderPage(&painter, 0);
    }
    const double k = dev.pxPerMm();
    const QRectF box(title.x() * k, title.y() * k, title.width() * k, title.height() * k);
    QString drawn;
    double left = 1e18, right = -1e18;
    for (const auto &run : dev.runs()) {
        if (!box.contains(run.box.center()))
            continue;
        drawn += run.text;
        left = qMin(left, run.box.left());
        right = qMax(right, run.box.right());
        EXPECT_TRUE(run.clip.isNull());
    }
    ASSERT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(items.at(3).text.startsWith(drawn.chopped(1))) << drawn.toStdString();
    EXPECT_LT(drawn.size() - 1, items.at(3).text.size());
    EXPECT_GE(left, box.left() + 0.5 * k - 1);
    EXPECT_LE(right, box.right() - 0.5 * k + 1);
    EXPECT_NEAR(left - box.left(), box.right() - right, 0.5 * k); // centred
}

TEST(ReportPrepare, TwoPassesKnowPageCountAndTotalsOnEveryPage)
{
    Report r(listTemplate());
    r.setData(goodsRows(100)); // more rows than one A4 page holds
    ASSERT_TRUE(r.setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：好运来商店")));
    ASSERT_TRUE(r.setMemo(QStringLiteral("MEO_HJ"), QStringLiteral("  共打印记录数：100")));
    const PreparedReport p = r.prepare();
    ASSERT_GE(p.pageCount(), 3);
    const QString total = QString::number(p.pageCount());
    // The first page already knows the page count.
    const QStringList first = p.pageTexts(0);
    EXPECT_TRUE(first.contains(QStringLiteral("第 1 页 / 共 %1 页").arg(total))) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("页眉1/%1").arg(total)));
    EXPECT_TRUE(first.contains(QStringLiteral("制表单位：好运来商店")));
    const QStringList last = p.pageTexts(p.pageCount() - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("第 %1 页 / 共 %1 页").arg(total)));
    // Sum of 1.1 + 2.1 + ... + 100.1 = 5050 + 10 = 5060.00, exact.
    EXPECT_TRUE(last.contains(QStringLiteral("合计：5060.00")));
    // A sum past the money type as the figures add up, never without them.
    {
        MemoryDataSource big = goodsRows(2);
        big.addRow({QStringLiteral("SP9999"), QStringLiteral("大件"), QStringLiteral("999999999999999.0000")});
        Report b(listTemplate());
        b.setData(big);
        const PreparedReport pb = b.prepare();
        const QStringList texts = pb.pageTexts(pb.pageCount() - 1);
        EXPECT_TRUE(texts.contains(QStringLiteral("合计：1000000000000002.20")))
            << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("999999999999999.00")));
    }
    EXPECT_TRUE(last.contains(QStringLiteral("  共打印记录数：100")));
    // Every row printed once, in order, with its money format.
    QStringList all;
    for (int i = 0; i < p.pageCount(); ++i)
        all << p.pageTexts(i);
    EXPECT_EQ(all.count(QStringLiteral("SP0001")), 1);
    EXPECT_EQ(all.count(QStringLiteral("SP0100")), 1);
    EXPECT_LT(all.indexOf(QStringLiteral("SP0001")), all.indexOf(QStringLiteral("SP0002")));
    EXPECT_TRUE(all.contains(QStringLiteral("7.10")));
    // The page header repeats on every page, the title only on the first.
    EXPECT_TRUE(p.pageTexts(1).contains(QStringLiteral("编号")));
    EXPECT_FALSE(p.pageTexts(1).contains(QStringLiteral("测试清单")));
    // Rows stay inside the page: nothing below the page footer's top.
    for (int i = 0; i < p.pageCount(); ++i)
        for (const PreparedItem &it : p.pages.at(i).items)
            EXPECT_LE(it.rect.bottom(), 297.0 - 10.0 + 1e-6);
}

TEST(ReportPrepare, MemosAreFoundWithoutLetterCaseAndPrintLiterally)
{
    Report r(listTemplate(false));
    r.setData(goodsRows(2));
    EXPECT_FALSE(r.hasObject(QStringLiteral("Meo_Name")));
    EXPECT_FALSE(r.setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：X"))); // absent: nothing happens
    EXPECT_TRUE(r.setMemo(QStringLiteral("meo_hJ"), QStringLiteral("[Page#] 不是表达式")));
    EXPECT_EQ(r.memoText(QStringLiteral("Meo_hj")), QStringLiteral("[Page#] 不是表达式"));
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    EXPECT_TRUE(p.pageTexts(0).contains(QStringLiteral("[Page#] 不是表达式")));
    // The template itself is left as it was.
    EXPECT_TRUE(r.tmpl().findObject(QStringLiteral("Meo_hj"))->text.isEmpty());
}

TEST(ReportPrepare, UnknownNamesPrintEmptyAndVariablesFill)
{
    Template t;
    Band title{BandType::ReportTitle, QStringLiteral("T"), 10, QString(), false, {}};
    title.objects << textObj(QStringLiteral("A"), QStringLiteral("<[nosuch]>"), 0, 50)
                  << textObj(QStringLiteral("B"), QStringLiteral("操作员：[czy]"), 50, 50)
                  << textObj(QStringLiteral("C"), QStringLiteral("[ds.\"missing\"]|[COUNT]"), 100, 50);
    t.bands << title;
    Report r(t);
    r.setVariable(QStringLiteral("CZY"), QStringLiteral("系统管理员"));
    const QStringList texts = r.prepare().pageTexts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("<>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("操作员：系统管理员")));
    EXPECT_TRUE(texts.contains(QStringLiteral("|0")));
}

TEST(ReportPrepare, EmptyDataStillPrintsOnePage)
{
    Report r(listTemplate());
    r.setData(goodsRows(0));
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    EXPECT_TRUE(p.pageTexts(0).contains(QStringLiteral("合计：0.00")));
}

TEST(ReportPrepare, StretchedBandGrowsWithWrappedText)
{
    Template t;
    t.page.width = 58;
    t.page.height = 0;
    t.page.left = t.page.right = 1;
    Band data{BandType::MasterData, QStringLiteral("MasterData1"), 5, QStringLiteral("ds"), true, {}};
    ReportObject o = textObj(QStringLiteral("Memo1"), QStringLiteral("[spmc]"), 0, 56, 5);
    o.wordWrap = true;
    data.objects << o;
    t.bands << data;
    MemoryDataSource ds({QStringLiteral("spmc")});
    ds.addRow({QStringLiteral("短")});
    ds.addRow({QStringLiteral("很长很长的商品名称很长很长的商品名称很长很长的商品名称很长很长的商品名称")});
    Report r(t);
    r.setData(ds);
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    const auto &items = p.pages.at(0).items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_DOUBLE_EQ(items.at(0).rect.height(), 5.0);
    EXPECT_GT(items.at(1).rect.height(), 8.0);
    // The page is as long as its content.
    EXPECT_NEAR(p.pageHeight, t.page.top + 5.0 + items.at(1).rect.height() + t.page.bottom, 0.01);
}

TEST(ReportData, QueryRowsAreCopiedAndTheCursorKept)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kvreport_ds"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (id integer, SPMC text, zje text)")));
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t values (%1, '商品%1', '%1.50')").arg(i)));
        QSqlQuery sel(db);
        ASSERT_TRUE(sel.exec(QStringLiteral("select id, SPMC, zje from t order by id")));
        ASSERT_TRUE(sel.seek(2));
        const MemoryDataSource ds = MemoryDataSource::fromQuery(sel);
        EXPECT_EQ(sel.at(), 2); // the window's current row is kept
        EXPECT_EQ(ds.rowCount(), 5);
        EXPECT_EQ(ds.fieldIndex(QStringLiteral("spmc")), 1); // without regard to case
        EXPECT_EQ(ds.value(4, 1).toString(), QStringLiteral("商品5"));

        // A grid's model in its shown (sorted) order.
        QSqlQueryModel model;
        model.setQuery(QStringLiteral("select id, SPMC, zje from t order by id"), db);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        const MemoryDataSource shown = MemoryDataSource::fromModel(&proxy);
        ASSERT_EQ(shown.rowCount(), 5);
        EXPECT_EQ(shown.fieldName(2), QStringLiteral("zje"));
        EXPECT_EQ(shown.value(0, 0).toInt(), 5);

        Report r(listTemplate());
        r.setData(ds);
        const QStringList texts = r.prepare().pageTexts(0);
        EXPECT_TRUE(texts.contains(QStringLiteral("合计：17.50")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kvreport_ds"));
}

TEST(ReportPdf, PrintedListReadsBackWithFilledObjectsTotalsAndPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Report r(listTemplate());
    r.setData(goodsRows(100));
    r.setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：好运来商店"));
    r.setMemo(QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：100"));
    const PreparedReport p = r.prepare();
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QString error;
    ASSERT_TRUE(printToPdf(p, pdf, &error)) << error.toStdString();
    const QString text = squeeze(pdfText(pdf));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
    const QString n = QString::number(p.pageCount());
    EXPECT_TRUE(text.contains(QStringLiteral("制表单位：好运来商店")));
    EXPECT_TRUE(text.contains(QStringLiteral("第1页/共%1页").arg(n))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第%1页/共%1页").arg(n)));
    EXPECT_TRUE(text.contains(QStringLiteral("合计：5060.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("共打印记录数：100")));
    EXPECT_TRUE(text.contains(QStringLiteral("SP0057商品57")));
    EXPECT_EQ(text.count(QStringLiteral("测试清单")), 1);
    double w = 0, h = 0;
    ASSERT_TRUE(kvreporttest::pdfPageSize(pdf, &w, &h));
    EXPECT_NEAR(w, 595.3, 1.0); // A4 in points
    EXPECT_NEAR(h, 841.9, 1.0);
}

TEST(ReportPdf, LandscapePageKeepsItsShape)
{
    QTemporaryDir dir;
    Template t = listTemplate();
    t.page.width = 297;
    t.page.height = 210;
    Report r(t);
    r.setData(goodsRows(3));
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    QString error;
    ASSERT_TRUE(printToPdf(r.prepare(), pdf, &error)) << error.toStdString();
    double w = 0, h = 0;
    ASSERT_TRUE(kvreporttest::pdfPageSize(pdf, &w, &h));
    EXPECT_NEAR(w, 841.9, 1.0);
    EXPECT_NEAR(h, 595.3, 1.0);
}

TEST(ReportPdf, UnwritablePathIsAnError)
{
    Report r(listTemplate());
    QString error;
    EXPECT_FALSE(printToPdf(r.prepare(), QStringLiteral("/proc/no/such/dir/x.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}
