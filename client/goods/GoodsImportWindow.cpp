/*
 * Lets the operator pick a workbook, shows how many data rows it holds, and on OK checks and
 * imports its first sheet. The choosing and the import each load the workbook themselves; what
 * passes between them is the path in Edtexcelpath. On OK, checkGoodsImport fills a plan and
 * importGoods writes it, so nothing is written before the whole sheet has passed. The work runs
 * inside the click handler, which processes events now and then to keep the progress bar painted.
 * The replaceable file chooser and file opener are shared by all windows of the class.
 */
#include "client/goods/GoodsImportWindow.h"

#include "client/core/DbErrors.h"
#include "client/core/ExcelImportShell.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/goods/GoodsImport.h"
#include "common/AppPaths.h"
#include "common/WaitCursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::goods;

namespace {

// A static inside the function is built on first use, so setFileChooser may be called before any
// window exists. The reference returned lets the setter assign through it; until then the function
// is empty.
std::function<QString(QWidget *)> &chooserSlot()
{
    static std::function<QString(QWidget *)> f;
    return f;
}
std::function<bool(const QString &)> &openerSlot()
{
    static std::function<bool(const QString &)> f;
    return f;
}

const QString kTemplateFile = QStringLiteral("商品资料导入模板.xls");

} // namespace

void Tfrmspzl_in_excel::setFileChooser(std::function<QString(QWidget *)> chooser) { chooserSlot() = std::move(chooser); }
void Tfrmspzl_in_excel::setFileOpener(std::function<bool(const QString &)> opener) { openerSlot() = std::move(opener); }

