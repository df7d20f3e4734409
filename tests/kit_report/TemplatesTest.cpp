// The shipped templates, loading them from the folder "report", and
// receipts laid out in code and printed without a dialog.
#include "ReportTestUtil.h"

#include "client/core/kit/report/ReceiptLayout.h"
#include "client/core/kit/report/Receipts.h"
#include "client/core/kit/report/ReportDesigner.h"
#include "client/core/kit/report/Report.h"
#include "client/core/kit/report/ReportPrint.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv::report;
using kvreporttest::pdfText;
using kvreporttest::squeeze;

namespace {

QString sourceReportDir()
{
    return QStringLiteral(KV_SOURCE_DIR) + QStringLiteral("/client/report");
}

// Each template: the objects its windows fill, and the fields that every
// query feeding it gives (a template may print only these).
struct Shipped {
    const char *file;
    QStringList objects;
    QStringList fields;
};

QStringList words(const char *s) { return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

const QList<Shipped> &shippedTemplates()
{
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
    static const QRegularExpression ref(QStringLiteral("(\\w+)\\.\"(\\w+)\""));
    for (const Band &b : t.bands)
        for (const ReportObject &o : b.objects) {
            auto it = ref.globalMatch(o.text);
            while (it.hasNext())
                fields.insert(it.next().captured(2));
        }
    return fields;
}

class Home : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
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
        for (const QString &f : used)
            EXPECT_TRUE(s.fields.contains(f)) << "field not in the query: " << f.toStdString();

        // Prepare against rows with the query's fields and fill every memo.
        MemoryDataSource rows(s.fields);
        for (int r = 0; r < 3; ++r) {
            QVector<QVariant> row;
            for (const QString &f : s.fields)
                row << QStringLiteral("%1-%2").arg(f).arg(r);
            rows.addRow(row);
        }
        rep->setData(rows);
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
        for (const QString &f : used)
            EXPECT_TRUE(texts.contains(f + QStringLiteral("-2"))) << "row value of " << f.toStdString();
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
        QSet<QString> amounts;
        static const QRegularExpression ref(QStringLiteral("\\w+\\.\"(\\w+)\""));
        for (const Band &b : rep->tmpl().bands)
            for (const ReportObject &o : b.objects)
                if (!o.format.isEmpty())
                    for (auto it = ref.globalMatch(o.text); it.hasNext();)
                        amounts.insert(it.next().captured(1));
        MemoryDataSource rows(s.fields);
        for (int r = 0; r < 3; ++r) {
            QVector<QVariant> row;
            for (const QString &f : s.fields) {
                QVariant v = usualLongest(f);
                bool number = false;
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
    ASSERT_TRUE(own.save(m_dir.filePath(QStringLiteral("report/hyxx.fr3")), &error));
    auto rep = loadTemplate(nullptr, QStringLiteral("hyxx.fr3"));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->tmpl().name, QStringLiteral("own"));

    QFile bad(m_dir.filePath(QStringLiteral("report/bad.fr3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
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
    QTimer::singleShot(0, [&ran] {
        auto *designer = qobject_cast<ReportDesigner *>(QApplication::activeModalWidget());
        if (!designer)
            return;
        ran = true;
        const int title = designer->editor().tmpl().bandIndex(BandType::ReportTitle);
        const QString name = designer->editor().addText(title, 0, 0, QStringLiteral("新增说明"));
        designer->editor().renameObject(name, QStringLiteral("Memo_Added"));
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
    ASSERT_TRUE(rep->tmpl().locate(QStringLiteral("Meo_Name"), &band, &obj));
    rep->tmpl().bands[band].objects.removeAt(obj);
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
    ASSERT_TRUE(printDirect(rep, QStringLiteral("pdf:") + pdf, &error)) << error.toStdString();
    const QString text = squeeze(pdfText(pdf));
    for (const char *want : {"好运来商店", "消费单号：XF202612170001", "洗发水", "毛巾", "8.40", "9.30", "应收款：17.70",
                             "实收款：20.00", "现金支付：17.70", "充值卡支付：0.00", "本次积分：17.7", "谢谢惠顾"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("找零款"))); // emptied by the direct posting
    EXPECT_FALSE(text.contains(QStringLiteral("备注2")));
    double w = 0, h = 0;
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
            if (rep.tmpl().findObject(m)->kind == ObjectKind::Text && !m.endsWith(QLatin1String("_title"))
                && !m.startsWith(QLatin1String("Meo_dian")) && m != QLatin1String("Meo_dybt")
                && m != QLatin1String("Memo18")) {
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
