/*
 * Declares two dialogs with public widgets and slots, so that other code can fill the boxes and
 * call the same slots that the buttons trigger. Both load their values once, on first show.
 */
#pragma once
// The settings windows: system settings (Tfrmsystemset, "系统参数设置") with
// its receipt, other and IC card pages, each saving only its own columns, and
// the company information (Tfrmgsxx, "公司信息修改").
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The widgets are children of the dialog and are deleted by Qt with it; the pointers are set by
// the constructor and not owned separately.
class Tfrmsystemset : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsystemset(QWidget *parent = nullptr);
    ~Tfrmsystemset() override;

    // The installed printers and the default one (tests replace it; an empty
    // function restores the system's list).
    struct Printers {
        QStringList names;
        // Proposed only when no printer has been saved; it need not appear in names.
        QString defaultName;
    };
    // Static, so it applies to every window filled afterwards.
    static void setPrinterSource(std::function<Printers()> source);

    QTabWidget *PageControl1 = nullptr;
    // 小票打印参数设置
    QComboBox *CmbPrinters = nullptr;
    QCheckBox *Chk_Select_Pos_Printer = nullptr;
    QLineEdit *Edttitle_1 = nullptr;
    QLineEdit *Edttitle_2 = nullptr;
    QLineEdit *Edtend_1 = nullptr;
    QLineEdit *Edtend_2 = nullptr;
    QPushButton *BtnXiaoPiao_Save = nullptr;
    QPushButton *BtnXiaoPiao_Exit = nullptr;
    // 其它参数设置
    QLineEdit *Edtsoftname = nullptr;
    QLineEdit *spid_len_Edt = nullptr;
    QCheckBox *Chk_Auto_spid = nullptr;
    QLineEdit *hyid_len_Edt = nullptr;
    QCheckBox *Chk_Auto_hykh = nullptr;
    QCheckBox *Chkxfjz_select = nullptr;
    QCheckBox *ChkIsZdsj = nullptr;
    // The selected position, 0 to 3, is what gets stored.
    QComboBox *Cmbmrtx_show_index = nullptr;
    QCheckBox *Chkmrtx_alert = nullptr;
    QPushButton *BitBtn3 = nullptr;       // 保存
    QPushButton *BitBtn4 = nullptr;       // 退出
    // IC卡设置
    QCheckBox *Chk_IC_Read = nullptr;
    // Holds COM1 to COM8; index 0 stands for COM1.
    QComboBox *Cmbckh = nullptr;
    // Editable, so read its text and not its index.
    QComboBox *Cmbbtl = nullptr;
    QPushButton *BtnTest = nullptr;
    // Disabled on loading and after a failed test, enabled by a successful one.
    QPushButton *Btn_IC_Save = nullptr;
    QPushButton *Btn_IC_Exit = nullptr;

public slots:
    void FormShow();
    void BtnXiaoPiao_SaveClick();
    void BitBtn3Click();
    void Btn_IC_SaveClick();
    void BtnTestClick();
    void Chk_IC_ReadClick();
    void spid_len_EdtExit();
    void hyid_len_EdtExit();
    // Runs its work once per window, however often it is called.
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildReceiptPage();
    QWidget *buildOtherPage();
    QWidget *buildReaderPage();
    // Set by FormShow; keeps later show events from reloading over edits.
    bool m_shown = false;
    bool m_closed = false;
};

class Tfrmgsxx : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmgsxx(QWidget *parent = nullptr);

    QLineEdit *GsNameEdt = nullptr;
    QLineEdit *FrEdt = nullptr;
    QLineEdit *PhoneEdt = nullptr;
    QLineEdit *AddressEdt = nullptr;
    QPushButton *SureBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public slots:
    void FormShow();
    void SureBtnClick();
    // Discards the edits, as nothing is stored before SureBtnClick.
    void CancelBtnClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
