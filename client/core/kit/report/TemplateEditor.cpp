/*
 * Holds one report template in memory and changes it through checked edits. open() loads it, the
 * edit methods find a band by index or an object by name, and save() or saveAs() writes it back.
 * An edit that cannot be done returns false, an empty name or -1 and leaves the template as it
 * was; one that succeeds ends in touch(). Positions and sizes are in millimetres, mostly rounded
 * by snap() to tenths. Band indexes shift when a band is added or deleted, so callers must not
 * keep old ones.
 */
#include "client/core/kit/report/TemplateEditor.h"

#include <QDir>
#include <QFileInfo>

namespace kv::report {

namespace {

// Rank of a band type from the top of the template to its bottom. addBand() uses it to find the
// place for a new band; a value outside the enum ranks with the data bands.
int typeOrder(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 0;
    case BandType::PageHeader: return 1;
    case BandType::MasterData: return 2;
    case BandType::MasterFooter: return 3;
    case BandType::ReportSummary: return 4;
    case BandType::PageFooter: return 5;
    }
    return 2;
}

// Stem that uniqueBandName() gets for a new band. Note that MasterFooter uses the shorter
// "Footer".
QString bandPrefix(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return QStringLiteral("ReportTitle");
    case BandType::PageHeader: return QStringLiteral("PageHeader");
    case BandType::MasterData: return QStringLiteral("MasterData");
    case BandType::MasterFooter: return QStringLiteral("Footer");
    case BandType::ReportSummary: return QStringLiteral("ReportSummary");
    case BandType::PageFooter: return QStringLiteral("PageFooter");
    }
    return QStringLiteral("Band");
}

// Rounds to a tenth of a millimetre.
double snap(double v) { return qRound(v * 10.0) / 10.0; }

} // namespace

bool TemplateEditor::open(const QString &path, QString *error)
{
    // Loaded into a local first, so a file that cannot be read leaves the open template, its path
    // and its modified state untouched.
    Template t;
    if (!t.load(path, error))
        return false;
    m_tmpl = t;
    m_path = path;
    m_modified = false;
    return true;
}

bool TemplateEditor::save(QString *error) { return saveAs(m_path, error); }

bool TemplateEditor::saveAs(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有指定文件名。");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_tmpl.save(path, error))
        return false;
    // The path moves to the new file only after a successful write; after a failure save() still
    // aims at the old one.
    m_path = path;
    m_modified = false;
    return true;
}

double TemplateEditor::contentWidth() const
{
    // Page width less both side margins: 210 with margins of 10 gives 190. The floor of 1 keeps
    // the bounds built on it usable when the margins take up the whole page.
    return qMax(1.0, m_tmpl.page.width - m_tmpl.page.left - m_tmpl.page.right);
}

QString TemplateEditor::addText(int band, double x, double y, const QString &text)
{
    if (band < 0 || band >= m_tmpl.bands.size())
        return QString();
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = m_tmpl.uniqueObjectName(QStringLiteral("Memo"));
    // Never wider than the content, so the upper bound for x below cannot drop under 0.
    o.w = qMin(30.0, contentWidth());
    // 5 mm high, or the band's height if that is less, but at least 1 mm.
    o.h = qMin(5.0, qMax(1.0, m_tmpl.bands.at(band).height));
    o.x = snap(qBound(0.0, x, contentWidth() - o.w));
    o.y = snap(qMax(0.0, y));
    o.text = text;
    m_tmpl.bands[band].objects.append(o);
    touch();
    return o.name;
}

QString TemplateEditor::addLine(int band, double x, double y, double length)
{
    if (band < 0 || band >= m_tmpl.bands.size())
        return QString();
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.name = m_tmpl.uniqueObjectName(QStringLiteral("Line"));
    o.x = snap(qBound(0.0, x, contentWidth()));
    o.y = snap(qMax(0.0, y));
    // The line is cut at the right margin: with a content width of 190 and x at 150, a length of
    // 60 becomes 40.
    o.w = snap(qBound(0.0, length, contentWidth() - o.x));
    o.h = 0;
    m_tmpl.bands[band].objects.append(o);
    touch();
    return o.name;
}

QString TemplateEditor::addRect(int band, double x, double y, double w, double h)
{
    if (band < 0 || band >= m_tmpl.bands.size())
        return QString();
    ReportObject o;
    o.kind = ObjectKind::Rect;
    o.name = m_tmpl.uniqueObjectName(QStringLiteral("Frame"));
    o.x = snap(qBound(0.0, x, contentWidth()));
    o.y = snap(qMax(0.0, y));
    // Depends on the o.x already set above, as the room left is counted from there.
    o.w = snap(qBound(0.0, w, contentWidth() - o.x));
    o.h = snap(qMax(0.0, h));
    m_tmpl.bands[band].objects.append(o);
    touch();
    return o.name;
}

int TemplateEditor::addBand(BandType type, double height)
{
    // Data bands and their footers may occur many times; the other types once per template, and a
    // second one is refused with -1.
    const bool single = type != BandType::MasterData && type != BandType::MasterFooter;
    if (single && m_tmpl.bandIndex(type) >= 0)
        return -1;
    Band b;
    b.type = type;
    b.name = m_tmpl.uniqueBandName(bandPrefix(type));
    b.height = qMax(1.0, height);
    if (type == BandType::MasterData) {
        // A new data band joins the dataset the template already uses, so that it is fed by the
        // same rows.
        const QString ds = m_tmpl.masterDataset();
        b.dataset = ds.isEmpty() ? QStringLiteral("frxDBDataset1") : ds;
    }
    int at = m_tmpl.bands.size();
    // Goes before the first band of a higher rank, and so after those of its own type. With title,
    // page header, data and page footer (0, 1, 2, 5), a summary (4) lands at index 3, before the
    // page footer.
    for (int i = 0; i < m_tmpl.bands.size(); ++i)
        if (typeOrder(m_tmpl.bands.at(i).type) > typeOrder(type)) {
            at = i;
            break;
        }
    m_tmpl.bands.insert(at, b);
    touch();
    return at;
}

