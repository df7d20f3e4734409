#pragma once
// The member import window (Tfrmhygl_in_excel, "会员资料外部Excel导入"):
// chooses the workbook, shows its row count, checks and imports it, and
// opens the shipped template workbook.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class Tfrmhygl_in_excel : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhygl_in_excel(QWidget *parent = nullptr);

    QLineEdit *Edtexcelpath = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QPushButton *Btnok = nullptr;
    QPushButton *Btnexit = nullptr;
    QPushButton *BtnOpen = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Lblhint = nullptr;
    QLabel *Lblhint_1 = nullptr;
    QLabel *Lblcount = nullptr;

    // Replaces the open dialog (tests); an empty function restores it.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);
    // The template shipped beside the program.
    static QString templatePath();

public slots:
    void FormShow();
    void BitBtn1Click();
    void BtnOpenClick();
    void BtnokClick();
    void BtnexitClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_shown = false;
};
