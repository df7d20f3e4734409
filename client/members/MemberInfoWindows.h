#pragma once
// Windows that show one member's data and change nothing: the points
// history (Tfrmhyjfinfo), the account summary (Tfrmhybillinfo) and the two
// photo viewers (Tfrmviewphoto, Tfrmviewmemberphoto). Their openers fill
// them (the history's grid, the summary's labels, the viewer's picture).
#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;
class QToolButton;

namespace kv {
class DataGrid;
}

class Tfrmhyjfinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyjfinfo(QWidget *parent = nullptr);

    kv::DataGrid *DBGridEh1 = nullptr;
    QToolButton *TBtnExport = nullptr;
    QToolButton *TBtnPrint = nullptr;
    QToolButton *TBtnClose = nullptr;

public slots:
    void FormClose();
    void TBtnExportClick();
    void TBtnPrintClick();
    void TBtnCloseClick() { reject(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;
};

class Tfrmhybillinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhybillinfo(QWidget *parent = nullptr);

    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblsex = nullptr, *Lblzkklx = nullptr, *Lblczklx = nullptr,
           *Lbljcklx = nullptr, *Lblhyzt = nullptr, *Lblljczje = nullptr, *Lblljczcs = nullptr, *Lblljxfje = nullptr,
           *Lblljxfcs = nullptr, *Lblsycs = nullptr, *Lblhyjf = nullptr, *Lblknye = nullptr, *Lblzhxfsj = nullptr;
    QPushButton *Btnexit = nullptr;

public slots:
    void BtnexitClick() { reject(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A picture shown as large as the window allows, in proportion. The opener
// puts the picture into Image1 (setPicture, or QLabel::setPixmap before
// showing); a click on it or Esc closes the window.
class TPhotoViewer : public QDialog {
    Q_OBJECT
public:
    QLabel *Image1 = nullptr;
    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }

public slots:
    void Image1Click() { reject(); }

protected:
    TPhotoViewer(QWidget *parent, const QSize &clientSize, bool resizable);
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rescale();
    QPixmap m_picture;
};

// "查看大图" of the member add and edit window: 611 x 462, resizable.
class Tfrmviewphoto : public TPhotoViewer {
    Q_OBJECT
public:
    explicit Tfrmviewphoto(QWidget *parent = nullptr);
};

// "会员照片大图" of the main window: 578 x 402, fixed.
class Tfrmviewmemberphoto : public TPhotoViewer {
    Q_OBJECT
public:
    explicit Tfrmviewmemberphoto(QWidget *parent = nullptr);
};
