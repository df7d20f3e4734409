#pragma once
// Reading Excel workbooks for the imports: .xls (BIFF8, values through
// libfreexl, number formats from the file's FORMAT and XF records) and .xlsx
// (Office Open XML, through libzip and QXmlStreamReader). Every
// cell gives its value and the text Excel would show: integers without
// ".0", numbers with their cell's number format where practical, dates as
// "yyyy-MM-dd", date-times as "yyyy-MM-dd hh:mm:ss", logical values as
// "TRUE"/"FALSE". Rows and columns count from 0.
//
// A workbook comes from outside: what it claims is never trusted. A cell
// beyond a sheet's limits, a part that unpacks to more than a workbook can
// hold, a count of strings or cells its bytes cannot hold, or an .xls whose
// declared ranges its cells do not justify is refused in our words (never
// a crash); memory follows the cells the file really holds.
#include "common/Money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>
#include <vector>

namespace kv {

struct WorkbookCell {
    enum Type { Empty, Number, Text, Bool, Date, DateTime, Time, Error };
    Type type = Empty;
    QVariant value; // double, QString, bool, QDate, QDateTime, QTime; null when empty
    QString text;   // the displayed text
    bool isEmpty() const { return type == Empty; }
};

class WorkbookSheet {
public:
    // The largest sheet a workbook can have (Excel's, .xlsx).
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    QString name() const { return m_name; }
    // The used range (cells holding a value); -1 for a sheet without any.
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }
    int firstColumn() const { return m_firstCol; }
    int lastColumn() const { return m_lastCol; }
    // Rows and columns from the first (index 0) to the last used one.
    int rowCount() const { return m_lastRow + 1; }
    int columnCount() const { return m_lastCol + 1; }
    WorkbookCell cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).text; }
    // The cell read into a text or code column (a card number, a barcode):
    // see Workbook::codeText().
    std::optional<QString> codeText(int row, int column) const;
    QVariant value(int row, int column) const { return cell(row, column).value; }
    // The cells holding a value.
    int cellCount() const { return m_count; }

    void setName(const QString &name) { m_name = name; }
    // Stores a cell; false (nothing stored) for a place outside the sheet's
    // limits. An empty cell removes what the place held.
    bool setCell(int row, int column, const WorkbookCell &cell);

private:
    struct Entry {
        int column;
        WorkbookCell cell;
    };
    // Only the cells holding a value: by row, each row's cells in column order.
    QHash<int, std::vector<Entry>> m_rows;
    QString m_name;
    int m_count = 0;
    int m_firstRow = -1, m_lastRow = -1, m_firstCol = -1, m_lastCol = -1;
};

class Workbook {
public:
    // What a workbook may hold at most: cells holding a value (all sheets
    // together), sheets, the bytes the parts of an .xlsx unpack to (each
    // part, and all of them together; an .xls file's own size at most the
    // latter), and the cell formats of an .xlsx.
    static constexpr int kMaxCells = 2000000;
    static constexpr int kMaxSheets = 4096;
    static constexpr qint64 kMaxPartBytes = 128LL * 1024 * 1024;
    static constexpr qint64 kMaxUnpackedBytes = 256LL * 1024 * 1024;
    static constexpr int kMaxCellFormats = 65536;

    // Reads the whole workbook; the format is told by the file's content.
    // False with the reason in errorString(): a sentence of ours naming the
    // file, then the library's text where there is one.
    bool load(const QString &fileName);
    QString errorString() const { return m_error; }
    int sheetCount() const { return int(m_sheets.size()); }
    QStringList sheetNames() const;
    // An empty sheet for an index out of range.
    const WorkbookSheet &sheet(int index) const;

    // The text a spreadsheet shows for a number under a number format (its
    // code, e.g. "0.00", "#,##0", "0%", "General"); dates are not handled
    // here. A spreadsheet works on the number's shortest decimal form (the
    // fewest digits that read back as the same double, at most the 15
    // significant digits it keeps) and rounds that half away from zero:
    // 2.675 and 1.005 under "0.00" show 2.68 and 1.01.
    static QString formatNumber(double value, const QString &formatCode);
    // A cell read into a text or code column: a whole number is its digits
    // (those the format shows when it shows digits only, such as the
    // leading zeros of "00000"), never an exponent form or decimals; any
    // other cell its shown text. nullopt for a number of 16 digits or more,
    // which a spreadsheet cannot hold exactly (the column must be kept as
    // text for such codes).
    static std::optional<QString> codeText(const WorkbookCell &cell);

    // Money written to a workbook: the number format of its cells, and the
    // number such a cell holds so that a spreadsheet shows `figure` as the
    // program shows it (to the cent, halves to even: 16.605 as 16.60), i.e.
    // that cent figure itself. nullopt when the cent figure has more than
    // the 15 significant digits a spreadsheet keeps; the cell then holds
    // the figure's text.
    static constexpr const char *kMoneyFormat = "0.00";
    static std::optional<double> moneyCellValue(const WideAmount &figure);
    // Whether a format code shows dates or times; `hasDate`/`hasTime` tell which parts.
    static bool isDateFormat(const QString &formatCode, bool *hasDate = nullptr, bool *hasTime = nullptr);
    // Date serial (1900 system, or 1904) to date and time.
    static QVariant fromSerial(double serial, bool date1904, bool wantDate, bool wantTime);

private:
    bool loadXls(const QString &fileName);
    // Fails the load: "无法读取EXCEL工作簿“<file>”：" + `why`.
    bool refuse(const QString &fileName, const QString &why);
    bool loadXlsx(const QString &fileName);
    QList<WorkbookSheet> m_sheets;
    QString m_error;
};

} // namespace kv
