// The shipped templates, loading them from the folder "report", and
// receipts laid out in code and printed without a dialog.
#include "ReportTestUtil.h"
#include "support/SourceDir.h"

#include "client/core/kit/report/ReceiptLayout.h"
#include "client/core/kit/report/Receipts.h"
#include "client/core/kit/report/ReportDesigner.h"
#include "client/core/kit/report/Report.h"
#include "client/core/kit/report/ReportPreview.h"
#include "client/core/kit/report/ReportPrint.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"
#include "common/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kv::report;
using kvreporttest::pdfText;
using kvreporttest::squeeze;

namespace {

QString sourceReportDir()
{
    return kvtest::sourceDir() + QStringLiteral("/client/report");
}

// Each template: the objects its windows fill, and the fields that every
// query feeding it gives (a template may print only these).
struct Shipped {
    const char *file;
    QStringList objects;
    QStringList fields;
};

// Empty parts are dropped, so doubled or trailing blanks in the lists give no empty names.
// Literals split over two source lines need the blank at the end of the first, or two names would
// run together.
QStringList words(const char *s) { return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The table that the template tests loop over. It is compared with the folder in both directions,
// so a template added to or removed from client/report needs its row here changed too.
const QList<Shipped> &shippedTemplates()
{
    // Built on the first call and kept, so the references and iterators that callers take stay
    // valid. A row can name both Meo_hj and Meo_Hj: object names are matched without regard to
    // case, so the two spellings reach one object, and the helpers below use the spelling to
    // choose between the text listMemos gives and the total in capitals. A template that prints no
    // rows, such as zhtj.rmf, has an empty field list.
    static const QList<Shipped> list = {
        {"cgrkd.fr3", words("Meo_Name Meo_Ghs Meo_Rkdh Meo_hj Meo_Hj Meo_Bz Meo_fkfs Meo_czy Meo_yfje Meo_yf Meo_wfje"),
         words("spid spmc sptm spgg dw jhj zk zhdj sl zje")},
        {"cgrkd_all.fr3", words("Meo_Name Meo_hj"), words("rkid rkrq ghs fkfs yfje yf wfje czy bz")},
        {"cgthd.fr3", words("Meo_Name Meo_Ghs Meo_Thdh Meo_thdh Meo_hj Meo_Hj Meo_Bz Meo_tkfs Meo_czy Meo_ytje Meo_yt Meo_wtje"),
         words("spid spmc sptm spgg dw dj zk zhdj sl zje")},
        {"cgthd_all.fr3", words("Meo_Name Meo_hj"), words("thid thrq ghs tkfs ytje yt wtje czy bz")},
        {"ghsyfk.fr3", words("Meo_Name Meo_hj"), words("rkid rkrq ghs fkfs yfje yf wfje czy bz")},
        {"ghsyfkinfo.fr3", words("Meo_Name Meo_Ghs Meo_Rkdh Meo_hj Meo_Hj Meo_Bz Meo_fkfs Meo_yfje Meo_yf Meo_wfje"),
         words("fkid fkrq ghs fkje czy bz rkid")},
        {"ghsytk.fr3", words("Meo_Name Meo_hj"), words("thid thrq ghs tkfs ytje yt wtje czy bz")},
        {"ghsytkinfo.fr3", words("Meo_Name Meo_Ghs Meo_thid Meo_hj Meo_Hj Meo_Bz Meo_tkfs Meo_ytje Meo_yt Meo_wtje"),
         words("tkid tkrq ghs tkje czy bz djid")},
        {"ghsghinfo_ls.fr3", words("Meo_Name Meo_hj"), words("djh kdrq spid spmc sptm spgg dj zk zhdj sl zje dw ghs")},
        {"ghsghinfo_hz.fr3", words("Meo_Name Meo_hj"), words("spid spmc sptm spgg dw sl zje kcsl")},
        {"ghsbillinfo.fr3", words("Meo_Name Meo_hj"), words("ghsmc jhzje yfzje wfzje thzje ytzje wtzje")},
        {"cgrk_th_ls.fr3", words("Meo_Name Meo_hj"), words("djh djlx kdrq ghs spid spmc sptm spgg dj zk zhdj sl zje dw czy")},
        {"cgrk_th_hz.fr3", words("Meo_Name Meo_hj"), words("spid spmc sptm spgg dj sl zje")},
        {"hyxx.fr3", words("Meo_Name Meo_hj"),
         words("hykh hyxm pyjm hyxb hyzt bkrq birth_type birthday zkk czk jck hyjf ljxfje knye sycs ljxfcs ljczje "
               "ljczcs dqrq hyzy mobile zjlx zjhm xqah email lxdz zhxfsj bz hypass jsr zdsj pic_type ljxfdhxj")},
        {"hyjfdh.rmf", words("Meo_Name Meo_hykh Meo_hyxm Meo_hyxb Meo_hyzt Meo_bkrq Meo_dqrq Meo_hyjf Meo_ljxfje "
                             "Meo_ljxfcs Meo_knye Meo_ljczje Meo_ljczcs Meo_Hj"),
         words("id jfid jfid_bak hykh spid spmc sptm jf sl zjf czy")},
        {"hyxf_viewinfo.rmf", words("Meo_Name Meo_xfdh Meo_hykh Meo_hyname Meo_hyklx Meo_hyzk Meo_hyjf Meo_ye_cs Meo_ljxf "
                                    "Meo_xfcs Meo_yingshou Meo_shishou Meo_xj Meo_czk Meo_czy Meo_xfrq Meo_Bz Meo_Hj"),
         words("xfid spid spmc lb_name dj sl zk zhdj hjje sdjf mxbz")},
        {"hyxf_viewjck.rmf", words("Meo_Name Meo_xfdh Meo_hykh Meo_hyname Meo_jcklx Meo_hyjf Meo_sycs Meo_xfcs Meo_bcxf "
                                   "Meo_bcjf Meo_Bz Meo_czy Meo_xfrq"),
         words("xfid xfrq hykh hyxm zkklx czklx jcklx xfje sdjf xj czk czy bz ysje")},
        {"hyxf_view_all.rmf", words("Meo_hj"), words("xfid xfrq hykh hyxm zkklx czklx jcklx xfje sdjf xj czk czy bz ysje")},
        {"hyxfmx_view_all.rmf", words("Meo_hj"), words("xfrq hykh hyxm zkk czk spid spmc dj sl zk zhdj hjje sdjf czy")},
        {"spxfmx_view_all.rmf", words("Meo_hj"), words("xfrq spid spmc lb_name dj sl zk zhdj hjje sdjf czy")},
        {"hyjckxfmx_view.rmf", words("Meo_hj"), words("xfid xfrq hykh hyxm jck xfje sdjf czy bz")},
        {"zhtj.rmf", words("Meo_Name Memo1 Memo3 Meo_jbsj Meo_czy Meo_xjxf Meo_czkxf Meo_hjxf Meo_hycz Meo_qtsr Meo_qtzc "
                           "Meo_shouru Meo_money"),
         {}},
    };
    return list;
}

// Field names the template's expressions name.
QSet<QString> referencedFields(const Template &t)
{
    QSet<QString> fields;
    // Matches a dataset name, a dot and a field in double quotes, wherever it stands in the text:
    // [frxDBDataset1."spmc"] gives spmc, and the same reference inside a total counts as well. A
    // text may hold several, hence the global match.
    static const QRegularExpression ref(QStringLiteral("(\\w+)\\.\"(\\w+)\""));
    for (const Band &b : t.bands)
        for (const ReportObject &o : b.objects) {
            auto it = ref.globalMatch(o.text);
            while (it.hasNext())
                fields.insert(it.next().captured(2));
        }
    return fields;
}

// Field names the template prints with a number format.
QSet<QString> numberFields(const Template &t)
{
    // One formatted object is enough to put a field in the set, even if another object prints the
    // same field plainly. Callers use the set to choose an amount over a name for fields such as
    // czk.
    QSet<QString> fields;
    static const QRegularExpression ref(QStringLiteral("\\w+\\.\"(\\w+)\""));
    for (const Band &b : t.bands)
        for (const ReportObject &o : b.objects)
            if (!o.format.isEmpty())
                for (auto it = ref.globalMatch(o.text); it.hasNext();)
                    fields.insert(it.next().captured(1));
    return fields;
}

// Gives a test an empty home folder of its own, so a template found in the home report folder is
// one the test put there. The tests declared with plain TEST keep the normal home folder.
class Home : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Read before it is replaced: the setting is shared by the process and TearDown puts this
        // value back. m_dir is a member, so the folder is removed after that, when home no longer
        // points to it.
        m_oldHome = kv::paths::home();
        kv::paths::setHome(m_dir.path());
    }
    void TearDown() override { kv::paths::setHome(m_oldHome); }
    QTemporaryDir m_dir;
    QString m_oldHome;
};

} // namespace

