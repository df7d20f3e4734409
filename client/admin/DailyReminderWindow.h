#pragma once
// The daily reminders (Tfrmmrsjtx_alert, "每日提醒"): events due today,
// expired cards, low balances and uses, birthdays ahead, with the Excel and
// mobile-number exports (Tfrmmrsjtx_alert_exportmobile, "手机导出格式").
// The lists are in DailyReminders.h.
//
// At start-up one window is created without showing it; the main window's
// one-shot timer shows it once, when baseset.mrsjtx_alert is on and the
// logged-in operator holds the right xtgl_mrtx (else nothing is shown). The
// menu opens a window of its own.
//
// The four lists are read on a connection of their own, away from the
// window's thread: the window shows at once and each page fills in when
// its rows have been read.
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kv {
class DataGrid;
class ReadThread;
namespace admin {
struct Statement;
}
}

class Tfrmmrsjtx_alert : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmmrsjtx_alert(QWidget *parent = nullptr);
    ~Tfrmmrsjtx_alert() override;

    // The date the lists are drawn up for (today unless a test sets it
    // before the window is shown).
    QDate Today = QDate::currentDate();

    QTabWidget *PageControl1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;   // 每日事件提醒
    kv::DataGrid *DBGridEh2 = nullptr;   // 会员到期提醒
    kv::DataGrid *DBGridEh3 = nullptr;   // 会员卡余额(次数)不足提醒
    kv::DataGrid *DBGridEh4 = nullptr;   // 会员生日提醒
    QCheckBox *Chkmrtx_alert = nullptr;
    QLabel *Lblknye = nullptr;
    QLineEdit *Edtknye = nullptr;
    QLabel *Lblsycs = nullptr;
    QLineEdit *Edtsycs = nullptr;
    QLabel *Lblsrtx1 = nullptr;
    QLineEdit *Edtsrtx_ts = nullptr;
    QLabel *Lblsrtx2 = nullptr;
    QPushButton *Btnexportmobile = nullptr;
    QPushButton *Btnexportexcel = nullptr;
    QPushButton *Btnexit = nullptr;

    kv::DataGrid *activeGrid() const;
    // Re-runs one page's list (0..3) in the background (false for another
    // page number); a failed read is shown when it comes back.
    bool openPage(int page);
    // A page's list is still being read.
    bool isReading() const;

public slots:
    void FormShow();
    void FormClose();
    void PageControl1Change();
    void EdtknyeChange();
    void EdtsycsChange();
    void Edtsrtx_tsChange();
    void BtnexportexcelClick();
    void BtnexportmobileClick();
    void BtnexitClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kv::DataGrid *gridOf(int page) const;
    void readPage(int page, const kv::admin::Statement &statement);
    void pageFailed(int page, const QString &error);
    std::unique_ptr<kv::ReadThread> m_reads;
    int m_reading[4] = {0, 0, 0, 0}; // the read of each page, 0 when none
    bool m_shown = false;
    bool m_closed = false;
};

// The window on screen (the start-up one or the menu's), else null.
extern Tfrmmrsjtx_alert *frmmrsjtx_alert;

class Tfrmmrsjtx_alert_exportmobile : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmmrsjtx_alert_exportmobile(Tfrmmrsjtx_alert *reminders, QWidget *parent = nullptr);

    QComboBox *Cmbformat = nullptr;      // 导出格式
    QPushButton *Btnok = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The save dialog (tests replace it; an empty function restores it).
    // Returns the chosen name, empty when cancelled.
    static void setFileChooser(std::function<QString(QWidget *parent)> chooser);

public slots:
    void FormShow() { Cmbformat->setCurrentIndex(0); }
    void BtnokClick();
    void CancelBtnClick() { reject(); }

private:
    Tfrmmrsjtx_alert *m_reminders;
};

namespace kv::admin {

// Creates the start-up window and lets the main window's one-shot timer
// show it (start-up, after the main window).
void createDailyReminderWindow();
// What the timer does: shows the start-up window modally and frees it when
// the setting is on, the operator holds xtgl_mrtx and it is not showing
// already; true when it was shown. Nothing once it has been shown.
bool showDailyRemindersAtStart(QWidget *owner);
// The start-up window while it exists (tests).
Tfrmmrsjtx_alert *startupDailyReminderWindow();

} // namespace kv::admin
