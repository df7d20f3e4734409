#include "client/core/kit/report/Report.h"

#include "client/core/kit/KitValues.h"
#include "common/Money.h"

#include <QDate>
#include <QDateTime>
#include <QTextLayout>
#include <QTextOption>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kv::report {

namespace {

// ---- values and formats ---------------------------------------------------

// Beyond the money type too (a stored figure past it, a sum of such).
QString moneyText(const WideAmount &m, int decimals, bool grouping)
{
    QString s = m.toFixed(decimals);
    if (grouping) {
        const int first = s.startsWith(QLatin1Char('-')) ? 1 : 0;
        const int point = s.indexOf(QLatin1Char('.'));
        for (int i = (point < 0 ? s.size() : point) - 3; i > first; i -= 3)
            s.insert(i, QLatin1Char(','));
    }
    return s;
}

QString plainText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return WideAmount::fromVariant(v).toEdit();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
        return QString();
    default:
        if (v.typeId() == qMetaTypeId<Money>())
            return v.value<Money>().toEdit();
        return v.toString();
    }
}

// ---- expressions ----------------------------------------------------------

enum class ExprKind { Literal, Field, Sum, Count, Page, TotalPages, Line, Date, Name };

struct Segment {
    ExprKind kind = ExprKind::Literal;
    QString text; // literal text, or the field/variable name
    QString dataset; // dataset prefix of a field ("" = the master band's)
};

// Splits `ds."field"`, `ds.field`, `"field"` or `field`.
void parseFieldRef(QString ref, QString *dataset, QString *field)
{
    ref = ref.trimmed();
    if (ref.startsWith(QLatin1Char('<')) && ref.endsWith(QLatin1Char('>')))
        ref = ref.mid(1, ref.size() - 2).trimmed();
    dataset->clear();
    const int q = ref.indexOf(QLatin1Char('"'));
    if (q >= 0) {
        QString prefix = ref.left(q).trimmed();
        if (prefix.endsWith(QLatin1Char('.')))
            prefix.chop(1);
        *dataset = prefix.trimmed();
        QString rest = ref.mid(q + 1);
        const int q2 = rest.indexOf(QLatin1Char('"'));
        *field = (q2 >= 0 ? rest.left(q2) : rest).trimmed();
        return;
    }
    const int dot = ref.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        *dataset = ref.left(dot).trimmed();
        *field = ref.mid(dot + 1).trimmed();
        return;
    }
    *field = ref;
}

Segment parseExpr(const QString &raw)
{
    Segment s;
    const QString e = raw.trimmed();
    const QString low = e.toLower();
    if (low == QLatin1String("page#") || low == QLatin1String("page")) {
        s.kind = ExprKind::Page;
    } else if (low == QLatin1String("totalpages#") || low == QLatin1String("totalpages")) {
        s.kind = ExprKind::TotalPages;
    } else if (low == QLatin1String("line#")) {
        s.kind = ExprKind::Line;
    } else if (low == QLatin1String("date")) {
        s.kind = ExprKind::Date;
    } else if (low == QLatin1String("count") || low == QLatin1String("count()")) {
        s.kind = ExprKind::Count;
    } else if (low.startsWith(QLatin1String("sum(")) && low.endsWith(QLatin1Char(')'))) {
        s.kind = ExprKind::Sum;
        QString inner = e.mid(4, e.size() - 5);
        // A second argument (the band) may follow the field outside quotes.
        bool inQuote = false;
        for (int i = 0; i < inner.size(); ++i) {
            const QChar c = inner.at(i);
            if (c == QLatin1Char('"'))
                inQuote = !inQuote;
            else if (c == QLatin1Char(',') && !inQuote) {
                inner = inner.left(i);
                break;
            }
        }
        parseFieldRef(inner, &s.dataset, &s.text);
    } else if (e.contains(QLatin1Char('"')) || e.contains(QLatin1Char('.'))) {
        s.kind = ExprKind::Field;
        parseFieldRef(e, &s.dataset, &s.text);
    } else {
        s.kind = ExprKind::Name; // a variable, else a field of the master dataset
        s.text = e;
    }
    return s;
}

QVector<Segment> parseText(const QString &text)
{
    QVector<Segment> out;
    int i = 0;
    QString lit;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                if (!lit.isEmpty()) {
                    out.append(Segment{ExprKind::Literal, lit, QString()});
                    lit.clear();
                }
                out.append(parseExpr(text.mid(i + 1, close - i - 1)));
                i = close + 1;
                continue;
            }
        }
        lit += c;
        ++i;
    }
    if (!lit.isEmpty())
        out.append(Segment{ExprKind::Literal, lit, QString()});
    return out;
}

// ---- figures --------------------------------------------------------------

