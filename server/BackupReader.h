#pragma once
// Reads a backup file as data. A backup is what the MariaDB dump tool
// writes for one database, and nothing of it is ever run: the reader takes
//  - comments ("--" lines) and blank lines;
//  - the dump tool's own session lines (/*!40101 SET NAMES utf8mb4 */; and
//    the others it writes), each exactly as the tool writes it, and its
//    first line (the marker of the client's sandbox mode);
//  - DROP TABLE IF EXISTS `t`;  LOCK TABLES `t` WRITE;  UNLOCK TABLES;
//    /*!40000 ALTER TABLE `t` DISABLE KEYS */; and ENABLE KEYS;
//  - CREATE TABLE `t` (...) ...; read for the table's name and the names
//    of its columns only;
//  - INSERT INTO `t` [(`c`, ...)] VALUES (...), (...); whose values are
//    literals only: quoted strings with the client's escapes, numbers,
//    NULL, hex literals (0x.., X'..') and _binary strings.
// Every table and column must be one the shop database has (ShopSchema);
// every table of the shop must be in the file. Anything else is refused
// with the line it stands on.
//
// The values of each INSERT are handed on as values of a statement of
// ours: re-quoted by this reader (text as UTF-8 with our own escapes,
// binary columns in hex), for the shop's own columns, named by the shop's
// schema, in batches of about a megabyte. A row with a large picture goes
// alone with every text and binary value of it bound, so that no literal
// ever stands in a statement that is prepared. The file is read in
// pieces, never loaded whole.
//
// What the reader can tell from the file and the shop's columns is refused
// with its line, so that the database is never left to refuse or change a
// value: a number the column's type cannot hold as written (beyond its
// range, with digits after the point it would round away, or with an
// exponent, which the database reads approximately), a number for a text
// column, a text longer than its column or with a character its character
// set lacks, a date or time that does not exist or is not written as the
// dump tool writes one, NULL or no value for a column that must have one,
// and, at the end, a shop's seed rows missing. The tables' AUTO_INCREMENT
// counters of the file's table definitions are read as integers
// (counters()).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>

class QIODevice;

namespace kvs {

struct ShopColumn {
    QString name;
    bool binary = false;      // blob or binary: bytes, not text
    bool generated = false;   // computed by the database: a value given for it is left out
    bool autoIncrement = false;

    // What a value must be for the column to hold it (nothing is checked
    // where these are left as they are).
    enum class Number { None, Integer, Decimal };
    Number number = Number::None;
    // Integers: the largest value, and the magnitude of the smallest
    // ("0" when unsigned), in digits.
    QByteArray largest, smallest;
    // Decimals: digits in all and after the point; unsigned.
    int precision = 0, scale = 0;
    bool isUnsigned = false;
    qint64 maxChars = -1;   // char, varchar: characters
    qint64 maxBytes = -1;   // the text and binary types: bytes
    bool text = false;      // char, varchar and the text types
    // Its character set holds no character beyond U+FFFF (utf8mb3).
    bool threeByteChars = false;

    // Dates and times, and the digits after the seconds' point the column keeps.
    enum class Time { None, Date, DateTime, Timestamp, Time };
    Time time = Time::None;
    int fraction = 0;

    bool nullable = true;
    // NOT NULL without a default (nor a number of its own): every row gives it.
    bool needsValue = false;
};

struct ShopTable {
    QString name;
    QList<ShopColumn> columns;
    // Index of the column named `name` (any case), -1 when there is none.
    int column(const QString &name) const;
};

// A row every shop database holds: a row of `table` whose `column` is
// `value` (any row of it when `column` is empty). `what` names it for the
// operator ("操作员“系统管理员”").
struct SeedRow {
    QString table, column, value, what;
};

// The tables of a database made from the system's schema, with their columns.
class ShopSchema {
public:
    // Reads the base tables of `database` through `db`. False with *error.
    bool read(const QSqlDatabase &db, const QString &database, QString *error = nullptr);
    const ShopTable *table(const QString &name) const;
    QStringList tableNames() const;   // sorted
    bool isEmpty() const { return m_tables.isEmpty(); }
    void add(const ShopTable &t) { m_tables.insert(t.name, t); }
    // Drops every table not named in `names`.
    void keepOnly(const QStringList &names);
    // The rows a backup of the shop must hold.
    void setSeedRows(const QList<SeedRow> &rows) { m_seeds = rows; }
    const QList<SeedRow> &seedRows() const { return m_seeds; }

