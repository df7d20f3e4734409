/*
 * Runs a settings dialog in which a server address and port must pass a live connection test
 * before they can be saved. Save starts disabled; BtnConnectClick checks the boxes, connects
 * through the global DM and enables Save on success, and BtnSaveInIClick then writes the settings
 * and the till name. A stored configuration can be loaded into the boxes with showStoredSettings.
 * Saving, leaving and closing the window end in done(), which sends the close notice and ends the
 * program, so new settings serve the next start.
 */
#include "client/core/LoginNetSet.h"

#include "client/core/ColumnLimits.h"
#include "client/core/FormHelpers.h"
#include "client/core/TillName.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Starting text of the port box and its replacement when left empty. The tooltip and the label
// spell out 23000 on their own, so a new default has to be changed there too.
const QString kDefaultPort = QStringLiteral("23000");
const QString kCaption = QStringLiteral("提醒");
} // namespace

Tfrmlogin_net_set::Tfrmlogin_net_set(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmlogin_net_set"));
    setWindowTitle(QStringLiteral("系统登陆设置"));

    EdtServerName = new QLineEdit(this);
    EdtServerName->setObjectName(QStringLiteral("EdtServerName"));
    EdtServerName->setToolTip(QStringLiteral("填写用作服务器电脑的名称或IP地址"));
    EdtPort = new QLineEdit(kDefaultPort, this);
    EdtPort->setObjectName(QStringLiteral("EdtPort"));
    EdtPort->setToolTip(QStringLiteral("默认端口为23000"));
    // Only the digits 0 to 9 are taken.
    EdtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtPort));
    EdtTillName = new QLineEdit(kv::client::tillName(), this);
    EdtTillName->setObjectName(QStringLiteral("EdtTillName"));
    EdtTillName->setMaxLength(kv::client::kTillNameMaxLength);
    EdtTillName->setToolTip(QStringLiteral("每台收银电脑的名称不能相同，默认为电脑名"));
    // Both names travel to the server in its code page.
    kv::client::requireCodePage936(EdtServerName);
    kv::client::requireCodePage936(EdtTillName);
    kv::client::setBoxCaption(EdtTillName, QStringLiteral("本机名称"));
    CheckBox1 = new QCheckBox(QStringLiteral("本机就是服务器电脑"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BtnConnect = new QPushButton(QStringLiteral("连接(&C)"), this);
    BtnConnect->setObjectName(QStringLiteral("BtnConnect"));
    BtnSaveInI = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSaveInI->setObjectName(QStringLiteral("BtnSaveInI"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("服务器电脑名或IP"), this), 0, 0);
    grid->addWidget(EdtServerName, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("通信端口（软件默认为：23000）"), this), 2, 0);
    grid->addWidget(EdtPort, 3, 0);
    grid->addWidget(CheckBox1, 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("本机名称（各收银电脑不能相同）"), this), 5, 0);
    grid->addWidget(EdtTillName, 6, 0);
    auto *buttons = kv::client::buttonRow({BtnConnect, BtnSaveInI, BtnExit});
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addSpacing(8);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    EdtServerName->setMinimumWidth(300);

    // Tab and Enter go through the controls in the order shown.
    const QList<QWidget *> chain{EdtServerName, EdtPort, CheckBox1, EdtTillName, BtnConnect, BtnSaveInI, BtnExit};
    kv::client::setTabChain(chain);
    kv::client::selectAllOnClick(EdtServerName);
    kv::client::selectAllOnClick(EdtPort);
    kv::client::noDefaultButtons(this);
    for (QWidget *w : chain)
        kv::client::onEnter(w, [this] { focusNextChild(); });

    // clicked, unlike toggled, is not emitted by setChecked(), so showStoredSettings can set the
    // tick without CheckBox1Click overwriting the stored server name.
    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmlogin_net_set::CheckBox1Click);
    // The validator's pattern also matches empty text, so editingFinished still fires for an
    // emptied box and EdtPortExit can refill it.
    connect(EdtPort, &QLineEdit::editingFinished, this, &Tfrmlogin_net_set::EdtPortExit);
    connect(BtnConnect, &QPushButton::clicked, this, &Tfrmlogin_net_set::BtnConnectClick);
    connect(BtnSaveInI, &QPushButton::clicked, this, &Tfrmlogin_net_set::BtnSaveInIClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmlogin_net_set::BtnExitClick);
    BtnSaveInI->setEnabled(false);
}

