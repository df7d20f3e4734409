/*
 * Shows a period's records on three grid pages and its totals on a fourth, for two windows that
 * differ in how period and operator are chosen. The base class owns the pages, the lists and the
 * reading; the derived windows supply periodStart(), periodEnd(), periodOperator() and the labels.
 * The search button and a change of page both end in PageControl1Change(), which loads the current
 * page's list or starts a read of the figures on another thread. Printing waits for such reads
 * first. Page numbers double as indexes into m_lists, so the grid pages must precede the summary
 * page.
 */
#include "client/reports/Statistics.h"

#include "client/core/DbErrors.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/kit/report/Receipts.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/reports/QueryDefs.h"
#include "client/reports/ReportSettings.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kv::reports {

// ---- the common window -----------------------------------------------------------------------

StatisticsWindow::StatisticsWindow(bool overall, QWidget *parent) : QDialog(parent), m_overall(overall)
{
    // Only creates the shared widgets; the derived constructor places them with assemble(), after
    // building its own date row. Nothing is loaded here, since the virtual period functions are
    // not yet those of the derived window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(920, 560);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    BtnSearch = new QPushButton(this);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    for (QPushButton *b : {BtnSearch, BtnPrint, BtnClose}) {
        b->setMinimumSize(75, 32);
        // Keeps Enter in a date or time field from pressing a button, as auto-default buttons in a
        // QDialog would.
        b->setAutoDefault(false);
    }
    connect(BtnSearch, &QPushButton::clicked, this, &StatisticsWindow::PageControl1Change);
    connect(BtnPrint, &QPushButton::clicked, this, &StatisticsWindow::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Call once from the derived constructor, with `top` already holding the period controls, because
// the buttons are appended to its right. Afterwards pages 0 to 2 exist and the summary page can be
// added as page 3.
void StatisticsWindow::assemble(QVBoxLayout *root, QHBoxLayout *top, const QString &searchText,
                                const QString &firstPage, const QueryDef &first)
{
    top->addSpacing(10);
    BtnSearch->setText(searchText);
    top->addWidget(BtnSearch);
    top->addWidget(BtnPrint);
    top->addWidget(BtnClose);
    top->addStretch(1);
    root->addLayout(top);
    root->addWidget(PageControl1, 1);
    addGridPage(DBGridEh1, "DBGridEh1", firstPage, first);
    addGridPage(DBGridEh2, "DBGridEh2", QStringLiteral("会员充值信息"), periodTopUpsDef(m_overall));
    addGridPage(DBGridEh3, "DBGridEh3", QStringLiteral("其它收入支出"), periodIncomeDef(m_overall));
}

// Takes the pointer by reference so that the member itself is set. List and tab are appended
// together, which keeps m_lists.at(page) the list of that page.
void StatisticsWindow::addGridPage(kv::DataGrid *&grid, const char *name, const QString &title, const QueryDef &def)
{
    grid = new kv::DataGrid(PageControl1);
    grid->setObjectName(QLatin1String(name));
    m_lists << new QueryList(grid, def, this);
    PageControl1->addTab(grid, title);
}

// The caller makes `periodLabel` and keeps the pointer for later updates; adding it to this layout
// moves it onto the page. The page itself is returned without being added to the tabs.
QWidget *StatisticsWindow::buildSummaryPage(const QString &title, QLabel *periodLabel, const QString &periodCaption,
                                            const QStringList &notes)
{
    auto *page = new QWidget(PageControl1);
    auto *v = new QVBoxLayout(page);
    auto *head = new QLabel(title, page);
    QFont f = head->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    head->setFont(f);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head);
    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(periodCaption, page));
    info->addWidget(periodLabel);
    info->addSpacing(30);
    info->addWidget(new QLabel(QStringLiteral("操作员："), page));
    Lblczy = new QLabel(page);
    Lblczy->setObjectName(QStringLiteral("Lblczy"));
    info->addWidget(Lblczy);
    info->addStretch(1);
    v->addLayout(info);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(10);
    // Each figure takes two grid columns, caption and value: row 3, col 1 puts the caption in
    // column 2 and the value in column 3. Column 4 gets the spare width, so the pairs stay
    // together on the left.
    auto figure = [&](QLabel *&lbl, const char *name, const char *caption, int row, int col) {
        auto *c = new QLabel(QString::fromUtf8(caption), page);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbl = new kv::ValueLabel(page, 120);
        lbl->setText(QStringLiteral("0.00"));
        lbl->setObjectName(QLatin1String(name));
        lbl->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
        g->addWidget(c, row, col * 2);
        g->addWidget(lbl, row, col * 2 + 1);
    };
    figure(Lblxjxf, "Lblxjxf", "现金消费：", 0, 0);
    figure(Lblczkxf, "Lblczkxf", "储值卡消费：", 0, 1);
    figure(Lblhjxf, "Lblhjxf", "合计消费：", 1, 0);
    figure(Lblhycz, "Lblhycz", "会员充值：", 1, 1);
    figure(Lblqtsr, "Lblqtsr", "其它收入：", 2, 0);
    figure(Lblqtzc, "Lblqtzc", "其它支出：", 2, 1);
    figure(Lblshouru, "Lblshouru", "营业收入：", 3, 0);
    figure(Lblmoney, "Lblmoney", "实收现金：", 3, 1);
    g->setColumnStretch(4, 1);
    v->addLayout(g);
    for (const QString &n : notes) {
        auto *note = new QLabel(n, page);
        note->setStyleSheet(QStringLiteral("color: red"));
        v->addWidget(note);
    }
    // This stretch must remain the last item; Tfrmjbtj inserts its check box just before it.
    v->addStretch(1);
    return page;
}

