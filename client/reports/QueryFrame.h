#pragma once
// The frame of the record queries: the modal list window with its toolbar
// over a QueryList, and the two search dialogs that build a condition of
// bound pieces (QueryStatements.h describes a query as data).
//
//   QueryDef d = defs::topUps();                     // what one query window shows
//   auto *w = new RecordQueryWindow(d, parent);      // search, refresh, export, print, close
#include "client/core/kit/report/Report.h"
#include "client/reports/QueryList.h"
#include "client/reports/QueryStatements.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolBar;

namespace kv {
class DataGrid;
}

namespace kv::reports {

// ---- controls -----------------------------------------------------------------

// The number edit of a number basis: whole numbers only, shown with
// thousands separators and negatives in parentheses; a blank edit shows 0
// once it loses the focus.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);
    qint64 value() const;
    bool isBlank() const;
    void setValue(qint64 v);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A date picker showing "yyyy-MM-dd" with a calendar drop-down.
QDateEdit *makeDatePicker(QWidget *parent, const QDate &date, const char *name);

// Fills a combo with `fixed` and then the items `itemsSql` reads
// (readItems). False with the driver's text in *error.
bool fillCombo(QComboBox *box, const QString &itemsSql, const QStringList &fixed = {}, QString *error = nullptr);

// ---- printing -------------------------------------------------------------------

// What a print command hands on: a grid print (grid and titles) or a
// filled report template.
struct PrintJob {
    QString title;
    QString subtitle;
    const kv::DataGrid *grid = nullptr;
    const kv::report::Report *report = nullptr;
};
// Where print commands send their pages: the modal preview by default, or
// a sink (tests, headless runs). An empty function restores the preview.
using PrintSink = std::function<void(const PrintJob &job)>;
void setPrintSink(PrintSink sink);
// The preview of a grid (or the sink).
void previewGridJob(QWidget *parent, const kv::DataGrid *grid, const QString &title,
                    const QString &subtitle = QString());
// The preview of a filled report (or the sink).
void previewReportJob(QWidget *parent, const kv::report::Report &report, const QString &title = QString());

// ---- the list window --------------------------------------------------------------

class RecordQueryWindow : public QDialog {
    Q_OBJECT
public:
    explicit RecordQueryWindow(const QueryDef &def, QWidget *parent = nullptr);
    ~RecordQueryWindow() override;

    const QueryDef &def() const { return m_list->def(); }
    QueryList *list() const { return m_list; }

    // Reloads the list with a search's condition (empty: the full list).
    // False with the driver's text: the grid stays empty.
    virtual bool ReloadListQuery(const Condition &condition, QString *error = nullptr);

    // The template print filled with the listed rows (null when the list is
    // empty or the template missing; the operator was told).
    virtual std::unique_ptr<kv::report::Report> printReport();

    QToolBar *ToolBar1 = nullptr;
    QAction *TBtnSearch = nullptr, *TBtnRefresh = nullptr, *TBtnExport = nullptr, *TBtnPrint = nullptr,
            *TBtnClose = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;

public Q_SLOTS:
    virtual void FormShow();
    virtual void FormClose();
    virtual void TBtnSearchClick();
    virtual void TBtnRefreshClick();
    virtual void TBtnExportClick();
    virtual void TBtnPrintClick();
    void TBtnCloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    // Inserts a toolbar command before `before` (null: at the end).
    QAction *addCommand(const QString &text, const char *name, QAction *before = nullptr);
    // Rows of the list are about to be read whole (export, print): false
    // when a read failed (the operator was told).
    bool loadAllRows();

private:
    QueryList *m_list = nullptr;
    bool m_shown = false;
};

// ---- search dialogs ---------------------------------------------------------------

// One basis at a time. Runs its search on `window`, and closes itself when
// the list was loaded.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    SearchDialog(RecordQueryWindow *window, QWidget *parent = nullptr);

    // The condition of the current choice; false (the operator told) when a
    // check fails.
    bool BuildCondition(Condition *out);

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *Opt1 = nullptr, *Opt2 = nullptr;
    QComboBox *TiaoJianCmb = nullptr;
    QLineEdit *SearchStrEdt = nullptr;
    QDateEdit *DTP1 = nullptr, *DTP2 = nullptr;
    QComboBox *Cmbdjlx = nullptr; // pick combo
    QComboBox *Cmbtiaojian = nullptr;
    NumberEdit *Edtvalue = nullptr;
    QPushButton *SearchBtn = nullptr, *CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    void TiaoJianCmbChange();
    void SearchBtnClick();

private:
    const SearchBasis *basis() const;
    RecordQueryWindow *m_window;
    QStackedWidget *m_values = nullptr;
    QList<SearchBasis> m_bases;
};

class FieldSearchDialog : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<bool(const Condition &condition, QString *error)>;
    FieldSearchDialog(const FieldSearchDef &def, Runner run, QWidget *parent = nullptr);
    ~FieldSearchDialog() override;

    bool BuildCondition(Condition *out);
    QWidget *control(const QString &name) const;
    template <class T> T *field(const QString &name) const { return qobject_cast<T *>(control(name)); }

    QRadioButton *Opt1 = nullptr, *Opt2 = nullptr;
    QPushButton *SearchBtn = nullptr, *CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    void SearchBtnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FieldSearchDef m_def;
    Runner m_run;
    QHash<QString, QWidget *> m_controls;
    bool m_shown = false;
};

// Opens `dialog` modally and frees it (the frame's dialogs).
void runModal(QDialog *dialog);

// A focus-out event by which the operator leaves a control for another
// one; not the window losing its activation to a message box, a popup or
// another program (the control keeps its focus in its window then).
bool leavesControl(const QEvent *event);

} // namespace kv::reports