Tfrmspzl_in_excel::Tfrmspzl_in_excel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmspzl_in_excel"));
    setWindowTitle(QStringLiteral("商品资料外部EXCEL数据导入"));
    const kv::client::ExcelImportControls shell = kv::client::makeExcelImportControls(this);
    Edtexcelpath = shell.path;
    Edtexcelpath->setMinimumWidth(320);
    BitBtn1 = shell.chooser;
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Lblhint = shell.hint;
    Lblhint_1 = shell.countCaption;
    Lblcount = shell.count;
    ProgressBar1 = shell.progress;
    auto *note = new QLabel(QStringLiteral("提示：数据文件须为EXCEL文件，数据须存放在EXCEL的工作表1(即Sheet1)"), this);
    note->setStyleSheet(QStringLiteral("color: blue"));
    Lblhint->setStyleSheet(QStringLiteral("color: red"));
    Lblhint_1->setStyleSheet(QStringLiteral("color: blue"));
    Lblcount->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Lblhint_1->hide();
    Lblcount->hide();
    Btnok = namedButton(this, "确定(&O)", "Btnok");
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");
    BtnOpen = namedButton(this, "打开模板(&E)", "BtnOpen");
    BtnOpen->setToolTip(QStringLiteral("打开例子模板文件"));
    // Qt makes push buttons in a dialog auto-default, so Enter in the path box would press one of
    // them. Turned off, an import starts by a deliberate press of the button.
    for (QPushButton *b : {Btnok, BtnExit, BtnOpen})
        b->setAutoDefault(false);

    auto *path = new QHBoxLayout;
    path->addWidget(Edtexcelpath, 1);
    path->addWidget(BitBtn1);
    auto *count = new QHBoxLayout;
    count->addWidget(Lblhint_1);
    count->addWidget(Lblcount);
    count->addStretch(1);
    auto *progress = new QHBoxLayout;
    progress->addWidget(Lblhint);
    progress->addWidget(ProgressBar1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnOpen);
    buttons->addStretch(1);
    buttons->addWidget(Btnok);
    buttons->addWidget(BtnExit);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("外部EXCEL数据文件位置："), this));
    v->addLayout(path);
    v->addWidget(note);
    v->addLayout(count);
    v->addLayout(progress);
    v->addSpacing(8);
    v->addLayout(buttons);

    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmspzl_in_excel::BitBtn1Click);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmspzl_in_excel::BtnokClick);
    connect(BtnOpen, &QPushButton::clicked, this, &Tfrmspzl_in_excel::BtnOpenClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads the workbook into a local object, so only the row figure outlives the call. Row 0 holds
// the headings, which makes the index of the last row equal to the number of data rows: last index
// 5 means rows 1 to 5. On failure *lastRow is left untouched.
bool Tfrmspzl_in_excel::readCount(int *lastRow)
{
    kv::Workbook wb;
    if (!kv::client::loadWorkbook(this, Edtexcelpath->text(), &wb))
        return false;
    *lastRow = wb.sheet(0).lastRow();
    return true;
}

void Tfrmspzl_in_excel::BitBtn1Click()
{
    const QString file = kv::client::chooseExcelFile(this, chooserSlot());
    if (file.isEmpty())
        return;
    // Has to run before readCount, which takes the path from the box and not from `file`.
    kv::client::showChosenWorkbook(Edtexcelpath, Lblhint, ProgressBar1, file);
    int last = 0;
    if (!readCount(&last))
        return;
    const bool any = last > 0;
    Lblhint_1->setVisible(any);
    Lblcount->setVisible(any);
    Lblcount->setText(QString::number(qMax(0, last)));
}

// Clearing the path means that another press of OK after a successful import asks for a file
// instead of importing the same rows again.
void Tfrmspzl_in_excel::resetForm()
{
    Lblhint_1->hide();
    Lblcount->hide();
    Lblcount->setText(QStringLiteral("0"));
    ProgressBar1->setValue(0);
    Edtexcelpath->clear();
}

void Tfrmspzl_in_excel::BtnokClick()
{
    if (Edtexcelpath->text().trimmed().isEmpty()) {
        kv::info(this, QStringLiteral("请选择要导入数据的外部EXCEL文件！"), QStringLiteral("提醒"));
        Edtexcelpath->setFocus();
        return;
    }
    kv::Workbook wb;
    if (!kv::client::loadWorkbook(this, Edtexcelpath->text(), &wb))
        return;
    kv::WaitCursor wait;
    const kv::WorkbookSheet &sheet = wb.sheet(0);
    // Nothing below the heading row: stop here, otherwise the run would end in a success message
    // for 0 rows.
    if (sheet.lastRow() <= 0)
        return;
    ProgressBar1->setRange(0, qMax(1, sheet.lastRow()));
    ProgressBar1->setValue(0);
    Lblhint->setText(QStringLiteral("正在检查要导入数据的完整性，请耐心等待..."));
    // Paints the new hint before the check blocks the event loop. User input is held back, so a
    // second click on OK can't start another import inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    GoodsImportPlan plan;
    const Outcome checked = checkGoodsImport(shopDb(), sheet, &plan);
    if (!checked.ok()) {
        // The normal cursor comes back before a message box opens, here and after the import.
        wait.restore();
        Lblhint->setText(QStringLiteral("准备导入的数据不正确，请检查..."));
        ProgressBar1->setValue(0);
        kv::client::showOutcome(this, checked);
        return;
    }
    Lblhint->setText(QStringLiteral("导入进度："));
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy indicator instead of a
    // value.
    ProgressBar1->setRange(0, qMax(1, int(plan.rows.size())));
    QElapsedTimer repaint;
    repaint.start();
    const Result<int> imported = importGoods(shopDb(), plan, [&](int i) {
        // Repainting for each record would slow the import, so the bar moves at most about ten
        // times a second. The last record always gets through, so the bar ends full: with 3000
        // rows, index 2999 sets 3000.
        if (repaint.elapsed() > 100 || i + 1 == plan.rows.size()) {
            ProgressBar1->setValue(i + 1);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            repaint.restart();
        }
    });
    wait.restore();
    if (!imported.ok()) {
        ProgressBar1->setValue(0);
        kv::client::showOutcome(this, imported);
        return;
    }
    kv::info(this, QStringLiteral("数据导入成功！本次共导入数据 %1 条。").arg(imported.value), QStringLiteral("提醒"));
    resetForm();
}

void Tfrmspzl_in_excel::BtnOpenClick()
{
    const QString file = kv::paths::shipped(kTemplateFile);
    if (!QFileInfo::exists(file))
        return;
    kv::client::openWithDesktop(this, file, openerSlot());
}