// A figure alone: a number or amount ("-1,234.50", "85%"), a date, a time or
// both ("2026-12-17 23:59:59"), a document, goods or card number
// ("RK202612170001", "SP0001"), or an amount in Chinese capitals.
const QString &figurePattern()
{
    static const QString p = QStringLiteral(
        "(?:[-+]?[¥￥]?\\d[\\d,]*(?:\\.\\d+)?%?"
        "|\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?"
        "|\\d{1,2}:\\d{2}(?::\\d{2})?"
        "|[A-Za-z]{1,4}\\d{4,}"
        "|[零壹贰叁肆伍陆柒捌玖拾佰仟万亿元角分]*[整角分])");
    return p;
}

// ---- measuring ------------------------------------------------------------

// Text is laid out once, at this resolution, whatever it is drawn on: the
// preview's screen image, a printer or a PDF get the same line breaks, the
// same widths and the same shrinking (fonts are sized in whole device pixels,
// so metrics taken at a screen's 96 dpi differ from a printer's by several
// per cent). 720 dpi gives whole pixels for every whole and half point size.
constexpr double kLayoutDpi = 720.0;
constexpr double kLayoutPxPerMm = kLayoutDpi / 25.4;

const QImage &layoutDevice()
{
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32_Premultiplied);
        const int dpm = qRound(kLayoutDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

QPaintDevice *layoutPaintDevice() { return const_cast<QImage *>(&layoutDevice()); }

QFont objectFont(const ReportObject &o)
{
    QFont f(o.fontFamily);
    f.setPointSizeF(o.fontSize);
    f.setBold(o.bold);
    f.setItalic(o.italic);
    // Outline metrics, the same at every size: a hinted font is measured
    // wider or narrower on a screen than on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int alignFlags(const ReportObject &o)
{
    int f = 0;
    switch (o.align) {
    case HAlign::Left: f |= Qt::AlignLeft; break;
    case HAlign::Center: f |= Qt::AlignHCenter; break;
    case HAlign::Right: f |= Qt::AlignRight; break;
    }
    switch (o.valign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Center: f |= Qt::AlignVCenter; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    if (o.wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}

// The padding left and right of a text inside its box, in mm.
constexpr double kTextPad = 0.5;
// The smallest a line of text too long for its box is drawn, against its
// font size, before it is cut after its last whole character that fits.
// Figures are never cut.
constexpr double kMinShrink = 0.8;

// A wrapping text breaks between words (and between Chinese characters),
// and inside a word too long for its box, so that nothing runs out of it.
QTextOption wrapOption(const ReportObject &o)
{
    QTextOption opt(Qt::Alignment(alignFlags(o) & ~Qt::TextWordWrap));
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setUseDesignMetrics(true);
    return opt;
}

// The lines of a text laid out on the layout device: wrapped to `width`
// (layout pixels) when `wrap`, else one line per paragraph.
struct TextLines {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double height = 0; // layout pixels
    double widest = 0; // layout pixels
    int lines = 0;
};

// A text's lines as it is written ("\n" between paragraphs) and how the
// given one is laid out on the layout device.
QTextLine oneLine(QTextLayout &layout, const QTextOption &opt, int columns)
{
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setNumColumns(columns);
    layout.endLayout();
    return line;
}

const QChar kEllipsis(0x2026);

// The longest beginning of a line of text, ending after a whole character,
// that with "…" after it is at most `width` layout pixels wide, and that
// "…": a text cut short says so. Empty when not even "…" fits.
QString endWithEllipsis(const QString &para, const QFont &font, const QTextOption &opt, double width)
{
    QTextLayout mark(QString(kEllipsis), font, layoutPaintDevice());
    const QTextLine markLine = oneLine(mark, opt, 2);
    const double room = width - (markLine.isValid() ? markLine.naturalTextWidth() : 0);
    if (room < 0)
        return QString();
    QTextLayout layout(para, font, layoutPaintDevice());
    const QTextLine line = oneLine(layout, opt, para.size() + 1);
    if (!line.isValid())
        return QString(kEllipsis);
    int pos = line.xToCursor(room, QTextLine::CursorBetweenCharacters);
    while (pos > 0 && line.cursorToX(pos) > room + 1e-6)
        pos = layout.previousCursorPosition(pos);
    pos = qMin(pos, int(para.size()));
    // No blank before the mark.
    while (pos > 0 && para.at(pos - 1).isSpace())
        --pos;
    return para.left(pos) + kEllipsis;
}

// A line of text as it fits `width` layout pixels: whole, or cut after a
// whole character and ending with "…".
QString shortenedWithin(const QString &para, const QFont &font, const QTextOption &opt, double width)
{
    QTextLayout layout(para, font, layoutPaintDevice());
    const QTextLine line = oneLine(layout, opt, para.size() + 1);
    if (!line.isValid() || line.naturalTextWidth() <= width)
        return para;
    return endWithEllipsis(para, font, opt, width);
}

// `wrap`: lines broken to `width`. Otherwise one line per paragraph, and,
// with `cutWidth` above 0, each line cut after its last whole character
// within that width.
TextLines layOut(const ReportObject &o, const QString &text, bool wrap, double width, double cutWidth = 0)
{
    TextLines out;
    QTextOption opt = wrapOption(o);
    if (!wrap) {
        // One line each, placed by the caller.
        opt.setWrapMode(QTextOption::NoWrap);
        opt.setAlignment(Qt::AlignLeft);
    }
    const QFont font = objectFont(o);
    for (QString para : text.split(QLatin1Char('\n'))) {
        if (!wrap && cutWidth > 0)
            para = shortenedWithin(para, font, opt, cutWidth);
        auto layout = std::make_unique<QTextLayout>(para, font, layoutPaintDevice());
        layout->setTextOption(opt);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            if (wrap)
                line.setLineWidth(width);
            else
                line.setNumColumns(para.size() + 1);
            line.setPosition(QPointF(0, out.height));
            out.height += line.height();
            out.widest = qMax(out.widest, line.naturalTextWidth());
            ++out.lines;
        }
        layout->endLayout();
        out.layouts.push_back(std::move(layout));
    }
    return out;
}

// A wrapped text as it fits a box `width` by `height` layout pixels: whole,
// or the lines that fit (one at least), the last of them ending with "…".
// Each line of the result is a paragraph of its own: it wraps no further.
QString wrappedWithin(const ReportObject &o, const QString &text, double width, double height)
{
    const QFont font = objectFont(o);
    const QTextOption opt = wrapOption(o);
    QStringList lines;
    double used = 0;
    bool more = false;
    for (const QString &para : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(para, font, layoutPaintDevice());
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (!lines.isEmpty() && used + line.height() > height + 1e-6) {
                more = true;
                break;
            }
            used += line.height();
            lines << para.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (more)
            break;
    }
    if (!more)
        return text;
    QTextOption one = opt;
    one.setWrapMode(QTextOption::NoWrap);
    one.setAlignment(Qt::AlignLeft);
    lines.last() = endWithEllipsis(lines.last(), font, one, width);
    return lines.join(QLatin1Char('\n'));
}

// How much taller than its box a wrapped text is, laid out in the box's
// width less its padding: its lines with a little room above and below, or
// its one line alone (a line that fits its box keeps the box as designed).
double wrappedGrowth(const ReportObject &o, const QString &text)
{
    if (text.isEmpty())
        return 0;
    const double width = qMax(1.0, (o.w - 2 * kTextPad) * kLayoutPxPerMm);
    const TextLines lines = layOut(o, text, true, width);
    const double need = lines.height / kLayoutPxPerMm + (lines.lines > 1 ? 0.4 : 0.0);
    return qMax(0.0, need - o.h);
}

// Width in mm of the widest line of a text drawn without wrapping.
double lineWidth(const ReportObject &o, const QString &text)
{
    return layOut(o, text, false, 0).widest / kLayoutPxPerMm;
}

// How a text is drawn in its box.
struct TextFit {
    double scale = 1; // against the object's font size
    bool wrapped = false;
    bool cut = false; // too long even at kMinShrink: cut after a whole character, "…"
};

TextFit fitText(const ReportObject &o, double boxWidth, const QString &text)
{
    TextFit fit;
    if (text.isEmpty())
        return fit;
    if (o.wordWrap && !isFigureText(text)) {
        fit.wrapped = true;
        return fit;
    }
    const double room = boxWidth - 2 * kTextPad;
    // Most texts fit with room to spare: a quick measure tells them.
    const QFontMetricsF quick(objectFont(o), layoutPaintDevice());
    if (!text.contains(QLatin1Char('\n')) && quick.horizontalAdvance(text) / kLayoutPxPerMm <= room * 0.97)
        return fit;
    const double widest = lineWidth(o, text);
    if (widest <= room || widest <= 0)
        return fit;
    fit.scale = qMax(0.0, room) / widest;
    if (fit.scale < kMinShrink && !isFigureText(text)) {
        fit.scale = kMinShrink;
        fit.cut = true;
    }
    return fit;
}

// ---- preparation ----------------------------------------------------------

// Where the objects of one printed band sit, once its texts are known:
// their tops and heights in mm from the band's top (none: as designed, the
// usual case, kept small for long lists), and the band's height.
struct Placement {
    QVector<double> top;
    QVector<double> height;
    double bandHeight = 0;
    // Objects whose wrapped text got less room than it needs (a band that
    // would not fit on a page): their text is cut to the lines that fit.
    QVector<bool> cut;
};

// A band follows what it holds: a wrapped text taller than its box grows it,
// everything wholly below that box moves down by as much, and a frame, a
// rectangle or an upright line reaches down as far as what stands above its
// bottom edge has moved (so that the cells of a row stay one row). `growth`
// gives, for each object, how much taller than its box its text is.
Placement placeObjects(const Band &band, const QVector<double> &growth)
{
    const int n = band.objects.size();
    Placement p;
    p.bandHeight = band.height;
    if (std::none_of(growth.begin(), growth.end(), [](double g) { return g > 0; }))
        return p;
    p.top.resize(n);
    p.height.resize(n);
    // How far a line at `y` of the band moves down: as far as the lowest
    // bottom among the objects wholly above it has moved.
    QVector<double> shift(n, 0.0);
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&band](int a, int b) {
        const ReportObject &oa = band.objects.at(a), &ob = band.objects.at(b);
        return oa.y + oa.h < ob.y + ob.h;
    });
    constexpr double eps = 1e-6;
    auto movedAt = [&](double y, int self) {
        double d = 0;
        for (int j : order) {
            const ReportObject &o = band.objects.at(j);
            if (o.y + o.h > y + eps)
                break;
            if (j != self)
                d = qMax(d, shift.at(j) + growth.value(j));
        }
        return d;
    };
    // Objects in the order of their bottom edges: what is above an object
    // ends before it ends, so it is placed first.
    for (int i : order)
        shift[i] = movedAt(band.objects.at(i).y, i);
    double bottom = band.height + movedAt(band.height, -1);
    for (int i = 0; i < n; ++i) {
        const ReportObject &o = band.objects.at(i);
        const bool reaches = (o.kind == ObjectKind::Text && !o.frame.isEmpty()) || o.kind == ObjectKind::Rect
                             || (o.kind == ObjectKind::Line && o.h > eps);
        p.top[i] = o.y + shift.at(i);
        p.height[i] = o.h + growth.value(i);
        if (reaches) {
            const double end = o.y + o.h + qMax(movedAt(o.y + o.h, -1), shift.at(i) + growth.value(i));
            p.height[i] = qMax(p.height.at(i), end - p.top.at(i));
        }
        if (shift.at(i) > 0 || growth.value(i) > 0)
            bottom = qMax(bottom, p.top.at(i) + p.height.at(i));
    }
    p.bandHeight = bottom;
    return p;
}

struct Instance {
    int band = 0;
    int row = -1; // current row of the master data (-1: none)
    int page = 0;
    double y = 0; // mm
    double height = 0; // mm
    int line = 0; // row number inside the master band (1-based)
    Placement placement;
};

} // namespace

