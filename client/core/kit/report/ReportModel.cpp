/*
 * Turns a report template into XML and back, and answers lookups by name and band type on the
 * model. Saving runs from save through toXml to saveFile; loading runs from load through fromXml,
 * which fills a local Template and assigns it to the object once the whole root element has
 * parsed, so a failed load leaves the old contents alone. The name table and the small attribute
 * helpers at the top are shared by both directions and keep them in step. Equality allows for the
 * rounding that storing a number causes, so a template compares equal to its reloaded self in
 * those values.
 */
#include "client/core/kit/report/ReportModel.h"

#include "common/FileErrors.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kv::report {

namespace {

// One row ties an enum value to its file name and its caption. The name is plain ASCII and is
// decoded as Latin-1, while the caption holds Chinese text and has to go through fromUtf8.
struct BandTypeInfo {
    BandType type;
    const char *name;
    const char *caption;
};

// Every BandType needs a row here. For a type without one, bandTypeName gives an empty string,
// toXml writes type="" and fromXml then refuses the file.
const BandTypeInfo kBandTypes[] = {
    {BandType::ReportTitle, "reportTitle", "报表标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::MasterData, "masterData", "主数据"},
    {BandType::MasterFooter, "masterFooter", "主数据脚"},
    {BandType::ReportSummary, "reportSummary", "报表合计"},
    {BandType::PageFooter, "pageFooter", "页脚"},
};

// Also used for font sizes and line widths, so those are rounded to three decimals in the file as
// well.
QString num(double v)
{
    // Shortest text of a millimetre value, at most three decimals.
    QString s = QString::number(v, 'f', 3);
    // Stopping once the point is gone protects the zeros of whole numbers: "12.500" becomes
    // "12.5", and "200.000" becomes "200" rather than "2".
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    // A tiny negative such as -0.0002 is formatted as "-0.000" and trimmed to "-0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Left falls into the default branch; it is also what fromXml assumes when the attribute is
// absent, so toXml does not write it.
QString alignName(HAlign a)
{
    switch (a) {
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Right: return QStringLiteral("right");
    default: return QStringLiteral("left");
    }
}

QString valignName(VAlign a)
{
    switch (a) {
    case VAlign::Top: return QStringLiteral("top");
    case VAlign::Bottom: return QStringLiteral("bottom");
    default: return QStringLiteral("center");
    }
}

// A missing attribute counts as success and leaves *out as it was, which is how the defaults in
// the model's structs survive a sparse file. A present but empty or non-numeric value fails, with
// the attribute's name in *error.
bool readDouble(const QXmlStreamAttributes &a, const char *name, double *out, QString *error)
{
    const QString key = QString::fromLatin1(name);
    if (!a.hasAttribute(key))
        return true;
    bool ok = false;
    const double v = a.value(key).toString().toDouble(&ok);
    if (!ok || v != v) {
        *error = QStringLiteral("属性 %1 不是数字").arg(key);
        return false;
    }
    *out = v;
    return true;
}

// The default applies only when the attribute is absent. Once present, anything other than 1, true
// or yes, including an empty value, reads as false.
bool readBool(const QXmlStreamAttributes &a, const char *name, bool def)
{
    const QString key = QString::fromLatin1(name);
    if (!a.hasAttribute(key))
        return def;
    const QString v = a.value(key).toString().trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

} // namespace

QString bandTypeName(BandType t)
{
    for (const auto &i : kBandTypes)
        if (i.type == t)
            return QString::fromLatin1(i.name);
    return QString();
}

// *t is written only on a match, so a caller must check the result before using it.
bool bandTypeFromName(const QString &name, BandType *t)
{
    for (const auto &i : kBandTypes)
        if (name.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0) {
            *t = i.type;
            return true;
        }
    return false;
}

QString bandTypeCaption(BandType t)
{
    for (const auto &i : kBandTypes)
        if (i.type == t)
            return QString::fromUtf8(i.caption);
    return QString();
}

// Flags and optional values are written only when they differ from what fromXml assumes for a
// missing attribute. A default changed on one side has to change on the other too, or existing
// files will read back differently.
QByteArray Template::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("kvreport"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    if (!name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), name);
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), num(page.width));
    w.writeAttribute(QStringLiteral("height"), num(page.height));
    w.writeAttribute(QStringLiteral("left"), num(page.left));
    w.writeAttribute(QStringLiteral("top"), num(page.top));
    w.writeAttribute(QStringLiteral("right"), num(page.right));
    w.writeAttribute(QStringLiteral("bottom"), num(page.bottom));
    if (!page.paperName.isEmpty())
        w.writeAttribute(QStringLiteral("paper"), page.paperName);
    w.writeEndElement();
    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (b.stretch)
            w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
        for (const ReportObject &o : b.objects) {
            // The element's tag is the only record of the object's kind, and it decides which
            // attributes follow.
            const QString tag = o.kind == ObjectKind::Text ? QStringLiteral("text")
                                : o.kind == ObjectKind::Line ? QStringLiteral("line")
                                                             : QStringLiteral("rect");
            w.writeStartElement(tag);
            w.writeAttribute(QStringLiteral("name"), o.name);
            w.writeAttribute(QStringLiteral("x"), num(o.x));
            w.writeAttribute(QStringLiteral("y"), num(o.y));
            w.writeAttribute(QStringLiteral("w"), num(o.w));
            w.writeAttribute(QStringLiteral("h"), num(o.h));
            if (o.kind == ObjectKind::Text) {
                // Always written, even when empty, because the reader replaces a missing font with
                // the struct's default family.
                w.writeAttribute(QStringLiteral("font"), o.fontFamily);
                w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
                if (o.bold)
                    w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                if (o.italic)
                    w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                if (o.align != HAlign::Left)
                    w.writeAttribute(QStringLiteral("align"), alignName(o.align));
                if (o.valign != VAlign::Center)
                    w.writeAttribute(QStringLiteral("valign"), valignName(o.valign));
                if (!o.frame.isEmpty()) {
                    w.writeAttribute(QStringLiteral("frame"), o.frame);
                    w.writeAttribute(QStringLiteral("framewidth"), num(o.frameWidth));
                }
                if (o.wordWrap)
                    w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
                if (!o.format.isEmpty())
                    w.writeAttribute(QStringLiteral("format"), o.format);
                // Must come after the last attribute: writing characters closes the start tag, and
                // attributes can no longer be added to it. The writer escapes characters such as <
                // and &, so expressions like [SUM(<ds."field">)] survive.
                w.writeCharacters(o.text);
            } else {
                // Lines and rectangles keep frameWidth under "width", whereas texts keep it under
                // "framewidth"; the reader makes the same distinction.
                w.writeAttribute(QStringLiteral("width"), num(o.frameWidth));
                if (o.dashed)
                    w.writeAttribute(QStringLiteral("style"), QStringLiteral("dash"));
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Each branch must consume its element up to the end tag, because readNextStartElement returns
// false at an end tag and would otherwise end the enclosing loop early. Unknown elements are
// refused outside the page element, whose children are skipped.
bool Template::fromXml(const QByteArray &xml, QString *error)
{
    QString err;
    Template r;
    QXmlStreamReader x(xml);
    bool sawRoot = false;
    // Takes the line number at the moment of the call, so it has to run before the reader moves
    // on. It returns false so that callers can write return fail(...). The reason goes in last, so
    // a percent sign followed by a digit inside it is not taken for a placeholder.
    auto fail = [&](const QString &why) {
        err = QStringLiteral("报表文件格式错误（第 %1 行）：%2").arg(x.lineNumber()).arg(why);
        return false;
    };
    auto parse = [&]() -> bool {
        if (!x.readNextStartElement())
            return fail(x.hasError() ? xmlFaultReason(x) : QStringLiteral("没有内容"));
        if (x.name() != QLatin1String("kvreport"))
            return fail(QStringLiteral("不是报表模板"));
        sawRoot = true;
        r.name = x.attributes().value(QStringLiteral("name")).toString();
        while (x.readNextStartElement()) {
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == QLatin1String("page")) {
                QString why;
                // The chain stops at the first bad attribute, so why describes that one. Missing
                // attributes keep the PageSetup defaults, for example a width of 210.
                if (!readDouble(a, "width", &r.page.width, &why) || !readDouble(a, "height", &r.page.height, &why)
                    || !readDouble(a, "left", &r.page.left, &why) || !readDouble(a, "top", &r.page.top, &why)
                    || !readDouble(a, "right", &r.page.right, &why)
                    || !readDouble(a, "bottom", &r.page.bottom, &why))
                    return fail(why);
                // A height of 0 is allowed because it means a page as long as its content; a width
                // has no such meaning.
                if (r.page.width <= 0 || r.page.height < 0)
                    return fail(QStringLiteral("纸张大小无效"));
                r.page.paperName = a.value(QStringLiteral("paper")).toString();
                // Moves to the end tag of page. Without this the next readNextStartElement would
                // meet that end tag, return false and end the loop before any band was read.
                x.skipCurrentElement();
            } else if (x.name() == QLatin1String("band")) {
                Band b;
                // A missing type attribute arrives as an empty string, matches no row of the table
                // and is refused too.
                if (!bandTypeFromName(a.value(QStringLiteral("type")).toString(), &b.type))
                    return fail(QStringLiteral("未知的栏类型 %1").arg(a.value(QStringLiteral("type")).toString()));
                b.name = a.value(QStringLiteral("name")).toString();
                QString why;
                if (!readDouble(a, "height", &b.height, &why))
                    return fail(why);
                if (b.height < 0)
                    return fail(QStringLiteral("栏高度无效"));
                b.dataset = a.value(QStringLiteral("dataset")).toString();
                b.stretch = readBool(a, "stretch", false);
                while (x.readNextStartElement()) {
                    ReportObject o;
                    const QXmlStreamAttributes oa = x.attributes();
                    if (x.name() == QLatin1String("text"))
                        o.kind = ObjectKind::Text;
                    else if (x.name() == QLatin1String("line"))
                        o.kind = ObjectKind::Line;
                    else if (x.name() == QLatin1String("rect"))
                        o.kind = ObjectKind::Rect;
                    else
                        return fail(QStringLiteral("未知的对象 %1").arg(x.name().toString()));
                    o.name = oa.value(QStringLiteral("name")).toString();
                    if (!readDouble(oa, "x", &o.x, &why) || !readDouble(oa, "y", &o.y, &why)
                        || !readDouble(oa, "w", &o.w, &why) || !readDouble(oa, "h", &o.h, &why))
                        return fail(why);
                    if (o.kind == ObjectKind::Text) {
                        // Without this test a missing font would overwrite the default family with
                        // an empty string.
                        if (oa.hasAttribute(QStringLiteral("font")))
                            o.fontFamily = oa.value(QStringLiteral("font")).toString();
                        if (!readDouble(oa, "size", &o.fontSize, &why)
                            || !readDouble(oa, "framewidth", &o.frameWidth, &why))
                            return fail(why);
                        // A missing size has kept its default of 9 by now, so this rejects only an
                        // explicit zero or negative value.
                        if (o.fontSize <= 0)
                            return fail(QStringLiteral("字号无效"));
                        o.bold = readBool(oa, "bold", false);
                        o.italic = readBool(oa, "italic", false);
                        const QString al = oa.value(QStringLiteral("align")).toString().toLower();
                        // An unknown word falls back to left without an error, and below to center
                        // for the vertical alignment. These are the same values toXml omits.
                        o.align = al == QLatin1String("center") ? HAlign::Center
                                  : al == QLatin1String("right") ? HAlign::Right
                                                                 : HAlign::Left;
                        const QString va = oa.value(QStringLiteral("valign")).toString().toLower();
                        o.valign = va == QLatin1String("top") ? VAlign::Top
                                   : va == QLatin1String("bottom") ? VAlign::Bottom
                                                                   : VAlign::Center;
                        // Stored in upper case, so "lt" in a file becomes "LT" in the model.
                        o.frame = oa.value(QStringLiteral("frame")).toString().toUpper();
                        o.wordWrap = readBool(oa, "wrap", false);
                        o.format = oa.value(QStringLiteral("format")).toString();
                        // Reads up to the end tag, so no skipCurrentElement is needed here. An
                        // element nested in the text puts the reader into an error state, and the
                        // returned string alone does not show that.
                        o.text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                        if (x.hasError())
                            return fail(xmlFaultReason(x));
                    } else {
                        if (!readDouble(oa, "width", &o.frameWidth, &why))
                            return fail(why);
                        o.dashed = oa.value(QStringLiteral("style")).toString().toLower() == QLatin1String("dash");
                        x.skipCurrentElement();
                    }
                    b.objects.append(o);
                }
                // The loop above ends both at the band's end tag and on broken XML; only hasError
                // tells the two apart.
                if (x.hasError())
                    return fail(xmlFaultReason(x));
                r.bands.append(b);
            } else {
                return fail(QStringLiteral("未知的元素 %1").arg(x.name().toString()));
            }
        }
        // The same check for the root loop, which catches a file cut off between bands. Parsing
        // stops at the root's end tag, so anything after it is not examined.
        if (x.hasError())
            return fail(xmlFaultReason(x));
        return true;
    };
    if (!parse()) {
        if (error)
            *error = err;
        return false;
    }
    Q_UNUSED(sawRoot);
    *this = r;
    return true;
}

// If the file cannot be opened, the template stays unchanged and error may be null.
bool Template::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) {
            // A result of 0 means no system error code was found in the message, and the file
            // object's own text is shown instead.
            const int e = systemErrorOf(f.errorString());
            *error = QStringLiteral("无法读取报表文件：")
                + (e != 0 ? fileErrorReason(FileAccess::Read, e) : QStringLiteral("系统提示：") + f.errorString());
        }
        return false;
    }
    return fromXml(f.readAll(), error);
}

