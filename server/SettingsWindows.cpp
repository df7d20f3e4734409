/*
 * Builds two small dialogs of the server in code, one for the stored listening port and one for
 * the start-up entry. In each, a click handler calls the function that does the storing; on
 * failure it shows the error and leaves the window open for another try, on success it reports
 * this and closes with accept(). The port window reads and writes through ServerSettings and
 * passes the new port on by portSaved().
 */
#include "server/SettingsWindows.h"

#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/MessageBox.h"
#include "server/Autostart.h"
#include "server/ServerApp.h"
#include "server/ServerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kvs {

// ---------------------------------------------------------------------------
TfrmLocatPort_Set::TfrmLocatPort_Set(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置默认端口"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("设置端口："), group), 0, 0);
    Edtport = new QLineEdit(group);
    // Only digits can be typed, but empty text and numbers such as 99999 still get through, so
    // BtnSureClick() checks the value again.
    Edtport->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edtport));
    grid->addWidget(Edtport, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("软件默认端口为：23000"), group), 1, 0, 1, 2);
    lay->addWidget(group);
    auto *buttons = new QHBoxLayout;
    BtnSure = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    buttons->addStretch();
    buttons->addWidget(BtnSure);
    buttons->addWidget(BtnClose);
    lay->addLayout(buttons);
    connect(BtnSure, &QPushButton::clicked, this, &TfrmLocatPort_Set::BtnSureClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving the box empty puts 23000 back as soon as the focus moves on or Enter is pressed. The
    // signal comes for an empty box too, because the validator's pattern accepts empty text.
    connect(Edtport, &QLineEdit::editingFinished, this, [this] {
        if (Edtport->text().trimmed().isEmpty())
            Edtport->setText(kDefaultListenPort);
    });
    // Fills the box already here, so that Edtport holds the port before the window is first shown.
    FormShow();
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

void TfrmLocatPort_Set::showEvent(QShowEvent *e)
{
    // The port is read again at each showing, so text that was typed and then abandoned with the
    // close button does not come back.
    QDialog::showEvent(e);
    FormShow();
}

void TfrmLocatPort_Set::FormShow()
{
    // A stored port that did not decipher is not put in the box.
    const QString port = listenPortText();
    Edtport->setText(kv::isLegibleSettingValue(port) ? port : QString());
}

void TfrmLocatPort_Set::BtnSureClick()
{
    const QString port = Edtport->text().trimmed();
    // Reached with an empty box when the handler runs while the box still has the focus, since the
    // default is filled in only at the end of editing.
    if (port.isEmpty()) {
        kv::info(this, QStringLiteral("请输入端口信息！"));
        Edtport->setFocus();
        return;
    }
    if (!isValidPort(port)) {
        kv::warn(this, kPortRangeText);
        Edtport->setFocus();
        return;
    }
    QString err;
    if (!writeListenPort(port, &err)) {
        kv::error(this, err);
        return;
    }
    // Sent only after the file was written, and ahead of the message box, so that receivers need
    // not wait for the box to be answered.
    emit portSaved(port);
    kv::info(this, QStringLiteral("默认端口设置成功！"));
    accept();
}

// ---------------------------------------------------------------------------
TfrmStartByWindows::TfrmStartByWindows(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置本程序随Windows系统一起启动"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    for (const QString &line : {QStringLiteral("注意：如果您安装了“360安全卫士”之类的系统安全软件，"),
                                QStringLiteral("使用本功能，则有可能被这类安全软件拦截，请选择“允许此动"),
                                QStringLiteral("作”等解除拦截方式才能设置成功！")}) {
        auto *l = new QLabel(line, this);
        l->setStyleSheet(QStringLiteral("color: red;"));
        lay->addWidget(l);
    }
    auto *buttons = new QHBoxLayout;
    BtnSet = new QPushButton(QStringLiteral("设置开机自运行(&S)"), this);
    BtnCancel = new QPushButton(QStringLiteral("取消开机自运行(&C)"), this);
    buttons->addWidget(BtnSet);
    buttons->addWidget(BtnCancel);
    lay->addLayout(buttons);
    connect(BtnSet, &QPushButton::clicked, this, &TfrmStartByWindows::BtnSetClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmStartByWindows::BtnCancelClick);
    setFixedSize(sizeHint());
}

void TfrmStartByWindows::BtnSetClick()
{
    // The entry starts this program file with this home folder.
    QStringList args;
    // The folders are compared as QDir and not as strings, so "/opt/kv" and "/opt/kv/" count as
    // equal. When they are equal no argument is needed, because the executable's folder is the
    // default home.
    if (QDir(kv::paths::home()) != QDir(QCoreApplication::applicationDirPath()))
        args << QStringLiteral("--home") << kv::paths::home();
    QString err;
    if (!SetRunAtStartup(kAppTitle, QCoreApplication::applicationFilePath(), args, &err)) {
        kv::error(this, QStringLiteral("设置开机自运行失败：") + err);
        return;
    }
    kv::info(this, QStringLiteral("已设置成随Windows系统一同启动！"));
    accept();
}

void TfrmStartByWindows::BtnCancelClick()
{
    QString err;
    // The title must be the same one that BtnSetClick() passes, as it is all that names the entry
    // to remove.
    if (!RemoveRunAtStartup(kAppTitle, &err)) {
        kv::error(this, QStringLiteral("取消开机自运行失败：") + err);
        return;
    }
    kv::info(this, QStringLiteral("已取消开机自动运行！"));
    accept();
}

} // namespace kvs
