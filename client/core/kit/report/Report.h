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
    // Draws one page on a painter whose device has the given resolution
    // (device pixels per inch, as its logical DPI), origin at the paper corner.
    void renderPage(QPainter *painter, int page) const;
    // One page as an image of the given resolution (preview, tests).
    QImage pageImage(int page, double dpi) const;
    // Every text of a page, in the order laid out (tests, search).
    QStringList pageTexts(int page) const;
    // Whether the text of a laid-out item shows whole in its box: on one
    // line within the box's width less its padding (a line too long is
    // drawn smaller, down to four fifths of its size), or, for an object
    // that wraps, within the box's height. Lines and frames always fit.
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

} // namespace kv::report
