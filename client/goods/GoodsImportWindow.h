#pragma once
// The goods import window Tfrmspzl_in_excel ("商品资料外部EXCEL数据导入"):
// choose a workbook, check and import its first sheet (GoodsImport.h),
// open the example workbook "商品资料导入模板.xls" beside the program.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class Tfrmspzl_in_excel : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmspzl_in_excel(QWidget *parent = nullptr);

    QLineEdit *Edtexcelpath;
    QToolButton *BitBtn1;
    QLabel *Lblhint, *Lblhint_1, *Lblcount;
    QProgressBar *ProgressBar1;
    QPushButton *Btnok, *BtnExit, *BtnOpen;

    // Replaceable for tests and headless runs: the file dialog (returns the
    // chosen path, empty when cancelled) and the desktop's "open" (false
    // when the file could not be handed to a program).
    static void setFileChooser(std::function<QString(QWidget *)> chooser);
    static void setFileOpener(std::function<bool(const QString &)> opener);

public Q_SLOTS:
    void BitBtn1Click();
    void BtnokClick();
    void BtnOpenClick();

private:
    // Reads the workbook's first sheet and shows its row count; false
    // (shown) when the file cannot be read.
    bool readCount(int *lastRow);
    void resetForm();
};
