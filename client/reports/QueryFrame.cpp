/*
 * These are the shared query dialogs of the reports: a list window driven by a QueryDef, a search
 * dialog that filters that window by one basis, and a search dialog with many fields at once. Both
 * dialogs turn what is entered into a Condition. The first hands it to the window's
 * ReloadListQuery, which loads the list, and the second to the runner it was given; either closes
 * after a successful load and stays open with its entries after a failed one. Export and print
 * work from the grid, so the list is completed before either runs. Previews go through a
 * process-wide print sink when one is set.
 */
#include "client/reports/QueryFrame.h"

#include "client/core/CardReader.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::reports {

// ---- controls ---------------------------------------------------------------------------

NumberEdit::NumberEdit(QWidget *parent) : QLineEdit(parent)
{
    // The pattern admits one leading minus or opening parenthesis, then digits and commas, then an
    // optional closing parenthesis, so both the shown form (1,234) and the typed form -1234 pass.
    // An empty text passes too.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-(]?[0-9,]*\\)?")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Blank is not the same as zero: value() gives 0 for both, so a caller that must tell them apart
// asks here first.
bool NumberEdit::isBlank() const { return text().trimmed().isEmpty(); }

// Reads accounting notation: a leading parenthesis or minus makes the number negative, and the
// grouping commas are dropped. "(1,234)" becomes "1234" with negative set and gives -1234. Text
// without digits gives 0, because toLongLong returns 0 when it cannot convert.
qint64 NumberEdit::value() const
{
    QString t = text().trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) || t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    t.remove(QLatin1Char(')'));
    t.remove(QLatin1Char(','));
    const qint64 v = t.toLongLong();
    return negative ? -v : v;
}

// Writes the form that value() reads back: 1234567 shows as 1,234,567 and -1234 as (1,234).
void NumberEdit::setValue(qint64 v)
{
    // The English locale is fixed because value() strips commas and no other group separator; the
    // system's locale could put in a character that it does not remove.
    const QString digits = QLocale(QLocale::English).toString(v < 0 ? -v : v);
    setText(v < 0 ? QLatin1Char('(') + digits + QLatin1Char(')') : digits);
}

void NumberEdit::focusInEvent(QFocusEvent *event)
{
    // While the edit has the focus it shows plain digits, -1234 instead of (1,234), which are
    // easier to change. A blank edit stays blank rather than turning into 0.
    if (!isBlank()) {
        const qint64 v = value();
        setText(QString::number(v));
    }
    QLineEdit::focusInEvent(event);
}

// Brings the grouped form back when the focus leaves. Once the focus has passed through the edit,
// isBlank() is false until the text is cleared again.
void NumberEdit::focusOutEvent(QFocusEvent *event)
{
    setValue(value()); // a blank edit shows 0
    QLineEdit::focusOutEvent(event);
}

// The name is plain Latin-1. It may point into a temporary, since setObjectName gets a QString
// built from it before the call returns.
QDateEdit *makeDatePicker(QWidget *parent, const QDate &date, const char *name)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// Puts the fixed items first and the rows of the statement after them; without a statement the
// fixed items are the whole list. On a failed read it returns false with the fixed items already
// in the box, so the box stays usable.
bool fillCombo(QComboBox *box, const QString &itemsSql, const QStringList &fixed, QString *error)
{
    box->clear();
    box->addItems(fixed);
    if (itemsSql.isEmpty())
        return true;
    QStringList items;
    if (!readItems(itemsSql, &items, error))
        return false;
    box->addItems(items);
    return true;
}

// ---- printing --------------------------------------------------------------------------------

namespace {
// The sink is built at its first use, so it can be set from any point of the start-up without
// depending on the order in which globals are initialised.
PrintSink &printSink()
{
    static PrintSink sink;
    return sink;
}
} // namespace

// The sink holds for the whole process. Setting an empty one brings the previews on screen back.
void setPrintSink(PrintSink sink) { printSink() = std::move(sink); }

// With a sink set, no preview opens and the sink gets a job that carries the grid instead. The job
// points at the caller's grid, so a sink that needs the contents later must take them during the
// call.
void previewGridJob(QWidget *parent, const kv::DataGrid *grid, const QString &title, const QString &subtitle)
{
    if (printSink()) {
        PrintJob job;
        job.title = title;
        job.subtitle = subtitle;
        job.grid = grid;
        printSink()(job);
        return;
    }
    kv::previewGrid(parent, grid, title, QString(), subtitle);
}

