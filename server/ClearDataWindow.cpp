/*
 * Builds the window that deletes chosen kinds of business data and runs the deletion. One table in
 * the constructor fixes the step order, and that index ties each check box to its flag in choice()
 * and to the step handed to clearBusinessData(). A press of the clear button passes through a
 * confirmation, a count of connected clients and, when there are some, a second confirmation
 * before any data is touched. OpenClearDataWindow() puts the administrator's password in front of
 * all this.
 */
#include "server/ClearDataWindow.h"

#include "common/MessageBox.h"
#include "server/AdminGate.h"
#include "server/BackupUi.h"
#include "server/Restore.h"
#include "server/ServerErrors.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvs {

Tfrmdataclearall::Tfrmdataclearall(const QSqlDatabase &db, QWidget *parent) : DbMenuDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("数据初始化"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    struct Def {
        QCheckBox **box;
        const char16_t *caption;
    };
    // The position in this table is the step number: the first kRangedClearSteps entries land
    // beside the dates, the rest in the other group. Moving an entry makes its box set another
    // step's flag, so the order must match the one clearBusinessData() expects.
    const Def defs[ClearStepCount] = {
        {&Chkhyjfdh, u"清除会员积分兑换数据"},
        {&Chkhyjfchange, u"清除会员积分变化数据"},
        {&Chkhyxf, u"清除会员消费数据"},
        {&Chkhycz, u"清除会员充值记录      "},
        {&Chkshouzhi, u"清除收支金额数据"},
        {&Chkcgrk, u"清除采购入库数据 "},
        {&Chkcgth, u"清除采购退货数据"},
        {&Chkdhspinfo, u"清除兑换商品资料数据"},
        {&Chkhyxxinfo, u"清除会员资料数据"},
        {&Chkghsinfo, u"清除供货商资料数据"},
        {&Chkspzlinfo, u"清除商品资料数据"},
        {&Chkhyzyinfo, u"清除会员职业设置数据"},
        {&Chksjtxinfo, u"清除事件提醒信息数据"},
        {&Chkhyzjlxinfo, u"清除会员证件类型设置数据"},
        {&Chksplbinfo, u"清除商品类别信息数据"},
        {&Chkxqahinfo, u"清除会员兴趣爱好设置数据"},
    };

    auto *lay = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    auto *ranged = new QGroupBox(this);
    auto *rangedLay = new QVBoxLayout(ranged);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("从："), ranged));
    DTP_From = new QDateEdit(ranged);
    DTP_To = new QDateEdit(ranged);
    for (QDateEdit *d : {DTP_From, DTP_To}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    dates->addWidget(DTP_From);
    dates->addWidget(new QLabel(QStringLiteral("到"), ranged));
    dates->addWidget(DTP_To);
    dates->addStretch();
    rangedLay->addLayout(dates);
    auto *whole = new QGroupBox(this);
    auto *wholeGrid = new QGridLayout(whole);
    for (int i = 0; i < ClearStepCount; ++i) {
        // The window is only the first parent; adding the box to a group's layout hands it to that
        // group.
        auto *b = new QCheckBox(QString::fromUtf16(defs[i].caption), this);
        *defs[i].box = b;
        m_boxes[size_t(i)] = b;
        if (i < kRangedClearSteps)
            rangedLay->addWidget(b);
        else
            wholeGrid->addWidget(b, (i - kRangedClearSteps) / 2, (i - kRangedClearSteps) % 2);
    }
    rangedLay->addStretch();
    // The stretch goes to the row below the last box. With seven ranged steps of sixteen, nine
    // boxes fill rows 0 to 4, and (16 - 7 + 1) / 2 gives row 5.
    wholeGrid->setRowStretch((ClearStepCount - kRangedClearSteps + 1) / 2, 1);
    columns->addWidget(ranged);
    columns->addWidget(whole, 1);
    lay->addLayout(columns);

    auto *tip = new QLabel(QStringLiteral("提示：数据清除前，最好先备份一下数据，以免误删数据！"), this);
    tip->setStyleSheet(QStringLiteral("color: red;"));
    lay->addWidget(tip);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, ClearStepCount);
    ProgressBar1->setVisible(false);
    lay->addWidget(ProgressBar1);

    auto *buttons = new QHBoxLayout;
    BtnInvert = new QPushButton(QStringLiteral("反选(&S)"), this);
    BtnClear = new QPushButton(QStringLiteral("数据清除(&C)"), this);
    BtnExit = new QPushButton(QStringLiteral("取消退出(&X)"), this);
    buttons->addWidget(BtnInvert);
    buttons->addStretch();
    buttons->addWidget(BtnClear);
    buttons->addWidget(BtnExit);
    lay->addLayout(buttons);

    connect(BtnInvert, &QPushButton::clicked, this, &Tfrmdataclearall::BtnInvertClick);
    connect(BtnClear, &QPushButton::clicked, this, &Tfrmdataclearall::BtnClearClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
    // Comes last because the hint is worked out from the finished layout.
    setFixedSize(sizeHint());
}

void Tfrmdataclearall::FormShow()
{
    const QDate today = QDate::currentDate();
    // Opened on 31 March, the range runs from 1 March to 31 March.
    DTP_From->setDate(today.addDays(-30));
    DTP_To->setDate(today);
}

ClearChoice Tfrmdataclearall::choice() const
{
    ClearChoice c{};
    for (int i = 0; i < ClearStepCount; ++i)
        c[size_t(i)] = m_boxes[size_t(i)]->isChecked();
    return c;
}

// Boxes start unchecked, so the first press in a fresh window selects all of them.
void Tfrmdataclearall::BtnInvertClick()
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(!b->isChecked());
}

void Tfrmdataclearall::BtnClearClick()
{
    if (!kv::ask(this, QStringLiteral("确实要将上述选定的数据清除吗？")))
        return;
    QString err;
    const int clients = connectedClientCount(m_db, &err);
    // A negative count means the clients could not be read, which differs from zero: the clearing
    // stops here with the reason from `err`.
    if (clients < 0) {
        kv::error(this, failureText(QStringLiteral("数据清除没有开始，读不到已连接的客户机！"), err));
        return;
    }
    if (clients > 0
        && !kv::ask(this, QStringLiteral("当前有%1台客户机与服务器连接着，客户机可能正在使用这些数据。\r\r"
                                         "确实要现在清除数据吗？")
                              .arg(clients)))
        return;

    WaitCursor cursor;
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    const kv::db::Outcome cleared = clearBusinessData(m_db, choice(), DTP_From->date(), DTP_To->date(),
                                                      [this](int step) { ProgressBar1->setValue(step); });
    // The normal pointer has to be back before either message box opens.
    cursor.restore();
    if (!cleared.ok()) {
        ProgressBar1->setVisible(false);
        kv::error(this, failureText(kClearFailedText, cleared.error()));
        // The window stays open with its boxes and dates as they were, so the user can try again.
        return;
    }
    kv::info(this, QStringLiteral("数据清除成功！"));
    accept();
}

void OpenClearDataWindow(QWidget *parent, const QSqlDatabase &db)
{
    if (!AdminPasswordGate(parent, db, kRefuseClear))
        return;
    Tfrmdataclearall w(db, parent);
    // Blocks until accept() or reject(), so the window can live on the stack.
    w.exec();
}

} // namespace kvs
