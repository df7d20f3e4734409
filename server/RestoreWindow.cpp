/*
 * Lets the user choose a backup file and replaces the shop's data with it. OpenRestoreWindow()
 * shows the dialog after restoreAllowed() and the administrator password have passed.
 * BackBtnClick() then checks the file, asks for confirmation, calls restoreAllowed() once more,
 * closes the hub and runs restoreFromBackup(). Once the data has been replaced, the dialog ends
 * with m_restored set and the hub stays closed; after a failure the hub listens again on its
 * former port and the dialog stays open.
 */
#include "server/RestoreWindow.h"

#include "common/AppPaths.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"
#include "server/AdminGate.h"
#include "server/Backup.h"
#include "server/BackupUi.h"
#include "server/ClientHub.h"
#include "server/Restore.h"
#include "server/ServerErrors.h"

#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvs {

Tfrmdatarestore::Tfrmdatarestore(const QSqlDatabase &db, ClientHub *hub, QWidget *parent)
    : DbMenuDialog(parent), m_db(db), m_hub(hub), m_cfg(DbToolConfig::forConnection(db))
{
    setWindowTitle(QStringLiteral("数据恢复..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("数据恢复"), this);
    auto *grid = new QGridLayout(group);

    grid->addWidget(new QLabel(QStringLiteral("请选择一个要恢复的数据库文件："), group), 0, 0, 1, 4);
    RestorePathEdt = new QLineEdit(group);
    // The path is filled in by the file dialog and not typed, so BackBtnClick() gets an absolute
    // path or an empty one.
    RestorePathEdt->setReadOnly(true);
    RestorePathEdt->setMinimumWidth(340);
    grid->addWidget(RestorePathEdt, 1, 0, 1, 3);
    PathSearchBtn = new QToolButton(group);
    PathSearchBtn->setText(QStringLiteral("..."));
    PathSearchBtn->setToolTip(QStringLiteral("选择备份数据存放位置"));
    grid->addWidget(PathSearchBtn, 1, 3);

    // The carriage returns of the text break its lines.
    auto *warning = new QLabel(
        QStringLiteral("恢复数据请先断开所有与服务器连接的电脑。注意：数据恢复是不可逆的，\r\r请谨慎操作！")
            .replace(QLatin1Char('\r'), QLatin1Char('\n')),
        group);
    warning->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(warning, 2, 0, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("恢复所需时间："), group), 3, 0);
    // 30 is the starting value; it stays in the box when FormShow() cannot read the stored
    // seconds.
    Edttime = new QLineEdit(QStringLiteral("30"), group);
    Edttime->setFixedWidth(60);
    makeSecondsBox(Edttime, QStringLiteral("30"));
    grid->addWidget(Edttime, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("秒"), group), 3, 2);
    auto *tip = new QLabel(QStringLiteral("提示：适当延长恢复时间可以提高恢复成功率"), group);
    tip->setStyleSheet(QStringLiteral("color: #0000c0;"));
    grid->addWidget(tip, 4, 0, 1, 4);
    ProgressBar1 = new QProgressBar(group);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    // The window's size is fixed from sizeHint() at the end of the constructor, and a layout
    // normally leaves hidden widgets out. Without the reserved room the bar would have no place
    // when the restore shows it.
    keepRoomWhenHidden(ProgressBar1);
    grid->addWidget(ProgressBar1, 5, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    lay->addWidget(group);

    auto *buttons = new QHBoxLayout;
    BackBtn = new QPushButton(QStringLiteral("恢复(&R)"), this);
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addStretch();
    buttons->addWidget(BackBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);

    connect(PathSearchBtn, &QToolButton::clicked, this, &Tfrmdatarestore::PathSearchBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &Tfrmdatarestore::BackBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

// BackBtnClick() pairs each true with a false before it shows a result, so the controls can be
// used again after a refusal or a failure.
void Tfrmdatarestore::setBusy(bool busy)
{
    DbMenuDialog::setBusy(busy, {BackBtn, CancelBtn, PathSearchBtn, Edttime});
}

void Tfrmdatarestore::FormShow()
{
    BackupSettings s;
    QSqlError err;
    if (!readBackupSettings(m_db, &s, &err)) {
        kv::error(this, failureText(QStringLiteral("读取恢复所需时间失败！"), err));
        return;
    }
    Edttime->setText(QString::number(s.restoreSeconds()));
}

void Tfrmdatarestore::PathSearchBtnClick()
{
    // Cancelling returns an empty name and keeps the path chosen earlier.
    const QString file = QFileDialog::getOpenFileName(this, QString(), defaultBackupFolder(),
                                                      kv::filters::kBackups);
    if (!file.isEmpty())
        RestorePathEdt->setText(QFileInfo(file).absoluteFilePath());
}

// Nothing is changed until the file has been checked, the user has agreed and restoreAllowed() has
// passed; a return before that point leaves hub and data alone.
void Tfrmdatarestore::BackBtnClick()
{
    const QString file = RestorePathEdt->text().trimmed();
    if (file.isEmpty()) {
        kv::warn(this, QStringLiteral("选择要恢复的备份数据文件！"));
        RestorePathEdt->setFocus();
        return;
    }
    // Only a complete dump of this server is fed to the database.
    if (!hasBackupFileName(file) || !isCompleteDump(file)) {
        kv::showMessage(this, kRestoreBadFile, QStringLiteral("提示"), kv::MsgIcon::Error);
        RestorePathEdt->setFocus();
        return;
    }
    // The file's contents, before anything runs.
    {
        WaitCursor cursor;
        setBusy(true);
        QString why;
        // Checking here lets the user hear about a bad file before the confirmation and before the
        // tills are cut off. restoreFromBackup() is later told not to repeat it.
        const bool fileReady = checkBackupFile(m_cfg, file, &why);
        setBusy(false);
        // The normal cursor must be back before the message box opens, not only at the end of the
        // block.
        cursor.restore();
        if (!fileReady) {
            kv::showMessage(this, kRestoreBadFile + QStringLiteral("\r\r") + why, QStringLiteral("提示"),
                            kv::MsgIcon::Error);
            RestorePathEdt->setFocus();
            return;
        }
    }
    // Fixed before the question, because the question names it; the same path then goes to the
    // restore and into the failure text.
    m_safety = safetyDumpPath(QDate::currentDate());
    if (!kv::ask(this, QStringLiteral("数据恢复会覆盖您当前的数据，数据恢复后请重新登陆软件！为\r保证您的数据安全，"
                                      "软件在恢复前将备份了一次数据，备份文件\r存放在：\r\r")
                           + m_safety))
        return;
    // Checked again although OpenRestoreWindow() did so already: a till may have connected while
    // the dialog was open.
    if (!restoreAllowed(this, m_db, m_cfg, m_hub))
        return;

    // The stored time box scales this restore's progress; the typed one is
    // stored with the restore and applies to the next one.
    const int typed = Edttime->text().trimmed().toInt();
    WaitCursor cursor;
    // State and port have to be read before close(), so that a failed restore can reopen the same
    // port. Without a hub wasListening is false, which also guards the listen() call further down.
    const bool wasListening = m_hub && m_hub->isListening();
    const quint16 port = wasListening ? m_hub->serverPort() : 0;
    if (m_hub) {
        m_hub->DisConnectAll();
        m_hub->close();   // no till connects while the data is replaced
    }
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(10);
    ProgressBar1->setVisible(true);
    setBusy(true);
    QString err;
    // The final true stands for fileChecked, as checkBackupFile() has already accepted this file
    // above.
    const RestoreStage stage = restoreFromBackup(m_db, m_cfg, file, typed, m_safety,
                                                 windowWatch(this, ProgressBar1, QStringLiteral("数据恢复"), safetyCapSecs()), &err,
                                                 true);
    // The run may have ended while the bar was in its moving state (-1), so the 0-100 range is set
    // again before a value is shown.
    ProgressBar1->setRange(0, 100);
    setBusy(false);
    kv::db::reopen(m_db);
    cursor.restore();
    // Record belongs here as well: the data has been replaced and only the note about it is
    // missing, so the dialog must end as after a full success, with an error shown instead of the
    // good news.
    if (stage == RestoreStage::Done || stage == RestoreStage::Record) {
        // The data is the backup's: the server ends, the tills log in again.
        ProgressBar1->setValue(100);
        m_restored = true;
        if (stage == RestoreStage::Done)
            kv::info(this, QStringLiteral("数据恢复成功，请重新登陆软件！"));
        else
            kv::error(this, failureText(kRestoreNotRecordedText, err));
        accept();
        return;
    }
    // The data is as it was: the tills may connect again before the
    // result is shown.
    QString listenError;
    // A failure to listen does not hide the restore's own error; its text is kept and appended to
    // the message below.
    if (wasListening && !m_hub->listen(port, &listenError))
        listenError = failureText(QStringLiteral("服务器端没能重新在端口%1上接受客户机的连接，请重新启动服务器端！")
                                      .arg(port),
                                  listenError);
    QString text;
    // For NotStarted the error is already a complete message, so it gets no heading. The path of
    // the safety dump is added only when the restore step failed, because by then the dump has
    // been completed.
    if (stage == RestoreStage::NotStarted)
        text = err;
    else if (stage == RestoreStage::SafetyDump)
        text = failureText(QStringLiteral("恢复前备份当前数据失败，为了数据安全，没有恢复数据！"), err);
    else
        text = failureText(QStringLiteral("数据恢复失败，当前数据没有改动！"), err)
            + QStringLiteral("\r\r恢复前的数据已备份在：\r") + m_safety;
    if (!listenError.isEmpty())
        text += QStringLiteral("\r\r") + listenError;
    kv::error(this, text);
    ProgressBar1->setVisible(false);
}

// Asks three sources in turn: the hub's registered clients, the rows of cstate, and the sessions
// open on the database itself. The last also finds a connection that neither of the others lists.
// A missing hub skips the first check only, and the first refusal shows its own message and ends
// the function.
bool restoreAllowed(QWidget *parent, const QSqlDatabase &db, const DbToolConfig &cfg, const ClientHub *hub)
{
    if (hub && hub->registeredCount() > 0) {
        kv::warn(parent, kRestoreRefusedClients);
        return false;
    }
    QString err;
    const int clients = connectedClientCount(db, &err);
    // -1 means "could not count" and must refuse. Without this branch it would slip past the test
    // for more than zero and be taken as no clients.
    if (clients < 0) {
        kv::error(parent, failureText(kRestoreNotStarted + QStringLiteral("读不到已连接的客户机。"), err));
        return false;
    }
    if (clients > 0) {
        kv::warn(parent, kRestoreRefusedClients);
        return false;
    }
    const int sessions = otherDatabaseSessions(db, cfg, &err);
    // As above, an unknown number of sessions refuses the restore instead of counting as zero.
    if (sessions < 0) {
        kv::error(parent, failureText(kRestoreNotStarted + QStringLiteral("数不出客户机的数据库连接。"), err));
        return false;
    }
    if (sessions > 0) {
        kv::warn(parent, kRestoreRefusedClients
                             + QStringLiteral("\r\r还有%1个客户端的数据库连接没有断开。").arg(sessions));
        return false;
    }
    return true;
}

// Derives the tool settings from the connection; a caller whose tools need other settings uses the
// overload below.
bool OpenRestoreWindow(QWidget *parent, const QSqlDatabase &db, ClientHub *hub)
{
    return OpenRestoreWindow(parent, db, hub, DbToolConfig::forConnection(db));
}

bool OpenRestoreWindow(QWidget *parent, const QSqlDatabase &db, ClientHub *hub, const DbToolConfig &cfg)
{
    // Comes before the password, so nobody is asked for it when the restore would be refused
    // anyway.
    if (!restoreAllowed(parent, db, cfg, hub))
        return false;
    if (!AdminPasswordGate(parent, db, kRefuseRestore))
        return false;
    Tfrmdatarestore w(db, hub, parent);
    // The constructor derived its settings from the connection; they are replaced so that the
    // dialog works with the same cfg that restoreAllowed() has just checked.
    w.setToolConfig(cfg);
    w.exec();
    // The result tells whether the data was replaced, not how the dialog was closed. A refusal, a
    // wrong password and a cancelled dialog thus look the same to the caller: false.
    return w.restored();
}

} // namespace kvs
