/*
 * Lets the operator view and change the automatic-backup settings kept in the database. The
 * constructor builds the widgets and wires the buttons, and FormShow fills them from the stored
 * settings. Edits live only in the widgets until BtnSaveClick writes them through m_db, so leaving
 * by the exit button discards them.
 */
#include "server/BackupSetWindow.h"

#include "common/MessageBox.h"
#include "server/Backup.h"
#include "server/BackupUi.h"
#include "server/DailyBackup.h"
#include "server/ServerErrors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kvs {

Tfrmdatabackup_set::Tfrmdatabackup_set(const QSqlDatabase &db, QWidget *parent) : DbMenuDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("自动备份参数设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("数据备份文件存放路径："), group), 0, 0, 1, 3);
    BackPathEdt = new QLineEdit(group);
    // Not typed by hand: the path comes from the stored settings or from the folder chooser.
    BackPathEdt->setReadOnly(true);
    BackPathEdt->setMinimumWidth(300);
    grid->addWidget(BackPathEdt, 1, 0, 1, 2);
    PathSearchBtn = new QPushButton(QStringLiteral("选择路径(&S)"), group);
    PathSearchBtn->setToolTip(QStringLiteral("选择备份数据存放位置"));
    grid->addWidget(PathSearchBtn, 1, 2);
    Chk_AutoBackUp = new QCheckBox(QStringLiteral("每次退出系统时，提示备份数据。"), group);
    grid->addWidget(Chk_AutoBackUp, 2, 0, 1, 3);
    Chk_BackUP1 = new QCheckBox(QStringLiteral("每天自动备份时间："), group);
    grid->addWidget(Chk_BackUP1, 3, 0);
    DT_BackUp1 = new QTimeEdit(group);
    DT_BackUp1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(DT_BackUp1, 3, 1);
    grid->setColumnStretch(1, 1);
    lay->addWidget(group);

    auto *buttons = new QHBoxLayout;
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnExit);
    lay->addLayout(buttons);

    connect(PathSearchBtn, &QPushButton::clicked, this, &Tfrmdatabackup_set::PathSearchBtnClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmdatabackup_set::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Must follow the layout code, since the size hint is computed from the widgets already added.
    setFixedSize(sizeHint());
}

void Tfrmdatabackup_set::FormShow()
{
    BackupSettings s;
    QSqlError err;
    // Reads into a local first, so a failed read leaves the widgets as they were.
    if (!readBackupSettings(m_db, &s, &err)) {
        kv::error(this, failureText(QStringLiteral("读取自动备份参数失败！"), err));
        return;
    }
    BackPathEdt->setText(s.folder());
    Chk_AutoBackUp->setChecked(s.exitBackHint);
    Chk_BackUP1->setChecked(s.autoBackup);
    const QTime t = parseBackupTime(s.autoBackupTime);
    // An unreadable stored time is replaced by the present one: opened at 14:30:05, the field
    // shows 14:30:05, and saving then stores that.
    DT_BackUp1->setTime(t.isValid() ? t : QTime::currentTime());
}

void Tfrmdatabackup_set::PathSearchBtnClick()
{
    const QString dir = pickBackupFolder(this, BackPathEdt->text());
    // An empty result keeps the path already shown.
    if (!dir.isEmpty())
        BackPathEdt->setText(dir);
}

void Tfrmdatabackup_set::BtnSaveClick()
{
    // Trimmed before the check, so blanks around the path are neither tested nor saved.
    const QString folder = BackPathEdt->text().trimmed();
    if (refuseQuoteOrSpace(this, folder))
        return;
    // The time is passed on even when the daily backup is unticked.
    const kv::db::Outcome saved = saveAutoBackupSettings(m_db, folder, Chk_AutoBackUp->isChecked(),
                                                         Chk_BackUP1->isChecked(),
                                                         DT_BackUp1->time().toString(QStringLiteral("HH:mm:ss")));
    if (!saved.ok()) {
        kv::error(this, failureText(saved));
        // The window stays open with the entries intact, so the operator can try again.
        return;
    }
    kv::info(this, QStringLiteral("自动备份参数设置成功！"));
    accept();
}

} // namespace kvs
