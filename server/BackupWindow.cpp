/*
 * Backs up the shop database by three routes: the window's button, RunAutoBackup without a window,
 * and the offer at exit, which leads into RunAutoBackup. Each reads or relies on the stored backup
 * settings and watches the dump through windowWatch. The window checks its input first, then locks
 * its controls, dumps, records the backup and closes as accepted. A failure unlocks the controls
 * and leaves the window open for another try.
 */
#include "server/BackupWindow.h"

#include "common/Db.h"
#include "common/MessageBox.h"
#include "server/AdminGate.h"
#include "server/Backup.h"
#include "server/BackupSetWindow.h"
#include "server/BackupUi.h"
#include "server/ServerErrors.h"

#include <QDateTime>
#include <QDir>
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

// Builds the window with fixed defaults; the stored folder, last backup time and seconds come
// later, in FormShow. The tool configuration is taken from `db` here, so a setToolConfig call must
// come before the backup is started.
Tfrmdatabackup::Tfrmdatabackup(const QSqlDatabase &db, QWidget *parent)
    : DbMenuDialog(parent), m_db(db), m_cfg(DbToolConfig::forConnection(db))
{
    setWindowTitle(QStringLiteral("数据备份"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("数据备份"), this);
    auto *grid = new QGridLayout(group);

    grid->addWidget(new QLabel(QStringLiteral("备份存放路径："), group), 0, 0);
    BackPathEdt = new QLineEdit(group);
    BackPathEdt->setReadOnly(true);
    BackPathEdt->setMinimumWidth(300);
    grid->addWidget(BackPathEdt, 0, 1, 1, 2);
    PathSearchBtn = new QToolButton(group);
    PathSearchBtn->setText(QStringLiteral("..."));
    PathSearchBtn->setToolTip(QStringLiteral("选择备份数据存放位置"));
    grid->addWidget(PathSearchBtn, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("上次备份时间："), group), 1, 0);
    Lbllastback = new QLabel(group);
    grid->addWidget(Lbllastback, 1, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("备份所需时间："), group), 2, 0);
    Edttime = new QLineEdit(QStringLiteral("6"), group);
    Edttime->setFixedWidth(60);
    makeSecondsBox(Edttime, QStringLiteral("6"));
    grid->addWidget(Edttime, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("秒"), group), 2, 2);

    auto *tip = new QLabel(QStringLiteral("提示：适当延长备份时间可以提高备份成功率"), group);
    tip->setStyleSheet(QStringLiteral("color: #0000c0;"));
    grid->addWidget(tip, 3, 0, 1, 4);
    ProgressBar1 = new QProgressBar(group);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    // The bar starts hidden and the window's size is fixed from sizeHint at the end of the
    // constructor. Without the reserved room the bar would have to squeeze in when a backup shows
    // it.
    keepRoomWhenHidden(ProgressBar1);
    grid->addWidget(ProgressBar1, 4, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    lay->addWidget(group);

    auto *buttons = new QHBoxLayout;
    BtnBackUp_Set = new QPushButton(QStringLiteral("自动备份设置(&S)"), this);
    BackBtn = new QPushButton(QStringLiteral("备份(&S)"), this);
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    BackBtn->setDefault(true);
    buttons->addWidget(BtnBackUp_Set);
    buttons->addStretch();
    buttons->addWidget(BackBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);

    connect(PathSearchBtn, &QToolButton::clicked, this, &Tfrmdatabackup::PathSearchBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &Tfrmdatabackup::BackBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnBackUp_Set, &QPushButton::clicked, this, &Tfrmdatabackup::BtnBackUp_SetClick);
    setFixedSize(sizeHint());
}

// Takes in each control that could start something or close the window. A control added later that
// does either belongs in this list too.
void Tfrmdatabackup::setBusy(bool busy)
{
    DbMenuDialog::setBusy(busy, {BackBtn, CancelBtn, BtnBackUp_Set, PathSearchBtn, Edttime});
}

// When the settings cannot be read, the window stays usable with an empty folder and the
// constructor's 6 seconds; BackBtnClick then asks for a folder before it goes on.
void Tfrmdatabackup::FormShow()
{
    BackupSettings s;
    QSqlError err;
    if (!readBackupSettings(m_db, &s, &err)) {
        kv::error(this, failureText(QStringLiteral("读取备份设置失败！"), err));
        return;
    }
    BackPathEdt->setText(s.folder());
    Lbllastback->setText(s.lastBackDate.trimmed().isEmpty() ? QStringLiteral("暂时还未备份过数据") : s.lastBackDate);
    Edttime->setText(QString::number(s.backupSeconds()));
}

void Tfrmdatabackup::PathSearchBtnClick()
{
    const QString dir = pickBackupFolder(this, BackPathEdt->text());
    if (!dir.isEmpty())
        BackPathEdt->setText(dir);
}

