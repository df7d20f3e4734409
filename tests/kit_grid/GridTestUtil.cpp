/*
 * Gives the grid tests a throwaway SQLite table to load from, and reads finished workbooks and
 * PDFs back through outside programs. A source opens its own named connection to a file in its
 * temporary folder, and later queries find the connection by that name. The workbook reader passes
 * a Python script to the general Python runner, which turns the script's JSON output into an
 * object, while the PDF reader starts its own command line tools. Each wait for a child process is
 * limited to a minute.
 */
#include "GridTestUtil.h"

#include <QProcess>
#include <QSqlError>
#include <QUuid>

namespace gridtest {

SqliteSource::SqliteSource(bool seed)
{
    // Qt replaces a connection when a name is added twice, so a fresh UUID lets several sources
    // live side by side.
    m_name = QStringLiteral("gridtest_") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    d.setDatabaseName(m_dir.filePath(QStringLiteral("grid.db")));
    d.open();
    exec(QStringLiteral("create table goods (id integer primary key, code varchar(20), name varchar(40), "
                        "qty integer, price decimal(19,4), amount decimal(19,4), sold_on date, active boolean)"));
    if (!seed)
        return;
    // Codes are text, so '10' and '100' sort before '9' unless compared as numbers. The rows also
    // hold a negative quantity and price, a leap day, and a NULL in each of price, amount, date
    // and flag.
    exec(QStringLiteral(
        "insert into goods values "
        "(1, '10',  '苹果', 10,  '12.5000',  '0.1000', '2024-03-05', 1),"
        "(2, '9',   '香蕉', 9,   '-1.5000',  '0.2000', '2024-01-31', 0),"
        "(3, '100', '橙子', 100, '1234.5600', NULL,    '2023-12-01', 1),"
        "(4, 'A1',  '梨',   -3,  '2.0000',   '0.0050', NULL,         1),"
        "(5, 'B2',  '葡萄', 0,   NULL,       '10.0000','2024-02-29', NULL)"));
}

SqliteSource::~SqliteSource()
{
    {
        // The handle lives in an inner block because removeDatabase needs every copy gone first;
        // the false keeps the lookup from opening a closed connection.
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteSource::exec(const QString &sql)
{
    QSqlQuery q(db());
    return q.exec(sql);
}

QList<kv::GridColumn> goodsColumns()
{
    using kv::ColumnKind;
    return {
        {QStringLiteral("code"), QStringLiteral("编号"), 60},
        {QStringLiteral("name"), QStringLiteral("名称"), 90},
        {QStringLiteral("qty"), QStringLiteral("数量"), 50, ColumnKind::Int},
        {QStringLiteral("price"), QStringLiteral("单价"), 70, ColumnKind::Money},
        {QStringLiteral("amount"), QStringLiteral("金额"), 70, ColumnKind::Money},
        {QStringLiteral("sold_on"), QStringLiteral("日期"), 80, ColumnKind::Date},
        {QStringLiteral("active"), QStringLiteral("启用"), 40, ColumnKind::Bool},
    };
}

QJsonObject runPython(const QString &script, const QStringList &args, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        // A process that never started has no error output, so the QProcess reason is appended to
        // it.
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError()) + p.errorString();
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
    // On bad JSON the document is null and the object below comes out empty. On success the
    // caller's string is left untouched.
    if (error && pe.error != QJsonParseError::NoError)
        *error = pe.errorString();
    return doc.object();
}

QJsonObject readXlsxWithOpenpyxl(const QString &file, QString *error)
{
    // JSON has no date type, so dates travel as ISO text while "t" keeps the Python type name.
    // Number formats come from row 2, the first row below row 1.
    static const char *script = R"PY(
import json, sys, datetime
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def cell(c):
    v = c.value
    if isinstance(v, (datetime.datetime, datetime.date)):
        v = v.isoformat()
    return {"t": type(c.value).__name__, "v": v}
out = {"sheets": len(wb.worksheets), "max_row": ws.max_row, "max_col": ws.max_column}
out["rows"] = [[cell(c) for c in row] for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column)]
out["bold"] = [bool(c.font.b) for c in ws[1]]
out["widths"] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
def borders(c):
    b = c.border
    return [b.left.style, b.right.style, b.top.style, b.bottom.style]
out["borders"] = {"A1": borders(ws["A1"]), "last": borders(ws.cell(ws.max_row, ws.max_column))}
out["numfmt"] = [c.number_format for c in ws[2]] if ws.max_row >= 2 else []
print(json.dumps(out, ensure_ascii=False))
)PY";
    return runPython(QString::fromUtf8(script), {file}, error);
}

QString pdfText(const QString &file, int *pages)
{
    QProcess p;
    // The "-" sends the text to standard output, and -layout keeps cells of one printed row on one
    // line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (pages) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        info.waitForFinished(60000);
        *pages = 0;
        // Takes what follows the six characters of "Pages:", so "Pages:   2" gives 2; without such
        // a line the count stays 0.
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Pages:")))
                *pages = line.mid(6).trimmed().toInt();
    }
    return text;
}

} // namespace gridtest
