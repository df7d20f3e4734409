/*
 * Lets the user choose a workbook, counts its gift rows, then checks and writes them to the shop
 * database. chooseFile only shows the path and the count; BtnokClick loads the file afresh and
 * works in a fixed order: header test, checkGiftRows over the sheet, then writeGiftRows. Both
 * passes report through one progress callback that lets window events in, so m_busy and the
 * disabled buttons keep the window open and a second run out until they end.
 */
#include "client/sales/GiftImport.h"

#include "client/core/DbErrors.h"
#include "client/core/ExcelImportShell.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/sales/GiftStore.h"
#include "common/AppPaths.h"
#include "client/sales/SalesWidgets.h"
#include "common/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::gifts;

namespace {
// Shared by every instance of the dialog, and handed as they are to chooseExcelFile and
// openWithDesktop, also when nothing has been set.
Tfrmlpset_in_excel::FileChooser g_chooser;
Tfrmlpset_in_excel::FileOpener g_opener;
} // namespace

void Tfrmlpset_in_excel::setFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }
void Tfrmlpset_in_excel::setFileOpener(FileOpener opener) { g_opener = std::move(opener); }

QString Tfrmlpset_in_excel::templateFileName()
{
    return kv::paths::shipped(QStringLiteral("兑换商品资料导入模板.xls"));
}

Tfrmlpset_in_excel::Tfrmlpset_in_excel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmlpset_in_excel"));
    setWindowTitle(QStringLiteral("兑换商品资料导入"));
    const kv::client::ExcelImportControls shell = kv::client::makeExcelImportControls(this);
    Edtexcelpath = shell.path;
    BitBtn1 = shell.chooser;
    Lblhint = shell.hint;
    Lblhint_1 = shell.countCaption;
    Lblcount = shell.count;
    ProgressBar1 = shell.progress;
    auto *root = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("提示：数据文件须为EXCEL文件，数据须存放在EXCEL的工作表1(即Sheet1)"), this);
    hint->setWordWrap(true);
    root->addWidget(hint);
    root->addWidget(new QLabel(QStringLiteral("外部EXCEL数据文件位置："), this));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(Edtexcelpath, 1);
    pathRow->addWidget(BitBtn1);
    root->addLayout(pathRow);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(Lblhint, 1);
    countRow->addWidget(Lblhint_1);
    countRow->addWidget(Lblcount);
    root->addLayout(countRow);
    root->addWidget(ProgressBar1);
    BtnOpen = kv::sales::plainButton(this, "打开模板(&E)", "BtnOpen");
    BtnOpen->setToolTip(QStringLiteral("打开例子模板文件"));
    Btnok = kv::sales::plainButton(this, "确定(&O)", "Btnok");
    Btnexit = kv::sales::plainButton(this, "退出(&X)", "Btnexit");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnOpen);
    buttons->addStretch(1);
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnexit);
    root->addLayout(buttons);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmlpset_in_excel::BitBtn1Click);
    connect(BtnOpen, &QPushButton::clicked, this, &Tfrmlpset_in_excel::BtnOpenClick);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmlpset_in_excel::BtnokClick);
    connect(Btnexit, &QPushButton::clicked, this, &Tfrmlpset_in_excel::BtnexitClick);
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);
    // Run from the constructor, so the count stays hidden until chooseFile finds rows.
    FormShow();
}

void Tfrmlpset_in_excel::FormShow()
{
    Lblhint_1->hide();
    Lblcount->hide();
}

void Tfrmlpset_in_excel::BitBtn1Click()
{
    const QString path = kv::client::chooseExcelFile(this, g_chooser);
    if (!path.isEmpty())
        chooseFile(path);
}

void Tfrmlpset_in_excel::chooseFile(const QString &path)
{
    kv::client::showChosenWorkbook(Edtexcelpath, Lblhint, ProgressBar1, path);
    kv::Workbook book;
    if (!kv::client::loadWorkbook(this, path, &book))
        return;
    // Only the first worksheet counts; a sheet with just a header gives 0 and hides the count
    // again.
    const int rows = giftDataRows(book.sheet(0));
    if (rows > 0) {
        Lblcount->setText(QString::number(rows));
        Lblhint_1->show();
        Lblcount->show();
    } else {
        Lblhint_1->hide();
        Lblcount->hide();
    }
}

