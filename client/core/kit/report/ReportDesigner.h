#pragma once
// The report designer: opens a template, shows its bands and objects on a
// page-wide canvas where the mouse moves and resizes them, adds and deletes
// objects and bands, edits an object's text, font and other properties,
// previews the prepared result and saves the template file.
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/TemplateEditor.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace kv::report {

class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignCanvas(TemplateEditor *editor, QWidget *parent = nullptr);

    QString selectedObject() const { return m_object; }
    int selectedBand() const { return m_band; }
    void selectObject(const QString &name);
    void selectBand(int band);
    double pixelsPerMm() const { return m_scale; }
    // Top of a band's drawing area (below its caption strip), in pixels.
    int bandTop(int band) const;
    // Band under a canvas y (caption strip included); -1 outside.
    int bandAt(int y) const;
    void refresh();
    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged();
    void templateChanged();
    void editTextRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    QRectF objectRect(int band, const ReportObject &o) const; // pixels
    bool hitObject(const QPoint &pos, int *band, int *object) const;

    TemplateEditor *m_editor;
    double m_scale = 96.0 / 25.4;
    int m_left = 24;
    int m_strip = 18;
    QString m_object;
    int m_band = -1;
    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QRectF m_startGeom; // mm
    double m_startBandHeight = 0;
};

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget *parent = nullptr);

    void setTemplate(const Template &t, const QString &path);
    TemplateEditor &editor() { return m_editor; }
    DesignCanvas *canvas() const { return m_canvas; }
    // Rows shown by the preview command (none by default).
    void setPreviewData(std::shared_ptr<const DataSource> data) { m_previewData = std::move(data); }

public Q_SLOTS:
    void BtnOpenClick();
    void BtnSaveClick();
    void BtnSaveAsClick();
    void BtnAddTextClick();
    void BtnAddLineClick();
    void BtnAddRectClick();
    void AddBand(kv::report::BandType type);
    void BtnDeleteClick();
    void BtnFontClick();
    void BtnPreviewClick();

    // Closing asks to save a modified template first.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadProperties();
    void applyObjectProperties();
    void applyBandProperties();
    void updateCaption();
    bool confirmClose();
    int targetBand() const;
    // Adds an object to the selected band (the first when none) and selects it.
    void addObject(const std::function<QString(int band)> &add);

    TemplateEditor m_editor;
    std::shared_ptr<const DataSource> m_previewData;
    DesignCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStackedWidget *m_props = nullptr;
    bool m_loading = false;
    bool m_closing = false;
    // object properties
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QLabel *m_fontLabel = nullptr;
    QComboBox *m_align = nullptr;
    QLineEdit *m_frame = nullptr;
    QLineEdit *m_format = nullptr;
    QCheckBox *m_wrap = nullptr;
    // band properties
    QLabel *m_bandType = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_bandDataset = nullptr;
};

} // namespace kv::report
