/*
 * Runs the member import dialog from the choice of a workbook to the message of success. Choosing
 * a file loads it once just to show its row count; confirming loads it again from the path in the
 * edit, so the import works on the file as it is at that moment. The importer reports its stage
 * and row through a callback that drives the progress bar and the hint. The path edit serves as
 * the window's state: while it is empty there is nothing to import, and a successful run clears
 * it.
 */
#include "client/members/ImportWindow.h"

#include "client/core/DbErrors.h"
#include "client/core/ExcelImportShell.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberImport.h"
#include "client/members/MemberLists.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::members;

namespace {
// Shared by all instances of the window, so a replacement stays in force until setFileChooser is
// called again.
Tfrmhygl_in_excel::FileChooser g_chooser;
const QString kTemplateName = QStringLiteral("会员资料导入模板.xls");
} // namespace

void Tfrmhygl_in_excel::setFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }

QString Tfrmhygl_in_excel::templatePath() { return kv::paths::shipped(kTemplateName); }

Tfrmhygl_in_excel::Tfrmhygl_in_excel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhygl_in_excel"));
    setWindowTitle(QStringLiteral("会员资料外部Excel导入"));
    const kv::client::ExcelImportControls shell = kv::client::makeExcelImportControls(this);
    Edtexcelpath = shell.path;
    BitBtn1 = shell.chooser;
    Lblhint = shell.hint;
    Lblhint_1 = shell.countCaption;
    Lblcount = shell.count;
    ProgressBar1 = shell.progress;
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("外部EXCEL数据文件位置："), this));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(Edtexcelpath, 1);
    pathRow->addWidget(BitBtn1);
    root->addLayout(pathRow);
    auto *note = new QLabel(QStringLiteral("提示：数据文件须为EXCEL文件，数据须存放在EXCEL的工作表1(即Sheet1)"), this);
    note->setStyleSheet(QStringLiteral("color: red;"));
    root->addWidget(note);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(Lblhint);
    countRow->addStretch(1);
    countRow->addWidget(Lblhint_1);
    countRow->addWidget(Lblcount);
    root->addLayout(countRow);
    root->addWidget(ProgressBar1);
    BtnOpen = kv::client::enterButton(this, "打开模板(&E)", "BtnOpen");
    BtnOpen->setToolTip(QStringLiteral("打开例子模板文件"));
    Btnok = kv::client::enterButton(this, "确定(&O)", "Btnok");
    Btnexit = kv::client::enterButton(this, "退出(&X)", "Btnexit");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnOpen);
    buttons->addStretch(1);
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnexit);
    root->addLayout(buttons);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmhygl_in_excel::BitBtn1Click);
    connect(BtnOpen, &QPushButton::clicked, this, &Tfrmhygl_in_excel::BtnOpenClick);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhygl_in_excel::BtnokClick);
    connect(Btnexit, &QPushButton::clicked, this, &Tfrmhygl_in_excel::BtnexitClick);
    // Called here as well as on the first show, so the count labels are already hidden once the
    // constructor returns.
    FormShow();
}

void Tfrmhygl_in_excel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again; the flag limits the form setup to
    // the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhygl_in_excel::FormShow()
{
    // A path that was filled in before the first show keeps its count labels visible.
    if (Edtexcelpath->text().isEmpty()) {
        Lblhint_1->hide();
        Lblcount->hide();
    }
}

void Tfrmhygl_in_excel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrmhygl_in_excel::BitBtn1Click()
{
    const QString file = kv::client::chooseExcelFile(this, g_chooser);
    // An empty name means that no file was chosen; the earlier path and count stay as they were.
    if (file.isEmpty())
        return;
    kv::client::showChosenWorkbook(Edtexcelpath, Lblhint, ProgressBar1, file);
    kv::Workbook wb;
    // The count is read only from a workbook that loaded; a failed load ends here with the count
    // labels untouched.
    if (!kv::client::loadWorkbook(this, file, &wb))
        return;
    const int rows = importRowCount(wb.sheet(0));
    if (rows > 0) {
        Lblhint_1->show();
        Lblcount->setText(QString::number(rows));
        Lblcount->show();
    }
}

void Tfrmhygl_in_excel::BtnOpenClick()
{
    const QString path = templatePath();
    // Checked first so that a missing template is reported by its file name instead of being
    // handed to the desktop.
    if (!QFileInfo::exists(path)) {
        kv::error(this, QStringLiteral("无法打开文件“") + kTemplateName + QStringLiteral("”！"));
        return;
    }
    kv::client::openWithDesktop(this, path, {});
}

void Tfrmhygl_in_excel::BtnokClick()
{
    const QString path = Edtexcelpath->text();
    if (path.isEmpty()) {
        kv::info(this, QStringLiteral("请选择要导入数据的外部EXCEL文件！"), QStringLiteral("提醒"));
        BitBtn1->setFocus();
        return;
    }
    kv::Workbook wb;
    if (!kv::client::loadWorkbook(this, path, &wb))
        return;
    kv::WaitCursor wait;
    const kv::WorkbookSheet &sheet = wb.sheet(0);
    const int rows = importRowCount(sheet);
    // A sheet without rows ends the command silently, before the bar or the hint is changed.
    if (rows <= 0)
        return;
    ProgressBar1->setMaximum(rows);
    ProgressBar1->setValue(0);
    Lblhint->setText(QStringLiteral("正在检查要导入数据的完整性，请耐心等待..."));
    // Remembers the stage last displayed, so that the callback resets the bar and changes the hint
    // once at the switch to writing and not on each row.
    ImportStage shown = ImportStage::Checking;
    const kv::db::Result<int> r = importMembers(database(), sheet, [&](ImportStage stage, int row) {
        if (stage != shown) {
            shown = stage;
            ProgressBar1->setValue(0);
            Lblhint->setText(QStringLiteral("导入进度："));
        }
        // Checking updates the display only at multiples of 200, so row 400 is shown and row 450
        // is not, which keeps repainting from slowing the pass. Writing updates it on each
        // reported row.
        if (stage == ImportStage::Writing || row % 200 == 0) {
            // QProgressBar ignores values beyond its maximum, so the row is capped at `rows`.
            ProgressBar1->setValue(qMin(row, rows));
            // Lets the window repaint during the import. Clicks and keys are held back, so Btnok
            // cannot start a second import from inside this callback.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    // The normal cursor has to be back before any of the message boxes below opens.
    wait.restore();
    if (!r.ok()) {
        ProgressBar1->setValue(0);
        // A refusal concerns the contents of the sheet and gets its own hint; another failure,
        // such as a database error, returns to the neutral progress text.
        Lblhint->setText(r.isRefused() ? QStringLiteral("准备导入的数据不正确，请检查...") : QStringLiteral("导入进度："));
        kv::client::showOutcome(this, r);
        return;
    }
    // No data row: nothing done, nothing to say.
    if (r.value == 0) {
        ProgressBar1->setValue(0);
        return;
    }
    // Every row is written: the bar stands full while the success is told.
    ProgressBar1->setValue(ProgressBar1->maximum());
    // The open member lists are refreshed before the message, so they are up to date while it is
    // still on screen.
    refreshMemberLists();
    kv::info(this, importSuccessText(r.value), QStringLiteral("提醒"));
    ProgressBar1->setValue(0);
    Lblhint->setText(QStringLiteral("导入进度："));
    Lblhint_1->hide();
    Lblcount->setText(QStringLiteral("0"));
    Lblcount->hide();
    // With the path empty, another press of Btnok stops at the request for a file instead of
    // importing the same workbook twice.
    Edtexcelpath->clear();
}