namespace {
QString formatNumber(const WideAmount &m, const QString &format)
{
    // After the point: "0" is a digit always shown, "#" one shown only when
    // it is not a trailing zero ("0.00" -> 12.50, "0.##" -> 12.5).
    const int dot = format.indexOf(QLatin1Char('.'));
    int required = 0, optional = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < format.size(); ++i) {
            if (format.at(i) == QLatin1Char('0') && optional == 0)
                ++required;
            else if (format.at(i) == QLatin1Char('#') || format.at(i) == QLatin1Char('0'))
                ++optional;
            else
                break;
        }
    }
    const int decimals = qMin(required + optional, 4);
    required = qMin(required, decimals);
    const bool grouping = format.left(dot < 0 ? format.size() : dot).contains(QLatin1Char(','));
    QString text = moneyText(m, decimals, grouping);
    if (decimals > required) {
        const int point = text.indexOf(QLatin1Char('.'));
        int keep = text.size();
        while (keep > point + 1 + required && text.at(keep - 1) == QLatin1Char('0'))
            --keep;
        if (keep == point + 1)
            keep = point; // no decimals left: no point either
        text.truncate(keep);
        if (text == QLatin1String("-0"))
            text = QStringLiteral("0");
    }
    return text;
}
} // namespace

QString formatValue(const QVariant &value, const QString &format)
{
    if (format.isEmpty())
        return plainText(value);
    const std::optional<WideAmount> m = wideNumberOf(value);
    if (!m)
        return plainText(value);
    return formatNumber(*m, format);
}

