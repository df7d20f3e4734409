#pragma once
// The gift import (Tfrmlpset_in_excel, "兑换商品资料导入"): gifts from the
// first worksheet of an .xls or .xlsx workbook, checked row by row, then
// written in one transaction.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class Tfrmlpset_in_excel : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlpset_in_excel(QWidget *parent = nullptr);

    QLineEdit *Edtexcelpath = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QPushButton *BtnOpen = nullptr;
    QLabel *Lblhint = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Lblhint_1 = nullptr, *Lblcount = nullptr;
    QPushButton *Btnok = nullptr, *Btnexit = nullptr;

    // The example workbook beside the program.
    static QString templateFileName();

    // Replaceable parts (tests): the file dialog and the shell's opener.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);
    using FileOpener = std::function<bool(const QString &path)>;
    static void setFileOpener(FileOpener opener);

    // Takes `path` as the chosen workbook: shows it and its row count.
    void chooseFile(const QString &path);

    // True while an import runs.
    bool busy() const { return m_busy; }

public slots:
    void FormShow();
    void BitBtn1Click();
    void BtnOpenClick();
    void BtnokClick();
    void BtnexitClick() { reject(); }
    // Esc and the close box do nothing while an import runs.
    void reject() override;

private:
    void setBusy(bool busy);
    bool m_busy = false;
};
