/*
 * Builds a receipt template by stacking lines downwards, with the current band's height serving as
 * the cursor: a new line is placed at that height and then raises it. The constructor sets up the
 * page and a header band; beginData() and beginFooter() append a band and make it current. Nothing
 * returns to an earlier band, so calls must follow the printing order. Positions and sizes are in
 * mm, with x counted from the left margin and line widths excluding both margins.
 */
#include "client/core/kit/report/ReceiptLayout.h"

namespace kv::report {

namespace {
constexpr double kSide = 1.0; // mm of blank paper left and right
constexpr double kPad = 0.5; // mm the engine leaves left and right of a text in its box
}

ReceiptLayout::ReceiptLayout(double paperWidthMm, const QString &fontFamily, double fontSize,
                             const QString &paperName)
    : m_fontSize(fontSize > 0 ? fontSize : 9.0), m_font(fontFamily)
{
    // Computed in the body because m_lineHeight is declared before m_fontSize, so a member
    // initializer would read the size before it was set.
    m_lineHeight = m_fontSize * 25.4 / 72.0 * 1.45; // about 4.6 mm for 9 pt
    m_tmpl.name = QStringLiteral("receipt");
    m_tmpl.page.width = paperWidthMm;
    m_tmpl.page.height = 0; // as long as the content
    m_tmpl.page.left = kSide;
    m_tmpl.page.right = kSide;
    m_tmpl.page.top = 2;
    m_tmpl.page.bottom = 6; // room for the cutter
    m_tmpl.page.paperName = paperName.isEmpty()
                                ? (paperWidthMm <= 60 ? QStringLiteral("POS58小票打印") : QStringLiteral("POS80小票打印"))
                                : paperName;
    Band header;
    header.type = BandType::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.height = 0;
    header.stretch = true;
    m_tmpl.bands.append(header);
}

// The band is kept as an index because appending a band may move the list's storage. For the same
// reason, don't hold the returned reference across beginData() or beginFooter().
Band &ReceiptLayout::current() { return m_tmpl.bands[m_band]; }

void ReceiptLayout::beginData(const QString &dataset)
{
    Band b;
    b.type = BandType::MasterData;
    b.name = QStringLiteral("MasterData1");
    b.dataset = dataset;
    b.height = 0;
    b.stretch = true;
    m_tmpl.bands.append(b);
    m_band = m_tmpl.bands.size() - 1;
}

void ReceiptLayout::beginFooter()
{
    Band b;
    b.type = BandType::MasterFooter;
    b.name = QStringLiteral("Footer1");
    b.height = 0;
    b.stretch = true;
    m_tmpl.bands.append(b);
    m_band = m_tmpl.bands.size() - 1;
}

QString ReceiptLayout::autoName(const QString &prefix) { return m_tmpl.uniqueObjectName(prefix); }

ReportObject ReceiptLayout::textObject(const QString &name, const QString &text, double x, double w) const
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.text = text;
    o.x = x;
    o.w = w;
    o.h = m_lineHeight;
    o.fontFamily = m_font;
    o.fontSize = m_fontSize;
    o.valign = VAlign::Center;
    // Every text wraps, so that none is cut on the narrow roll: a band
    // grows with its wrapped texts and pushes down what follows them
    // (figures are never wrapped: they are drawn smaller where they must).
    o.wordWrap = true;
    return o;
}

void ReceiptLayout::addLine(const QList<ReportObject> &objects, double height)
{
    Band &b = current();
    for (ReportObject o : objects) {
        o.y = b.height;
        // A line object sits in the middle of its strip: with height 2 it lies 1 mm below the
        // cursor, leaving space on both sides.
        if (o.kind == ObjectKind::Line)
            o.y = b.height + height / 2;
        b.objects.append(o);
    }
    b.height += height;
}

void ReceiptLayout::text(const QString &name, const QString &text, HAlign align, bool bold, double fontSize)
{
    const double width = m_tmpl.page.width - 2 * kSide;
    ReportObject o = textObject(name.isEmpty() ? autoName(QStringLiteral("Memo")) : name, text, 0, width);
    o.align = align;
    o.bold = bold;
    double h = m_lineHeight;
    // A font size of its own changes both the box and the advance, or larger type would run into
    // the next line: 11 pt gives 11 * 25.4 / 72 * 1.45, about 5.6 mm.
    if (fontSize > 0) {
        o.fontSize = fontSize;
        h = fontSize * 25.4 / 72.0 * 1.45;
        o.h = h;
    }
    addLine({o}, h);
}