QString Tfrmlogin_net_set::localIpAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

void Tfrmlogin_net_set::showEvent(QShowEvent *event)
{
    // A test counts only for the current showing: each time the dialog appears, saving needs a
    // fresh one.
    BtnSaveInI->setEnabled(false);
    QDialog::showEvent(event);
}

void Tfrmlogin_net_set::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        EdtServerName->setText(localIpAddress());
        EdtPort->setFocus();
    } else {
        EdtServerName->clear();
    }
}

void Tfrmlogin_net_set::EdtPortExit()
{
    if (EdtPort->text().trimmed().isEmpty())
        EdtPort->setText(kDefaultPort);
}

void Tfrmlogin_net_set::BtnConnectClick()
{
    const QString server = EdtServerName->text().trimmed();
    if (server.isEmpty()) {
        kv::info(this, QStringLiteral("请填写服务器电脑名称或IP地址！"), kCaption);
        EdtServerName->setFocus();
        return;
    }
    const QString portText = EdtPort->text().trimmed();
    if (portText.isEmpty()) {
        kv::info(this, QStringLiteral("请填写端口！"), kCaption);
        EdtPort->setFocus();
        return;
    }
    bool ok = false;
    const int port = portText.toInt(&ok);
    // An overlong number such as 99999999999 fails in toInt(), while 0 and 70000 parse and fall to
    // the range check. After this the cast to quint16 below loses nothing. Text placed by
    // setText() has not passed the validator, so a stored port is checked here as well.
    if (!ok || port < 1 || port > 65535) {
        kv::info(this, QStringLiteral("请填写正确的端口（1-65535）！"), kCaption);
        EdtPort->setFocus();
        return;
    }
    if (!DM)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Server name and stage go into the shared state before the socket opens, so code that runs
    // during the attempt already sees the values under test.
    share::ServerName = server;
    share::ConnectStage = CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    DM->openSocket(server, quint16(port), false);
    // Success means the server's echo has arrived and the database is open.
    const bool success = DM->waitForConnection() && share::ConnectTestOk;
    QApplication::restoreOverrideCursor();
    if (share::ProgramEnding)
        return;
    if (success) {
        kv::info(this, QStringLiteral("连接测试成功，请保存连接参数！"), kCaption);
        BtnSaveInI->setEnabled(true);
        BtnSaveInI->setFocus();
    } else {
        // A refusal or a failed lookup has been shown by the data module; a
        // server that took the connection and never answered has not: the
        // test is given up after its wait and said to have failed.
        if (!DM->attemptSettled()) {
            DM->abandonConnection();
            kv::warn(this, TDM::kConnectFailedText, QStringLiteral("提示"));
        }
        // A failed test also withdraws the permission gained by an earlier successful one.
        BtnSaveInI->setEnabled(false);
    }
}

// Leaves the boxes as they are when nothing can be read. A blank stored port keeps the box's
// present text, 23000 in a new dialog.
void Tfrmlogin_net_set::showStoredSettings()
{
    QString server, port, stage;
    if (!TDM::readSettings(&server, &port, &stage))
        return;
    EdtServerName->setText(server.trimmed());
    if (!port.trimmed().isEmpty())
        EdtPort->setText(port.trimmed());
    // Ticked as stored, without putting the local address in its place.
    CheckBox1->setChecked(stage.trimmed() == QStringLiteral("1"));
}

void Tfrmlogin_net_set::BtnSaveInIClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    QString error;
    // The two writes run in order through ||: the till name is written only once the connection
    // settings are, and a failure of either shows its error and keeps the window open for another
    // try. A blank till name is stored as the default name.
    if (!TDM::writeSettings(EdtServerName->text().trimmed(), EdtPort->text().trimmed(),
                            CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), &error)
        || !kv::client::writeTillNameSetting(EdtTillName->text().trimmed().isEmpty() ? kv::client::defaultTillName()
                                                                                    : EdtTillName->text(),
                                             &error)) {
        kv::error(this, error);
        return;
    }
    kv::info(this, QStringLiteral("数据库连接参数保存成功！请重新登陆软件。"), kCaption);
    accept();
}

void Tfrmlogin_net_set::BtnExitClick() { reject(); }

// m_closed is set before the notice goes out, so a second call, even one made while the first is
// running, neither sends it again nor ends the program twice.
void Tfrmlogin_net_set::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        if (DM)
            DM->sendCloseNotice();
        share::endProgram();
    }
    QDialog::done(result);
}
