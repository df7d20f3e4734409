#pragma once
// The member grid's settings windows: the shown fields
// (Tfrmhyglfieldviewset) and the frozen leading columns
// (Tfrmhyzl_gird_frozenCols). Both act on the member window frmhygl.
#include <QDialog>

class QListWidget;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv {
class DataGrid;
}

class Tfrmhyglfieldviewset : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyglfieldviewset(QWidget *parent = nullptr);

    QListWidget *ListBox1 = nullptr;  // shown fields
    QListWidget *CheckList = nullptr; // hidden fields, with check boxes
    QToolButton *BitBtn1 = nullptr;
    QToolButton *BitBtn2 = nullptr;
    QPushButton *Btnok = nullptr;
    QPushButton *Btnclose = nullptr;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void ListBox1DblClick() { BitBtn2Click(); }
    void SubMenu_Select_allClick() { checkAll(true); }
    void SubMenu_UnSelect_allClick() { checkAll(false); }
    void BtnokClick();
    void BtncloseClick() { reject(); }

private:
    void checkAll(bool on);
};

class Tfrmhyzl_gird_frozenCols : public QDialog {
    Q_OBJECT
public:
    // `grid`: the member grid whose leading columns are frozen.
    explicit Tfrmhyzl_gird_frozenCols(kv::DataGrid *grid, QWidget *parent = nullptr);

    QLineEdit *Edtdjls = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;

public slots:
    void BtnSaveClick();
    void BtnExitClick() { reject(); }
    void EdtdjlsExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kv::DataGrid *m_grid;
};
