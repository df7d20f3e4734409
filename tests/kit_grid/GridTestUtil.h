#pragma once
// Shared pieces of the grid tests: a temporary SQLite database as the data
// source, and an independent reader of written workbooks (openpyxl).
#include "client/core/kit/grid/GridTypes.h"

#include <QJsonDocument>
#include <QList>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace gridtest {

// A temporary SQLite file with table `goods` (id, code, name, qty, price,
// amount, sold_on, active): the seed rows below, or none.
class SqliteSource {
public:
    explicit SqliteSource(bool seed = true);
    ~SqliteSource();
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    bool exec(const QString &sql);
    QString dir() const { return m_dir.path(); }
    static constexpr const char *selectAll =
        "select id, code, name, qty, price, amount, sold_on, active from goods order by id";
private:
    QTemporaryDir m_dir;
    QString m_name;
};

// The grid columns over `goods`: code, name, qty (whole), price and amount
// (money), sold_on (date), active (flag); widths 60, 90, 50, 70, 70, 80, 40.
QList<kv::GridColumn> goodsColumns();

// Runs /usr/bin/python3 with `script` and the arguments; its standard output
// parsed as JSON (an empty object on failure, with the reason in `error`).
QJsonObject runPython(const QString &script, const QStringList &args, QString *error);

// The workbook as openpyxl reads it: rows of {"t": type, "v": value}, the
// bold flags of row 1, column widths, the borders of a few cells, number formats.
QJsonObject readXlsxWithOpenpyxl(const QString &file, QString *error);

// Text of a PDF file (pdftotext); `pages` gets the page count (pdfinfo).
QString pdfText(const QString &file, int *pages = nullptr);

} // namespace gridtest