TEST(ShippedTemplates, EveryFileIsShippedLoadsAndPrintsItsObjectsAndFields)
{
    const QStringList onDisk = QDir(sourceReportDir()).entryList(QDir::Files);
    QStringList expected;
    for (const Shipped &s : shippedTemplates())
        expected << QString::fromLatin1(s.file);
    // Sorted copies, because the table is in an order of its own and the folder listing need not
    // match it. Comparing whole lists catches a file without a row, a row without a file and a row
    // entered twice.
    QStringList sortedDisk = onDisk, sortedExpected = expected;
    sortedDisk.sort();
    sortedExpected.sort();
    EXPECT_EQ(sortedDisk, sortedExpected);

    for (const Shipped &s : shippedTemplates()) {
        const QString file = QString::fromLatin1(s.file);
        SCOPED_TRACE(file.toStdString());
        kv::ScopedMessageRecorder rec;
        // Found through the program's folder, as a window loads it.
        auto rep = loadTemplate(nullptr, file);
        ASSERT_TRUE(rep) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(rec.sink.shown.isEmpty());
        const Template &t = rep->tmpl();

        // Object names: unique without regard to case, and every one the windows fill.
        QSet<QString> seen;
        // Lower-cased before comparing, since lookups ignore case: Meo_hj and Meo_Hj side by side
        // would be two objects answering to one name.
        for (const QString &n : t.objectNames()) {
            EXPECT_FALSE(seen.contains(n.toLower())) << "duplicate " << n.toStdString();
            seen.insert(n.toLower());
        }
        for (const QString &obj : s.objects)
            EXPECT_TRUE(rep->hasObject(obj)) << "missing " << obj.toStdString();

        // Dataset component name of the engine the file names.
        const QString ds = file.endsWith(QLatin1String(".fr3")) ? QStringLiteral("frxDBDataset1")
                                                                 : QStringLiteral("RMDBDataSet1");
        const QSet<QString> used = referencedFields(t);
        if (t.bandIndex(BandType::MasterData) >= 0) {
            EXPECT_EQ(t.masterDataset(), ds);
        }
        // Checked in this direction alone: a query may give more fields than the template prints,
        // but a printed field must come from the query.
        for (const QString &f : used)
            EXPECT_TRUE(s.fields.contains(f)) << "field not in the query: " << f.toStdString();

        // Prepare against rows with the query's fields and fill every memo.
        MemoryDataSource rows(s.fields);
        // Values name their field and row, as in spmc-0, spmc-1 and spmc-2, so a printed text
        // shows which field and row it came from. They are not numbers, and the check below
        // expects them unchanged even in fields printed with a number format.
        for (int r = 0; r < 3; ++r) {
            QVector<QVariant> row;
            for (const QString &f : s.fields)
                row << QStringLiteral("%1-%2").arg(f).arg(r);
            rows.addRow(row);
        }
        rep->setData(rows);
        // Lower-cased because Meo_hj and Meo_Hj set the same object. The second call overwrites
        // the first, and with equal texts the later search succeeds for both names.
        for (const QString &obj : s.objects)
            rep->setMemo(obj, QStringLiteral("值") + obj.toLower());
        const PreparedReport p = rep->prepare();
        ASSERT_GE(p.pageCount(), 1);
        p.pageImage(0, 96).save(kvreporttest::shotDir() + QLatin1Char('/') + file + QStringLiteral(".png"));
        QStringList texts;
        for (int i = 0; i < p.pageCount(); ++i)
            texts << p.pageTexts(i);
        for (const QString &obj : s.objects)
            EXPECT_TRUE(texts.contains(QStringLiteral("值") + obj.toLower())) << obj.toStdString();
        // The last of the three rows is looked for, so printing that stops after the first row
        // fails here. The texts of all pages are searched, since the row may stand on a later
        // page.
        for (const QString &f : used)
            EXPECT_TRUE(texts.contains(f + QStringLiteral("-2"))) << "row value of " << f.toStdString();
        // The page line is expected where the template prints fields. It must be a text of its own
        // with the real page count filled in, such as 第 1 页 / 共 1 页 for a single page.
        if (!used.isEmpty()) {
            const QString pages = QStringLiteral("第 1 页 / 共 %1 页").arg(p.pageCount());
            EXPECT_TRUE(texts.contains(pages));
        }
    }
}

namespace {

// The longest value a field usually holds (names wrap; numbers, dates and
// amounts must fit their box).
QVariant usualLongest(const QString &field)
{
    // Filled once by the lambda on the first call. A put gives one value to the names in its list,
    // and insert replaces an earlier entry, so the order of the lines matters where a name stands
    // in two of them.
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> v;
        auto put = [&v](const char *fields, const char *value) {
            for (const QString &f : words(fields))
                v.insert(f, QString::fromUtf8(value));
        };
        put("rkid thid fkid tkid djh xfid djid", "RK202612170001");              // 14 characters
        put("rkrq thrq fkrq tkrq kdrq xfrq", "2026-12-17 07:44:00");
        put("bkrq dqrq", "2026-12-17");
        put("czy", "系统管理员");                                                 // five characters
        put("yfje yf wfje ytje yt wtje dj zhdj zje jhj fkje tkje jhzje yfzje wfzje thzje ytzje wtzje xfje czk xj "
            "hjje knye ljxfje ysje",
            "123456.7800");
        put("zk", "0.8500");
        put("sl kcsl", "99999");
        put("jf zjf sdjf hyjf", "99999.0000");
        put("sycs", "9999");
        put("spid sptm", "6901234567890");                                        // a barcode as goods number
        put("hykh", "3210987654");
        put("mobile", "13800138000");
        put("ghs ghsmc", "广州市天河区日用百货批发有限公司");
        put("spmc", "特级高山云雾有机绿茶礼盒装");
        put("hyxm", "欧阳晓明");
        put("bz", "货已验收，部分包装破损已与供货商协商退换");
        put("spgg", "500ml×12瓶");
        put("lb_name", "日用百货");
        // czk already stands among the amounts above; this later line wins, so its value here is a
        // card name. Where a template prints it with a number format, the test below puts the
        // amount back.
        put("zkk czk jck zkklx czklx jcklx", "钻石会员卡");
        put("dw", "箱");
        put("fkfs tkfs", "挂帐");
        put("djlx", "采购退货");
        put("hyxb", "男");
        put("hyzt", "挂失");
        return v;
    }();
    return values.value(field);
}

} // namespace

