/*
 * Builds the connection dialog and carries a database test through to the settings file. The
 * connect button validates the fields and opens the data module's own connection, so a successful
 * test leaves that connection open after the dialog closes. The result is kept in the m_tested
 * fields, which TDM::DataModuleCreate reads once exec() returns. How the dialog is left decides
 * what happens next: saving ends the start, the exit button closes the connection and ends it too,
 * and Esc after a successful test lets the start go on with the tested values.
 */
#include "server/SerDataSetWindow.h"

#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "server/ServerDataModule.h"
#include "server/ServerErrors.h"
#include "server/ServerSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kvs {

namespace {

QPixmap sidePicture()
{
    QPixmap pm(120, 180);
    pm.fill(QColor(38, 94, 168));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("数据库\n连接"));
    return pm;
}

} // namespace

TfrmSerData_Set::TfrmSerData_Set(TDM *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("数据库连接设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *outer = new QHBoxLayout(this);
    auto *pic = new QLabel(this);
    pic->setPixmap(sidePicture());
    outer->addWidget(pic);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    grid->addWidget(new QLabel(QStringLiteral("服务器电脑名或IP"), this), 0, 0);
    EdtServerName = new QLineEdit(this);
    EdtServerName->setToolTip(QStringLiteral("填写用作服务器电脑的名称或IP地址"));
    grid->addWidget(EdtServerName, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("通信端口（软件默认为：23000）"), this), 2, 0);
    EdtPort = new QLineEdit(QStringLiteral("23000"), this);
    EdtPort->setToolTip(QStringLiteral("默认端口为23000"));
    // Letters are refused while typing, but an empty field and any number of digits pass; the
    // range is checked in BtnConnectClick.
    EdtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtPort));
    grid->addWidget(EdtPort, 3, 0, 1, 3);
    CheckBox1 = new QCheckBox(QStringLiteral("本机就是服务器电脑"), this);
    grid->addWidget(CheckBox1, 4, 0, 1, 3);
    BtnConnect = new QPushButton(QStringLiteral("连接(&C)"), this);
    BtnSaveInI = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnSaveInI->setEnabled(false);
    // With auto-default on, Enter would press a button instead of reaching keyPressEvent, which
    // moves the focus.
    for (QPushButton *b : {BtnConnect, BtnSaveInI, BtnExit})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnConnect);
    buttons->addWidget(BtnSaveInI);
    buttons->addWidget(BtnExit);
    grid->addLayout(buttons, 5, 0, 1, 3);

    connect(BtnConnect, &QPushButton::clicked, this, &TfrmSerData_Set::BtnConnectClick);
    connect(BtnSaveInI, &QPushButton::clicked, this, &TfrmSerData_Set::BtnSaveInIClick);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmSerData_Set::BtnExitClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmSerData_Set::CheckBox1Click);
    connect(EdtPort, &QLineEdit::editingFinished, this, [this] {
        if (EdtPort->text().trimmed().isEmpty())
            EdtPort->setText(QStringLiteral("23000"));
    });
    // A click into an edit selects its whole text.
    EdtServerName->installEventFilter(this);
    EdtPort->installEventFilter(this);
    // Taken last, when the layout holds all its widgets; earlier the hint would be too small.
    setFixedSize(sizeHint());
}

// The filter sees the release before the edit does, so the selection is queued with a zero timer
// and runs after the edit has handled the click. The event itself is passed on.
bool TfrmSerData_Set::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (auto *edit = qobject_cast<QLineEdit *>(o))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(o, e);
}

void TfrmSerData_Set::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);   // Esc closes
}

// Connected to clicked, so it runs on the operator's click and not on setChecked() from code.
void TfrmSerData_Set::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        EdtServerName->setText(QStringLiteral("127.0.0.1"));
        EdtServerName->setEnabled(false);
        BtnConnect->setFocus();
    } else {
        EdtServerName->setEnabled(true);
        EdtServerName->clear();
        EdtServerName->setFocus();
    }
}

// The port checked here is the one the server listens on; the test does not use it, as
// openDatabase takes the database port from the install settings.
void TfrmSerData_Set::BtnConnectClick()
{
    const QString host = EdtServerName->text().trimmed();
    if (host.isEmpty()) {
        kv::info(this, QStringLiteral("请填写服务器电脑名称或IP地址！"), QStringLiteral("提醒"));
        EdtServerName->setFocus();
        return;
    }
    if (EdtPort->text().trimmed().isEmpty()) {
        kv::info(this, QStringLiteral("请填写端口！"), QStringLiteral("提醒"));
        EdtPort->setFocus();
        return;
    }
    if (!isValidPort(EdtPort->text())) {
        kv::warn(this, kPortRangeText);
        EdtPort->setFocus();
        return;
    }
    const bool local = CheckBox1->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString err;
    const bool ok = m_dm->openDatabase(local, host, &err);
    // Restored before any message box opens, or the box would show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (ok) {
        m_tested = true;
        m_testedLocal = local;
        m_testedHost = local ? QStringLiteral("127.0.0.1") : host;
        m_description = connectionDescription(local, kv::InstallSettings::get().remoteDbUser, m_testedHost);
        kv::info(this, QStringLiteral("与服务器数据库连接成功，请保存设置！"), QStringLiteral("提醒"));
        BtnSaveInI->setEnabled(true);
        BtnSaveInI->setFocus();
        return;
    }
    // The errno is matched with its opening bracket: a text ending in "(111)" gives the service
    // message, "(101)" the network one, and anything else is shown in full.
    const QString text = err.trimmed();
    // Refused / unreachable: Windows socket numbers or the errno in the client library's text.
    // (Connector/C reports a refused connection as errno 111 or 115.)
    if (text.contains(QLatin1String("10061")) || text.contains(QLatin1String("(111"))
        || text.contains(QLatin1String("(115")))
        kv::warn(this, QStringLiteral("无法连接到服务器，请检查MySql服务是否开启？"));
    else if (text.contains(QLatin1String("10051")) || text.contains(QLatin1String("(101")))
        kv::warn(this, QStringLiteral("网络暂时不通，请检查！"));
    else
        kv::error(this, failureText(QStringLiteral("连接数据库失败！"), text));
}

void TfrmSerData_Set::BtnSaveInIClick()
{
    if (!m_tested)
        return;
    QString err;
    // DataModuleCreate reads the stage back as a number, and 1 means local mode. A failed write
    // leaves the dialog open for another try.
    if (!writeServerSettings(m_description, EdtServerName->text().trimmed(), EdtPort->text().trimmed(),
                             CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), &err)) {
        kv::error(this, err);
        return;
    }
    m_saved = true;
    kv::info(this, QStringLiteral("数据库连接参数保存成功！请重新登陆软件。"), QStringLiteral("提醒"));
    accept();
}

// Closing the shared connection makes isConnected() false, which is how DataModuleCreate tells
// this exit from Esc after a successful test.
void TfrmSerData_Set::BtnExitClick()
{
    // The exit button always ends the program.
    m_dm->FDCon1().close();
    m_tested = false;
    reject();
}

} // namespace kvs