// The columns are fitted after the base class has handled the event and before any data is loaded.
// With no screen known, width() is passed as the limit, which leaves the size unchanged. Later
// show events, such as a restore, change neither size nor period.
void StatisticsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        const QScreen *s = screen();
        fitColumns(s ? s->availableGeometry().width() : width());
        FormShow();
    }
}

void StatisticsWindow::fitColumns(int maxWidth)
{
    // Every page takes the width of the page shown (only that one is laid out).
    const int shown = PageControl1->currentWidget()->width();
    // Takes the largest shortfall of the three grids. With a 920 wide window, a 900 wide page and
    // a widest grid of 1100, 200 is missing and the window grows to 1120, or to 1024 if the screen
    // offers no more. It is never made narrower.
    int missing = 0;
    for (kv::DataGrid *g : {DBGridEh1, DBGridEh2, DBGridEh3})
        missing = qMax(missing, g->wholeWidth() - shown);
    if (missing <= 0)
        return;
    const int width = qMin(this->width() + missing, maxWidth);
    if (width > this->width())
        resize(width, height());
}

// Closing by button, Esc or title bar comes through here, so a pending read is cancelled and the
// lists are closed before the dialog finishes.
void StatisticsWindow::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void StatisticsWindow::FormClose()
{
    // A ticket other than 0 implies that m_reads exists, since the thread object is created before
    // the first ticket is taken. That is why m_reads needs no check of its own.
    if (m_figuresTicket)
        m_reads->cancel(m_figuresTicket);
    m_figuresTicket = 0;
    for (QueryList *l : m_lists)
        l->close();
    if (DM)
        DM->closeScratchQuery();
}

// Loads only the page in view; the others are read when they are selected. Pressing the search
// button on a page therefore repeats that page's query with the current period.
void StatisticsWindow::PageControl1Change()
{
    const int page = PageControl1->currentIndex();
    const QString from = periodStart();
    const QString to = periodEnd();
    const QString who = periodOperator();
    QString err;
    // Pages 0 to 2 have a list and finish here. The summary page has none and falls through to the
    // figures.
    if (page < m_lists.size()) {
        if (!m_lists.at(page)->load(periodCondition(m_overall, page, from, to, who), &err))
            kv::client::showDatabaseError(this, err);
        return;
    }
    // Set before the read starts, so the period and operator shown are those the read was asked
    // for.
    summaryLabels();
    // The figures follow from a read off the window's thread.
    for (QLabel *l : figureLabels())
        l->setText(kSumming);
    // Created at the first visit to the summary page and then reused; the window owns it.
    if (!m_reads)
        m_reads = new kv::ReadThread(shopDb(), this);
    // Refreshing twice in a row would otherwise leave the first read running, and its figures for
    // the old period could arrive after the new ones.
    if (m_figuresTicket)
        m_reads->cancel(m_figuresTicket);
    m_figuresTicket =
        readShiftFiguresLater(m_reads, from, to, who, [this](bool ok, const ShiftFigures &f, const QString &error) {
            // Cleared before anything is shown, so figuresPending() is already false while an
            // error message is open.
            m_figuresTicket = 0;
            // A failed read leaves m_figures alone; showFigures() then replaces the waiting text
            // with the previous values.
            if (ok)
                m_figures = f;
            showFigures(); // without new ones: those of the last refresh
            if (!ok)
                kv::client::showDatabaseError(this, error);
        });
}