bool isFigureText(const QString &text)
{
    // Alone, after a short label ("合计：", "单据总数：", "到 "), or two of
    // them joined ("2026-12-01 到 2026-12-31"). A sentence that ends in a
    // number is text.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:[^\\n\\d]{0,12}(?:[：:]|到|至)\\s*)?%1(?:\\s*(?:到|至|~|－|—|-)\\s*%1)?\\s*$")
            .arg(figurePattern()));
    return !text.isEmpty() && re.match(text).hasMatch();
}

bool Report::setMemo(const QString &objectName, const QString &text)
{
    const ReportObject *o = m_tmpl.findObject(objectName);
    if (!o)
        return false;
    m_memos.insert(o->name.toLower(), text);
    return true;
}

QString Report::memoText(const QString &objectName) const
{
    const ReportObject *o = m_tmpl.findObject(objectName);
    if (!o)
        return QString();
    const auto it = m_memos.constFind(o->name.toLower());
    return it != m_memos.constEnd() ? it.value() : o->text;
}

QString Report::title() const
{
    if (hasObject(QStringLiteral("Memo_Title"))) {
        const QString t = memoText(QStringLiteral("Memo_Title")).trimmed();
        if (!t.isEmpty())
            return t;
    }
    const int band = m_tmpl.bandIndex(BandType::ReportTitle);
    if (band < 0)
        return QString();
    QString best;
    double bestSize = 0;
    for (const ReportObject &o : m_tmpl.bands.at(band).objects) {
        if (o.kind != ObjectKind::Text || o.name.startsWith(QLatin1String("Meo_"), Qt::CaseInsensitive))
            continue;
        const QString t = memoText(o.name).trimmed();
        if (t.isEmpty() || t.contains(QLatin1Char('[')) || t.contains(QLatin1Char('\n')))
            continue;
        if (o.fontSize > bestSize + 1e-9) {
            best = t;
            bestSize = o.fontSize;
        }
    }
    return best;
}