TEST(ShippedTemplates, EveryFieldHoldsItsLongestUsualValueWhole)
{
    // Each template printed with its fields' longest usual values: a text
    // is wrapped, or fits its box; no digit of a number is cut.
    for (const Shipped &s : shippedTemplates()) {
        const QString file = QString::fromLatin1(s.file);
        SCOPED_TRACE(file.toStdString());
        auto rep = loadTemplate(nullptr, file);
        ASSERT_TRUE(rep);
        const QSet<QString> used = referencedFields(rep->tmpl());
        // A field printed with a number format is an amount there (czk is a
        // card level in one list and the stored-value payment in another).
        const QSet<QString> amounts = numberFields(rep->tmpl());
        MemoryDataSource rows(s.fields);
        for (int r = 0; r < 3; ++r) {
            QVector<QVariant> row;
            for (const QString &f : s.fields) {
                QVariant v = usualLongest(f);
                bool number = false;
                // Called for its success flag; the parsed value is dropped. A name such as 钻石会员卡
                // leaves number false, and if the field is formatted as a number it is replaced by
                // an amount, while 0.8500 or 99999 stays as it is.
                v.toString().toDouble(&number);
                if (amounts.contains(f) && !number)
                    v = QStringLiteral("123456.7800");
                if (used.contains(f))
                    EXPECT_TRUE(v.isValid()) << "no usual value for " << f.toStdString();
                row << v;
            }
            rows.addRow(row);
        }
        rep->setData(rows);
        // Called without a database connection. Where the text comes back as the bare label, a
        // shop name is added, so the object is measured with a name in it and not with the five
        // characters of the label.
        for (const auto &m : listMemos(QSqlDatabase(), file, 99999))
            rep->setMemo(m.first, m.second == QStringLiteral("制表单位：") ? m.second + QStringLiteral("好运来日用百货商店")
                                                                          : m.second);
        // The heads of the purchase documents, as their windows fill them.
        const QPair<const char *, const char *> heads[] = {
            {"Meo_Ghs", "广州市天河区日用百货批发有限公司"},
            {"Meo_Rkdh", "RK202612170001"},
            {"Meo_Thdh", "TH202612170001"},
            {"Meo_thid", "TH202612170001"},
            {"Meo_fkfs", "挂帐"},
            {"Meo_tkfs", "挂帐"},
            {"Meo_czy", "系统管理员"},
            {"Meo_Hj", "壹拾贰万叁仟肆佰伍拾陆元柒角捌分"},
            {"Meo_Bz", "货已验收，部分包装破损已与供货商协商退换"},
            {"Meo_yfje", "123456.78"}, {"Meo_yf", "123456.78"}, {"Meo_wfje", "123456.78"},
            {"Meo_ytje", "123456.78"}, {"Meo_yt", "123456.78"}, {"Meo_wtje", "123456.78"},
        };
        // Meo_Ghs marks the purchase documents. By the table above none of them lists all of these
        // heads, Meo_Rkdh and Meo_Thdh being in different files, so the result of setMemo is
        // ignored. Coming after listMemos, these values replace what it gave for the same object.
        if (s.objects.contains(QStringLiteral("Meo_Ghs")))
            for (const auto &h : heads)
                rep->setMemo(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
        const PreparedReport p = rep->prepare();
        ASSERT_GE(p.pageCount(), 1);
        for (int page = 0; page < p.pageCount(); ++page)
            for (int i = 0; i < p.pages.at(page).items.size(); ++i) {
                const PreparedItem &it = p.pages.at(page).items.at(i);
                EXPECT_TRUE(p.textFits(page, i))
                    << "cut: \"" << it.text.toStdString() << "\" in "
                    << p.tmpl->bands.at(it.band).objects.at(it.object).name.toStdString() << " ("
                    << it.rect.width() << " mm)";
            }
        const QString pdf = kvreporttest::shotDir() + QLatin1Char('/') + file + QStringLiteral(".usual.pdf");
        QString error;
        EXPECT_TRUE(printToPdf(p, pdf, &error)) << error.toStdString();
    }
}

namespace {

// A shop's largest figures: amounts and prices of twelve digits, long
// date-times, 14-character document numbers, 13-digit barcodes.
const QString kLarge = QStringLiteral("123456789012.34");
// The amount kLarge in Chinese capitals: 1234 亿, 5678 万, 9012 元, 3 角 and 4 分. It is also in
// figuresShown, so a total in capitals has to be drawn whole like a number.
const QString kCapitals = QStringLiteral("壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分");

// Chooses in a fixed order: the discount, then number-formatted fields, then this function's own
// table, then usualLongest. So a formatted zje gives 123456789012.3400, rkid gives a document
// number and spmc falls through to its usual name.
QVariant largestValue(const QString &field, bool numberField)
{
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> v;
        auto put = [&v](const char *fields, const char *value) {
            for (const QString &f : words(fields))
                v.insert(f, QString::fromUtf8(value));
        };
        put("rkid djh", "RK202612179999");
        put("thid djid", "TH202612179999");
        put("fkid", "FK202612179999");
        put("tkid", "TK202612179999");
        put("xfid", "XF202612179999");
        put("rkrq thrq fkrq tkrq kdrq xfrq", "2026-12-17 23:59:59");
        return v;
    }();
    // Stands ahead of the number test, because a discount printed with a number format must stay a
    // factor below one and not become a twelve-digit amount.
    if (field == QLatin1String("zk"))
        return QStringLiteral("0.8500"); // a discount factor
    if (numberField)
        return kLarge + QStringLiteral("00"); // DECIMAL(19,4) text as MariaDB gives it
    const auto it = values.constFind(field);
    return it != values.constEnd() ? QVariant(it.value()) : usualLongest(field);
}

// What each window puts into a document's objects, at its largest.
QString largestMemo(const QString &file, const QString &name)
{
    // Keys are lower-cased, so Meo_hj and Meo_Hj share one entry, the total in capitals. The lines
    // after the table tell the two spellings apart before it is consulted.
    static const QHash<QString, QString> memos = [] {
        QHash<QString, QString> m;
        auto put = [&m](const char *names, const QString &value) {
            for (const QString &n : words(names))
                m.insert(n.toLower(), value);
        };
        put("Meo_yfje Meo_yf Meo_wfje Meo_ytje Meo_yt Meo_wtje Meo_yingshou Meo_shishou Meo_xj Meo_czk Meo_ljxf "
            "Meo_ye_cs Meo_knye Meo_ljxfje Meo_ljczje Meo_xjxf Meo_czkxf Meo_hjxf Meo_hycz Meo_qtsr Meo_qtzc "
            "Meo_shouru Meo_money Meo_hyjf Meo_bcxf Meo_bcjf",
            kLarge);
        put("Meo_ljxfcs Meo_ljczcs Meo_xfcs Meo_sycs", QStringLiteral("2147483647"));
        put("Meo_Rkdh", QStringLiteral("RK202612179999"));
        put("Meo_Thdh Meo_thid", QStringLiteral("TH202612179999"));
        put("Meo_xfdh", QStringLiteral("XF202612179999"));
        put("Meo_hykh", QStringLiteral("3210987654"));
        put("Meo_bkrq Meo_dqrq", QStringLiteral("2026-12-17"));
        put("Meo_xfrq", QStringLiteral("2026-12-17 23:59:59"));
        put("Meo_jbsj", QStringLiteral("2026-12-01 到 2026-12-31"));
        put("Meo_hyzk", QStringLiteral("0.85"));
        put("Meo_Hj", kCapitals);
        put("Meo_Name", QStringLiteral("好运来日用百货商店"));
        put("Meo_Ghs", QStringLiteral("广州市天河区日用百货批发有限公司"));
        put("Meo_Bz", QStringLiteral("货已验收，部分包装破损已与供货商协商退换"));
        put("Meo_fkfs Meo_tkfs", QStringLiteral("挂帐"));
        put("Meo_czy", QStringLiteral("系统管理员"));
        put("Meo_hyxm Meo_hyname", QStringLiteral("欧阳晓明"));
        put("Meo_hyxb", QStringLiteral("男"));
        put("Meo_hyzt", QStringLiteral("挂失"));
        put("Meo_hyklx Meo_jcklx", QStringLiteral("钻石会员卡"));
        put("Memo1", QStringLiteral("综合统计信息"));
        put("Memo3", QStringLiteral("统计时间："));
        return m;
    }();
    // Compares with case: the lower-case spelling asks for the list's own line from listMemos. If
    // listMemos has no such name, the function goes on to the table and gives the total in
    // capitals.
    if (name.compare(QLatin1String("Meo_hj"), Qt::CaseSensitive) == 0) {
        for (const auto &m : listMemos(QSqlDatabase(), file, 99999))
            if (m.first == name)
                return m.second;
    }
    // In this template the object carries its label and the amount in one text, so the capitals
    // alone would be shorter than what is printed.
    if (name == QLatin1String("Meo_Hj") && file == QLatin1String("hyxf_viewinfo.rmf"))
        return QStringLiteral("实收金额(大写)：") + kCapitals;
    return memos.value(name.toLower());
}

// A shop's longest texts: goods, member and supplier names of 40 Chinese
// characters, the longest card-type names, notes and receipt titles and
// closing lines as long as their settings hold.
const QString kGoods40 = QStringLiteral("九百克礼盒装限量版特惠组合装四十八小包装特级高山云雾有机绿茶礼盒装送礼佳品精选装");
const QString kMember40 = QStringLiteral("欧阳慕容司马上官诸葛东方皇甫尉迟公孙长孙宇文轩辕令狐钟离闻人夏侯端木百里东郭南宫");
const QString kSupplier40 = QStringLiteral("广州市天河区日用百货批发有限公司东莞分公司长安镇第三仓储配送中心");
const QString kCardType = QStringLiteral("钻石至尊年度储值会员卡（含全场九折与生日双倍积分）");
const QString kNote = QStringLiteral("货已验收，部分包装破损已与供货商协商退换，差额于下次进货时抵扣；"
                                     "顾客要求开具发票，已登记抬头与税号，请财务于月底前寄出。");
const QString kShop = QStringLiteral("好运来日用百货连锁超市有限公司天河区体育西路旗舰店会员服务中心");
const QString kEnd = QStringLiteral("谢谢惠顾，欢迎再次光临！凭本小票七日内可退换，会员积分当日有效。");
const QString kOperator = QStringLiteral("前台收银主管欧阳晓明");

// Names and notes at their longest, by field (list rows) and by object.
QString longestText(const QString &name)
{
    // One table for list fields and for document objects, as their names don't collide. An empty
    // result means that there is no long text for the name; callers test for that and keep the
    // largest value.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> t;
        auto put = [&t](const char *names, const QString &value) {
            for (const QString &n : words(names))
                t.insert(n.toLower(), value);
        };
        put("spmc", kGoods40);
        put("hyxm Meo_hyxm Meo_hyname", kMember40);
        put("ghs ghsmc Meo_Ghs", kSupplier40);
        put("zkk czk jck zkklx czklx jcklx Meo_hyklx Meo_jcklx", kCardType);
        put("bz mxbz Meo_Bz", kNote);
        put("czy Meo_czy", kOperator);
        return t;
    }();
    return texts.value(name.toLower());
}

// A shipped template filled with its fields' and objects' largest values
// (and, with `longestTexts`, its names and notes at their longest).
std::unique_ptr<Report> filledWithLargestValues(const Shipped &s, bool longestTexts = false)
{
    const QString file = QString::fromLatin1(s.file);
    auto rep = loadTemplate(nullptr, file);
    if (!rep)
        return rep;
    // Fields printed with a number format are amounts, prices, quantities
    // or points there.
    const QSet<QString> numbers = numberFields(rep->tmpl());
    MemoryDataSource rows(s.fields);
    for (int r = 0; r < 3; ++r) {
        QVector<QVariant> row;
        for (const QString &f : s.fields) {
            const QString text = longestText(f);
            // The long text is used if it was asked for, exists, and the field isn't formatted as
            // a number. With longestTexts, czk is thus a card-type name in one list and
            // 123456789012.3400 in a list that prints it as an amount.
            row << (longestTexts && !text.isEmpty() && !numbers.contains(f) ? QVariant(text)
                                                                             : largestValue(f, numbers.contains(f)));
        }
        rows.addRow(row);
    }
    rep->setData(rows);
    for (const QString &obj : s.objects) {
        // Meo_hj and Meo_Hj name one object: a document's total in capitals.
        const QString name = obj == QLatin1String("Meo_hj") && s.objects.contains(QStringLiteral("Meo_Hj"))
                                 ? QStringLiteral("Meo_Hj")
                                 : obj;
        QString value = largestMemo(file, name);
        if (longestTexts && !longestText(name).isEmpty())
            value = longestText(name);
        // Read before setMemo replaces it, memoText still gives the template's own text, so a
        // label stays in front: 制表单位： followed by the shop's name. A template whose object has no
        // text there gets the name alone.
        if (name == QLatin1String("Meo_Name"))
            value = rep->memoText(name) + (longestTexts ? kShop : value); // "制表单位：" in the lists
        rep->setMemo(name, value);
    }
    return rep;
}

// The figures a filled template shows: what the test put in, as printed.
QStringList figuresShown()
{
    // Has to follow largestValue, usualLongest and largestMemo: a figure entered there but missing
    // here counts as plain text, and the checks for whole drawing pass it by. Number-formatted
    // objects don't depend on this list.
    return {kLarge,
            QStringLiteral("2026-12-17 23:59:59"),
            QStringLiteral("2026-12-17"),
            QStringLiteral("RK202612179999"),
            QStringLiteral("TH202612179999"),
            QStringLiteral("FK202612179999"),
            QStringLiteral("TK202612179999"),
            QStringLiteral("XF202612179999"),
            QStringLiteral("6901234567890"),
            QStringLiteral("3210987654"),
            QStringLiteral("13800138000"),
            QStringLiteral("2147483647"),
            QStringLiteral("99999"),
            QStringLiteral("2026-12-01 到 2026-12-31"),
            kCapitals};
}

// The figure an item shows (empty for text): a number-formatted value or
// total, or one of the values put in, alone or after a label.
QString figureOf(const ReportObject &o, const QString &text)
{
    if (text.trimmed().isEmpty())
        return QString();
    // A formatted expression is a figure whatever its value, so the whole printed text counts. The
    // bracket sets it apart from an object with a format but a fixed text.
    if (!o.format.isEmpty() && o.text.contains(QLatin1Char('[')))
        return text.trimmed();
    QString best;
    // A label in front is allowed: 实收金额(大写)： with the capitals after it gives the capitals. Of
    // several that match, the longest is kept, so a figure is not taken for a shorter one it
    // happens to end with.
    for (const QString &f : figuresShown())
        if ((text == f || text.endsWith(f)) && f.size() > best.size())
            best = f;
    return best;
}

bool isMoneyObject(const ReportObject &o)
{
    // Amounts and prices, the objects held to four fifths of their size. Points and counts such as
    // Meo_hyjf and Meo_ljxfcs are not in the list; columns of a list come in through their format
    // 0.00.
    static const QStringList money = words(
        "Meo_yfje Meo_yf Meo_wfje Meo_ytje Meo_yt Meo_wtje Meo_yingshou Meo_shishou Meo_xj Meo_czk Meo_ljxf "
        "Meo_ye_cs Meo_knye Meo_ljxfje Meo_ljczje Meo_xjxf Meo_czkxf Meo_hjxf Meo_hycz Meo_qtsr Meo_qtzc Meo_shouru "
        "Meo_money");
    return o.format == QLatin1String("0.00") || money.contains(o.name);
}

} // namespace