// The order is a contract with showFigures(), which pairs labels and values by position. A new
// figure has to go into both at the same place.
QList<QLabel *> StatisticsWindow::figureLabels() const
{
    return {Lblxjxf, Lblczkxf, Lblhjxf, Lblhycz, Lblqtsr, Lblqtzc, Lblshouru, Lblmoney};
}

void StatisticsWindow::showFigures()
{
    // Must hold at least as many entries as figureLabels() returns, since the loop is bounded by
    // the labels and indexes this array.
    const WideAmount values[] = {m_figures.xjxf, m_figures.czkxf, m_figures.hjxf, m_figures.hycz,
                            m_figures.qtsr, m_figures.qtzc,  m_figures.shouru, m_figures.money};
    const QList<QLabel *> labels = figureLabels();
    for (int i = 0; i < labels.size(); ++i)
        labels.at(i)->setText(values[i].toDisplay());
}

bool StatisticsWindow::figuresPending() const { return m_figuresTicket != 0; }

// Returns at once when nothing is pending. It reports no result: after a failed read the labels
// hold the earlier figures, and the callback has shown the error.
void StatisticsWindow::waitForFigures()
{
    if (!figuresPending())
        return;
    kv::WaitCursor wait;
    m_reads->wait(m_figuresTicket);
}

// The message and title lists are indexed by page, so both need their entries in page order.
// `periodText` and `operatorText` only go into the line printed with the grid.
void StatisticsWindow::printGridPage(const QStringList &emptyMessages, const QStringList &titles,
                                     const QString &periodText, const QString &operatorText)
{
    const int page = PageControl1->currentIndex();
    // value() gives null for a page without a list, which the check below treats like an empty
    // grid.
    QueryList *list = m_lists.value(page);
    // The row count is only meaningful once the background read has ended; tested earlier, a list
    // still loading could be taken for empty.
    if (list)
        list->waitForRows();
    if (!list || !list->isOpen() || list->grid()->rowCount() == 0) {
        kv::info(this, emptyMessages.value(page));
        return;
    }
    QString err;
    // On failure nothing is previewed, so an incomplete list is not printed as if it were whole.
    if (!list->loadAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // Period and operator share a single line of text, held apart by 35 spaces.
    previewGridJob(this, list->grid(), titles.value(page),
                   QStringLiteral("统计时间从：") + periodText + QString(35, QLatin1Char(' ')) + QStringLiteral("操作员：")
                       + operatorText);
}

} // namespace kv::reports

using namespace kv::reports;

// ---- 交班统计 ---------------------------------------------------------------------------------

