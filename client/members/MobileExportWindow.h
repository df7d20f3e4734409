#pragma once
// The mobile-number export (Tfrmhygl_exportmobile, "导出会员手机号码到文本
// (TXT)文件"): the set of members, the comparison of points, the format,
// and the text file chosen in a save dialog.
#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tfrmhygl_exportmobile : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhygl_exportmobile(QWidget *parent = nullptr);

    QRadioButton *Rad1 = nullptr, *Rad2 = nullptr, *Rad3 = nullptr, *Rad4 = nullptr;
    QComboBox *Cmbjftj = nullptr;
    QLineEdit *Edtvalue = nullptr;
    QComboBox *CmbExporttype = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *Btnok = nullptr;

    // Replaces the save dialog (tests); an empty function restores it.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

public slots:
    void FormShow();
    void CancelBtnClick() { reject(); }
    void BtnokClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_shown = false;
};
