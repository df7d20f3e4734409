/*
 * Builds the member panel and the function keys shared by the windows derived from this dialog.
 * The value labels stay reachable through public pointers, and GroupBox1 is not put in a layout
 * here, so the derived constructor has to place it. F5 and F6 go through virtual methods, which
 * leaves their effect to the derived window, while F4 rejects the dialog.
 */
#include "client/sales/MemberBillForm.h"

#include "client/sales/SalesWidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QShortcut>

#include <functional>

TMemberBillForm::TMemberBillForm(QWidget *parent) : QDialog(parent)
{
    GroupBox1 = new QGroupBox(QStringLiteral("会员信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(GroupBox1);
    using kv::sales::valueLabel;
    Lblhykh = valueLabel(GroupBox1, "Lblhykh");
    Lblhyname = valueLabel(GroupBox1, "Lblhyname");
    Lblzkk = valueLabel(GroupBox1, "Lblzkk");
    Lblhyzk = valueLabel(GroupBox1, "Lblhyzk");
    Lblczk = valueLabel(GroupBox1, "Lblczk");
    Lblknye = valueLabel(GroupBox1, "Lblknye");
    Lblljxf = valueLabel(GroupBox1, "Lblljxf");
    Lblxfcs = valueLabel(GroupBox1, "Lblxfcs");
    kv::sales::addCaptioned(g, GroupBox1,
                            {{"会员卡号：", Lblhykh}, {"会员姓名：", Lblhyname}, {"折 扣 卡：", Lblzkk},
                             {"会员折扣：", Lblhyzk}, {"储 值 卡：", Lblczk}, {"卡内余额：", Lblknye},
                             {"累计消费：", Lblljxf}, {"消费次数：", Lblxfcs}},
                            4);
    // Finds the balance's caption by its place: with 4 pairs a row, pair index 5 falls in row 1,
    // caption column 2. Reordering the pairs above would rename another caption.
    Lblye_jf = qobject_cast<QLabel *>(g->itemAtPosition(1, 2)->widget());
    Lblye_jf->setObjectName(QStringLiteral("Lblye_jf"));
    // Shortcuts come before the focused control's own use of a key (F4
    // opens a combo box's list).
    const std::pair<Qt::Key, std::function<void()>> keys[] = {
        {Qt::Key_F5, [this] { savePressed(); }}, {Qt::Key_F6, [this] { printPressed(); }}, {Qt::Key_F4, [this] { reject(); }}};
    for (const auto &k : keys)
        connect(new QShortcut(QKeySequence(k.first), this), &QShortcut::activated, this, k.second);
}