Tfrmjbtj::Tfrmjbtj(QWidget *parent) : StatisticsWindow(false, parent)
{
    // The pickers are created before assemble() because they stand to the left of the shared
    // buttons. Their values here are only initial; FormShow() sets them again when the window is
    // first shown.
    setObjectName(QStringLiteral("frmjbtj"));
    setWindowTitle(QStringLiteral("交班统计"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    DatePicker1 = makeDatePicker(this, today, "DatePicker1");
    DatePicker2 = makeDatePicker(this, today, "DatePicker2");
    TimePicker1 = new QTimeEdit(QTime(0, 0, 0), this);
    TimePicker1->setObjectName(QStringLiteral("TimePicker1"));
    TimePicker2 = new QTimeEdit(QTime::currentTime(), this);
    TimePicker2->setObjectName(QStringLiteral("TimePicker2"));
    for (QTimeEdit *t : {TimePicker1, TimePicker2})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    top->addWidget(new QLabel(QStringLiteral("开始时间"), this));
    top->addWidget(DatePicker1);
    top->addWidget(TimePicker1);
    top->addSpacing(10);
    top->addWidget(new QLabel(QStringLiteral("截止时间"), this));
    top->addWidget(DatePicker2);
    top->addWidget(TimePicker2);
    assemble(root, top, QStringLiteral("查询(&S)"), QStringLiteral("会员消费信息"), shiftBillsDef());
    Lbljbsj = new QLabel(this);
    Lbljbsj->setObjectName(QStringLiteral("Lbljbsj"));
    QWidget *summary = buildSummaryPage(
        QStringLiteral("交班综合信息"), Lbljbsj, QStringLiteral("交班时间从："),
        {QStringLiteral("说明：营业收入=合计消费+会员充值+其它收入-其它支出；实收现金=现金消费+会员充值+其它收入-其它支出")});
    CheckBox1 = new QCheckBox(QStringLiteral("F1--打印交班综合信息小票"), summary);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The page's layout ends in a stretch, so count() - 1 places the box below the note and above
    // the stretch: with five items it goes in at index 4. The cast holds because
    // buildSummaryPage() gives the page a QVBoxLayout.
    static_cast<QVBoxLayout *>(summary->layout())->insertWidget(summary->layout()->count() - 1, CheckBox1);
    PageControl1->addTab(summary, QStringLiteral("综合信息"));
    // Connected only after all four pages exist. Adding the first tab to an empty tab widget emits
    // currentChanged, which would start a query during construction.
    connect(PageControl1, &QTabWidget::currentChanged, this, &StatisticsWindow::PageControl1Change);
    // F1 ticks or clears the receipt box wherever the focus is in the window
    // (it opens no help here); a shortcut comes before the focused control.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, CheckBox1, &QCheckBox::toggle);
}

// Joins both pickers into yyyy-MM-dd HH:mm:ss. With fixed widths and leading zeros the texts sort
// in time order.
QString Tfrmjbtj::periodStart() const
{
    return DatePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + TimePicker1->time().toString(QStringLiteral("HH:mm:ss"));
}

QString Tfrmjbtj::periodEnd() const
{
    return DatePicker2->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + TimePicker2->time().toString(QStringLiteral("HH:mm:ss"));
}

// There is no choice of operator in this window: lists and figures are limited to the one logged
// in.
QString Tfrmjbtj::periodOperator() const { return share::LoginOperator; }

void Tfrmjbtj::summaryLabels()
{
    Lbljbsj->setText(periodStart() + QStringLiteral(" 到 ") + periodEnd());
    Lblczy->setText(share::LoginOperator);
}

// Sets the page and period first and loads once at the end. The receipt setting is only a starting
// value for the check box, so a failure to read it is shown but does not stop the loading.
void Tfrmjbtj::FormShow()
{
    {
        // Going back to page 0 would otherwise load it with the old period, before the pickers are
        // set.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    const QDate today = QDate::currentDate();
    DatePicker1->setDate(today);
    DatePicker2->setDate(today);
    TimePicker1->setTime(QTime(0, 0, 0));
    // The end is the moment of opening; the picker does not move on by itself, so later records
    // need a later end time.
    TimePicker2->setTime(QTime::currentTime());
    summaryLabels();
    QString setting;
    QString err;
    if (!readSetting(shopDb(), QStringLiteral("isprintxiaopiao"), &setting, &err))
        kv::client::showDatabaseError(this, err);
    // Empty or non-numeric text converts to 0, so an absent row or a failed read leaves the box
    // unticked.
    CheckBox1->setChecked(setting.toInt() != 0);
    PageControl1Change();
}

// Takes the figures from the labels, so the receipt carries the same rounding as the screen. The
// caller must run waitForFigures() first, or the waiting text would be printed in place of the
// amounts.
kv::report::Report Tfrmjbtj::shiftReceipt() const
{
    kv::report::Report rep = kv::report::receipts::shift();
    QString v;
    const QSqlDatabase db = shopDb();
    const struct {
        const char *memo;
        const char *setting;
    } texts[] = {{"Meo_title1", "printtitle"}, {"Meo_title2", "printtitle2"}, {"Meo_end1", "printend1"},
                 {"Meo_end2", "printend2"}};
    // A failed read is passed over and leaves the memo as the receipt form has it. A missing
    // settings row counts as success and sets the memo to empty text.
    for (const auto &t : texts)
        if (readSetting(db, QLatin1String(t.setting), &v))
            rep.setMemo(QLatin1String(t.memo), v);
    rep.setMemo(QStringLiteral("Meo_jb_time1"), periodStart());
    rep.setMemo(QStringLiteral("Meo_jb_time2"), QStringLiteral("到 ") + periodEnd());
    rep.setMemo(QStringLiteral("Meo_czy"), share::LoginOperator);
    rep.setMemo(QStringLiteral("Meo_xjxf"), Lblxjxf->text());
    rep.setMemo(QStringLiteral("Meo_czkxf"), Lblczkxf->text());
    rep.setMemo(QStringLiteral("Meo_hjxf"), Lblhjxf->text());
    rep.setMemo(QStringLiteral("Meo_hycz"), Lblhycz->text());
    rep.setMemo(QStringLiteral("Meo_qitashouru"), Lblqtsr->text());
    rep.setMemo(QStringLiteral("Meo_qitazhichu"), Lblqtzc->text());
    rep.setMemo(QStringLiteral("Meo_yingyeshouru"), Lblshouru->text());
    rep.setMemo(QStringLiteral("Meo_shishouxj"), Lblmoney->text());
    return rep;
}

// Pages 0 to 2 go to a grid preview; the summary page goes straight to the printer as a receipt,
// without a preview.
void Tfrmjbtj::BtnPrintClick()
{
    if (PageControl1->currentIndex() < 3) {
        printGridPage({QStringLiteral("表格内没有要打印的会员消费数据！"), QStringLiteral("表格内没有要打印的会员充值数据！"),
                       QStringLiteral("表格内没有要打印的其它收入支出数据！")},
                      {QStringLiteral("会员消费信息(交班统计)"), QStringLiteral("会员充值信息(交班统计)"),
                       QStringLiteral("其它收入支出数据(交班统计)")},
                      Lbljbsj->text(), share::LoginOperator);
        return;
    }
    // An unticked box prints nothing now but is ticked for the operator, so pressing the button
    // again prints.
    if (!CheckBox1->isChecked()) {
        kv::info(this, QStringLiteral("请勾选打印交班综合小票！"));
        CheckBox1->setChecked(true);
        return;
    }
    waitForFigures();
    QString printer;
    QString err;
    // Without a readable printer setting the job stops here. An absent row is no failure and
    // passes an empty printer name on.
    if (!readSetting(shopDb(), QStringLiteral("print_name"), &printer, &err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    const kv::report::Report rep = shiftReceipt();
    if (!kv::report::printDirect(rep, printer, &err))
        kv::error(this, err);
}

// ---- 综合统计 ---------------------------------------------------------------------------------

Tfrmzhtj::Tfrmzhtj(QWidget *parent) : StatisticsWindow(true, parent)
{
    // Unlike the shift window, this one passes true to the base class, which selects the overall
    // form of the top-up and income lists, and it offers whole days and a choice of operator. The
    // operator list stays empty until FormShow() fills it from the database.
    setObjectName(QStringLiteral("frmzhtj"));
    setWindowTitle(QStringLiteral("综合统计"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    // Fifteen days back with today included covers 16 calendar days.
    DTP1 = makeDatePicker(this, today.addDays(-15), "DTP1");
    DTP2 = makeDatePicker(this, today, "DTP2");
    Cmbczy = new QComboBox(this);
    Cmbczy->setObjectName(QStringLiteral("Cmbczy"));
    Cmbczy->setMinimumWidth(120);
    top->addWidget(new QLabel(QStringLiteral("开始时间"), this));
    top->addWidget(DTP1);
    top->addWidget(new QLabel(QStringLiteral("截止时间"), this));
    top->addWidget(DTP2);
    top->addWidget(new QLabel(QStringLiteral("操作员："), this));
    top->addWidget(Cmbczy);
    assemble(root, top, QStringLiteral("统计(&S)"), QStringLiteral("商品消费信息"), overallGoodsLinesDef());
    Lbltjsj = new QLabel(this);
    Lbltjsj->setObjectName(QStringLiteral("Lbltjsj"));
    QWidget *summary = buildSummaryPage(QStringLiteral("综合统计信息"), Lbltjsj, QStringLiteral("统计时间从："),
                                        {QStringLiteral("说明：营业收入=合计消费+会员充值+其它收入-其它支出；"),
                                         QStringLiteral("实收现金=现金消费+会员充值+其它收入-其它支出")});
    PageControl1->addTab(summary, QStringLiteral("综合信息"));
    // Connected after the tabs are added, because currentChanged would otherwise start a load
    // while the window is still being built.
    connect(PageControl1, &QTabWidget::currentChanged, this, &StatisticsWindow::PageControl1Change);
}

QString Tfrmzhtj::periodStart() const
{
    return DTP1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// The last second of the day, so records of the end day itself count. With the same day in both
// pickers the period is that whole day.
QString Tfrmzhtj::periodEnd() const
{
    return DTP2->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

// Entry 0 stands for all operators and yields an empty name, as does an empty list with index -1.
// Only a real entry limits the records to one operator.
QString Tfrmzhtj::periodOperator() const { return Cmbczy->currentIndex() > 0 ? Cmbczy->currentText() : QString(); }

// Shows the days without the times that periodStart() and periodEnd() add, and the text of the
// combo, so all operators appear by that entry's wording and not as a blank.
void Tfrmzhtj::summaryLabels()
{
    Lbltjsj->setText(DTP1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到 ")
                     + DTP2->date().toString(QStringLiteral("yyyy-MM-dd")));
    Lblczy->setText(Cmbczy->currentText());
}

void Tfrmzhtj::FormShow()
{
    {
        // Blocked so that the jump to page 0 does not query with the previous dates and operator;
        // the one load comes at the end.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    const QDate today = QDate::currentDate();
    DTP1->setDate(today.addDays(-15));
    DTP2->setDate(today);
    QString err;
    // The fixed entry has to stay first, as periodOperator() takes index 0 for all operators.
    // After a failed read the window still goes on to load.
    if (!fillCombo(Cmbczy, defs::operatorsSql(), {QStringLiteral("所有操作员")}, &err))
        kv::client::showDatabaseError(this, err);
    Cmbczy->setCurrentIndex(0);
    Lbltjsj->setText(DTP1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 到 ")
                     + DTP2->date().toString(QStringLiteral("yyyy-MM-dd")));
    PageControl1Change();
}

// The wait comes first because the memos are copied from the labels. Null means the template could
// not be loaded, and the caller then prints nothing.
std::unique_ptr<kv::report::Report> Tfrmzhtj::summaryReport()
{
    waitForFigures();
    std::unique_ptr<kv::report::Report> rep = kv::report::loadTemplate(this, QStringLiteral("zhtj.rmf"));
    if (!rep)
        return rep;
    QString company;
    // The result is not checked: readSetting() clears the text first, so a failed read prints the
    // report with an empty company name.
    readSetting(shopDb(), QStringLiteral("gs_name"), &company);
    rep->setMemo(QStringLiteral("Meo_Name"), company);
    rep->setMemo(QStringLiteral("Memo1"), QStringLiteral("综合统计信息"));
    rep->setMemo(QStringLiteral("Memo3"), QStringLiteral("统计时间："));
    rep->setMemo(QStringLiteral("Meo_jbsj"), Lbltjsj->text());
    rep->setMemo(QStringLiteral("Meo_czy"), Lblczy->text());
    rep->setMemo(QStringLiteral("Meo_xjxf"), Lblxjxf->text());
    rep->setMemo(QStringLiteral("Meo_czkxf"), Lblczkxf->text());
    rep->setMemo(QStringLiteral("Meo_hjxf"), Lblhjxf->text());
    rep->setMemo(QStringLiteral("Meo_hycz"), Lblhycz->text());
    rep->setMemo(QStringLiteral("Meo_qtsr"), Lblqtsr->text());
    rep->setMemo(QStringLiteral("Meo_qtzc"), Lblqtzc->text());
    rep->setMemo(QStringLiteral("Meo_shouru"), Lblshouru->text());
    rep->setMemo(QStringLiteral("Meo_money"), Lblmoney->text());
    return rep;
}

// The summary goes through a report template and a preview here. `rep` owns the report and stays
// alive until the preview call has returned.
void Tfrmzhtj::BtnPrintClick()
{
    if (PageControl1->currentIndex() < 3) {
        printGridPage({QStringLiteral("表格内没有要打印的商品消费数据！"), QStringLiteral("表格内没有要打印的会员充值数据！"),
                       QStringLiteral("表格内没有要打印的其它收入支出数据！")},
                      {QStringLiteral("商品消费信息(综合统计)"), QStringLiteral("会员充值信息(综合统计)"),
                       QStringLiteral("其它收入支出数据(综合统计)")},
                      Lbltjsj->text(), Cmbczy->currentText());
        return;
    }
    std::unique_ptr<kv::report::Report> rep = summaryReport();
    if (rep)
        previewReportJob(this, *rep, windowTitle());
}
