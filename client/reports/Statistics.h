#pragma once
// Shift statistics (the logged-in operator's own records of a period) and
// overall statistics (whole days, one operator or all): the bills or goods
// lines, top-ups and other income and expense of the period, and the eight
// money figures.
#include "client/reports/QueryFrame.h"
#include "client/reports/StatisticsReads.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QVBoxLayout;

namespace kv::reports {

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    StatisticsWindow(bool overall, QWidget *parent = nullptr);

    // The period of the queries, both ends included.
    virtual QString periodStart() const = 0;
    virtual QString periodEnd() const = 0;
    // The operator of the queries; empty: all.
    virtual QString periodOperator() const = 0;

    QueryList *pageList(int page) const { return m_lists.value(page); }
    // Widens the window, up to `maxWidth`, until its lists show every column
    // whole (the operator's, the last one, among them); done when it first
    // shows, up to the screen's width.
    void fitColumns(int maxWidth);
    const ShiftFigures &figures() const { return m_figures; }
    // The summary page's figures are being read ("统计中…" in their labels).
    bool figuresPending() const;
    // Waits for them on the window's thread (the printouts need them).
    void waitForFigures();

    QTabWidget *PageControl1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr, *DBGridEh3 = nullptr;
    QLabel *Lblxjxf = nullptr, *Lblczkxf = nullptr, *Lblhjxf = nullptr, *Lblhycz = nullptr, *Lblqtsr = nullptr,
           *Lblqtzc = nullptr, *Lblshouru = nullptr, *Lblmoney = nullptr;
    QLabel *Lblczy = nullptr;
    QPushButton *BtnSearch = nullptr, *BtnPrint = nullptr, *BtnClose = nullptr;

public Q_SLOTS:
    // Reads the active page.
    void PageControl1Change();
    virtual void BtnPrintClick() = 0;
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    virtual void FormShow() = 0;
    // Refreshes the summary page's own labels (period, operator).
    virtual void summaryLabels() = 0;
    QWidget *buildSummaryPage(const QString &title, QLabel *periodLabel, const QString &periodCaption,
                              const QStringList &notes);
    // The buttons after the window's pickers in `top`, the page control and
    // its three grid pages (the first one the window's own).
    void assemble(QVBoxLayout *root, QHBoxLayout *top, const QString &searchText, const QString &firstPage,
                  const QueryDef &first);
    void addGridPage(kv::DataGrid *&grid, const char *name, const QString &title, const QueryDef &def);
    // Prints a grid page: the page's empty message, else its grid with
    // `title` and the period line.
    void printGridPage(const QStringList &emptyMessages, const QStringList &titles, const QString &periodText,
                       const QString &operatorText);

    QList<QLabel *> figureLabels() const;
    void showFigures();

    QList<QueryList *> m_lists;
    kv::ReadThread *m_reads = nullptr;
    int m_figuresTicket = 0;
    ShiftFigures m_figures;
    bool m_overall;
    bool m_shown = false;
};

} // namespace kv::reports

// 交班统计
class Tfrmjbtj : public kv::reports::StatisticsWindow {
    Q_OBJECT
public:
    explicit Tfrmjbtj(QWidget *parent = nullptr);
    QString periodStart() const override;
    QString periodEnd() const override;
    QString periodOperator() const override;
    // The shift receipt with the figures of the last summary refresh.
    kv::report::Report shiftReceipt() const;

    QDateEdit *DatePicker1 = nullptr, *DatePicker2 = nullptr;
    QTimeEdit *TimePicker1 = nullptr, *TimePicker2 = nullptr;
    QLabel *Lbljbsj = nullptr;
    QCheckBox *CheckBox1 = nullptr;

public Q_SLOTS:
    void BtnPrintClick() override;

protected:
    void FormShow() override;
    void summaryLabels() override;
};

// 综合统计
class Tfrmzhtj : public kv::reports::StatisticsWindow {
    Q_OBJECT
public:
    explicit Tfrmzhtj(QWidget *parent = nullptr);
    QString periodStart() const override;
    QString periodEnd() const override;
    QString periodOperator() const override;
    // report/zhtj.rmf with the figures of the last summary refresh (null:
    // the file is missing, the operator was told).
    std::unique_ptr<kv::report::Report> summaryReport();

    QDateEdit *DTP1 = nullptr, *DTP2 = nullptr;
    QComboBox *Cmbczy = nullptr;
    QLabel *Lbltjsj = nullptr;

public Q_SLOTS:
    void BtnPrintClick() override;

protected:
    void FormShow() override;
    void summaryLabels() override;
};