void Report::setVariable(const QString &name, const QString &value) { m_vars.insert(name.toLower(), value); }

void Report::setData(std::shared_ptr<const DataSource> d, const QString &datasetName)
{
    QString key = datasetName.isEmpty() ? m_tmpl.masterDataset() : datasetName;
    m_data.insert(key.toLower(), std::move(d));
}

void Report::setData(const MemoryDataSource &d, const QString &datasetName)
{
    setData(std::make_shared<MemoryDataSource>(d), datasetName);
}

std::shared_ptr<const DataSource> Report::data(const QString &datasetName) const
{
    const QString key = (datasetName.isEmpty() ? m_tmpl.masterDataset() : datasetName).toLower();
    auto it = m_data.constFind(key);
    if (it != m_data.constEnd())
        return it.value();
    // One dataset bound under another name still feeds a template that
    // names its dataset differently.
    if (m_data.size() == 1)
        return m_data.constBegin().value();
    return nullptr;
}

PreparedReport Report::prepare() const
{
    PreparedReport out;
    auto tmpl = std::make_shared<Template>(m_tmpl);
    out.tmpl = tmpl;
    const Template &t = *tmpl;
    const PageSetup &pg = t.page;
    const bool autoHeight = pg.height <= 0;
    out.pageWidth = pg.width;

    // Parsed texts of every text object, memos already in place.
    QVector<QVector<QVector<Segment>>> parsed(t.bands.size());
    for (int b = 0; b < t.bands.size(); ++b) {
        const Band &band = t.bands.at(b);
        parsed[b].resize(band.objects.size());
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject &obj = band.objects.at(o);
            if (obj.kind != ObjectKind::Text)
                continue;
            const auto it = m_memos.constFind(obj.name.toLower());
            if (it != m_memos.constEnd())
                parsed[b][o] = {Segment{ExprKind::Literal, it.value(), QString()}};
            else
                parsed[b][o] = parseText(obj.text);
        }
    }

    const std::shared_ptr<const DataSource> master = data();
    auto sourceFor = [&](const QString &ds) -> std::shared_ptr<const DataSource> {
        if (ds.isEmpty())
            return master;
        auto d = data(ds);
        return d ? d : master;
    };

    // Totals over all rows, summed once per field.
    QHash<QString, QString> sumCache;
    auto sumOf = [&](const Segment &s, const QString &format) -> QString {
        const QString key = s.dataset.toLower() + QLatin1Char('\x1f') + s.text.toLower() + QLatin1Char('\x1f') + format;
        auto it = sumCache.constFind(key);
        if (it != sumCache.constEnd())
            return it.value();
        // Every figure as stored, those beyond the money type included.
        WideAmount total;
        if (auto d = sourceFor(s.dataset)) {
            const int f = d->fieldIndex(s.text);
            if (f >= 0)
                for (int r = 0; r < d->rowCount(); ++r)
                    if (auto m = wideNumberOf(d->value(r, f)))
                        total += *m;
        }
        const QString text = format.isEmpty() ? total.toEdit() : formatNumber(total, format);
        sumCache.insert(key, text);
        return text;
    };

    int totalPages = 0;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto evaluate = [&](int b, int o, const Instance &in) -> QString {
        const ReportObject &obj = t.bands.at(b).objects.at(o);
        QString result;
        for (const Segment &s : parsed.at(b).at(o)) {
            switch (s.kind) {
            case ExprKind::Literal: result += s.text; break;
            case ExprKind::Page: result += QString::number(in.page + 1); break;
            case ExprKind::TotalPages: result += QString::number(totalPages); break;
            case ExprKind::Line: result += in.line > 0 ? QString::number(in.line) : QString(); break;
            case ExprKind::Date: result += today; break;
            case ExprKind::Count: result += QString::number(master ? master->rowCount() : 0); break;
            case ExprKind::Sum: result += sumOf(s, obj.format); break;
            case ExprKind::Name: {
                const auto v = m_vars.constFind(s.text.toLower());
                if (v != m_vars.constEnd()) {
                    result += v.value();
                    break;
                }
                Q_FALLTHROUGH();
            }
            case ExprKind::Field: {
                auto d = sourceFor(s.dataset);
                if (!d || d->rowCount() == 0)
                    break;
                const int f = d->fieldIndex(s.text);
                if (f < 0)
                    break;
                const int row = qBound(0, in.row < 0 ? 0 : in.row, d->rowCount() - 1);
                result += formatValue(d->value(row, f), obj.format);
                break;
            }
            }
        }
        return result;
    };

    // Where the objects of one instance sit: wrapped texts grow their band
    // and push down what is below them, as far as `room` (mm) allows: a band
    // that would not fit on a page gives its wrapped texts only as much as
    // the page holds, and they are cut to the lines that fit.
    auto placeInstance = [&](Instance &in, double room) {
        const Band &band = t.bands.at(in.band);
        QVector<double> growth(band.objects.size(), 0.0);
        double most = 0;
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject &obj = band.objects.at(o);
            if (obj.kind != ObjectKind::Text || !obj.wordWrap)
                continue;
            const QString text = evaluate(in.band, o, in);
            if (isFigureText(text))
                continue; // never wrapped
            growth[o] = wrappedGrowth(obj, text);
            most = qMax(most, growth.at(o));
        }
        in.placement = placeObjects(band, growth);
        if (in.placement.bandHeight > room + 1e-6 && most > 0) {
            // The largest growth any one text may take so that the band
            // fits: found by halving (a band's height grows with it).
            auto capped = [&](double cap) {
                QVector<double> g = growth;
                for (double &v : g)
                    v = qMin(v, cap);
                return g;
            };
            double lo = 0, hi = most;
            for (int i = 0; i < 30 && hi - lo > 0.01; ++i) {
                const double mid = (lo + hi) / 2;
                if (placeObjects(band, capped(mid)).bandHeight <= room + 1e-6)
                    lo = mid;
                else
                    hi = mid;
            }
            const QVector<double> g = capped(lo);
            in.placement = placeObjects(band, g);
            in.placement.cut.resize(band.objects.size());
            for (int o = 0; o < band.objects.size(); ++o)
                in.placement.cut[o] = g.at(o) < growth.at(o) - 1e-6;
        }
        in.height = in.placement.bandHeight;
    };

    // ---- pass 1: place the bands -------------------------------------
    const int titleBand = t.bandIndex(BandType::ReportTitle);
    const int headerBand = t.bandIndex(BandType::PageHeader);
    const int footerBand = t.bandIndex(BandType::PageFooter);
    const double footerHeight = footerBand >= 0 ? t.bands.at(footerBand).height : 0;
    const double pageBottom = autoHeight ? 1e12 : pg.height - pg.bottom - footerHeight;

    QVector<Instance> placed;
    QVector<int> lastRowOnPage;
    int page = -1;
    double y = 0;
    int masterRows = master ? master->rowCount() : 0;

    double headerHeight = 0; // of the current page
    // What a page holds between its margins and above its footer; a page
    // header takes half of it at most, the report title what the header
    // leaves, any other band what a page holds under its header.
    const double pageRoom = pageBottom - pg.top;
    const double designedHeader = headerBand >= 0 ? t.bands.at(headerBand).height : 0;
    auto startPage = [&](int nextRow) {
        ++page;
        lastRowOnPage.append(nextRow);
        y = pg.top;
        headerHeight = 0;
        if (page == 0 && titleBand >= 0) {
            Instance in{titleBand, nextRow, page, y, 0, 0, {}};
            placeInstance(in, pageRoom - designedHeader);
            placed.append(in);
            y += in.height;
        }
        if (headerBand >= 0) {
            Instance in{headerBand, nextRow, page, y, 0, 0, {}};
            placeInstance(in, pageRoom / 2);
            placed.append(in);
            y += in.height;
            headerHeight = in.height;
        }
    };
    auto place = [&](int b, int row, int line) {
        Instance in{b, row, page, 0, 0, line, {}};
        placeInstance(in, pageRoom - headerHeight);
        const double freshTop = pg.top + headerHeight;
        if (y + in.height > pageBottom + 1e-9 && y > freshTop + 1e-9) {
            startPage(row);
            in.page = page;
        }
        in.y = y;
        placed.append(in);
        y += in.height;
        if (row >= 0)
            lastRowOnPage[page] = row;
    };

    startPage(masterRows > 0 ? 0 : -1);
    int lastMasterRow = -1;
    for (int b = 0; b < t.bands.size(); ++b) {
        const Band &band = t.bands.at(b);
        switch (band.type) {
        case BandType::ReportTitle:
        case BandType::PageHeader:
        case BandType::PageFooter:
            break;
        case BandType::MasterData: {
            auto d = sourceFor(band.dataset);
            const int rows = d ? d->rowCount() : 0;
            for (int r = 0; r < rows; ++r)
                place(b, r, r + 1);
            lastMasterRow = rows > 0 ? rows - 1 : -1;
            break;
        }
        case BandType::MasterFooter:
        case BandType::ReportSummary:
            place(b, lastMasterRow, 0);
            break;
        }
    }
    totalPages = page + 1;

    out.pageHeight = autoHeight ? y + footerHeight + pg.bottom : pg.height;
    out.pages.resize(totalPages);

    // ---- pass 2: fill the texts ---------------------------------------
    auto emitInstance = [&](const Instance &in) {
        const Band &band = t.bands.at(in.band);
        PreparedPage &pp = out.pages[in.page];
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject &obj = band.objects.at(o);
            PreparedItem item;
            item.band = in.band;
            item.object = o;
            if (obj.kind == ObjectKind::Text) {
                item.text = evaluate(in.band, o, in);
                const TextFit fit = fitText(obj, obj.w, item.text);
                item.scale = fit.scale;
                item.wrapped = fit.wrapped;
                item.cut = fit.cut || (fit.wrapped && in.placement.cut.value(o, false));
            }
            const double top = in.placement.top.value(o, obj.y);
            const double h = in.placement.height.value(o, obj.h);
            item.rect = QRectF(pg.left + obj.x, in.y + top, obj.w, h);
            pp.items.append(item);
        }
    };
    for (const Instance &in : placed)
        emitInstance(in);
    if (footerBand >= 0) {
        for (int p = 0; p < totalPages; ++p) {
            // The page footer keeps its height: the pages are laid out
            // around it before its texts (the page count) are known. A
            // wrapped text taller than its box there is cut to its lines
            // that fit.
            const Band &band = t.bands.at(footerBand);
            Instance in{footerBand, lastRowOnPage.value(p, -1), p, 0, footerHeight, 0, {}};
            in.placement = placeObjects(band, {});
            in.placement.cut.resize(band.objects.size());
            for (int o = 0; o < band.objects.size(); ++o) {
                const ReportObject &obj = band.objects.at(o);
                if (obj.kind != ObjectKind::Text || !obj.wordWrap)
                    continue;
                const QString text = evaluate(footerBand, o, in);
                in.placement.cut[o] = !isFigureText(text) && wrappedGrowth(obj, text) > 0.05;
            }
            in.y = autoHeight ? y : pg.height - pg.bottom - footerHeight;
            emitInstance(in);
        }
    }
    return out;
}