void Tfrmlpset_in_excel::BtnOpenClick()
{
    const QString path = templateFileName();
    if (!QFileInfo::exists(path))
        return; // a missing example opens nothing
    kv::client::openWithDesktop(this, path, g_opener);
}

void Tfrmlpset_in_excel::reject()
{
    // QDialog sends Esc and the close box through reject(), so this one test covers both as well
    // as the exit button.
    if (m_busy)
        return;
    QDialog::reject();
}

void Tfrmlpset_in_excel::setBusy(bool busy)
{
    m_busy = busy;
    // The casts give the list one element type, since BitBtn1 is a QToolButton and the others are
    // QPushButtons.
    for (QWidget *w : {static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BtnOpen),
                       static_cast<QWidget *>(Btnok), static_cast<QWidget *>(Btnexit)})
        w->setEnabled(!busy);
}

void Tfrmlpset_in_excel::BtnokClick()
{
    const QString path = Edtexcelpath->text().trimmed();
    if (path.isEmpty()) {
        kv::info(this, QStringLiteral("请选择要导入数据的外部EXCEL文件！"), QStringLiteral("提醒"));
        Edtexcelpath->setFocus();
        return;
    }
    // Loaded again rather than kept from chooseFile, so the rows are those in the file now.
    kv::Workbook book;
    if (!kv::client::loadWorkbook(this, path, &book))
        return;
    const kv::WorkbookSheet &sheet = book.sheet(0);
    const int rows = giftDataRows(sheet);
    if (rows == 0)
        return; // a header alone: nothing to do, nothing to say
    const GiftColumns cols = findGiftColumns(sheet);
    // A missing header stops the run before the busy state is set, so there is nothing to undo.
    if (const std::optional<QString> missing = missingGiftHeaders(cols)) {
        kv::warn(this, *missing);
        return;
    }
    const QSqlDatabase db = shopDatabase();
    // Set before the first progress call, whose processEvents could otherwise deliver another
    // click on the OK button and start a second import inside this one.
    setBusy(true);
    kv::WaitCursor wait;
    auto progress = [this](int row) {
        ProgressBar1->setValue(row);
        QApplication::processEvents();
    };
    ProgressBar1->setRange(0, rows);
    ProgressBar1->setValue(0);
    Lblhint->setText(QStringLiteral("正在检查要导入数据的完整性，请耐心等待..."));
    // Checking ends before the first row is written. A refusal changes the hint to point at the
    // data, any other failure leaves the hint text, and showOutcome reports both.
    const kv::db::Outcome check = checkGiftRows(db, sheet, cols, progress);
    if (!check.ok()) {
        wait.restore();
        setBusy(false);
        ProgressBar1->setValue(0);
        if (check.isRefused())
            Lblhint->setText(QStringLiteral("准备导入的数据不正确，请检查..."));
        kv::client::showOutcome(this, check);
        return;
    }
    ProgressBar1->setValue(0);
    Lblhint->setText(QStringLiteral("导入进度："));
    const kv::db::Outcome written = writeGiftRows(db, sheet, cols, progress);
    // The cursor and the buttons come back before any message box opens, on success and failure
    // alike.
    wait.restore();
    setBusy(false);
    if (!written.ok())
        ProgressBar1->setValue(0);
    if (!kv::client::showOutcome(this, written))
        return;
    // Every row is written: the bar stands full while the success is told.
    ProgressBar1->setValue(ProgressBar1->maximum());
    kv::info(this, QStringLiteral("数据导入成功！本次共导入数据 %1 条。").arg(rows), QStringLiteral("提醒"));
    ProgressBar1->setValue(0);
    Lblhint_1->hide();
    Lblcount->hide();
    Lblcount->setText(QStringLiteral("0"));
    // Clearing the path makes another press of OK ask for a file instead of importing the same
    // rows twice.
    Edtexcelpath->clear();
}
