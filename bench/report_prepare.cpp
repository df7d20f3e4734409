// Preparation of a 10,000-row member list with the shipped template
// report/hyxx.fr3 (two passes: page count and totals): time and memory.
// Usage: bench_report_prepare [rows] [--pdf out.pdf]
#include "client/core/kit/report/Report.h"
#include "client/core/kit/report/ReportPrint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// VmRSS / VmHWM of this process in kB (Linux).
qint64 statusKb(const char *key)
{
    // Returns -1 where the file can't be opened, as on systems other than Linux, or has no such
    // line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    // The key is passed with its colon. From "VmRSS:", a tab and "51200 kB", the key and the tab
    // are cut off, the padding is trimmed and the first word gives 51200.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object, which loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rows = 10000;
    QString pdf;
    const QStringList args = app.arguments();
    // --pdf takes the argument after it as the path. Anything else counts only if it is a number
    // above zero, so other text leaves the 10,000 rows in place.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pdf") && i + 1 < args.size())
            pdf = args.at(++i);
        else if (args.at(i).toInt() > 0)
            rows = args.at(i).toInt();
    }

    const QString path = kv::report::templatePath(QStringLiteral("hyxx.fr3"));
    kv::report::Template t;
    QString error;
    // An empty path skips the load, and the message then ends without a reason.
    if (path.isEmpty() || !t.load(path, &error)) {
        std::fprintf(stderr, "cannot load report/hyxx.fr3 %s\n", qPrintable(error));
        return 1;
    }

    // The values in addRow below are matched to these names by position, fourteen of each; change
    // both together.
    const QStringList fields{QStringLiteral("hykh"), QStringLiteral("hyxm"), QStringLiteral("hyxb"),
                             QStringLiteral("hyzt"), QStringLiteral("zkk"), QStringLiteral("czk"),
                             QStringLiteral("jck"), QStringLiteral("hyjf"), QStringLiteral("knye"),
                             QStringLiteral("sycs"), QStringLiteral("ljxfje"), QStringLiteral("mobile"),
                             QStringLiteral("bkrq"), QStringLiteral("dqrq")};
    kv::report::MemoryDataSource data(fields);
    data.reserve(rows);
    for (int i = 0; i < rows; ++i)
        data.addRow({QStringLiteral("%1").arg(100000 + i), QStringLiteral("会员%1").arg(i), QStringLiteral("男"),
                     QStringLiteral("可用"), QStringLiteral("金卡"), QStringLiteral("不使用"), QStringLiteral("不使用"),
                     QStringLiteral("%1.0000").arg(i % 500), QStringLiteral("%1.2500").arg(i % 1000),
                     QStringLiteral("0.0000"), QStringLiteral("%1.5000").arg(i % 3000), QStringLiteral("13800000000"),
                     QStringLiteral("2026-01-01"), QString()});

    kv::report::Report rep(t);
    rep.setData(data);
    rep.setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：基准测试"));
    rep.setMemo(QStringLiteral("Meo_hj"), QStringLiteral("  共打印记录数：%1").arg(rows));

    // Read after the rows are in memory, so the growth printed later is that of the preparation
    // and not of the data.
    const qint64 rssBefore = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const kv::report::PreparedReport prepared = rep.prepare();
    const qint64 ms = timer.elapsed();
    // `prepared` is still held here, so its pages are part of the growth.
    const qint64 rssAfter = statusKb("VmRSS:");
    qint64 items = 0;
    for (const auto &page : prepared.pages)
        items += page.items.size();

    std::printf("rows: %d\npages: %d\nitems: %lld\nprepare: %lld ms\n", rows, prepared.pageCount(),
                static_cast<long long>(items), static_cast<long long>(ms));
    // VmHWM is the peak since the process started, including the filling of the rows. It is read
    // before the PDF is written, so that step is not in it.
    std::printf("memory: rss %lld kB -> %lld kB (+%lld kB), peak %lld kB\n", static_cast<long long>(rssBefore),
                static_cast<long long>(rssAfter), static_cast<long long>(rssAfter - rssBefore),
                static_cast<long long>(statusKb("VmHWM:")));

    if (!pdf.isEmpty()) {
        // Restarted so that the PDF time leaves out the preparation.
        timer.restart();
        if (!kv::report::printToPdf(prepared, pdf, &error)) {
            std::fprintf(stderr, "pdf: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("pdf: %lld ms\n", static_cast<long long>(timer.elapsed()));
    }
    return 0;
}
