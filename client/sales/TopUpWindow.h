#pragma once
// The top-up window Tfrmhychongzhi ("会员充值"): money onto a stored-value
// card or uses onto a count card, with points for the amount paid. Opened
// from the main menu (member chosen here), the main window's member view,
// the member window, the checkout (F9) and the count-card use (F8); the
// opener flags of share:: say which. Every opener gets the same posting:
// one additive update of the member by card number (CardPostings.h). The
// member is read afresh whenever one is given; after a save the lists and
// the main window's panel are brought up to date and the form clears.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::sales {
// The top-up button of the checkout (F9, `fromCheckout`) and of the
// count-card use (F8): the right hyyw_hychongzhi, the member read afresh
// and refused as a top-up refuses it, then the top-up window for it.
// True when the window was opened.
bool openTopUpFor(QWidget *owner, const QString &hykh, bool fromCheckout);
} // namespace kv::sales

class Tfrmhychongzhi : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhychongzhi(QWidget *opener = nullptr);
    ~Tfrmhychongzhi() override;

    QLineEdit *Edthykh = nullptr;
    QPushButton *Btnsearch = nullptr, *Btnclearhyxx = nullptr, *Btnchongzhiinfo = nullptr;
    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblsex = nullptr, *Lblhyzt = nullptr, *Lblczk_type = nullptr,
           *Lbljck_type = nullptr, *Lblknye = nullptr, *Lblczze = nullptr, *Lblczcs = nullptr, *Lblsycs = nullptr;
    QRadioButton *Rad_Czk = nullptr, *Rad_Jck = nullptr;
    QLabel *Label12 = nullptr, *Lblyhfs = nullptr, *Label3 = nullptr;
    QLineEdit *Edtczje = nullptr, *Edtsjcz = nullptr, *Edtbz = nullptr;
    QComboBox *Edtczjetojf = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BtnSave = nullptr, *Btnclose = nullptr;

    // Shows the member `hykh` read from the database; false when there is
    // none or the read failed (shown).
    bool loadMember(const QString &hykh);
    // The card number of the member the form tops up (empty: none).
    QString memberCard() const;

public slots:
    void FormShow();
    void EdthykhKeyPress();
    void EdtczjeChange();
    bool EdtczjeExit();
    bool EdtczjetojfExit();
    void Rad_Click();
    void BtnsearchClick();
    void BtnclearhyxxClick();
    void BtnchongzhiinfoClick();
    void BtnSaveClick();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillLevelTexts();
    QString typedCardRefusal() const;
    bool m_shown = false;
    bool m_closed = false;
};
