#pragma once
// The designer's operations on a template, without any window: add, move,
// resize and delete objects and bands, edit texts and fonts, open and save.
#include "client/core/kit/report/ReportModel.h"

#include <QString>

namespace kv::report {

class TemplateEditor {
public:
    TemplateEditor() = default;
    explicit TemplateEditor(const Template &t, const QString &path = QString()) : m_tmpl(t), m_path(path) {}

    const Template &tmpl() const { return m_tmpl; }
    QString filePath() const { return m_path; }
    bool isModified() const { return m_modified; }

    bool open(const QString &path, QString *error);
    // Saves into the file it was opened from (or last saved as).
    bool save(QString *error);
    bool saveAs(const QString &path, QString *error);

    // Adds an object to a band at a position (mm inside the band); returns
    // its new unique name ("Memo<n>", "Line<n>", "Frame<n>"), or empty when
    // the band does not exist.
    QString addText(int band, double x, double y, const QString &text = QString());
    QString addLine(int band, double x, double y, double length);
    QString addRect(int band, double x, double y, double w, double h);
    // Adds a band of a type in its place among the others (title, page
    // header, master data, master footer, summary, page footer); returns its
    // index, or -1 for a second title, page header, page footer or summary.
    int addBand(BandType type, double height = 10);
    bool deleteBand(int band);
    bool deleteObject(const QString &name);
    // Position and size in mm; clamped to the page width and to sizes >= 0.
    bool moveObject(const QString &name, double x, double y);
    bool resizeObject(const QString &name, double w, double h);
    // Moves an object into another band (dragging across bands).
    bool moveObjectToBand(const QString &name, int band, double x, double y);
    bool setText(const QString &name, const QString &text);
    bool setFont(const QString &name, const QString &family, double size, bool bold, bool italic);
    // Renames an object; refused when the new name is empty or taken
    // (names compared without regard to letter case).
    bool renameObject(const QString &name, const QString &newName);
    // Replaces every other property of an object (the properties panel).
    bool updateObject(const QString &name, const ReportObject &values);
    bool setBandHeight(int band, double height);
    bool setBandDataset(int band, const QString &dataset);
    void setPage(const PageSetup &page);

    ReportObject *object(const QString &name) { return m_tmpl.findObject(name); }

private:
    double contentWidth() const;
    void touch() { m_modified = true; }

    Template m_tmpl;
    QString m_path;
    bool m_modified = false;
};

} // namespace kv::report