bool Template::save(const QString &path, QString *error) const
{
    if (!saveFile(path, toXml(), QStringLiteral("报表文件"), error))
        return false;
    return true;
}

// With duplicate names the first in band order wins. Either output may be null, and both stay
// untouched when nothing matches. An empty name would match an unnamed object here, which is why
// findObject rejects it first.
bool Template::locate(const QString &objName, int *band, int *object) const
{
    for (int b = 0; b < bands.size(); ++b)
        for (int o = 0; o < bands.at(b).objects.size(); ++o)
            if (bands.at(b).objects.at(o).name.compare(objName, Qt::CaseInsensitive) == 0) {
                if (band)
                    *band = b;
                if (object)
                    *object = o;
                return true;
            }
    return false;
}

// The pointer leads into the lists, so adding or removing bands or objects can leave it dangling;
// look the object up again after such a change.
ReportObject *Template::findObject(const QString &objName)
{
    int b = 0, o = 0;
    if (objName.isEmpty() || !locate(objName, &b, &o))
        return nullptr;
    // The non-const indexing detaches lists shared with copies of this Template, so an edit
    // through the pointer does not reach a copy made earlier.
    return &bands[b].objects[o];
}

// Uses at(), which reads without detaching the shared lists.
const ReportObject *Template::findObject(const QString &objName) const
{
    int b = 0, o = 0;
    if (objName.isEmpty() || !locate(objName, &b, &o))
        return nullptr;
    return &bands.at(b).objects.at(o);
}