TEST(ShippedTemplates, EveryFigureIsDrawnWholeWithAShopsLargestValues)
{
    // Every template filled with a shop's largest figures and drawn on a
    // printer-like device that records each run of text: every amount,
    // price, total, footer, date-time and document number is drawn on one
    // line, whole, inside its box and outside any clip; amounts and prices
    // keep four fifths of their size or more.
    for (const Shipped &s : shippedTemplates()) {
        const QString file = QString::fromLatin1(s.file);
        SCOPED_TRACE(file.toStdString());
        auto rep = filledWithLargestValues(s);
        ASSERT_TRUE(rep);
        const PreparedReport p = rep->prepare();
        ASSERT_GE(p.pageCount(), 1);
        int figures = 0;
        for (int page = 0; page < p.pageCount(); ++page) {
            kvreporttest::RecordingDevice dev(p.pageWidth, p.pageHeight);
            {
                // The inner block ends the painter before the runs are read and before the device
                // goes away; a paint device must outlive its painter.
                QPainter painter(&dev);
                p.renderPage(&painter, page);
            }
            // 1200 / 25.4, about 47.24 pixels to the millimetre. Prepared boxes are in millimetres
            // and recorded runs in pixels, so deviceRect brings the boxes to pixels too; the
            // tolerance of 0.05 mm is about 2.4 pixels.
            const double k = dev.pxPerMm();
            const auto &items = p.pages.at(page).items;
            auto deviceRect = [k](const QRectF &mm) {
                return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
            };
            // Each run belongs to the item holding its text at its height,
            // the one it overlaps most.
            QHash<int, QVector<kvreporttest::DrawnText>> runsOf;
            for (const auto &run : dev.runs()) {
                if (run.text.trimmed().isEmpty())
                    continue;
                int best = -1;
                // Starts below what an overlap can be, because the overlap is negative for a run
                // that lies beside its box. Such a run still finds its item and is then reported
                // as running out of the box, with the object's name, rather than as a run without
                // an owner.
                double bestOverlap = -1e18;
                for (int i = 0; i < items.size(); ++i) {
                    const QRectF r = deviceRect(items.at(i).rect);
                    if (!items.at(i).text.contains(run.text) || run.box.center().y() < r.top()
                        || run.box.center().y() > r.bottom())
                        continue;
                    const double overlap = qMin(r.right(), run.box.right()) - qMax(r.left(), run.box.left());
                    if (overlap > bestOverlap) {
                        bestOverlap = overlap;
                        best = i;
                    }
                }
                ASSERT_GE(best, 0) << "a run of text outside every box: " << run.text.toStdString();
                runsOf[best].append(run);
            }
            const double tol = 0.05 * k; // 0.05 mm
            for (int i = 0; i < items.size(); ++i) {
                const PreparedItem &it = items.at(i);
                const ReportObject &o = p.tmpl->bands.at(it.band).objects.at(it.object);
                const QString figure = figureOf(o, it.text);
                if (figure.isEmpty())
                    continue;
                ++figures;
                const std::string where = o.name.toStdString() + " \"" + it.text.toStdString() + "\"";
                const QRectF box = deviceRect(it.rect);
                auto runs = runsOf.value(i);
                ASSERT_FALSE(runs.isEmpty()) << "not drawn: " << where;
                // A line may be drawn in several runs (Chinese and Latin
                // fonts): the figure is whole when the runs, left to right,
                // hold it.
                std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.box.left() < b.box.left(); });
                QString line;
                for (const auto &run : runs)
                    line += run.text;
                const bool whole = line.contains(figure);
                for (const auto &run : runs) {
                    // Centres within one pixel of each other mean one line; at 1200 dpi a second
                    // line lies far more than that below the first.
                    EXPECT_NEAR(run.box.center().y(), runs.first().box.center().y(), 1.0) << "wrapped: " << where;
                    EXPECT_GE(run.box.left(), box.left() - tol) << "runs out of its box: " << where;
                    EXPECT_LE(run.box.right(), box.right() + tol) << "runs out of its box: " << where;
                    // A null clip means that the run was drawn without clipping. Otherwise the run
                    // must end inside the clip, as the recorded box is where the text would reach
                    // and not what remains visible after cutting.
                    if (!run.clip.isNull()) {
                        EXPECT_GE(run.box.left(), run.clip.left() - tol) << "cut: " << where;
                        EXPECT_LE(run.box.right(), run.clip.right() + tol) << "cut: " << where;
                    }
                }
                EXPECT_TRUE(whole) << "split: " << where;
                if (isMoneyObject(o) && whole) {
                    QFont full(o.fontFamily);
                    full.setPointSizeF(o.fontSize);
                    full.setBold(o.bold);
                    // Metrics for the recording device, not the screen, so ascent plus descent is
                    // in the same 1200 dpi pixels as the recorded boxes. The ratio of the heights
                    // is the scale the text was drawn at: an amount set in 9 points may come down
                    // to about 7.1.
                    const QFontMetricsF fm(full, &dev);
                    double height = 0;
                    for (const auto &run : runs)
                        height = qMax(height, run.box.height());
                    EXPECT_GE(height / (fm.ascent() + fm.descent()), 0.8 - 0.01)
                        << "an amount drawn below four fifths of its size: " << where << " in "
                        << it.rect.width() << " mm";
                }
            }
        }
        // Guards against a pass that checked nothing: a template in which figureOf recognises no
        // figure would otherwise succeed.
        EXPECT_GT(figures, 0);
        p.pageImage(0, 150).save(kvreporttest::shotDir() + QLatin1Char('/') + file + QStringLiteral(".large.png"));
        QString error;
        EXPECT_TRUE(printToPdf(p, kvreporttest::shotDir() + QLatin1Char('/') + file + QStringLiteral(".large.pdf"), &error))
            << error.toStdString();
    }
}

namespace {

// A page image rendered from a PDF by pdftoppm at `dpi`; null when it fails.
QImage pdfPageImage(const QString &pdf, double dpi, const QString &dir)
{
    QProcess p;
    // pdftoppm adds .png to this base name and, with -singlefile, no page number, so the result is
    // page.png in dir. A later call for the same folder overwrites it; by then the earlier picture
    // has been read into memory.
    const QString base = QDir(dir).filePath(QStringLiteral("page"));
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-png"), pdf, base});
    // Covers a tool that can't be started, one that runs longer than 60 seconds and one that ends
    // with an error; the caller gets a null image in these cases.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Where the ink of a picture lies inside a rectangle (any visible gray);
// null when there is none.
QRect inkIn(const QImage &img, const QRect &r)
{
    // Extremes that the first dark pixel replaces. right stays at -1 if there was none, which the
    // return line reads as no ink.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 192) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    // Both corners belong to the rectangle, so a single dark pixel gives a rectangle of one by
    // one, which is not null and is told apart from no ink.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TEST(ShippedTemplates, ThePreviewShowsWhatThePdfPrints)
{
    // The preview at 100 % and the PDF rendered at the same resolution put
    // the ink of every text in the same place: no character the paper
    // shows is missing on the screen, nothing is wider or narrower there.
    constexpr double dpi = 96; // the preview at 100 %
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"cgrkd.fr3", "cgrk_th_ls.fr3", "ghsyfkinfo.fr3", "hyxf_view_all.rmf",
                             "hyxfmx_view_all.rmf", "hyxf_viewinfo.rmf", "zhtj.rmf"}) {
        SCOPED_TRACE(name);
        // qstrcmp compares the characters; the two pointers come from different literals and need
        // not be equal. The iterators can be compared because shippedTemplates returns the same
        // list on each call.
        const auto shipped = std::find_if(shippedTemplates().begin(), shippedTemplates().end(),
                                          [name](const Shipped &s) { return qstrcmp(s.file, name) == 0; });
        ASSERT_NE(shipped, shippedTemplates().end());
        auto rep = filledWithLargestValues(*shipped);
        ASSERT_TRUE(rep);
        const PreparedReport p = rep->prepare();
        ReportPreview preview(p);
        // At zoom 1.0 the page is drawn at 96 dpi, the resolution given to pdftoppm, so positions
        // can be compared pixel by pixel without scaling.
        preview.setZoom(1.0);
        preview.show();
        QApplication::processEvents();
        QImage shown;
        // Labels without a picture are passed over; of several with one, the last found is taken
        // as the page.
        for (QLabel *label : preview.findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                shown = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shown.isNull());
        const QString pdf = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(preview.exportPdf(pdf, &error)) << error.toStdString();
        const QImage printed = pdfPageImage(pdf, dpi, dir.path());
        ASSERT_FALSE(printed.isNull()) << "pdftoppm gave nothing";
        // The two renderers may round the page size differently, so one pixel is allowed. More
        // than that would shift the boxes, and the comparison below would look at different
        // places.
        ASSERT_LE(qAbs(printed.width() - shown.width()), 1);
        ASSERT_LE(qAbs(printed.height() - shown.height()), 1);

        const double k = dpi / 25.4;
        int compared = 0;
        for (const PreparedItem &it : p.pages.at(0).items) {
            if (it.text.trimmed().isEmpty())
                continue;
            // Inside the box, clear of its frame lines.
            const QRect box = QRectF(it.rect.x() * k, it.rect.y() * k, it.rect.width() * k, it.rect.height() * k)
                                  .toAlignedRect()
                                  .adjusted(2, 2, -2, -2);
            const QRect a = inkIn(shown, box);
            const QRect b = inkIn(printed, box);
            const std::string what = it.text.toStdString();
            // Ink in one picture and none in the other means that a text is missing there. An item
            // blank in both is passed over and not counted.
            ASSERT_EQ(a.isNull(), b.isNull()) << what;
            if (a.isNull())
                continue;
            ++compared;
            // Two pixels at 96 dpi are about 0.53 mm, which leaves room for differences in
            // smoothing and rounding between the two renderers.
            EXPECT_LE(qAbs(a.left() - b.left()), 2) << what;
            EXPECT_LE(qAbs(a.right() - b.right()), 2) << what;
            EXPECT_LE(qAbs(a.top() - b.top()), 2) << what;
            EXPECT_LE(qAbs(a.bottom() - b.bottom()), 2) << what;
        }
        EXPECT_GT(compared, 10);
        shown.save(kvreporttest::shotDir() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".preview.png"));
        printed.save(kvreporttest::shotDir() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".pdf96.png"));
    }
}

