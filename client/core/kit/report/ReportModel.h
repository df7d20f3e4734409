#pragma once
// The report template: a page with bands, each band holding text objects,
// lines and frames. Geometry is in millimetres, font sizes in points.
//
// Template files (report/*.fr3, report/*.rmf) hold this model as XML:
//
//   <kvreport version="1" name="...">
//     <page width="210" height="297" left="10" top="10" right="10" bottom="10" paper="A4"/>
//     <band type="pageHeader" name="PageHeader1" height="20">
//       <text name="Meo_Name" x="0" y="0" w="190" h="6" font="宋体" size="10"
//             bold="1" italic="0" align="left|center|right" valign="top|center|bottom"
//             frame="LTRB" framewidth="0.2" wrap="1" format="0.00">literal text [expr]</text>
//       <line name="Line1" x="0" y="19" w="190" h="0" width="0.3" style="solid|dash"/>
//       <rect name="Frame1" x="0" y="0" w="190" h="20" width="0.3"/>
//     </band>
//     <band type="masterData" name="MasterData1" height="6" dataset="frxDBDataset1" stretch="0">...
//   </kvreport>
//
// Band types: reportTitle (once, first page), pageHeader (top of every page),
// masterData (once per row of its dataset), masterFooter (after the rows),
// reportSummary (end of the report), pageFooter (bottom of every page).
// A page height of 0 makes a single page as long as its content (receipts).
// A band follows what it holds: a wrapped text taller than its box makes the
// box and the band taller and moves down whatever lies wholly below the box;
// framed cells, rectangles and upright lines reach down with it (the page
// footer keeps its height; a band never grows past what a page holds). A
// text that does not wrap and is too long for its box even at four fifths
// of its size, or a wrapped text whose box cannot grow as far as it needs,
// ends after its last whole character that fits, with "…".
//
// Text may mix literal text with expressions in square brackets:
//   [ds."field"], [field]        value of a field of the current row
//   [SUM(ds."field")], [SUM(field)], [SUM(<ds."field">,MasterData1)]
//                                sum of the field over all rows of the master band
//   [COUNT]                      number of rows of the master band
//   [Page#], [TotalPages#]       page number and page count (two passes)
//   [Line#]                      row number inside the master band
//   [Date]                       today as yyyy-MM-dd
//   [name]                       a variable set by the program
// An expression that names nothing known prints empty. "format" formats the
// numeric values of expressions: after the point "0" is a digit always
// shown and "#" one shown unless it is a trailing zero ("0.00" -> 12.50,
// "0.####" -> 12.5, "#,##0.00" -> 1,234.50); rounding is half to even.
// Texts put into named objects by the program (Report::setMemo) print as
// given, without expressions.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::report {

enum class BandType { ReportTitle, PageHeader, MasterData, MasterFooter, ReportSummary, PageFooter };
enum class ObjectKind { Text, Line, Rect };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

QString bandTypeName(BandType t);
bool bandTypeFromName(const QString &name, BandType *t);
// Caption shown in the designer ("页眉", "主数据", ...).
QString bandTypeCaption(BandType t);

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double x = 0, y = 0, w = 30, h = 5; // mm, relative to the band
    QString text;
    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 9; // pt
    bool bold = false;
    bool italic = false;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Center;
    QString frame; // any of "LTRB": sides drawn around a text object
    double frameWidth = 0.2; // mm, also the pen of lines and rects
    bool dashed = false; // lines and rects
    bool wordWrap = false;
    QString format; // display format of numeric expression values
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 8; // mm
    QString dataset; // masterData: the dataset component name
    // Read from and written to the files as they hold it; every band grows
    // with its wrapped texts, whatever it says (a text spilling over the
    // next band would print over it).
    bool stretch = false;
    QList<ReportObject> objects;
};

struct PageSetup {
    double width = 210, height = 297; // mm; height 0: as long as the content
    double left = 10, top = 10, right = 10, bottom = 10;
    QString paperName; // informative ("A4", "POS58小票打印")
};

class Template {
public:
    QString name;
    PageSetup page;
    QList<Band> bands;

    // XML text of the template.
    QByteArray toXml() const;
    // Parses a template; false with *error (line and reason) when damaged.
    bool fromXml(const QByteArray &xml, QString *error);
    bool load(const QString &path, QString *error);
    bool save(const QString &path, QString *error) const;

    // The object of that name, compared without regard to letter case.
    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
    // Band index and object index of a named object; false when absent.
    bool locate(const QString &name, int *band, int *object) const;
    // The first band of a type, or -1.
    int bandIndex(BandType t) const;
    // The master data band's dataset name (empty when there is none).
    QString masterDataset() const;
    // A free object name "<prefix><n>".
    QString uniqueObjectName(const QString &prefix) const;
    QString uniqueBandName(const QString &prefix) const;
    // Every object name, in band order.
    QStringList objectNames() const;

    bool operator==(const Template &o) const;
};

bool operator==(const ReportObject &a, const ReportObject &b);
bool operator==(const Band &a, const Band &b);
bool operator==(const PageSetup &a, const PageSetup &b);

} // namespace kv::report