int Template::bandIndex(BandType t) const
{
    for (int i = 0; i < bands.size(); ++i)
        if (bands.at(i).type == t)
            return i;
    return -1;
}

// An empty result can also mean a master band whose dataset is not set; use bandIndex to tell the
// cases apart.
QString Template::masterDataset() const
{
    const int i = bandIndex(BandType::MasterData);
    return i < 0 ? QString() : bands.at(i).dataset;
}

// Takes the first free number, so gaps are filled: with Memo1 and Memo3 present, the prefix Memo
// gives Memo2. The name is not reserved, so a second call before the object is added returns the
// same one.
QString Template::uniqueObjectName(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!findObject(candidate))
            return candidate;
    }
}

// Checks band names only, so a band and an object may end up with the same name.
QString Template::uniqueBandName(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        bool used = false;
        for (const Band &b : bands)
            used = used || b.name.compare(candidate, Qt::CaseInsensitive) == 0;
        if (!used)
            return candidate;
    }
}

// Unnamed objects and duplicates are included, so the list has one entry per object.
QStringList Template::objectNames() const
{
    QStringList names;
    for (const Band &b : bands)
        for (const ReportObject &o : b.objects)
            names << o.name;
    return names;
}

namespace {
// Millimetre values are stored with three decimals.
bool near(double a, double b) { return qAbs(a - b) < 0.0006; }
} // namespace