// The checks run from cheap to costly and each one leaves before anything has changed. From
// setBusy(true) on there is no early return until setBusy(false), so the controls cannot stay
// locked.
void Tfrmdatabackup::BackBtnClick()
{
    const QString folder = BackPathEdt->text().trimmed();
    if (folder.isEmpty()) {
        kv::info(this, QStringLiteral("请选择数据备份路径！"));
        PathSearchBtn->setFocus();
        return;
    }
    // Refuses a bare drive such as "D:" (2 characters); "D:\" has 3 and passes on to the check
    // that the folder exists.
    if (folder.size() <= 2) {
        kv::warn(this, QStringLiteral("备份路径不合法，请重新选择！"));
        PathSearchBtn->setFocus();
        return;
    }
    if (Edttime->text().trimmed().isEmpty()) {
        kv::info(this, QStringLiteral("请填写备份所需时间！"));
        Edttime->setFocus();
        return;
    }
    if (!QDir(folder).exists()) {
        kv::warn(this, QStringLiteral("存放备份文件的目标文件夹不存在，请重新选择！"), QStringLiteral("请检查"));
        PathSearchBtn->setFocus();
        return;
    }
    if (refuseQuoteOrSpace(this, folder))
        return;
    if (!kv::ask(this, QStringLiteral("确实要开始备份数据吗？")))
        return;

    // The stored time box scales this backup's progress; the typed one is
    // kept for the next backups. The dump is waited for until it ends.
    BackupSettings stored;
    QSqlError readError;
    if (!readBackupSettings(m_db, &stored, &readError)) {
        kv::error(this, failureText(QStringLiteral("数据备份失败，读不到备份设置！"), readError));
        return;
    }
    // The box takes at most six digits, so the largest value, 999999, fits an int. With 6 stored
    // and 20 typed, this run's progress is scaled to 6 and 20 goes to recordManualBackup.
    const int typed = Edttime->text().trimmed().toInt();
    WaitCursor cursor;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // Must come before the dump: the event loop keeps turning while it runs, and a second click on
    // the backup button would otherwise start another dump inside this one.
    setBusy(true);
    QString file;
    QString err;
    QString failure;
    // Recording is tried only after the dump has succeeded, so a failed dump records nothing. Both
    // kinds of failure end in `failure`, whose being empty is the sign of success below.
    if (!backupInto(m_cfg, folder, stored.backupSeconds(),
                    windowWatch(this, ProgressBar1, QStringLiteral("数据备份"), safetyCapSecs()), &file, &err))
        failure = failureText(kBackupFailedText, err);
    else if (const kv::db::Outcome recorded = recordManualBackup(m_db, folder, QDateTime::currentDateTime(), typed);
             !recorded.ok())
        failure = failureText(recorded);
    setBusy(false);
    if (!failure.isEmpty()) {
        // The wait cursor goes before the message box opens, so the operator does not answer it
        // under a busy cursor.
        cursor.restore();
        ProgressBar1->setVisible(false);
        kv::error(this, failure);
        return;
    }
    kv::db::reopen(m_db);
    // A run longer than its time box leaves the bar in the moving state, range 0 to 0; the range
    // has to be set again before 100 can show as full.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(100);
    cursor.restore();
    // Set only once dump and record have both succeeded, so backupFile() does not name the file of
    // a failed attempt.
    m_file = file;
    kv::info(this, QStringLiteral("数据在服务器电脑中已成功备份为\r\r〖") + file + QStringLiteral("〗文件！"));
    accept();
}

void Tfrmdatabackup::BtnBackUp_SetClick()
{
    // The settings window opens only after the administrator gate has let the operator through.
    if (!AdminPasswordGate(this, m_db, kRefuseBackupSettings))
        return;
    Tfrmdatabackup_set w(m_db, this);
    if (w.exec() == QDialog::Accepted) {
        // The folder just saved is the one a backup here now uses.
        BackupSettings s;
        // If this read fails, the folder shown before stays and no message appears, since the
        // settings themselves were accepted.
        if (readBackupSettings(m_db, &s))
            BackPathEdt->setText(s.folder());
    }
}

bool RunAutoBackup(QWidget *parent, const QSqlDatabase &db)
{
    return RunAutoBackup(parent, db, DbToolConfig::forConnection(db));
}

// No progress bar is passed, yet the watch still asks after the default safety cap whether to keep
// waiting. False with an empty `err` is not shown as a failure: the caller gets false and the
// operator sees nothing.
bool RunAutoBackup(QWidget *parent, const QSqlDatabase &db, const DbToolConfig &cfg)
{
    if (!db.isOpen())
        return false;
    WaitCursor cursor;
    QString err;
    if (AutoBackup(db, cfg, windowWatch(parent, nullptr, QStringLiteral("数据备份")), nullptr, &err))
        return true;
    cursor.restore();
    if (!err.isEmpty())
        kv::error(parent, err);
    return false;
}

void BackupOfferAtExit(QWidget *parent, const QSqlDatabase &db)
{
    BackupOfferAtExit(parent, db, DbToolConfig::forConnection(db));
}

// Returns without a word when the database is closed, its connection is lost, or the hint is
// switched off. The result of RunAutoBackup is not used, because its error has already been shown
// and the exit does not depend on it.
void BackupOfferAtExit(QWidget *parent, const QSqlDatabase &db, const DbToolConfig &cfg)
{
    if (!db.isOpen())
        return;
    BackupSettings s;
    QSqlError err;
    if (!readBackupSettings(db, &s, &err)) {
        // Without the database there is nothing to back up; the main
        // window's status already says that it is gone.
        if (!kv::db::isConnectionLost(err) && !kv::db::isConnectionLostText(err.text()))
            kv::error(parent, failureText(QStringLiteral("读不到备份设置，退出前没有备份数据！"), err));
        return;
    }
    if (!s.exitBackHint)
        return;
    if (kv::ask(parent, QStringLiteral("您确实要备份数据吗？备份数据将存放\r\r在〖") + s.folder()
                            + QStringLiteral("〗中！")))
        RunAutoBackup(parent, db, cfg);
}

} // namespace kvs
