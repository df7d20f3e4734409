#pragma once
// What the member return and the bill editor share: a window over one bill
// of the member its opener names, with the member panel (card number, name,
// discount card and rate, stored-value card, balance, total spent, visits),
// the labels named for the opener to fill.
#include <QDialog>

class QGroupBox;
class QLabel;

class TMemberBillForm : public QDialog {
    Q_OBJECT
public:
    explicit TMemberBillForm(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr; // the member panel, for the window's layout
    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblzkk = nullptr, *Lblhyzk = nullptr, *Lblczk = nullptr,
           *Lblknye = nullptr, *Lblljxf = nullptr, *Lblxfcs = nullptr;
    // The balance's caption: the bill editor shows a discount-card member's
    // points there ("会员积分：").
    QLabel *Lblye_jf = nullptr;

protected:
    // F5 saves, F6 prints (where the window prints), F4 closes, wherever the
    // focus is (a combo box or date box does not take these keys for itself).
    virtual void savePressed() = 0;
    virtual void printPressed() {}
};