bool TemplateEditor::deleteBand(int band)
{
    if (band < 0 || band >= m_tmpl.bands.size())
        return false;
    m_tmpl.bands.removeAt(band);
    touch();
    return true;
}

bool TemplateEditor::deleteObject(const QString &name)
{
    int b = 0, o = 0;
    if (name.isEmpty() || !m_tmpl.locate(name, &b, &o))
        return false;
    m_tmpl.bands[b].objects.removeAt(o);
    touch();
    return true;
}

bool TemplateEditor::moveObject(const QString &name, double x, double y)
{
    ReportObject *o = m_tmpl.findObject(name);
    if (!o)
        return false;
    // The inner qMax() serves objects wider than the content, for which the bound would be
    // negative; they are put at x = 0.
    o->x = snap(qBound(0.0, x, qMax(0.0, contentWidth() - o->w)));
    o->y = snap(qMax(0.0, y));
    touch();
    return true;
}

bool TemplateEditor::resizeObject(const QString &name, double w, double h)
{
    ReportObject *o = m_tmpl.findObject(name);
    if (!o)
        return false;
    // Text keeps at least 1 mm each way. Lines and frames may shrink to 0, which a level line
    // needs for its height.
    const double minSize = o->kind == ObjectKind::Text ? 1.0 : 0.0;
    o->w = snap(qBound(minSize, w, qMax(minSize, contentWidth() - o->x)));
    o->h = snap(qMax(minSize, h));
    touch();
    return true;
}

bool TemplateEditor::moveObjectToBand(const QString &name, int band, double x, double y)
{
    int b = 0, i = 0;
    if (name.isEmpty() || band < 0 || band >= m_tmpl.bands.size() || !m_tmpl.locate(name, &b, &i))
        return false;
    if (b != band) {
        // The object is taken out before it is appended, so its name stays unique in the template.
        // The indexes from locate() are no longer valid after this.
        ReportObject o = m_tmpl.bands[b].objects.takeAt(i);
        m_tmpl.bands[band].objects.append(o);
    }
    // Looks the object up again by name in its new band, clamps the position and calls touch() for
    // the whole move.
    return moveObject(name, x, y);
}

bool TemplateEditor::setText(const QString &name, const QString &text)
{
    ReportObject *o = m_tmpl.findObject(name);
    if (!o || o->kind != ObjectKind::Text)
        return false;
    o->text = text;
    touch();
    return true;
}

bool TemplateEditor::setFont(const QString &name, const QString &family, double size, bool bold, bool italic)
{
    ReportObject *o = m_tmpl.findObject(name);
    if (!o || o->kind != ObjectKind::Text || family.trimmed().isEmpty() || size <= 0)
        return false;
    o->fontFamily = family.trimmed();
    o->fontSize = size;
    o->bold = bold;
    o->italic = italic;
    touch();
    return true;
}

bool TemplateEditor::renameObject(const QString &name, const QString &newName)
{
    const QString n = newName.trimmed();
    ReportObject *o = m_tmpl.findObject(name);
    if (!o || n.isEmpty())
        return false;
    const ReportObject *other = m_tmpl.findObject(n);
    // Finding the object itself is no clash, so giving it the name it already has succeeds.
    if (other && other != o)
        return false;
    o->name = n;
    touch();
    return true;
}

bool TemplateEditor::updateObject(const QString &name, const ReportObject &values)
{
    ReportObject *o = m_tmpl.findObject(name);
    if (!o)
        return false;
    // Saved before the assignment below overwrites them. Name and kind cannot be changed this way;
    // a new name has to go through renameObject(), which checks for duplicates.
    const QString keepName = o->name;
    const ObjectKind keepKind = o->kind;
    *o = values;
    o->name = keepName;
    o->kind = keepKind;
    // Only negative values are corrected here; unlike moveObject() and resizeObject(), nothing is
    // held to the content width.
    o->x = snap(qMax(0.0, o->x));
    o->y = snap(qMax(0.0, o->y));
    o->w = snap(qMax(0.0, o->w));
    o->h = snap(qMax(0.0, o->h));
    if (o->fontSize <= 0)
        o->fontSize = 9;
    touch();
    return true;
}

bool TemplateEditor::setBandHeight(int band, double height)
{
    if (band < 0 || band >= m_tmpl.bands.size())
        return false;
    // The same 1 mm minimum as in addBand(), here also rounded to tenths.
    m_tmpl.bands[band].height = snap(qMax(1.0, height));
    touch();
    return true;
}

bool TemplateEditor::setBandDataset(int band, const QString &dataset)
{
    if (band < 0 || band >= m_tmpl.bands.size())
        return false;
    m_tmpl.bands[band].dataset = dataset.trimmed();
    touch();
    return true;
}

void TemplateEditor::setPage(const PageSetup &page)
{
    // Replaces the page setup alone. Objects keep their places even if the new content width is
    // smaller; later edits that clamp use the new width.
    m_tmpl.page = page;
    touch();
}

} // namespace kv::report
