#pragma once
// The perpetual calendar window (Tfrmwnl, "万年历查询"): one month calendar
// filling the window, opening on today, with the festival lists in black.
#include <QDialog>

class TDalCalendar;
class QFrame;

class Tfrmwnl : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmwnl(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    TDalCalendar *DalCalendar1 = nullptr;

public slots:
    void FormShow();
    void FormResize();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
