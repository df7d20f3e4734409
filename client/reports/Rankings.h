#pragma once
// The five rankings: the top N of one grouped sum, largest first, over all
// records (N from the box) or over a span of days and the filter fields
// (always the top 10).
#include "client/reports/QueryFrame.h"
#include "client/reports/RankingDefs.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::reports {

class RankingWindow : public QDialog {
    Q_OBJECT
public:
    explicit RankingWindow(const RankingDef &def, QWidget *parent = nullptr);

    QueryList *list() const { return m_list; }
    // Ranks all records, first n.
    bool rank(int n, QString *error = nullptr);
    // Ranks the records of the filter's condition, first 10.
    bool rankFiltered(const Condition &condition, QString *error = nullptr);
    FieldSearchDialog *makeSearchDialog();

    QPushButton *BtnSearch = nullptr, *BtnRefresh = nullptr, *BtnExcel = nullptr, *BtnPrint = nullptr,
                *BtnClose = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EdtIndex = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;

public Q_SLOTS:
    void FormShow();
    void FormClose();
    void EdtIndexChange();
    void EdtIndexExit();
    void BtnSearchClick();
    void BtnRefreshClick() { FormShow(); }
    void BtnExcelClick();
    void BtnPrintClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RankingDef m_def;
    QueryList *m_list = nullptr;
    bool m_shown = false;
};

} // namespace kv::reports

class Tfrmspxfsl_index : public kv::reports::RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmspxfsl_index(QWidget *parent = nullptr)
        : RankingWindow(kv::reports::goodsSoldRanking(), parent) {}
};
class Tfrmhyxfje_index : public kv::reports::RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmhyxfje_index(QWidget *parent = nullptr)
        : RankingWindow(kv::reports::memberSpendingRanking(), parent) {}
};
class Tfrmspdhsl_index : public kv::reports::RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmspdhsl_index(QWidget *parent = nullptr)
        : RankingWindow(kv::reports::giftsExchangedRanking(), parent) {}
};
class Tfrmhyjfdh_index : public kv::reports::RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmhyjfdh_index(QWidget *parent = nullptr)
        : RankingWindow(kv::reports::memberPointsRanking(), parent) {}
};
class Tfrmhyljcz_index : public kv::reports::RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmhyljcz_index(QWidget *parent = nullptr)
        : RankingWindow(kv::reports::memberTopUpRanking(), parent) {}
};