TEST_F(Home, MissingTemplateShowsTheMessageAndGivesNothing)
{
    kv::ScopedMessageRecorder rec;
    EXPECT_EQ(loadTemplate(nullptr, QStringLiteral("gone.fr3")), nullptr);
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).text, QStringLiteral("找不到报表文件“gone.fr3”，重新安装软件可能会解决问题。"));
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("报表文件丢失"));
    EXPECT_EQ(rec.sink.shown.at(0).icon, kv::MsgIcon::Warning);
    // The design command gives the same message.
    rec.sink.clear();
    EXPECT_FALSE(designTemplate(nullptr, QStringLiteral("gone.rmf")));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).text, QStringLiteral("找不到报表文件“gone.rmf”，重新安装软件可能会解决问题。"));
}

TEST_F(Home, TemplateInTheHomeFolderComesFirstAndDamagedOnesAreRefused)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("report"));
    Template own;
    own.name = QStringLiteral("own");
    Band b{BandType::ReportTitle, QStringLiteral("T"), 10, QString(), false, {}};
    ReportObject o;
    o.name = QStringLiteral("Meo_hj");
    b.objects << o;
    own.bands << b;
    QString error;
    // Saved under a shipped file name but with a template name of its own, which shows below which
    // of the two files was loaded. The folder has to exist first, hence the mkpath above.
    ASSERT_TRUE(own.save(m_dir.filePath(QStringLiteral("report/hyxx.fr3")), &error));
    auto rep = loadTemplate(nullptr, QStringLiteral("hyxx.fr3"));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->tmpl().name, QStringLiteral("own"));

    QFile bad(m_dir.filePath(QStringLiteral("report/bad.fr3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Well-formed XML with a band type that doesn't exist: it is the content that must be refused
    // here, not the syntax.
    bad.write("<kvreport version=\"1\"><band type=\"nonsense\"/></kvreport>");
    bad.close();
    kv::ScopedMessageRecorder rec;
    EXPECT_EQ(loadTemplate(nullptr, QStringLiteral("bad.fr3")), nullptr);
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("错误"));
    EXPECT_TRUE(rec.sink.shown.at(0).text.contains(QStringLiteral("bad.fr3")));
}

TEST_F(Home, DesignCommandSavesIntoTheHomeReportFolder)
{
    bool ran = false;
    // Queued before designTemplate is called, since that call runs the designer as a modal dialog
    // and returns when it closes. The timer fires in the dialog's event loop, where the designer
    // is the active modal widget.
    QTimer::singleShot(0, [&ran] {
        auto *designer = qobject_cast<ReportDesigner *>(QApplication::activeModalWidget());
        // Leaves ran false, so the test fails on its assertion after designTemplate returns.
        if (!designer)
            return;
        ran = true;
        const int title = designer->editor().tmpl().bandIndex(BandType::ReportTitle);
        const QString name = designer->editor().addText(title, 0, 0, QStringLiteral("新增说明"));
        designer->editor().renameObject(name, QStringLiteral("Memo_Added"));
        // Saving comes before closing: the file is written here, and reject then ends the dialog,
        // so that designTemplate returns. It is expected to return true although the dialog was
        // left by reject.
        designer->BtnSaveClick();
        designer->reject();
    });
    kv::ScopedMessageRecorder rec;
    EXPECT_TRUE(designTemplate(nullptr, QStringLiteral("cgthd.fr3")));
    ASSERT_TRUE(ran);
    EXPECT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("report/cgthd.fr3"))));
    // The next print loads the designed file.
    auto rep = loadTemplate(nullptr, QStringLiteral("cgthd.fr3"));
    ASSERT_TRUE(rep);
    // Asked in lower case, so this also shows that the lookup ignores case; the second name shows
    // that the objects of the shipped template are still there after saving.
    EXPECT_TRUE(rep->hasObject(QStringLiteral("memo_added")));
    EXPECT_TRUE(rep->hasObject(QStringLiteral("Meo_Thdh")));
}

