/*
 * Prepares the shared surroundings of a report test, seeds its rows and turns what the windows
 * print or say into values that can be compared. SetUp opens the database before the data module
 * is pointed at it, and then hooks the message recorder and the print sink; TearDown unhooks them
 * before the database goes. Between the two, a test inserts rows, opens a window, waits with
 * settle for reads that run off the thread, and reads grid columns and footers as shown text. A
 * print click ends in the sink, which writes a PDF and appends its title, subtitle and text to the
 * list of prints.
 */
#pragma once
// The reports' tests: the test database as the data module's connection, a
// message recorder, print jobs written to PDF files and read back as text,
// and helpers that insert the rows the queries read.
#include "client/mainwin/MainCommandTable.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/reports/QueryFrame.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/DataModule.h"
#include "support/Reads.h"
#include "support/Shots.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

namespace kvtest {

// The text of a PDF as pdftotext reads it, without blanks and line breaks.
inline QString pdfText(const QString &path)
{
    // Needs the pdftotext program on the path; the last argument sends the text to standard
    // output. If it cannot start or takes longer than 30 seconds the result is empty, so a check
    // for expected text fails instead of hanging.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    QString out;
    // Layout can put blanks or line breaks inside a caption, so they are dropped: "合计 消费：" becomes
    // "合计消费：". Text searched for in the result must be written without blanks too.
    for (QChar c : QString::fromUtf8(p.readAllStandardOutput()))
        if (!c.isSpace())
            out += c;
    return out;
}

class ReportsTest : public DbTest {
protected:
    // One print job as the sink saw it. The titles are kept as passed, blanks included, while the
    // text is squeezed; rows stays -1 for a report, which has no grid.
    struct Printed {
        QString title;
        QString subtitle;
        QString text; // the PDF's text, squeezed
        int rows = -1; // grid prints: rows printed
    };

    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Has to follow the base SetUp, which provides the database it hands over.
        installDataModule(db);
        // The same name is the default operator of bill, topUp and income, so rows inserted
        // without one belong to the operator who is logged in.
        share::LoginOperator = QStringLiteral("系统管理员");
        share::clearOpenerFlags();
        rec = std::make_unique<kv::ScopedMessageRecorder>();
        // Far above the number of rows inserted here, so a list is not split over pages. TearDown
        // sets it again in case a test has changed it.
        kv::GridPager::setPageSize(1000);
        // The sink holds a pointer to this fixture and must be taken out in TearDown, or a later
        // print would write into a destroyed object.
        kv::reports::setPrintSink([this](const kv::reports::PrintJob &job) {
            Printed p;
            p.title = job.title;
            p.subtitle = job.subtitle;
            // Numbered by the prints already recorded: print0.pdf, then print1.pdf. The record is
            // appended last, so one job keeps one number.
            const QString file = dir.filePath(QStringLiteral("print%1.pdf").arg(printed.size()));
            QString err;
            if (job.grid) {
                kv::printGridToPdf(*job.grid, file, job.title, &err, job.subtitle);
                p.rows = job.grid->rowCount();
            } else if (job.report) {
                kv::report::printToPdf(job.report->prepare(), file, &err);
            }
            p.text = pdfText(file);
            printed << p;
        });
    }