    // The limits of a column of the database's type `columnType` (as
    // information_schema.columns.column_type gives it, with data_type,
    // character_maximum_length, character_octet_length, numeric_precision,
    // numeric_scale, character_set_name and datetime_precision) set on `c`.
    static void setLimits(ShopColumn &c, const QString &dataType, const QString &columnType, qint64 maxChars,
                          qint64 maxBytes, int precision, int scale, const QString &charset = QString(),
                          int fraction = 0);

private:
    QHash<QString, ShopTable> m_tables;
    QList<SeedRow> m_seeds;
};

// Rows for one table, as the parts of an INSERT statement of ours.
struct RowBatch {
    const ShopTable *table = nullptr;
    QByteArray columns;   // `a`,`b`,...   (the shop's names)
    QByteArray values;    // (...),(...)   (literals quoted by the reader)
    // Values bound to the ?s of `values` in their order: QString for text,
    // QByteArray for binary columns. Only a batch of one row with a large
    // picture has them, and then its every text and binary value is
    // bound (`values` holds no quoted literal).
    QVariantList binds;
    int rows = 0;
    qint64 firstLine = 0, lastLine = 0;   // lines of the file the rows stand on
    // Where each row ends in `values`, and the line it begins on.
    QList<qsizetype> rowEnds;
    QList<qint64> rowLines;
    // The statement: INSERT INTO `<database>`.`<table>` (columns) VALUES values
    QByteArray statement(const QString &database) const;
    // The values of the row `i`: (...)
    QByteArray rowValues(int i) const;
    // The statement of the row `i` alone.
    QByteArray rowStatement(const QString &database, int i) const;
};

// What stands in a file, for the operator: at most 60 bytes, ended on a
// whole character, anything unprintable as "?".
QString shownText(const QByteArray &text);

// The operator's name of a column of the shop's tables (会员卡号 for
// hyxx.hykh), given for the columns of their unique keys; empty for others.
QString columnCaption(const QString &table, const QString &column);

class BackupReader {
public:
    // Receives each batch; false with *why stops the reading.
    using Sink = std::function<bool(const RowBatch &, QString *why)>;

    // Reads from `in` (open for reading); without a sink the rows are
    // checked and dropped.
    BackupReader(QIODevice *in, const ShopSchema &schema, Sink sink = {});
    ~BackupReader();
    BackupReader(const BackupReader &) = delete;
    BackupReader &operator=(const BackupReader &) = delete;

    // Set from another thread: the reading stops at the next statement.
    void setStop(const std::atomic_bool *stop) { m_stop = stop; }
    // Reads the whole input. False with reason() when it is refused, could
    // not be read, was stopped or the sink refused a batch.
    bool run();
    QString reason() const { return m_reason; }
    bool stopped() const { return m_wasStopped; }
    // Bytes read so far.
    qint64 bytesRead() const;
    // A counter that follows bytesRead(), for another thread to read.
    void setProgress(std::atomic<qint64> *counter) { m_progress = counter; }
    // The AUTO_INCREMENT counter of each table whose definition gave one
    // (for a table with an auto-increment column).
    QHash<QString, quint64> counters() const;

    // Batches are handed on once their values reach this many bytes.
    static constexpr int kBatchBytes = 1 << 20;

private:
    struct Impl;
    Impl *d;
    QString m_reason;
    bool m_wasStopped = false;
    const std::atomic_bool *m_stop = nullptr;
    std::atomic<qint64> *m_progress = nullptr;
    friend struct Impl;
};

// Reads `file` with BackupReader. `stop` and `bytesRead` (either may be
// null) let another thread stop it and follow it; *counters (when given)
// gets the tables' counters. False with *why.
bool readBackupFile(const QString &file, const ShopSchema &schema, const BackupReader::Sink &sink,
                    QString *why = nullptr, const std::atomic_bool *stop = nullptr,
                    std::atomic<qint64> *bytesRead = nullptr, QHash<QString, quint64> *counters = nullptr);

} // namespace kvs
