#pragma once
// The count-card use window Tfrmhyxf_jck ("计次卡消费"): books uses of a
// count card as one bill (CardPostings.h: postCountUse), prints the
// count-card receipt after the commit and closes. Its member labels are
// filled by the opener (CardPassword.h: fillCountUseLabels). F8 tops the
// card up without leaving the window.
#include <QDialog>

namespace kv::sales {
struct MemberCard;
}

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmhyxf_jck : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxf_jck(QWidget *parent = nullptr);

    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblsex = nullptr, *Lblljczcs = nullptr, *Lbljck = nullptr,
           *Lblhyzt = nullptr, *Lblsycs = nullptr, *Lblxfcs = nullptr, *Lblxfdh = nullptr;
    QLineEdit *Edtxfcs = nullptr;
    QComboBox *Edtjfcs = nullptr;
    QLineEdit *Edtmemo = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *Btnok = nullptr, *Btnexit = nullptr, *Btnchongzhi = nullptr;

    bool posted() const { return m_posted; }

public slots:
    void FormShow();
    bool EdtxfcsExit();
    bool EdtjfcsExit();
    void BtnokClick();
    void BtnchongzhiClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The member's uses, visits, top-ups and state as stored.
    void showStoredMember();
    void showMember(const kv::sales::MemberCard &m);
    bool m_shown = false;
    bool m_posted = false;
};