TEST(ShippedTemplates, MemberListWithoutMeoNamePrintsToPdf)
{
    // A template whose Meo_Name was deleted in the designer still prints,
    // with its other objects filled.
    kv::ScopedMessageRecorder rec;
    auto rep = loadTemplate(nullptr, QStringLiteral("hyxx.fr3"));
    ASSERT_TRUE(rep);
    int band = -1, obj = -1;
    // locate gives the index of the band and of the object in it, which are used to delete the
    // object from the loaded template in memory; the file is untouched.
    ASSERT_TRUE(rep->tmpl().locate(QStringLiteral("Meo_Name"), &band, &obj));
    rep->tmpl().bands[band].objects.removeAt(obj);
    // A missing object makes setMemo return false without a message, as the empty recorder
    // confirms at the end, so a caller can go on filling the others.
    EXPECT_FALSE(rep->setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：好运来")));
    EXPECT_TRUE(rep->setMemo(QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：2")));
    MemoryDataSource rows({QStringLiteral("hykh"), QStringLiteral("hyxm"), QStringLiteral("knye")});
    rows.addRow({QStringLiteral("0000"), QStringLiteral("无卡客户"), QStringLiteral("0.0000")});
    rows.addRow({QStringLiteral("8001"), QStringLiteral("张三"), QStringLiteral("56.7000")});
    rep->setData(rows);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("hyxx.pdf"));
    QString error;
    ASSERT_TRUE(printToPdf(rep->prepare(), pdf, &error)) << error.toStdString();
    const QString text = squeeze(pdfText(pdf));
    EXPECT_TRUE(text.contains(QStringLiteral("共打印记录数：2")));
    EXPECT_TRUE(text.contains(QStringLiteral("张三")));
    // The first member's balance is 0, so the total equals the second member's 56.70 and the text
    // appears twice.
    EXPECT_EQ(text.count(QStringLiteral("56.70")), 2); // the row and the total
    EXPECT_FALSE(text.contains(QStringLiteral("制表单位")));
    EXPECT_TRUE(rec.sink.shown.isEmpty());
}

TEST(Receipt, PrintsStraightIntoPdfOnNarrowPaper)
{
    Report rep = receipts::consumption(false);
    MemoryDataSource lines({QStringLiteral("spid"), QStringLiteral("spmc"), QStringLiteral("zhdj"),
                            QStringLiteral("sl"), QStringLiteral("hjje")});
    lines.addRow({QStringLiteral("1001"), QStringLiteral("洗发水"), QStringLiteral("8.4000"), 1, QStringLiteral("8.4000")});
    lines.addRow({QStringLiteral("1002"), QStringLiteral("毛巾"), QStringLiteral("9.3000"), 1, QStringLiteral("9.3000")});
    rep.setData(lines);
    struct Memo {
        const char *name;
        const char *text;
    };
    // These names must exist, or setMemo returns false and the name is reported. Meo_czkzf is left
    // out: the 充值卡支付：0.00 looked for below comes from the layout itself. The 17.70 is typed in
    // here, 8.40 plus 9.30, and not worked out by the report.
    for (const Memo &m : {Memo{"Meo_title1", "好运来商店"}, Memo{"Meo_title2", ""}, Memo{"Meo_xfdh", "XF202612170001"},
                          Memo{"Meo_czy", "系统管理员"}, Memo{"Meo_hykh", "0000"}, Memo{"Meo_hyxm", "无卡客户"},
                          Memo{"Meo_hjsl", "2"}, Memo{"Meo_ysk", "17.70"}, Memo{"Meo_ssk", "20.00"},
                          Memo{"Memo18", ""}, Memo{"Meo_zlk", ""}, Memo{"Meo_xjzf", "17.70"}, Memo{"Meo_bcjf", "17.7"},
                          Memo{"Meo_end1", "谢谢惠顾"}, Memo{"Meo_end2", ""}})
        EXPECT_TRUE(rep.setMemo(QString::fromUtf8(m.name), QString::fromUtf8(m.text))) << m.name;

    rep.prepare().pageImage(0, 200).save(kvreporttest::shotDir() + QStringLiteral("/receipt.png"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    QString error;
    // The prefix pdf: sends the direct print to a file instead of a printer, so this path can be
    // run without a printer or a dialog.
    ASSERT_TRUE(printDirect(rep, QStringLiteral("pdf:") + pdf, &error)) << error.toStdString();
    const QString text = squeeze(pdfText(pdf));
    for (const char *want : {"好运来商店", "消费单号：XF202612170001", "洗发水", "毛巾", "8.40", "9.30", "应收款：17.70",
                             "实收款：20.00", "现金支付：17.70", "充值卡支付：0.00", "本次积分：17.7", "谢谢惠顾"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("找零款"))); // emptied by the direct posting
    EXPECT_FALSE(text.contains(QStringLiteral("备注2")));
    double w = 0, h = 0;
    // pdfinfo gives points, 72 to the inch: 58 mm is 164.4 points. The height must lie between 60
    // mm, 170.1 points, and 150 mm, 425.2 points, which shows that the page length follows the
    // content.
    ASSERT_TRUE(kvreporttest::pdfPageSize(pdf, &w, &h));
    EXPECT_NEAR(w, 58.0 / 25.4 * 72.0, 1.0); // 58 mm wide
    EXPECT_LT(h, 150.0 / 25.4 * 72.0); // as long as the content, not a whole page
    EXPECT_GT(h, 60.0 / 25.4 * 72.0);
}

TEST(Receipt, UnknownPrinterIsAnErrorNotASilentSuccess)
{
    Report rep = receipts::consumption(true);
    QString error;
    EXPECT_FALSE(printDirect(rep, QStringLiteral("没有这台打印机-kvtest"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("没有这台打印机-kvtest")));
}

TEST(Receipt, EveryReceiptHoldsItsNamedObjects)
{
    struct Case {
        const char *name;
        Report report;
        QStringList memos;
        QStringList captions;
    };
    const QList<Case> cases = {
        {"ConsumptionReceipt", receipts::consumption(true),
         words("Meo_title1 Meo_title2 Meo_xfdh Meo_hykh Meo_hyxm Meo_czy Meo_hjsl Meo_ysk Meo_ssk Memo18 Meo_zlk "
               "Meo_xjzf Meo_czkzf Meo_bcjf Meo_end1 Meo_end2 Meo_line1 Meo_dybt Meo_dian1"),
         {QStringLiteral("消费单号："), QStringLiteral("找零款："), QStringLiteral("充值卡支付：")}},
        {"CountCardReceipt", receipts::countCard(),
         words("Meo_title1 Meo_title2 Meo_xfdh Meo_czy Meo_hykh Meo_hyxm Meo_jcklx Meo_hyzt Meo_ljxfcs Meo_sycs "
               "Meo_bcxfcs Meo_bcsdjf Meo_bz Meo_end1 Meo_end2 Meo_line1 Meo_dian1 Meo_dian2"),
         {QStringLiteral("卡的类型："), QStringLiteral("本次消费次数："), QStringLiteral("本次所得积分："), QStringLiteral("备注：")}},
        {"TopUpReceipt", receipts::topUp(),
         words("Meo_title1 Meo_title2 Meo_czsj Meo_czy Meo_hykh Meo_hyxm Meo_hyklx Meo_knye_cs_title Meo_knye_cs "
               "Meo_crcs_je_title Meo_crcs_je Meo_czh_cs_je_title Meo_czh_cs_je Meo_ljczje Meo_ljczcs Meo_bcczje "
               "Meo_end1 Meo_end2 Meo_line1 Meo_dian1"),
         {QStringLiteral("会员充值信息"), QStringLiteral("充值时间："), QStringLiteral("本次充值：")}},
        {"ShiftReceipt", receipts::shift(),
         words("Meo_title1 Meo_title2 Meo_jb_time1 Meo_jb_time2 Meo_czy Meo_xjxf Meo_czkxf Meo_hjxf Meo_hycz "
               "Meo_qitashouru Meo_qitazhichu Meo_yingyeshouru Meo_shishouxj Meo_end1 Meo_end2"),
         {QStringLiteral("交班综合信息"), QStringLiteral("储值卡消费："), QStringLiteral("实收现金：")}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report rep = c.report;
        EXPECT_EQ(rep.tmpl().page.width, 58.0);
        QStringList expectTexts;
        for (const QString &m : c.memos) {
            EXPECT_TRUE(rep.hasObject(m)) << m.toStdString();
            // What keeps its own text: objects that aren't text, names ending in _title, the
            // Meo_dian names, Meo_dybt and Memo18. Filling the captions among them would remove
            // texts that are looked for below.
            if (rep.tmpl().findObject(m)->kind == ObjectKind::Text && !m.endsWith(QLatin1String("_title"))
                && !m.startsWith(QLatin1String("Meo_dian")) && m != QLatin1String("Meo_dybt")
                && m != QLatin1String("Memo18")) {
                // Numbered with two digits, V00, V01 and so on, so that no value is part of
                // another; V1 would be found in V10.
                const QString v = QStringLiteral("V%1").arg(expectTexts.size(), 2, 10, QLatin1Char('0'));
                rep.setMemo(m, v);
                expectTexts << v;
            }
        }
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(printDirect(rep, QStringLiteral("pdf:") + pdf, &error)) << error.toStdString();
        rep.prepare().pageImage(0, 200).save(kvreporttest::shotDir() + QLatin1Char('/') + QString::fromLatin1(c.name)
                                             + QStringLiteral(".png"));
        const QString all = squeeze(pdfText(pdf));
        for (const QString &v : expectTexts)
            EXPECT_TRUE(all.contains(v)) << v.toStdString();
        for (const QString &cap : c.captions)
            EXPECT_TRUE(all.contains(cap)) << cap.toStdString();
    }
}

namespace {

// A shop's largest figures on a receipt.
const QString kCard = QStringLiteral("12345678901234567890");
// Matches the first goods line in longestReceipts: 24691357802.47 times 5 is 123456789012.35.
const QString kAmount = QStringLiteral("123456789012.35");
const QString kCount = QStringLiteral("2147483647");

// Without blanks and line breaks.
QString inked(const QString &s) { return squeeze(s); }

// How much of each text the paper must show.
enum class Drawn {
    AnyPart,          // whatever fits (a cut text may end anywhere on a whole character)
    Whole,            // every text whole
    WholeOrEllipsis,  // every text whole, or cut after a whole character and ending with "…"
};

// One character, so chop(1) and chopped(1) below take off the mark and nothing else.
const QChar kEllipsis(0x2026);

// Draws every page of a prepared report on a printer-like device and checks
// what the paper gets: no run of text over another or across a line or a
// frame, every run inside its object's box and the page and never under a
// clip (that would cut a glyph in half); and as much of every text as
// `drawn` asks. Objects for which `mustBeWhole` says so are drawn whole.
void expectClearPrint(const PreparedReport &p, Drawn drawnAs,
                      const std::function<bool(const ReportObject &)> &mustBeWhole = {})
{
    for (int page = 0; page < p.pageCount(); ++page) {
        SCOPED_TRACE(page);
        kvreporttest::RecordingDevice dev(p.pageWidth, p.pageHeight);
        {
            QPainter painter(&dev);
            p.renderPage(&painter, page);
        }
        const double k = dev.pxPerMm();
        // About 4.7 pixels. Runs may leave their box by this much, and are drawn in by it before
        // they are tested for overlap.
        const double tol = 0.1 * k; // 0.1 mm
        const auto &items = p.pages.at(page).items;
        auto deviceRect = [k](const QRectF &mm) {
            return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
        };
        QVector<kvreporttest::DrawnText> runs;
        for (const auto &run : dev.runs())
            if (!run.text.trimmed().isEmpty())
                runs << run;
        QHash<int, QVector<kvreporttest::DrawnText>> drawn; // the runs drawn of each item
        QVector<int> owner(runs.size(), -1);
        for (int r = 0; r < runs.size(); ++r) {
            const auto &run = runs.at(r);
            const std::string what = "\"" + run.text.toStdString() + "\"";
            // Its item: the one holding its text (less a closing "…") at its
            // height, overlapping it most; a "…" alone belongs to a cut text.
            QString key = run.text;
            // The item keeps its full text, so 上海浦… is looked for as 上海浦. A run that is the mark
            // alone leaves an empty key, which is contained in every text; for it the items marked
            // as cut are the candidates.
            const bool mark = key.endsWith(kEllipsis);
            if (mark)
                key.chop(1);
            double bestOverlap = -1e18;
            for (int i = 0; i < items.size(); ++i) {
                const QRectF box = deviceRect(items.at(i).rect);
                if ((key.isEmpty() ? !items.at(i).cut : !items.at(i).text.contains(key))
                    || run.box.center().y() < box.top() || run.box.center().y() > box.bottom())
                    continue;
                const double overlap = qMin(box.right(), run.box.right()) - qMax(box.left(), run.box.left());
                if (overlap > bestOverlap) {
                    bestOverlap = overlap;
                    owner[r] = i;
                }
            }
            ASSERT_GE(owner.at(r), 0) << "a run of text outside every box: " << what;
            const PreparedItem &it = items.at(owner.at(r));
            const QRectF box = deviceRect(it.rect);
            const std::string where =
                what + " of " + p.tmpl->bands.at(it.band).objects.at(it.object).name.toStdString();
            EXPECT_GE(run.box.left(), box.left() - tol) << "out of its box: " << where;
            EXPECT_LE(run.box.right(), box.right() + tol) << "out of its box: " << where;
            EXPECT_GE(run.box.top(), box.top() - tol) << "out of its box: " << where;
            EXPECT_LE(run.box.bottom(), box.bottom() + tol) << "out of its box: " << where;
            EXPECT_GE(run.box.left(), -tol) << "off the paper: " << where;
            EXPECT_LE(run.box.right(), p.pageWidth * k + tol) << "off the paper: " << where;
            if (!run.clip.isNull()) {
                // The clip must hold the run completely. A text that is too long has to be
                // shortened by whole characters before drawing, not by letting the clip hide its
                // end.
                EXPECT_TRUE(run.clip.adjusted(-tol, -tol, tol, tol).contains(run.box))
                    << "cut in the middle of a character: " << where;
            }
            drawn[owner.at(r)] << run;
        }
        // Compares each pair of runs once. Both boxes are drawn in by 0.1 mm on each side, so runs
        // that touch, or overlap by less than 0.2 mm, as neighbouring lines may, pass.
        for (int a = 0; a < runs.size(); ++a) {
            const QRectF ra = runs.at(a).box.adjusted(tol, tol, -tol, -tol);
            for (int b = a + 1; b < runs.size(); ++b)
                EXPECT_FALSE(ra.intersects(runs.at(b).box.adjusted(tol, tol, -tol, -tol)))
                    << "\"" << runs.at(a).text.toStdString() << "\" drawn over \"" << runs.at(b).text.toStdString()
                    << "\"";
            // A straight recorded line has no thickness, and intersects gives false for a
            // rectangle without width or height, so it is widened by half a pixel on its sides
            // before the test.
            for (const QRectF &line : dev.lines()) {
                // A stroke along the run's edge touches it; one through it crosses it.
                const QRectF stroke = line.adjusted(-0.5, -0.5, 0.5, 0.5);
                EXPECT_FALSE(ra.intersects(stroke))
                    << "a line drawn through \"" << runs.at(a).text.toStdString() << "\"";
            }
        }
        if (drawnAs == Drawn::AnyPart)
            continue;
        for (int i = 0; i < items.size(); ++i) {
            // What the paper reads: the runs line by line, left to right.
            auto lines = drawn.value(i);
            // Runs whose centres differ by at most half a run's height are on one line and go left
            // to right; otherwise the higher one goes first. Comparing heights exactly could mix
            // up the order on a line of Chinese and Latin fonts.
            std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
                if (qAbs(a.box.center().y() - b.box.center().y()) > a.box.height() / 2)
                    return a.box.center().y() < b.box.center().y();
                return a.box.left() < b.box.left();
            });
            QString got;
            for (const auto &run : lines)
                got += inked(run.text);
            // Blanks are dropped on both sides, because wrapping can break a line at a blank that
            // is then not drawn.
            const QString want = inked(items.at(i).text);
            const ReportObject &o = p.tmpl->bands.at(items.at(i).band).objects.at(items.at(i).object);
            const std::string where = o.name.toStdString() + " \"" + items.at(i).text.toStdString() + "\"";
            if (got == want)
                continue;
            // mustBeWhole may be an empty function, so it is tested before it is called. An object
            // it picks fails here even with a proper mark at the end.
            if (drawnAs == Drawn::Whole || (mustBeWhole && mustBeWhole(o))) {
                ADD_FAILURE() << "not drawn whole: " << where << " drew \"" << got.toStdString() << "\"";
                continue;
            }
            // Of 上海浦东新区 the print 上海浦… passes: it ends with the mark and the rest is the start of
            // the full text. An object with a text but without a single run fails, as an empty
            // string doesn't end with the mark.
            EXPECT_TRUE(got.endsWith(kEllipsis) && want.startsWith(got.chopped(1)))
                << "neither whole nor ending with \"…\": " << where << " drew \"" << got.toStdString() << "\"";
        }
    }
}

// What the windows put into a receipt's objects, at a shop's longest and
// largest; "" leaves the layout's own text.
QString receiptMemo(const QString &name)
{
    // Three kinds of answer: a value to set, an empty text for objects that keep the layout's own,
    // and a question mark for a name without an entry, which the caller reports.
    static const QHash<QString, QString> memos = [] {
        QHash<QString, QString> m;
        auto put = [&m](const char *names, const QString &value) {
            for (const QString &n : words(names))
                m.insert(n.toLower(), value);
        };
        put("Meo_title1", kShop);
        put("Meo_title2", QStringLiteral("地址：广州市天河区体育西路一百八十八号好运来广场负一层一零八号铺"));
        put("Meo_end1 Meo_end2", kEnd);
        put("Meo_xfdh", QStringLiteral("XF202612179999"));
        put("Meo_czy", kOperator);
        put("Meo_hykh", kCard);
        put("Meo_hyxm", kMember40);
        put("Meo_jcklx Meo_hyklx", kCardType);
        put("Meo_hyzt", QStringLiteral("挂失"));
        put("Meo_bz", kNote);
        put("Meo_hjsl Meo_ljxfcs Meo_sycs Meo_bcxfcs Meo_ljczcs", kCount);
        put("Meo_ysk Meo_ssk Meo_zlk Meo_xjzf Meo_czkzf Meo_bcjf Meo_bcsdjf Meo_knye_cs Meo_crcs_je Meo_czh_cs_je "
            "Meo_ljczje Meo_bcczje Meo_xjxf Meo_czkxf Meo_hjxf Meo_hycz Meo_qitashouru Meo_qitazhichu "
            "Meo_yingyeshouru Meo_shishouxj",
            kAmount);
        put("Meo_czsj", QStringLiteral("2026-12-17 23:59:59"));
        put("Meo_jb_time1", QStringLiteral("2026-12-01 00:00:00"));
        put("Meo_jb_time2", QStringLiteral("到 2026-12-31 23:59:59"));
        for (const char *own : {"Meo_line1", "Meo_dybt", "Meo_dian1", "Meo_dian2", "Memo18", "Meo_knye_cs_title",
                                "Meo_crcs_je_title", "Meo_czh_cs_je_title"})
            m.insert(QString::fromLatin1(own).toLower(), QString());
        return m;
    }();
    // constFind tells an entry with an empty text from a missing one; value() would give an empty
    // text for both, and a new object in a layout would go unnoticed.
    const auto it = memos.constFind(name.toLower());
    return it == memos.constEnd() ? QStringLiteral("?") : it.value();
}

// Every receipt the tills print, filled as its windows fill it with a
// shop's longest names and largest figures.
QList<QPair<QString, Report>> longestReceipts()
{
    // The order counts: the goods lines are given to the first two entries by index at the end.
    // topUp stands twice, once to keep its amounts and once to be filled with counts.
    QList<QPair<QString, Report>> out;
    out << qMakePair(QStringLiteral("ConsumptionReceipt"), receipts::consumption(false))
        << qMakePair(QStringLiteral("ConsumptionReceipt.settlement"), receipts::consumption(true))
        << qMakePair(QStringLiteral("CountCardReceipt"), receipts::countCard())
        << qMakePair(QStringLiteral("TopUpReceipt"), receipts::topUp())
        << qMakePair(QStringLiteral("TopUpReceipt.count"), receipts::topUp())
        << qMakePair(QStringLiteral("ShiftReceipt"), receipts::shift());
    for (auto &c : out) {
        Report &rep = c.second;
        for (const QString &name : rep.tmpl().objectNames()) {
            if (!name.startsWith(QLatin1String("Meo_")) || rep.tmpl().findObject(name)->kind != ObjectKind::Text)
                continue;
            const QString value = receiptMemo(name);
            EXPECT_NE(value, QStringLiteral("?")) << "no longest value for " << name.toStdString();
            if (!value.isEmpty())
                rep.setMemo(name, value);
        }
        // Comes after the general filling, so these captions and counts replace what was set above
        // for the same objects.
        if (c.first == QLatin1String("TopUpReceipt.count")) {
            rep.setMemo(QStringLiteral("Meo_knye_cs_title"), QStringLiteral("剩余次数："));
            rep.setMemo(QStringLiteral("Meo_crcs_je_title"), QStringLiteral("充入次数"));
            rep.setMemo(QStringLiteral("Meo_czh_cs_je_title"), QStringLiteral("充值后的剩余次数"));
            rep.setMemo(QStringLiteral("Meo_knye_cs"), kCount);
            rep.setMemo(QStringLiteral("Meo_crcs_je"), kCount);
            rep.setMemo(QStringLiteral("Meo_czh_cs_je"), kCount);
        }
        if (c.first == QLatin1String("ConsumptionReceipt")) {
            // The direct posting prints no change.
            rep.setMemo(QStringLiteral("Memo18"), QString());
            rep.setMemo(QStringLiteral("Meo_zlk"), QString());
        }
    }
    MemoryDataSource lines({QStringLiteral("spid"), QStringLiteral("spmc"), QStringLiteral("zhdj"), QStringLiteral("sl"),
                            QStringLiteral("hjje")});
    // A shorter name, one of 40 characters, and a plain line after them, which shows whether the
    // wrapped name pushes down what follows.
    lines.addRow({kCard, QStringLiteral("九百克礼盒装限量版特惠组合装四十"), QStringLiteral("24691357802.4700"), 5,
                  QStringLiteral("123456789012.3500")});
    lines.addRow({kCard, kGoods40, QStringLiteral("24691357802.4700"), 99999, QStringLiteral("123456789012.3500")});
    lines.addRow({QStringLiteral("1001"), QStringLiteral("毛巾"), QStringLiteral("9.3000"), 1, QStringLiteral("9.3000")});
    // The goods lines belong to the two consumption receipts and go in under the dataset name that
    // linesDataset gives.
    out[0].second.setData(lines, receipts::linesDataset());
    out[1].second.setData(lines, receipts::linesDataset());
    return out;
}

} // namespace

TEST(Receipt, NoLinePrintsOverAnotherWithAShopsLongestNamesAndLargestFigures)
{
    // Each receipt at its longest: a name that wraps pushes what follows it
    // down, a title wider than the roll wraps, and every text prints whole,
    // nothing over anything else.
    EXPECT_EQ(kGoods40.size(), 40);
    // The names must really have the length that the test speaks of; size counts UTF-16 units, and
    // these characters take one each.
    EXPECT_EQ(kMember40.size(), 40);
    for (const auto &c : longestReceipts()) {
        SCOPED_TRACE(c.first.toStdString());
        const PreparedReport p = c.second.prepare();
        ASSERT_EQ(p.pageCount(), 1);
        expectClearPrint(p, Drawn::Whole);
        QString error;
        EXPECT_TRUE(printToPdf(p, kvreporttest::shotDir() + QLatin1Char('/') + c.first + QStringLiteral(".longest.pdf"),
                               &error))
            << error.toStdString();
    }
}

TEST(ShippedTemplates, NoTextPrintsOverAnotherNorEndsOnHalfACharacter)
{
    // Every bill, voucher, document and list with a shop's longest names and
    // notes and largest figures: rows grow with their wrapped names, and a
    // text cut to fit its box ends after a whole character.
    for (const Shipped &s : shippedTemplates()) {
        const QString file = QString::fromLatin1(s.file);
        SCOPED_TRACE(file.toStdString());
        auto rep = filledWithLargestValues(s, true);
        ASSERT_TRUE(rep);
        const PreparedReport p = rep->prepare();
        ASSERT_GE(p.pageCount(), 1);
        expectClearPrint(p, Drawn::AnyPart);
        QString error;
        EXPECT_TRUE(printToPdf(p, kvreporttest::shotDir() + QLatin1Char('/') + file + QStringLiteral(".longest.pdf"),
                               &error))
            << error.toStdString();
    }
}

namespace {

// How many characters each text column of the shop's tables holds, by
// column name (the most where tables share a name), as the shipped
// database script creates them.
QHash<QString, int> textColumnSizes()
{
    QHash<QString, int> sizes;
    QString error;
    // Reads a backquoted column name and its size: hyxm followed by VARCHAR(50) gives hyxm and 50.
    // Other column types don't match, so a name that is a number or a date in all tables has no
    // entry and counts as size 0 for the callers.
    static const QRegularExpression column(QStringLiteral("`(\\w+)`\\s+VARCHAR\\((\\d+)\\)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString &statement : kv::schema::tableStatements(&error))
        for (auto it = column.globalMatch(statement); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(1).toLower();
            // value gives 0 for a name not met before, so the first size is taken as it is; after
            // that the larger stays, whatever the order of the tables.
            sizes.insert(name, qMax(sizes.value(name), m.captured(2).toInt()));
        }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return sizes;
}

// The column a list field or a document's object prints (empty: none, or a
// figure the windows compose).
QString columnPrinted(const QString &name)
{
    // Holds the names that differ from their column: Meo_Ghs prints ghs, Meo_Name prints gs_name,
    // and both Meo_hyklx and Meo_jcklx print zkk.
    static const QHash<QString, QString> columns = [] {
        QHash<QString, QString> c;
        auto put = [&c](const char *names, const char *column) {
            for (const QString &n : words(names))
                c.insert(n.toLower(), QString::fromLatin1(column));
        };
        put("zkklx Meo_hyklx Meo_jcklx", "zkk");
        put("czklx", "czk");
        put("jcklx", "jck");
        put("Meo_Name", "gs_name");
        put("Meo_hyxm Meo_hyname", "hyxm");
        put("Meo_Ghs", "ghs");
        put("Meo_Bz", "bz");
        put("Meo_czy", "czy");
        put("Meo_fkfs", "fkfs");
        put("Meo_tkfs", "tkfs");
        put("Meo_hyxb", "hyxb");
        put("Meo_hyzt", "hyzt");
        return c;
    }();
    const auto it = columns.constFind(name.toLower());
    // Without an entry the name stands for itself: spmc is its own column, while Meo_yfje becomes
    // meo_yfje, for which textColumnSizes has no size unless a column is called that.
    return it != columns.constEnd() ? it.value() : name.toLower();
}

// A text of `size` characters: Chinese, the widest a shop types.
QString fullText(int size)
{
    // Whole repeats are added until the size is reached and the rest is cut off: the piece has 16
    // characters, so 50 takes four repeats, 64 characters, cut to 50. A size of 0 gives an empty
    // text.
    const QString company = QStringLiteral("上海浦东新区某某餐饮管理有限公司");
    QString s;
    while (s.size() < size)
        s += company;
    return s.left(size);
}

// The fields and objects that hold a name, an address or a note: they wrap
// and print whole.
bool holdsNameOrNote(const ReportObject &o)
{
    // Objects are known by name, without regard to case; list cells by the field in their
    // expression. What is listed here must be drawn whole in the full-size test, where an ellipsis
    // isn't accepted for it.
    static const QStringList objects =
        words("Meo_Name Meo_hyxm Meo_hyname Meo_Ghs Meo_Bz Meo_czy Meo_hyklx Meo_jcklx");
    static const QStringList fields =
        words("hyxm spmc ghs ghsmc lb_name czy zkk czk jck zkklx czklx jcklx dw spgg bz mxbz lxdz");
    // Anchored at both ends: the text must be one field and nothing else, as in
    // [RMDBDataSet1."hyxm"]. An expression with a label or a function around the field doesn't
    // match.
    static const QRegularExpression field(QStringLiteral("^\\[\\w+\\.\"(\\w+)\"\\]$"));
    if (objects.contains(o.name, Qt::CaseInsensitive))
        return true;
    const auto m = field.match(o.text);
    return m.hasMatch() && o.format.isEmpty() && fields.contains(m.captured(1));
}

} // namespace

TEST(ShippedTemplates, EveryTextAtItsColumnsFullSizePrintsWholeOrEndsWithAnEllipsis)
{
    // Every template filled as its windows fill it, each text as long as its
    // column holds (a member's name of 50 characters, a company name of
    // 100, a note of 255) and each figure at a shop's largest: names,
    // addresses and notes wrap in their cells and print whole, their rows
    // and heads growing; any other text prints whole or, cut after a whole
    // character, ends with "…"; nothing prints over anything else.
    const QHash<QString, int> sizes = textColumnSizes();
    // Fails early if the database script was not read as expected; without sizes the loops below
    // would fill in no long text and prove nothing.
    ASSERT_EQ(sizes.value(QStringLiteral("hyxm")), 50);
    for (const Shipped &s : shippedTemplates()) {
        const QString file = QString::fromLatin1(s.file);
        SCOPED_TRACE(file.toStdString());
        auto rep = filledWithLargestValues(s);
        ASSERT_TRUE(rep);
        const QSet<QString> numbers = numberFields(rep->tmpl());
        MemoryDataSource rows(s.fields);
        for (int r = 0; r < 3; ++r) {
            QVector<QVariant> row;
            for (const QString &f : s.fields) {
                const int size = sizes.value(columnPrinted(f));
                const bool text = size > 0 && !numbers.contains(f) && !largestValue(f, false).toString().isEmpty()
                                  && !isFigureText(largestValue(f, false).toString());
                row << (text ? QVariant(fullText(size)) : largestValue(f, numbers.contains(f)));
            }
            rows.addRow(row);
        }
        // Replaces the rows that filledWithLargestValues set; the objects it filled stay as they
        // are until the loop below lengthens some of them.
        rep->setData(rows);
        for (const QString &obj : s.objects) {
            const int size = sizes.value(columnPrinted(obj));
            const QString now = rep->memoText(obj);
            if (size == 0 || isFigureText(now))
                continue;
            // "制表单位：" before the company's name in the lists.
            const QString label = obj == QLatin1String("Meo_Name") ? rep->tmpl().findObject(obj)->text : QString();
            // The label is taken from the template object, since memoText would by now include the
            // shop's name set earlier. The company's text follows it at full column size, so with
            // a label the whole is longer than the column.
            rep->setMemo(obj, label + fullText(size));
        }
        const PreparedReport p = rep->prepare();
        ASSERT_GE(p.pageCount(), 1);
        expectClearPrint(p, Drawn::WholeOrEllipsis, holdsNameOrNote);
        QString error;
        EXPECT_TRUE(printToPdf(p, kvreporttest::shotDir() + QLatin1Char('/') + file + QStringLiteral(".full.pdf"),
                               &error))
            << error.toStdString();
    }
}

TEST(ShippedTemplates, AShopsOlderTemplateWithoutWrappingFieldsStillPrintsAndMarksWhatItCuts)
{
    // A voucher a shop edited before its name fields wrapped: the file
    // still loads and prints; a member's name of 50 characters that its box
    // cannot hold ends with "…" after a whole character, never silently.
    QFile shipped(sourceReportDir() + QStringLiteral("/hyjfdh.rmf"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray xml = shipped.readAll();
    // Without this, a template that had lost its wrap marks would pass through the replacement
    // unchanged, and the test would no longer be about the difference.
    ASSERT_TRUE(xml.contains(" wrap=\"1\""));
    // Works on the raw bytes, so the attribute must be written in the file exactly like this, with
    // the blank before it.
    xml.replace(" wrap=\"1\"", "");
    Template t;
    QString error;
    ASSERT_TRUE(t.fromXml(xml, &error)) << error.toStdString();
    Report rep(t);
    const QString name = fullText(50);
    ASSERT_TRUE(rep.setMemo(QStringLiteral("Meo_hyxm"), name));
    rep.setMemo(QStringLiteral("Meo_Name"), QStringLiteral("好运来日用百货商店"));
    MemoryDataSource rows(words("spid spmc sptm jf sl zjf"));
    rows.addRow({QStringLiteral("6901234567890"), QStringLiteral("毛巾"), QStringLiteral("6901234567890"),
                 QStringLiteral("100.0000"), 1, QStringLiteral("100.0000")});
    rep.setData(rows);
    const PreparedReport p = rep.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    // Exactly one item must carry the name, and it must be marked as cut and not wrapped; counting
    // keeps the loop from passing because it met none.
    int cut = 0;
    for (const PreparedItem &it : p.pages.at(0).items)
        if (it.text == name) {
            EXPECT_TRUE(it.cut);
            EXPECT_FALSE(it.wrapped);
            ++cut;
        }
    EXPECT_EQ(cut, 1);
    expectClearPrint(p, Drawn::WholeOrEllipsis);
    EXPECT_TRUE(printToPdf(p, kvreporttest::shotDir() + QStringLiteral("/hyjfdh.older.pdf"), &error))
        << error.toStdString();
}

TEST(ReportPrepare, AWrappedTextTallerThanItsPageCanGiveIsCutToItsLinesThatFitWithAnEllipsis)
{
    // A row whose note needs more than a page, and a page footer whose
    // wrapped line is longer than its box: the row grows to what a page
    // holds under its header, no further (the next row starts on the next
    // page), the footer keeps its height, and both notes end with "…" on
    // the last line that fits; nothing runs over the footer or off the page.
    Template t;
    // Objects made here wrap and have a frame on all four sides, so expectClearPrint also checks
    // their text against the frame lines.
    auto text = [](const char *name, const QString &value, double x, double w, double h) {
        ReportObject o;
        o.name = QString::fromLatin1(name);
        o.text = value;
        o.x = x;
        o.w = w;
        o.h = h;
        o.wordWrap = true;
        o.frame = QStringLiteral("LTRB");
        return o;
    };
    Band header{BandType::PageHeader, QStringLiteral("PageHeader1"), 7, QString(), false, {}};
    header.objects << text("Memo1", QStringLiteral("备注"), 0, 40, 7) << text("Memo2", QStringLiteral("编号"), 40, 30, 7);
    Band data{BandType::MasterData, QStringLiteral("MasterData1"), 6, QStringLiteral("ds"), false, {}};
    data.objects << text("Memo3", QStringLiteral("[bz]"), 0, 40, 6) << text("Memo4", QStringLiteral("[spid]"), 40, 30, 6);
    Band footer{BandType::PageFooter, QStringLiteral("PageFooter1"), 8, QString(), false, {}};
    footer.objects << text("Memo5", fullText(60), 0, 60, 5);
    t.bands << header << data << footer;
    MemoryDataSource rows({QStringLiteral("bz"), QStringLiteral("spid")});
    const QString note = fullText(2000);
    rows.addRow({note, QStringLiteral("SP0001")});
    rows.addRow({QStringLiteral("毛巾"), QStringLiteral("SP0002")});
    Report rep(t);
    rep.setData(rows);
    const PreparedReport p = rep.prepare();
    // The long row takes the rest of the first page, and the short one goes to the second. The end
    // of the note isn't carried over: it is cut.
    ASSERT_EQ(p.pageCount(), 2);
    const double footerTop = t.page.height - t.page.bottom - 8;
    int notes = 0, footers = 0;
    for (int page = 0; page < p.pageCount(); ++page) {
        SCOPED_TRACE(page);
        for (const PreparedItem &it : p.pages.at(page).items) {
            const QString name = t.bands.at(it.band).objects.at(it.object).name;
            if (name == QLatin1String("Memo5")) {
                // The footer's object stays at its 5 mm although it wraps, so its text has to be
                // cut; a page footer that grew would need room that the rows have taken.
                EXPECT_NEAR(it.rect.height(), 5, 1e-6);
                EXPECT_TRUE(it.cut);
                ++footers;
                continue;
            }
            EXPECT_LE(it.rect.bottom(), footerTop + 1e-6) << name.toStdString();
            if (it.text == note) {
                EXPECT_EQ(page, 0);
                EXPECT_TRUE(it.wrapped);
                EXPECT_TRUE(it.cut);
                // 6 mm is the data row's own height: the gap left above the footer must be smaller
                // than one row.
                EXPECT_GT(it.rect.bottom(), footerTop - 6); // as far down as the page holds
                ++notes;
            }
            if (it.text == QLatin1String("SP0002"))
                EXPECT_EQ(page, 1);
        }
    }
    // One note in the whole report and one footer on each of the two pages; the counts also prove
    // that the checks in the loop were reached.
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(footers, 2);
    expectClearPrint(p, Drawn::WholeOrEllipsis);
    QString error;
    EXPECT_TRUE(printToPdf(p, kvreporttest::shotDir() + QStringLiteral("/taller_than_a_page.pdf"), &error))
        << error.toStdString();
}
