/*
 * Shows one ranking in a grid and reloads it as the number in the box changes or a filter is
 * applied. The first show calls FormShow(), which puts 10 in the box and ranks all records; edits
 * go through EdtIndexChange() to rank(), and the filter dialog calls rankFiltered(). Both set the
 * row limit on the shared QueryList before loading it. Export and print first wait for the rows,
 * and closing the dialog goes through done(), which closes the list.
 */
#include "client/reports/Rankings.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/reports/QueryDefs.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kv::reports {

// ---- the window ---------------------------------------------------------------------------

RankingWindow::RankingWindow(const RankingDef &def, QWidget *parent) : QDialog(parent), m_def(def)
{
    // Drops the leading T: Tfrmspxfsl_index becomes frmspxfsl_index.
    setObjectName(def.list.windowClass.mid(1));
    setWindowTitle(def.list.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(780, 480);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto *panel = new QHBoxLayout;
    auto button = [&](const char *text, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(65, 43);
        // In a QDialog push buttons are auto-default, so Enter in the number box would otherwise
        // press one of them.
        b->setAutoDefault(false);
        panel->addWidget(b);
        return b;
    };
    BtnSearch = button("查找(&S)", "BtnSearch");
    BtnRefresh = button("刷新(&R)", "BtnRefresh");
    BtnExcel = button("导出(&E)", "BtnExcel");
    BtnPrint = button("打印(&P)", "BtnPrint");
    BtnClose = button("关闭(&X)", "BtnClose");
    panel->addSpacing(12);
    Label1 = new QLabel(def.boxLabel, this);
    panel->addWidget(Label1);
    EdtIndex = new QLineEdit(this);
    EdtIndex->setObjectName(QStringLiteral("EdtIndex"));
    EdtIndex->setMaximumWidth(60);
    // Nine digits at most give 999999999, which fits an int; EdtIndexChange() relies on this when
    // it narrows the value.
    EdtIndex->setMaxLength(9);
    EdtIndex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtIndex));
    kv::client::selectAllOnClick(EdtIndex);
    panel->addWidget(EdtIndex);
    panel->addWidget(new QLabel(QStringLiteral("名"), this));
    panel->addStretch(1);
    root->addLayout(panel);
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    root->addWidget(DBGridEh1, 1);
    m_list = new QueryList(DBGridEh1, def.list, this);

    connect(BtnSearch, &QPushButton::clicked, this, &RankingWindow::BtnSearchClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &RankingWindow::BtnRefreshClick);
    connect(BtnExcel, &QPushButton::clicked, this, &RankingWindow::BtnExcelClick);
    connect(BtnPrint, &QPushButton::clicked, this, &RankingWindow::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText(), so code that fills the box either blocks the signal or
    // counts on the reload.
    connect(EdtIndex, &QLineEdit::textChanged, this, &RankingWindow::EdtIndexChange);
    EdtIndex->installEventFilter(this);
}

// A window gets further show events, for example when it is restored after being minimised. The
// flag keeps those from resetting the number and reloading.
void RankingWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Close button, Esc and the title bar all end here through reject(), so the list is closed on each
// of these ways out.
void RankingWindow::done(int r)
{
    FormClose();
    QDialog::done(r);
}

bool RankingWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A message about the box takes the window's activation: that is no
    // leaving of the box.
    if (watched == EdtIndex && leavesControl(event))
        EdtIndexExit();
    return QDialog::eventFilter(watched, event);
}

// The empty condition means no filter. The limit must be set before load(), which runs the
// statement with it.
bool RankingWindow::rank(int n, QString *error)
{
    m_list->setRowLimit(n);
    return m_list->load(Condition(), error);
}

bool RankingWindow::rankFiltered(const Condition &condition, QString *error)
{
    m_list->setRowLimit(10);
    return m_list->load(condition, error);
}

void RankingWindow::FormShow()
{
    {
        // Without the blocker a changed text would run EdtIndexChange() and rank twice. The
        // explicit rank() below is needed anyway, since setting 10 over 10 emits nothing.
        const QSignalBlocker block(EdtIndex);
        EdtIndex->setText(QStringLiteral("10"));
    }
    QString err;
    if (!rank(10, &err))
        kv::client::showDatabaseError(this, err);
}

void RankingWindow::FormClose()
{
    m_list->close();
    if (DM)
        DM->closeScratchQuery();
}

// Runs on each keystroke: typing 5 and then 0 ranks the first 5 and then the first 50. Refused
// text and zero show a message, return the focus to the box and leave the list as it was.
void RankingWindow::EdtIndexChange()
{
    const kv::client::WholeNumber index = kv::client::readWholeNumber(EdtIndex->text());
    if (!index.ok()) {
        kv::info(this, index.refusal(QStringLiteral("请输入要排行的值！")));
        EdtIndex->setFocus();
        return;
    }
    const int n = int(index.value);
    if (n == 0) {
        kv::info(this, QStringLiteral("输入的排行数值不能为0！"));
        EdtIndex->setFocus();
        return;
    }
    QString err;
    if (!rank(n, &err))
        kv::client::showDatabaseError(this, err);
}

// Setting the text fires EdtIndexChange(), so leaving the box empty or at 0 also reloads the first
// ten.
void RankingWindow::EdtIndexExit()
{
    const QString t = EdtIndex->text().trimmed();
    if (t.isEmpty() || t == QStringLiteral("0"))
        EdtIndex->setText(QStringLiteral("10"));
}

// The dialog hands its condition back through the lambda, which uses this window; the window is
// also the dialog's parent, so the dialog does not outlive it.
FieldSearchDialog *RankingWindow::makeSearchDialog()
{
    return new FieldSearchDialog(
        rankingSearch(m_def), [this](const Condition &c, QString *err) { return rankFiltered(c, err); }, this);
}

void RankingWindow::BtnSearchClick() { runModal(makeSearchDialog()); }

void RankingWindow::BtnExcelClick()
{
    // The rows are read in the background; without the wait the export could start before they
    // have arrived.
    m_list->waitForRows();
    kv::ExportGridToExcel(this, DBGridEh1, m_def.list.exportEmpty, m_def.list.exportFile, m_def.list.exportQuestion);
}

void RankingWindow::BtnPrintClick()
{
    m_list->waitForRows();
    if (!m_list->isOpen() || DBGridEh1->rowCount() == 0) {
        kv::info(this, m_def.list.printEmpty);
        return;
    }
    previewGridJob(this, DBGridEh1, m_def.list.printTitle);
}

} // namespace kv::reports