    void TearDown() override
    {
        // Hooks and flags outlive a single test, so they are reset here, and the data module lets
        // go of the database before the base class tears it down.
        kv::reports::setPrintSink({});
        kv::GridPager::setPageSize(1000);
        kv::commands::setOpenHook({});
        rec.reset();
        share::clearOpenerFlags();
        removeDataModule();
        DbTest::TearDown();
    }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        // The assertion leaves this helper alone. After a failed insert the test is marked as
        // failed but its next lines still run.
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString() << " in " << sql.toStdString();
    }
    QVariant scalar(const QString &sql, const QVariantList &binds = {})
    {
        return kv::db::scalar(db, sql, binds);
    }

    // --- rows the queries read -------------------------------------------------
    void member(const QString &hykh, const QString &hyxm, const QString &zkk = QStringLiteral("不使用"),
                const QString &czk = QStringLiteral("不使用"), const QString &jck = QStringLiteral("不使用"),
                const QString &hyzt = QStringLiteral("可用"))
    {
        // The values are bound in column order, with hyzt before the three card fields, which
        // differs from the parameter order.
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, zkk, czk, jck) "
                            "values (?, ?, '', '男', ?, '2024-01-02', ?, ?, ?)"),
             {hykh, hyxm, hyzt, zkk, czk, jck});
    }
    // A bill: amount received (uses for a count card), cash and card parts.
    void bill(const QString &xfid, const QString &hykh, const QString &xfrq, const QString &xfje, const QString &xj,
              const QString &czk, const QString &czy = QStringLiteral("系统管理员"), const QString &sdjf = QStringLiteral("0"),
              const QString &bz = QString())
    {
        // xfje fills both ysje and xfje, so these bills carry no discount. Cash and card parts are
        // not checked against the amount, which lets a count card bill have 2 with zero in both.
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, xj, czk, sdjf, czy, bz) "
                            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {xfid, hykh, xfrq, xfje, xfje, xj, czk, sdjf, czy, bz});
    }
    void line(const QString &xfid, const QString &hykh, const QString &xfrq, const QString &spid, const QString &spmc,
              int lbid, int sl, const QString &hjje, const QString &sdjf = QStringLiteral("0"))
    {
        // hjje also goes into both price columns whatever sl is: 5 pieces for 50 are stored with a
        // price of 50. The rows suit checks of quantities and totals, not of unit prices.
        exec(QStringLiteral("insert into xfsp (xfid, hykh, xfrq, spid, spmc, lbid, dj, zk, zhdj, sl, hjje, sdjf) "
                            "values (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
             {xfid, hykh, xfrq, spid, spmc, lbid, hjje, hjje, sl, hjje, sdjf});
    }
    void topUp(const QString &czid, const QString &hykh, const QString &czje, const QVariant &yhje,
               const QString &sjczje, const QString &czy = QStringLiteral("系统管理员"), const QString &bz = QString())
    {
        // An omitted bonus is bound as a typed null and stored as NULL, which the sums over the
        // column must cope with. czid may repeat for different cards.
        exec(QStringLiteral("insert into chongzhi (czid, hykh, czje, yhje, sjczje, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
             {czid, hykh, czje, yhje.isValid() ? yhje : QVariant(QMetaType::fromType<QString>()), sjczje, czy, bz});
    }
    void income(const QString &szid, const QString &szxm, const QString &szlx, const QVariant &srje,
                const QVariant &zcje, const QString &czy = QStringLiteral("系统管理员"), const QString &bz = QString())
    {
        const QVariant none(QMetaType::fromType<QString>());
        // An income row leaves zcje NULL and an expense row leaves srje NULL; pass an empty
        // QVariant for the side that does not apply.
        exec(QStringLiteral("insert into szjl (szid, szxm, szlx, srje, zcje, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
             {szid, szxm, szlx, srje.isValid() ? srje : none, zcje.isValid() ? zcje : none, czy, bz});
    }
    int category(const QString &name, int pid = 0)
    {
        exec(QStringLiteral("insert into splb (lb_name, pid) values (?, ?)"), {name, pid});
        // The new id is taken as the highest one, which holds while ids grow and nobody else
        // inserts in between.
        return scalar(QStringLiteral("select max(id) from splb")).toInt();
    }
    void addOperator(const QString &name)
    {
        exec(QStringLiteral("insert into operator (czy, pass) values (?, '')"), {name});
    }
    void grant(const QString &name, const QString &right, bool on = true)
    {
        // A column name cannot be bound, so it is put into the statement as text: pass the name of
        // an existing column. An unknown operator changes no row and raises no error.
        exec(QStringLiteral("update operator set `%1` = ? where czy = ?").arg(right), {on ? 1 : 0, name});
    }

    // Waits for the reads a window runs off its thread (totals, figures,
    // groupings): what the operator sees once they are in.
    static void settle(QWidget *w) { EXPECT_TRUE(waitForReads(w)) << "the reads of the window never came in"; }

    // The texts shown under each column of a grid (footer), by field.
    static QString footer(const kv::DataGrid *g, const char *field) { return g->footerText(QLatin1String(field)); }
    static QStringList column(const kv::DataGrid *g, const char *field)
    {
        // Takes the text as displayed, top to bottom, so comparing the list checks order, row
        // count and number format at once.
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->text(r, QLatin1String(field));
        return out;
    }
    QStringList texts() const { return rec->sink.texts(); }

    // Lives from SetUp to TearDown. Tests that look at a later step clear its sink first, since
    // the texts pile up.
    std::unique_ptr<kv::ScopedMessageRecorder> rec;
    QTemporaryDir dir;
    // Grows through a test in the order of the print clicks, so the index of a print is the number
    // of prints before it.
    QList<Printed> printed;
};

} // namespace kvtest
