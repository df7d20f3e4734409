#pragma once
// The modal preview of a prepared report: page navigation, zoom, printing
// on any installed printer (print dialog) and saving into a PDF file.
#include "client/core/kit/report/Report.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace kv::report {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedReport &prepared, QWidget *parent = nullptr);

    int pageCount() const { return m_prepared.pageCount(); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; } // 1.0 = real size
    void setZoom(double zoom);
    // Zoom so that the page fills the view's width.
    void fitWidth();
    // Writes every page into a PDF file (the "导出PDF" command without its dialog).
    bool exportPdf(const QString &path, QString *error);
    // The name the "导出PDF" command proposes for the file (showPreview()
    // gives the report's title; "报表" when there is none), and the file it
    // proposes: that name with ".pdf" in the home folder.
    void setDocumentName(const QString &name);
    QString documentName() const { return m_documentName; }
    QString proposedPdfPath() const;

public Q_SLOTS:
    void BtnFirstClick();
    void BtnPriorClick();
    void BtnNextClick();
    void BtnLastClick();
    void BtnPrintClick();
    void BtnPdfClick();
    void BtnZoomInClick();
    void BtnZoomOutClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    void syncZoomBox();

    PreparedReport m_prepared;
    QString m_documentName;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageView = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_prior = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
};

} // namespace kv::report