// ---- drawing --------------------------------------------------------------

namespace {

// Whether a run of glyphs asks for bold from a face that is not: its glyphs
// are thickened when drawn.
bool syntheticBold(const QGlyphRun &run)
{
    const QRawFont f = run.rawFont();
    if (f.weight() < QFont::DemiBold)
        return false;
    const int faceWeight = QFontDatabase::weight(f.familyName(), f.styleName());
    return faceWeight >= 0 && faceWeight < QFont::DemiBold;
}

void thickenSyntheticBold(QPainter *p, const QTextLine &line)
{
    for (const QGlyphRun &run : line.glyphRuns()) {
        if (!syntheticBold(run))
            continue;
        const QRawFont f = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QPainterPath path;
        for (int i = 0; i < glyphs.size() && i < positions.size(); ++i)
            path.addPath(f.pathForGlyph(glyphs.at(i)).translated(positions.at(i)));
        p->strokePath(path, QPen(p->pen().color(), f.lineThickness(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

} // namespace

void PreparedReport::renderPage(QPainter *p, int pageIndex, double dpi) const
{
    if (!tmpl || pageIndex < 0 || pageIndex >= pages.size())
        return;
    if (dpi <= 0)
        dpi = p->device()->logicalDpiX();
    // Everything is drawn in layout pixels: the text as laid out on the
    // layout device, scaled to this device as a whole.
    const double k = kLayoutPxPerMm;
    auto px = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    // A screen image draws scaled glyphs of a font without a bold face
    // (most Chinese fonts) without the thickening that makes them bold on
    // paper; it is added here. The PDF and printer engines do it themselves.
    const bool thickenBold = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
    p->save();
    p->scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem &it : pages.at(pageIndex).items) {
        const ReportObject &o = tmpl->bands.at(it.band).objects.at(it.object);
        QPen pen(Qt::black);
        pen.setWidthF(qMax(0.05, o.frameWidth) * k);
        if (o.dashed)
            pen.setStyle(Qt::DashLine);
        const QRectF r = px(it.rect);
        switch (o.kind) {
        case ObjectKind::Line:
            p->setPen(pen);
            p->drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Rect:
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            break;
        case ObjectKind::Text: {
            if (!o.frame.isEmpty()) {
                p->setPen(pen);
                if (o.frame.contains(QLatin1Char('L')))
                    p->drawLine(r.topLeft(), r.bottomLeft());
                if (o.frame.contains(QLatin1Char('T')))
                    p->drawLine(r.topLeft(), r.topRight());
                if (o.frame.contains(QLatin1Char('R')))
                    p->drawLine(r.topRight(), r.bottomRight());
                if (o.frame.contains(QLatin1Char('B')))
                    p->drawLine(r.bottomLeft(), r.bottomRight());
            }
            if (it.text.isEmpty())
                break;
            p->setPen(Qt::black);
            const double pad = kTextPad * k;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            // The block of lines, drawn at its scale, placed in the box; a
            // line too long for it ends after its last whole character with
            // "…", and so does the last line that fits of a wrapped text
            // taller than its box can grow.
            const double s = it.scale;
            const double width = qMax(1.0, inner.width());
            const QString text = it.cut && it.wrapped ? wrappedWithin(o, it.text, width, r.height() - 0.4 * k)
                                                      : it.text;
            const TextLines lines = layOut(o, text, it.wrapped, width, it.cut && !it.wrapped ? qMax(1.0, width / s) : 0.0);
            const double blockH = lines.height * s;
            double top = inner.top();
            if (o.valign == VAlign::Center)
                top += (inner.height() - blockH) / 2;
            else if (o.valign == VAlign::Bottom)
                top += inner.height() - blockH;
            for (const auto &layout : lines.layouts) {
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    double x = inner.left();
                    if (!it.wrapped) {
                        const double w = line.naturalTextWidth() * s;
                        if (o.align == HAlign::Center)
                            x += (inner.width() - w) / 2;
                        else if (o.align == HAlign::Right)
                            x += inner.width() - w;
                    }
                    p->save();
                    p->translate(x, top);
                    p->scale(s, s);
                    line.draw(p, QPointF(0, 0));
                    if (thickenBold && o.bold)
                        thickenSyntheticBold(p, line);
                    p->restore();
                }
            }
            break;
        }
        }
    }
    p->restore();
}

QImage PreparedReport::pageImage(int pageIndex, double dpi) const
{
    const double k = dpi / 25.4;
    QImage img(qMax(1, qRound(pageWidth * k)), qMax(1, qRound(pageHeight * k)), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(&p, pageIndex, dpi);
    p.end();
    return img;
}

QStringList PreparedReport::pageTexts(int pageIndex) const
{
    QStringList texts;
    if (pageIndex < 0 || pageIndex >= pages.size())
        return texts;
    for (const PreparedItem &it : pages.at(pageIndex).items)
        if (!it.text.isEmpty())
            texts << it.text;
    return texts;
}

bool PreparedReport::textFits(int pageIndex, int item) const
{
    if (!tmpl || pageIndex < 0 || pageIndex >= pages.size() || item < 0 || item >= pages.at(pageIndex).items.size())
        return true;
    const PreparedItem &it = pages.at(pageIndex).items.at(item);
    const ReportObject &o = tmpl->bands.at(it.band).objects.at(it.object);
    if (o.kind != ObjectKind::Text || it.text.isEmpty())
        return true;
    if (it.wrapped) {
        ReportObject sized = o;
        sized.w = it.rect.width();
        sized.h = it.rect.height();
        return wrappedGrowth(sized, it.text) <= 0.05;
    }
    // Drawn smaller when needed; it fits down to kMinShrink of its size.
    return lineWidth(o, it.text) * kMinShrink <= it.rect.width() - 2 * kTextPad + 1e-9;
}

} // namespace kv::report