void previewReportJob(QWidget *parent, const kv::report::Report &report, const QString &title)
{
    if (printSink()) {
        PrintJob job;
        job.title = title;
        // This is the address of the caller's report, which TBtnPrintClick destroys soon after
        // this returns; the sink must not keep it.
        job.report = &report;
        printSink()(job);
        return;
    }
    kv::report::showPreview(parent, report, title);
}

// Takes over the dialog, which must come from new and must not have WA_DeleteOnClose set, as
// exec() would then delete it first. The result of exec() is dropped, so a dialog used this way
// does its work before it closes.
void runModal(QDialog *dialog)
{
    dialog->exec();
    delete dialog;
}

// Tells a real move to another control from a focus loss that is expected to come back: switching
// to another window or opening a popup, such as a combo's list, gives false, while Tab or a click
// elsewhere gives true.
bool leavesControl(const QEvent *event)
{
    // This test has to come first: the cast below is valid for focus events only.
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason r = static_cast<const QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// ---- the list window ------------------------------------------------------------------------------

RecordQueryWindow::RecordQueryWindow(const QueryDef &def, QWidget *parent) : QDialog(parent)
{
    // The object name is the class name without its first letter, so "Tfrmszlx_set" becomes
    // "frmszlx_set".
    setObjectName(def.windowClass.isEmpty() ? QStringLiteral("RecordQueryWindow") : def.windowClass.mid(1));
    setWindowTitle(def.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(900, 520);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setStyleSheet(QStringLiteral("QToolButton { min-width: 75px; min-height: 31px; }"));
    root->addWidget(ToolBar1);

    // Buttons appear in the order of these calls. The caption holds Chinese text and is read as
    // UTF-8, while the object name is plain Latin-1.
    auto action = [this](const char *text, const char *name, void (RecordQueryWindow::*slot)()) {
        QAction *a = ToolBar1->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        // The tool button shows the text without its "&": the action takes
        // the Alt key of the caption ("查找(&S)": Alt+S).
        a->setShortcut(QKeySequence::mnemonic(a->text()));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    TBtnSearch = action("查找(&S)", "TBtnSearch", &RecordQueryWindow::TBtnSearchClick);
    TBtnRefresh = action("刷新(&R)", "TBtnRefresh", &RecordQueryWindow::TBtnRefreshClick);
    ToolBar1->addSeparator();
    TBtnExport = action("导出Excel(&E)", "TBtnExport", &RecordQueryWindow::TBtnExportClick);
    TBtnPrint = action("打印(&P)", "TBtnPrint", &RecordQueryWindow::TBtnPrintClick);
    ToolBar1->addSeparator();
    TBtnClose = action("关闭(&X)", "TBtnClose", &RecordQueryWindow::TBtnCloseClick);
    // The action is hidden rather than left out, so TBtnPrint is a valid pointer in every window,
    // also as the place before which addCommand inserts.
    if (def.print == QueryDef::Print::None)
        TBtnPrint->setVisible(false);

    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    root->addWidget(DBGridEh1, 1);
    // The list works on the grid made just above, so the grid has to exist first.
    m_list = new QueryList(DBGridEh1, def, this);
}

RecordQueryWindow::~RecordQueryWindow() = default;

// Adds a window's own button in front of an existing one; with a null "before" the toolbar appends
// it. No slot is connected here, so the caller has to connect triggered itself. The shortcut comes
// from the "&" of the text, as for the standard buttons.
QAction *RecordQueryWindow::addCommand(const QString &text, const char *name, QAction *before)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(QKeySequence::mnemonic(text));
    ToolBar1->insertAction(before, a);
    return a;
}

// Loads the list at the first show only. A later show event, for instance after the window was
// minimised, must not reload it and lose the search in force.
void RecordQueryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// QDialog leads accept, reject, Esc and the title bar's close button here, so this one override
// closes the list however the window ends.
void RecordQueryWindow::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// Loads the list with an empty condition, that is without any search. The refresh button comes
// here too, so refreshing also drops the last search.
void RecordQueryWindow::FormShow()
{
    QString err;
    if (!ReloadListQuery(Condition(), &err))
        kv::client::showDatabaseError(this, err);
}

void RecordQueryWindow::FormClose()
{
    m_list->close();
    if (DM)
        DM->closeScratchQuery();
}

// The way back in for the search dialog. An error is handed to the caller instead of being shown,
// so that the dialog can show it over itself and stay open.
bool RecordQueryWindow::ReloadListQuery(const Condition &condition, QString *error)
{
    return m_list->load(condition, error);
}

void RecordQueryWindow::TBtnSearchClick()
{
    runModal(new SearchDialog(this, this));
}

void RecordQueryWindow::TBtnRefreshClick() { FormShow(); }

// Shows the error itself, so a caller has only to stop when this returns false.
bool RecordQueryWindow::loadAllRows()
{
    QString err;
    if (!m_list->loadAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

void RecordQueryWindow::TBtnExportClick()
{
    // Wait before asking for the state of the list: the two questions below are meant for a list
    // that is not in the middle of a fetch.
    m_list->waitForRows();
    // The order of the tests matters: a list that is not open skips the loading and goes on to the
    // export, which is given the text for an empty grid.
    if (m_list->isOpen() && !m_list->isComplete() && !loadAllRows())
        return;
    kv::ExportGridToExcel(this, DBGridEh1, def().exportEmpty, def().exportFile, def().exportQuestion);
}

// Builds the report from the template and the rows of the grid. Null means there is nothing to
// print: the list is empty, its rows could not be loaded or the template gave no report. The first
// two have already been reported to the user.
std::unique_ptr<kv::report::Report> RecordQueryWindow::printReport()
{
    m_list->waitForRows();
    if (!m_list->isOpen() || DBGridEh1->rowCount() == 0) {
        kv::info(this, def().printEmpty);
        return nullptr;
    }
    // The remaining rows must be in before the report takes its data, since both the data and the
    // row count for the memos are read from the grid.
    if (!m_list->isComplete() && !loadAllRows())
        return nullptr;
    auto rep = kv::report::loadTemplate(this, def().templateFile);
    if (!rep)
        return rep;
    kv::WaitCursor wait;
    rep->setData(kv::report::MemoryDataSource::fromGrid(*DBGridEh1));
    for (const auto &m : kv::report::listMemos(shopDb(), def().templateFile, DBGridEh1->rowCount()))
        rep->setMemo(m.first, m.second);
    return rep;
}

void RecordQueryWindow::TBtnPrintClick()
{
    switch (def().print) {
    case QueryDef::Print::None: return;
    case QueryDef::Print::Grid:
        m_list->waitForRows();
        if (!m_list->isOpen() || DBGridEh1->rowCount() == 0) {
            kv::info(this, def().printEmpty);
            return;
        }
        // The preview prints what the grid holds, so a partly loaded list would give a partial
        // print.
        if (!m_list->isComplete() && !loadAllRows())
            return;
        previewGridJob(this, DBGridEh1, def().printTitle);
        return;
    case QueryDef::Print::Template: {
        // The empty and incomplete cases are handled inside printReport. The report lives until
        // the end of this case, which is as long as a print job may point at it.
        std::unique_ptr<kv::report::Report> rep = printReport();
        if (rep)
            previewReportJob(this, *rep, windowTitle());
        return;
    }
    }
}

// ---- SearchDialog ----------------------------------------------------------------------------------

SearchDialog::SearchDialog(RecordQueryWindow *window, QWidget *parent) : QDialog(parent), m_window(window)
{
    const QueryDef &def = window->def();
    // The order of the bases is also the order of the items in TiaoJianCmb; basis() relies on the
    // two having the same index.
    m_bases = def.bases;
    setObjectName(def.searchClass.isEmpty() ? QStringLiteral("SearchDialog") : def.searchClass.mid(1));
    setWindowTitle(def.searchCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto *root = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(def.searchGroup.isEmpty() ? def.caption : def.searchGroup, this);
    root->addWidget(GroupBox1);
    auto *g = new QGridLayout(GroupBox1);
    g->setHorizontalSpacing(8);

    g->addWidget(new QLabel(QStringLiteral("查询方式"), GroupBox1), 0, 0);
    auto *modes = new QHBoxLayout;
    Opt1 = new QRadioButton(QStringLiteral("模糊查询"), GroupBox1);
    Opt1->setObjectName(QStringLiteral("Opt1"));
    Opt2 = new QRadioButton(QStringLiteral("精确查询"), GroupBox1);
    Opt2->setObjectName(QStringLiteral("Opt2"));
    modes->addWidget(Opt1);
    modes->addWidget(Opt2);
    modes->addStretch(1);
    g->addLayout(modes, 0, 1);

    g->addWidget(new QLabel(QStringLiteral("查询依据"), GroupBox1), 1, 0);
    TiaoJianCmb = new QComboBox(GroupBox1);
    TiaoJianCmb->setObjectName(QStringLiteral("TiaoJianCmb"));
    TiaoJianCmb->setMinimumWidth(260);
    g->addWidget(TiaoJianCmb, 1, 1);

    g->addWidget(new QLabel(QStringLiteral("查询条件"), GroupBox1), 2, 0);
    // One page for each way of entering a value: text, two dates, a pick list, and a comparison
    // with a number. TiaoJianCmbChange brings up the page that fits the chosen basis. The date and
    // number pages are plain containers, found later as the parent of their controls.
    m_values = new QStackedWidget(GroupBox1);
    SearchStrEdt = new QLineEdit(m_values);
    SearchStrEdt->setObjectName(QStringLiteral("SearchStrEdt"));
    m_values->addWidget(SearchStrEdt);

    auto *dates = new QWidget(m_values);
    auto *dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    DTP1 = makeDatePicker(dates, QDate::currentDate().addDays(-7), "DTP1");
    DTP2 = makeDatePicker(dates, QDate::currentDate(), "DTP2");
    dl->addWidget(DTP1, 1);
    dl->addWidget(new QLabel(QStringLiteral("至"), dates));
    dl->addWidget(DTP2, 1);
    m_values->addWidget(dates);

    Cmbdjlx = new QComboBox(m_values);
    Cmbdjlx->setObjectName(QStringLiteral("Cmbdjlx"));
    // Editable, so that a part of a value can be typed for a fuzzy search; BuildCondition reads
    // the text, whether or not it is in the list.
    Cmbdjlx->setEditable(true);
    m_values->addWidget(Cmbdjlx);

    auto *numbers = new QWidget(m_values);
    auto *nl = new QHBoxLayout(numbers);
    nl->setContentsMargins(0, 0, 0, 0);
    Cmbtiaojian = new QComboBox(numbers);
    Cmbtiaojian->setObjectName(QStringLiteral("Cmbtiaojian"));
    Cmbtiaojian->addItems(comparisonItems());
    Edtvalue = new NumberEdit(numbers);
    Edtvalue->setObjectName(QStringLiteral("Edtvalue"));
    nl->addWidget(Cmbtiaojian);
    nl->addWidget(Edtvalue, 1);
    m_values->addWidget(numbers);
    g->addWidget(m_values, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SearchBtn = new QPushButton(QStringLiteral("查询(&S)"), this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(SearchBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    SearchBtn->setAutoDefault(true);
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Enter from
    // falling to the cancel button.
    CancelBtn->setAutoDefault(false);

    connect(TiaoJianCmb, &QComboBox::currentIndexChanged, this, &SearchDialog::TiaoJianCmbChange);
    connect(SearchBtn, &QPushButton::clicked, this, &SearchDialog::SearchBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the value moves to the search button; a second Enter presses it.
    kv::client::onEnter(SearchStrEdt, [this] { SearchBtn->setFocus(); });
    kv::client::onEnter(Cmbdjlx, [this] { SearchBtn->setFocus(); });

    // The combo is filled before the size is fixed, because the size hint depends on its captions.
    FormShow();
    setFixedSize(sizeHint());
}

// Sets the starting state: fuzzy mode, no basis chosen and the last seven days. Opened on the
// 15th, the pickers show the 8th and the 15th.
void SearchDialog::FormShow()
{
    Opt1->setChecked(true);
    DTP2->setDate(QDate::currentDate());
    DTP1->setDate(QDate::currentDate().addDays(-7));
    {
        // The first addItem on an empty combo selects that item and would emit
        // currentIndexChanged, which for a pick list basis reads the database. As the handler is
        // held off here, the page has to be set by hand below.
        const QSignalBlocker block(TiaoJianCmb);
        TiaoJianCmb->clear();
        for (const SearchBasis &b : m_bases)
            TiaoJianCmb->addItem(b.caption);
        TiaoJianCmb->setCurrentIndex(-1);
    }
    m_values->setCurrentWidget(SearchStrEdt);
}

// Null while nothing is chosen, when the index is -1. The pointer leads into m_bases and holds
// only as long as that list is left alone.
const SearchBasis *SearchDialog::basis() const
{
    const int i = TiaoJianCmb->currentIndex();
    return i >= 0 && i < m_bases.size() ? &m_bases.at(i) : nullptr;
}

void SearchDialog::TiaoJianCmbChange()
{
    const SearchBasis *b = basis();
    if (!b) {
        m_values->setCurrentWidget(SearchStrEdt);
        return;
    }
    switch (b->kind) {
    case BasisKind::Text: m_values->setCurrentWidget(SearchStrEdt); break;
    case BasisKind::DateRange: m_values->setCurrentWidget(DTP1->parentWidget()); break;
    case BasisKind::Number:
        // Start each number basis afresh, so that a comparison or an amount entered for another
        // basis is not carried over.
        Cmbtiaojian->setCurrentIndex(0);
        Edtvalue->clear();
        m_values->setCurrentWidget(Cmbtiaojian->parentWidget());
        break;
    case BasisKind::Pick:
    case BasisKind::Category: {
        m_values->setCurrentWidget(Cmbdjlx);
        QString err;
        // The list is read again at each change of basis. After an error the message is shown and
        // the value can still be typed.
        if (!fillCombo(Cmbdjlx, b->itemsSql, b->items, &err))
            kv::client::showDatabaseError(this, err);
        // Filling the box selects its first item; clear that, so a value is searched for only when
        // it was picked or typed.
        Cmbdjlx->setCurrentIndex(-1);
        Cmbdjlx->setEditText(QString());
        break;
    }
    }
}

// Makes the condition for the one chosen basis. On false the user has already been told why, and
// *out is an empty condition.
bool SearchDialog::BuildCondition(Condition *out)
{
    *out = Condition();
    const SearchBasis *b = basis();
    if (!b) {
        kv::info(this, QStringLiteral("请选择查询依据！"));
        TiaoJianCmb->setFocus();
        return false;
    }
    if (b->kind == BasisKind::Number && Cmbtiaojian->currentText().isEmpty()) {
        kv::info(this, QStringLiteral("请选择判断条件！"));
        Cmbtiaojian->setFocus();
        return false;
    }
    // A basis can fix its own way of matching, and the radio buttons count only for Match::ByMode.
    // With ByMode and Opt2 checked the match is exact, with Opt1 it is not; Match::Exact is exact
    // under either button.
    const bool exact = b->match == Match::Exact || (b->match == Match::ByMode && Opt2->isChecked());
    Condition piece;
    switch (b->kind) {
    case BasisKind::Text: addTextPiece(piece, b->column, SearchStrEdt->text().trimmed(), exact); break;
    case BasisKind::Pick: addTextPiece(piece, b->column, Cmbdjlx->currentText().trimmed(), exact); break;
    case BasisKind::Number:
        // The value is read through NumberEdit, so a blank edit is searched for as 0.
        addNumberPiece(piece, b->column, Cmbtiaojian->currentText(), Edtvalue->value());
        break;
    case BasisKind::DateRange: addDateRangePiece(piece, b->column, DTP1->date(), DTP2->date()); break;
    case BasisKind::Category: {
        QString err;
        // Unlike the other kinds, this one can fail with a database error, so it ends the search
        // before anything is loaded.
        if (!addCategoryPiece(piece, b->column, b->allColumn, Cmbdjlx->currentText().trimmed(), &err)) {
            kv::client::showDatabaseError(this, err);
            return false;
        }
        break;
    }
    }
    *out = wrappedPiece(b->wrap, piece);
    return true;
}

void SearchDialog::SearchBtnClick()
{
    Condition c;
    if (!BuildCondition(&c))
        return;
    QString err;
    // The dialog closes only after the list has loaded; on an error the entries stay for another
    // try.
    if (!m_window->ReloadListQuery(c, &err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    accept();
}

// ---- FieldSearchDialog ---------------------------------------------------------------------------

FieldSearchDialog::FieldSearchDialog(const FieldSearchDef &def, Runner run, QWidget *parent)
    : QDialog(parent), m_def(def), m_run(std::move(run))
{
    setObjectName(def.dialogClass.mid(1));
    setWindowTitle(def.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(def.group, this);
    root->addWidget(box);
    auto *g = new QGridLayout(box);
    g->setHorizontalSpacing(6);
    // The grid has two columns, label and value, for each field of a row. With columnsPerRow 2
    // that makes four: the second field of a row (col 1) takes columns 2 and 3, and a range puts
    // its label in column 0 and its value across columns 1 to 3.
    int row = 0;
    int col = 0;
    if (def.matchMode) {
        auto *modes = new QHBoxLayout;
        modes->addWidget(new QLabel(QStringLiteral("查询方式"), box));
        Opt1 = new QRadioButton(QStringLiteral("模糊查询"), box);
        Opt1->setObjectName(QStringLiteral("Opt1"));
        Opt2 = new QRadioButton(QStringLiteral("精确查询"), box);
        Opt2->setObjectName(QStringLiteral("Opt2"));
        modes->addWidget(Opt1);
        modes->addWidget(Opt2);
        modes->addStretch(1);
        g->addLayout(modes, row++, 0, 1, def.columnsPerRow * 2);
    }
    const QDate today = QDate::currentDate();
    for (const SearchField &f : def.fields) {
        QWidget *label = nullptr;
        QWidget *value = nullptr;
        switch (f.kind) {
        case SearchField::Edit: {
            auto *e = new QLineEdit(box);
            e->setObjectName(f.name);
            value = e;
            break;
        }
        case SearchField::Combo:
        case SearchField::ComboList: {
            auto *c = new QComboBox(box);
            c->setObjectName(f.name);
            // Both kinds are combo boxes, but a ComboList can only be picked from while a Combo
            // also takes typed text.
            c->setEditable(f.kind == SearchField::Combo);
            c->setMinimumWidth(110);
            value = c;
            break;
        }
        case SearchField::Number: {
            auto *w = new QWidget(box);
            auto *l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            auto *op = new QComboBox(w);
            op->setObjectName(f.name);
            op->addItems(comparisonItems());
            auto *num = new NumberEdit(w);
            // The number edit is found by its operator's name: "Cmbtj_x" goes with "Edtvalue_x",
            // and BuildCondition derives the name in the same way. A field name without "Cmbtj_"
            // would give both controls the same key.
            num->setObjectName(QString(f.name).replace(QStringLiteral("Cmbtj_"), QStringLiteral("Edtvalue_")));
            l->addWidget(op);
            l->addWidget(num, 1);
            m_controls.insert(num->objectName(), num);
            m_controls.insert(f.name, op);
            value = w;
            break;
        }
        case SearchField::DateRange:
        case SearchField::MonthDay: {
            auto *w = new QWidget(box);
            auto *l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            const bool md = f.kind == SearchField::MonthDay;
            // A month and day range starts as the whole year, 1 January to 31 December, with
            // placeholder years; a date range starts daysBack days before today.
            QDateEdit *d1 = makeDatePicker(w, md ? QDate(1970, 1, 1) : today.addDays(-f.daysBack),
                                           (f.name + QStringLiteral("_DTP1")).toLatin1().constData());
            QDateEdit *d2 = makeDatePicker(w, md ? QDate(2050, 12, 31) : today,
                                           (f.name + QStringLiteral("_DTP2")).toLatin1().constData());
            // A range without a name uses plain "DTP1" and "DTP2" instead of "_DTP1" and "_DTP2".
            // BuildCondition builds its prefix by the same rule, so the two must be changed
            // together.
            if (f.name.isEmpty()) {
                d1->setObjectName(QStringLiteral("DTP1"));
                d2->setObjectName(QStringLiteral("DTP2"));
            }
            m_controls.insert(d1->objectName(), d1);
            m_controls.insert(d2->objectName(), d2);
            if (!md) {
                l->addWidget(d1, 1);
                l->addWidget(new QLabel(QStringLiteral("至"), w));
                l->addWidget(d2, 1);
            } else {
                // The month and day picked, as "m 月d 日".
                auto *s = new QLineEdit(w);
                // These two keys are fixed and not built from the field's name, so a definition
                // has room for one month and day field; a second would replace these entries in
                // m_controls.
                s->setObjectName(QStringLiteral("StartDateEdt"));
                auto *e = new QLineEdit(w);
                e->setObjectName(QStringLiteral("EndDateEdt"));
                for (QLineEdit *x : {s, e}) {
                    x->setReadOnly(true);
                    x->setMaximumWidth(80);
                }
                auto show = [](QLineEdit *edit, const QDate &d) {
                    edit->setText(QString::number(d.month()) + QStringLiteral(" 月") + QString::number(d.day())
                                  + QStringLiteral(" 日"));
                };
                // Filled by hand once, because dateChanged does not fire for the date a picker was
                // created with.
                show(s, d1->date());
                show(e, d2->date());
                connect(d1, &QDateEdit::dateChanged, s, [s, show](const QDate &d) { show(s, d); });
                connect(d2, &QDateEdit::dateChanged, e, [e, show](const QDate &d) { show(e, d); });
                l->addWidget(s);
                l->addWidget(d1);
                l->addWidget(new QLabel(QStringLiteral("至"), w));
                l->addWidget(e);
                l->addWidget(d2);
                l->addStretch(1);
                m_controls.insert(s->objectName(), s);
                m_controls.insert(e->objectName(), e);
            }
            value = w;
            // A range with a check text gets a check box in place of its label. The box starts
            // unchecked, so such a range is left out of the search until the user turns it on.
            if (!f.check.isEmpty()) {
                auto *c = new QCheckBox(f.check, box);
                c->setObjectName(f.name.isEmpty() ? QStringLiteral("Check1") : f.name + QStringLiteral("_check"));
                m_controls.insert(c->objectName(), c);
                label = c;
            }
            break;
        }
        }
        if (!label)
            label = new QLabel(f.label, box);
        if (!f.hint.isEmpty())
            value->setToolTip(f.hint);
        // A number field has already stored its operator combo under this name; storing the
        // surrounding widget here would overwrite it and field<QComboBox> would no longer find it.
        if (!m_controls.contains(f.name) && f.kind != SearchField::DateRange && f.kind != SearchField::MonthDay)
            m_controls.insert(f.name, value);
        if (f.kind == SearchField::DateRange || f.kind == SearchField::MonthDay) {
            // A range takes a whole row.
            if (col != 0) {
                ++row;
                col = 0;
            }
            g->addWidget(label, row, 0);
            g->addWidget(value, row, 1, 1, def.columnsPerRow * 2 - 1);
            ++row;
            continue;
        }
        g->addWidget(label, row, col * 2);
        g->addWidget(value, row, col * 2 + 1);
        if (++col >= def.columnsPerRow) {
            col = 0;
            ++row;
        }
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SearchBtn = new QPushButton(QStringLiteral("查询(&S)"), this);
    SearchBtn->setObjectName(def.matchMode ? QStringLiteral("SearchBtn") : QStringLiteral("BtnSave"));
    CancelBtn = new QPushButton(def.exitText, this);
    CancelBtn->setObjectName(def.matchMode ? QStringLiteral("CancelBtn") : QStringLiteral("BtnExit"));
    buttons->addWidget(SearchBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    SearchBtn->setDefault(true);
    connect(SearchBtn, &QPushButton::clicked, this, &FieldSearchDialog::SearchBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The combos get their items before the size hint is taken, as their contents affect the
    // width.
    FormShow();
    setFixedSize(sizeHint());
}

// The reader is released here and not in a button handler, so it is closed however the dialog
// ends.
FieldSearchDialog::~FieldSearchDialog()
{
    if (m_def.cardReader)
        kv::CloseCardReader(this);
    if (DM)
        DM->closeScratchQuery();
}

// Gives null for a name that was not registered by the constructor.
QWidget *FieldSearchDialog::control(const QString &name) const { return m_controls.value(name); }

void FieldSearchDialog::FormShow()
{
    if (Opt1)
        Opt1->setChecked(true);
    for (const SearchField &f : m_def.fields) {
        if (f.kind != SearchField::Combo && f.kind != SearchField::ComboList)
            continue;
        auto *c = field<QComboBox>(f.name);
        QString err;
        if (!fillCombo(c, f.itemsSql, f.items, &err))
            kv::client::showDatabaseError(this, err);
        // No combo starts with a choice, so one that is left alone has an empty text and adds
        // nothing to the condition.
        c->setCurrentIndex(-1);
    }
}

// The reader is opened for the window once, at its first show, and stays open until the
// destructor.
void FieldSearchDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown && m_def.cardReader) {
        m_shown = true;
        kv::OpenCardReader(this, shopDb(), kv::CardReaderOpen::CaptionOnly);
    }
}

void FieldSearchDialog::keyPressEvent(QKeyEvent *event)
{
    // F2 reads a card into the card number edit. The key is used up here even when the definition
    // has no such edit; other keys go on to QDialog, which handles Enter and Esc.
    if (m_def.cardReader && event->key() == Qt::Key_F2) {
        if (auto *e = field<QLineEdit>(QStringLiteral("Edthykh")))
            kv::ReadCardNumber(this, shopDb(), e);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Joins the pieces of the fields that were filled in; an empty field sets no limit. Ranges without
// a check box are gathered apart in "ranges" and appended last. On false the user has been told
// what is missing, and *out is an empty condition.
bool FieldSearchDialog::BuildCondition(Condition *out)
{
    *out = Condition();
    Condition c;
    Condition ranges;
    // Without the mode buttons this is false, so a ByMode field is then matched loosely.
    const bool exactMode = Opt2 && Opt2->isChecked();
    for (const SearchField &f : m_def.fields) {
        const bool exact = f.match == Match::Exact || (f.match == Match::ByMode && exactMode);
        switch (f.kind) {
        case SearchField::Edit:
        case SearchField::Combo:
        case SearchField::ComboList: {
            const QString t = f.kind == SearchField::Edit ? field<QLineEdit>(f.name)->text().trimmed()
                                                          : field<QComboBox>(f.name)->currentText().trimmed();
            if (t.isEmpty())
                break;
            Condition piece;
            addTextPiece(piece, f.column, t, exact);
            // The wrap is put around this field's piece alone, before it joins the others.
            c.append(wrappedPiece(f.wrap, piece));
            break;
        }
        case SearchField::Number: {
            const QString op = field<QComboBox>(f.name)->currentText();
            // Without an operator the number is ignored, whatever its edit shows.
            if (op.isEmpty())
                break;
            auto *num = field<NumberEdit>(QString(f.name).replace(QStringLiteral("Cmbtj_"), QStringLiteral("Edtvalue_")));
            // An operator was chosen, so a number is needed. Without this question value() would
            // return 0 and the search would quietly compare with 0.
            if (num->isBlank()) {
                kv::info(this, f.message);
                num->setFocus();
                return false;
            }
            addNumberPiece(c, f.column, op, num->value());
            break;
        }
        case SearchField::DateRange: {
            const QString prefix = f.name.isEmpty() ? QString() : f.name + QLatin1Char('_');
            if (!f.check.isEmpty()) {
                auto *box = field<QCheckBox>(f.name.isEmpty() ? QStringLiteral("Check1") : f.name + QStringLiteral("_check"));
                if (!box->isChecked())
                    break;
            }
            const QDate d1 = field<QDateEdit>(prefix + QStringLiteral("DTP1"))->date();
            const QDate d2 = field<QDateEdit>(prefix + QStringLiteral("DTP2"))->date();
            // A range that is always applied is not a field of its own.
            addDateRangePiece(f.check.isEmpty() ? ranges : c, f.column, d1, d2, f.dateColumn);
            break;
        }
        case SearchField::MonthDay: {
            // The box is null when the field has no check text; the range then applies each time.
            auto *box = field<QCheckBox>(f.name + QStringLiteral("_check"));
            if (box && !box->isChecked())
                break;
            const QDate d1 = field<QDateEdit>(f.name + QStringLiteral("_DTP1"))->date();
            const QDate d2 = field<QDateEdit>(f.name + QStringLiteral("_DTP2"))->date();
            if (d2 < d1) {
                kv::info(this, QStringLiteral("生日起始日期不能大于结束日期！"), QStringLiteral("提醒"));
                field<QLineEdit>(QStringLiteral("StartDateEdt"))->setFocus();
                return false;
            }
            addMonthDayPiece(c, f.column, d1, d2);
            break;
        }
        }
    }
    // The test comes before the ranges are added, so a range that is always applied does not count
    // as input. With every field left empty, the result is emptyPiece followed by the ranges.
    if (c.isEmpty() && !m_def.emptyPiece.isEmpty())
        c.add(m_def.emptyPiece);
    c.append(ranges);
    *out = c;
    return true;
}

void FieldSearchDialog::SearchBtnClick()
{
    Condition c;
    if (!BuildCondition(&c))
        return;
    QString err;
    bool ok;
    {
        // The inner block ends the wait cursor before an error message can come up.
        kv::WaitCursor wait;
        // What the condition is applied to is up to the runner; the dialog relies only on its
        // result and its error text.
        ok = m_run(c, &err);
    }
    if (!ok) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    accept();
}

} // namespace kv::reports
