#pragma once
// A report ready to run: a template, the data bound to its dataset names,
// the texts the program puts into named objects and its variables.
// prepare() lays the pages out in two passes: the first places every band
// and so knows the page count; totals are summed over all rows before any
// page is filled; the second fills the texts ([Page#] of [TotalPages#]).
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportModel.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;

namespace kv::report {

struct PreparedItem {
    int band = 0;
    int object = 0;
    QRectF rect; // mm from the paper's top-left corner
    QString text; // text objects only
    // How the text is drawn: at `scale` of its font size; wrapped in its
    // box's width (the box grown to hold it); or, a line of text still too
    // long at the smallest shrink, cut after the last whole character that
    // fits in the box with "…" (`cut`). A wrapped text whose band cannot
    // grow enough (a band taller than a page, the page footer) is `cut` to
    // its lines that fit, the last ending with "…". A figure
    // (isFigureText()) is never wrapped nor cut: it is drawn as small as it
    // must be to fit whole. `text` is always the whole text.
    double scale = 1.0;
    bool wrapped = false;
    bool cut = false;
};

struct PreparedPage {
    QVector<PreparedItem> items;
};

class PreparedReport {
public:
    std::shared_ptr<const Template> tmpl;
    double pageWidth = 210; // mm
    double pageHeight = 297; // mm (the content's length for a page of height 0)
    QVector<PreparedPage> pages;

    int pageCount() const { return pages.size(); }
    // Draws one page on a painter, origin at the paper corner, at `dpi`
    // device pixels per inch (0: the device's logical DPI). The text is laid
    // out at one resolution for every device, so that the screen shows
    // what the paper gets.
    void renderPage(QPainter *painter, int page, double dpi = 0) const;
    // One page as an image of the given resolution (preview, tests).
    QImage pageImage(int page, double dpi) const;
    // Every text of a page, in the order laid out (tests, search).
    QStringList pageTexts(int page) const;
    // Whether the text of a laid-out item has room in its box: on one line
    // within the box's width less its padding at four fifths of its size or
    // more, or, wrapped, within the box's height. Lines and frames always
    // fit. (A figure without that room is still drawn whole, smaller.)
    bool textFits(int page, int item) const;
};

class Report {
public:
    Report() = default;
    explicit Report(const Template &t) : m_tmpl(t) {}

    const Template &tmpl() const { return m_tmpl; }
    Template &tmpl() { return m_tmpl; }
    // The file the template was loaded from (empty for a layout built in code).
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

    // Puts a text into the object of that name (compared without regard to
    // letter case); the text prints as given. False when the template has no
    // such object: nothing happens then.
    bool setMemo(const QString &objectName, const QString &text);
    bool hasObject(const QString &objectName) const { return m_tmpl.findObject(objectName) != nullptr; }
    // The text an object prints before expressions are filled: the text set
    // by setMemo(), else the template's text.
    QString memoText(const QString &objectName) const;
    // The report's title as it prints: the text of its object Memo_Title,
    // else the largest plain text of its report title band (no expression,
    // not one of the Meo_ objects the program fills); empty when none.
    QString title() const;
    // A value for [name] expressions.
    void setVariable(const QString &name, const QString &value);
    // Binds rows to a dataset name; an empty name binds the master band's dataset.
    void setData(std::shared_ptr<const DataSource> data, const QString &datasetName = QString());
    void setData(const MemoryDataSource &data, const QString &datasetName = QString());
    // Rows bound to a dataset name (empty: the master band's), or null.
    std::shared_ptr<const DataSource> data(const QString &datasetName = QString()) const;

    PreparedReport prepare() const;

private:
    Template m_tmpl;
    QString m_filePath;
    QHash<QString, QString> m_memos; // lower-case name -> text
    QHash<QString, QString> m_vars; // lower-case name -> value
    QHash<QString, std::shared_ptr<const DataSource>> m_data; // lower-case dataset name
};

// Formats a numeric value with a display format such as "0.00", "0",
// "#,##0.00" or "###0.00" (half to even, exact decimals). Non-numbers are
// returned as text.
QString formatValue(const QVariant &value, const QString &format);

// Whether a text is a figure: a number or amount, a date, a time or a date
// and time, a document, goods or card number ("RK202612170001"), or an
// amount in Chinese capitals; alone, after a label ending in a colon
// ("合计：1234.50", "单据总数：12"), or two joined ("… 到 …").
bool isFigureText(const QString &text);

} // namespace kv::report