double ReceiptLayout::captionWidth(const QString &caption, double limit) const
{
    // Wide (CJK) characters count double; the caption's box holds it on one
    // line with its padding.
    int units = 0;
    // Example: "数量共：" is four wide characters, so 8 units; at 9 pt that is 12.7 mm of text plus
    // 1.3 mm of allowance, 14 mm in all.
    for (QChar c : caption)
        units += c.unicode() >= 0x2E80 ? 2 : 1;
    return qMin(limit, units * m_fontSize * 25.4 / 72.0 / 2.0 + 2 * kPad + 0.3);
}

void ReceiptLayout::put(ReportObject o, double y)
{
    // Names are given just before each append, so the template already holds the earlier objects
    // of the same line when the next name is generated.
    if (o.name.isEmpty())
        o.name = autoName(QStringLiteral("Memo"));
    o.y = y;
    current().objects.append(o);
}

void ReceiptLayout::field(const QString &caption, const QString &valueName, const QString &initial,
                          const QString &captionName)
{
    const double width = m_tmpl.page.width - 2 * kSide;
    // The cap keeps at least 40% of the line for the value: on 58 mm paper the line is 56 mm and
    // the caption gets at most 33.6 mm. A longer caption wraps.
    const double cw = captionWidth(caption, width * 0.6);
    // Read once so that caption and value share the same top; the cursor moves only after both are
    // placed.
    const double y = current().height;
    put(textObject(captionName, caption, 0, cw), y);
    put(textObject(valueName, initial, cw, width - cw), y);
    current().height += m_lineHeight;
}

void ReceiptLayout::twoFields(const QString &caption1, const QString &valueName1, const QString &caption2,
                              const QString &valueName2, const QString &initial2, const QString &captionName2,
                              const QString &initial1)
{
    const double width = m_tmpl.page.width - 2 * kSide;
    const double half = width / 2;
    // Each pair is confined to its half. On 58 mm paper a half is 28 mm and its caption takes at
    // most 21 mm, leaving 7 mm or more for the value.
    const double c1 = captionWidth(caption1, half * 0.75);
    const double c2 = captionWidth(caption2, half * 0.75);
    const double y = current().height;
    put(textObject(QString(), caption1, 0, c1), y);
    put(textObject(valueName1, initial1, c1, half - c1), y);
    put(textObject(captionName2, caption2, half, c2), y);
    put(textObject(valueName2, initial2, half + c2, half - c2), y);
    current().height += m_lineHeight;
}

void ReceiptLayout::columns(const QList<Column> &cols)
{
    const double width = m_tmpl.page.width - 2 * kSide;
    double parts = 0;
    for (const Column &c : cols)
        parts += qMax(0.0, c.part);
    // Without a positive part there is nothing to share out and the division below would be by
    // zero, so no line is added.
    if (parts <= 0)
        return;
    const double y = current().height;
    double x = 0;
    for (const Column &c : cols) {
        // Parts are relative: 3, 2, 1.2 and 2 add up to 8.2, so on a 56 mm line the first column
        // gets 56 * 3 / 8.2, about 20.5 mm. A negative part counts as zero width.
        const double w = width * qMax(0.0, c.part) / parts;
        ReportObject o = textObject(c.name, c.text, x, w);
        o.align = c.align;
        o.format = c.format;
        put(o, y);
        x += w;
    }
    current().height += m_lineHeight;
}

void ReceiptLayout::rule(const QString &name)
{
    const double width = m_tmpl.page.width - 2 * kSide;
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.name = name.isEmpty() ? autoName(QStringLiteral("Line")) : name;
    o.x = 0;
    o.w = width;
    o.h = 0;
    o.frameWidth = 0.2;
    o.dashed = true;
    addLine({o}, 2.0);
}

// A negative distance is ignored, so the cursor never moves back over lines already placed.
void ReceiptLayout::space(double mm) { current().height += qMax(0.0, mm); }

} // namespace kv::report
