#pragma once
// Builds a receipt layout in code: a page as wide as the receipt paper and
// as long as its content, made of lines of text from top to bottom. Every
// text wraps in its box: a long name, note or title takes as many lines as
// it needs and pushes what follows down (figures stay on one line, drawn
// smaller where they must).
//
//   kv::report::ReceiptLayout r;               // 58 mm paper, 宋体 9 pt
//   r.text(QStringLiteral("Meo_title1"));       // a named line, set later
//   r.field(QStringLiteral("消费单号："), QStringLiteral("Meo_xfdh"));
//   r.rule(QStringLiteral("Meo_line1"));
//   r.beginData(QStringLiteral("RMDBDataSet1"));  // once per row
//   r.text(QString(), QStringLiteral("[RMDBDataSet1.\"spmc\"]"));
//   r.beginFooter();
//   r.twoFields(QStringLiteral("数量共："), QStringLiteral("Meo_hjsl"),
//               QStringLiteral("应收款："), QStringLiteral("Meo_ysk"), QStringLiteral("0.00"));
//   kv::report::Report rep = r.report();
//   rep.setMemo(...); rep.setData(rows);
//   kv::report::printDirect(rep, printerName, &error);   // see ReportPrint.h
#include "client/core/kit/report/Report.h"

#include <QList>
#include <QString>

namespace kv::report {

class ReceiptLayout {
public:
    // Paper width in mm (58 or 80); font used by every line.
    explicit ReceiptLayout(double paperWidthMm = 58.0, const QString &fontFamily = QStringLiteral("宋体"),
                           double fontSize = 9.0, const QString &paperName = QString());

    // The band that the next lines go to: the page header at first.
    void beginData(const QString &dataset);
    void beginFooter();

    // A line across the width: literal text and/or [expressions]; a named
    // line can be set with Report::setMemo().
    void text(const QString &name, const QString &text = QString(), HAlign align = HAlign::Left,
              bool bold = false, double fontSize = 0);
    // "caption" then a named value on one line.
    void field(const QString &caption, const QString &valueName, const QString &initial = QString(),
               const QString &captionName = QString());
    // Two caption/value pairs on one line (left and right half).
    void twoFields(const QString &caption1, const QString &valueName1, const QString &caption2,
                   const QString &valueName2, const QString &initial2 = QString(),
                   const QString &captionName2 = QString(), const QString &initial1 = QString());
    // Columns on one line; widths are parts of the line (they are scaled to
    // the line's width). An empty name gets a generated one.
    struct Column {
        QString name;
        QString text;
        double part = 1;
        HAlign align = HAlign::Left;
        QString format;
    };
    void columns(const QList<Column> &cols);
    // A dashed rule across the width.
    void rule(const QString &name = QString());
    // Empty space.
    void space(double mm);

    double lineHeight() const { return m_lineHeight; }
    const Template &tmpl() const { return m_tmpl; }
    Report report() const { return Report(m_tmpl); }

private:
    Band &current();
    QString autoName(const QString &prefix);
    ReportObject textObject(const QString &name, const QString &text, double x, double w) const;
    void addLine(const QList<ReportObject> &objects, double height);
    double captionWidth(const QString &caption, double limit) const;
    // Appends an object to the current band at y (an empty name gets one).
    void put(ReportObject o, double y);

    Template m_tmpl;
    int m_band = 0;
    double m_lineHeight;
    double m_fontSize;
    QString m_font;
};

} // namespace kv::report