bool operator==(const ReportObject &a, const ReportObject &b)
{
    return a.kind == b.kind && a.name == b.name && near(a.x, b.x)
           && near(a.y, b.y) && near(a.w, b.w)
           && near(a.h, b.h) && a.text == b.text && a.fontFamily == b.fontFamily
           && near(a.fontSize, b.fontSize) && a.bold == b.bold && a.italic == b.italic
           && a.align == b.align && a.valign == b.valign && a.frame == b.frame
           && near(a.frameWidth, b.frameWidth) && a.dashed == b.dashed
           && a.wordWrap == b.wordWrap && a.format == b.format;
}

// The object lists are compared in order, so the same objects in a different sequence make the
// bands unequal.
bool operator==(const Band &a, const Band &b)
{
    return a.type == b.type && a.name == b.name && near(a.height, b.height)
           && a.dataset == b.dataset && a.stretch == b.stretch && a.objects == b.objects;
}

bool operator==(const PageSetup &a, const PageSetup &b)
{
    return near(a.width, b.width) && near(a.height, b.height)
           && near(a.left, b.left) && near(a.top, b.top)
           && near(a.right, b.right) && near(a.bottom, b.bottom)
           && a.paperName == b.paperName;
}

// Band order counts as well, so moving a band makes two templates differ even if every band is
// unchanged.
bool Template::operator==(const Template &o) const
{
    return name == o.name && page == o.page && bands == o.bands;
}

} // namespace kv::report
