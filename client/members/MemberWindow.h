#pragma once
// The member window (Tfrmhygl, "会员资料"): all member records in a grid
// filtered by the category tree, and the member commands.
#include "client/members/MemberGridLayout.h"

#include "client/core/kit/report/Report.h"

#include <QDialog>
#include <QVariantList>

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace kv {
class DataGrid;
}

class Tfrmhygl : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhygl(QWidget *parent = nullptr);
    ~Tfrmhygl() override;

    void LoadTree();
    void LoadGirdView();
    // The current member's card number (empty when the list is empty).
    QString currentCard() const;
    // Re-reads the list with its filter (or search), keeping the current member.
    void reloadList();
    // The member list report (report/hyxx.fr3) filled with the listed rows;
    // null when the template is missing (the operator was told).
    std::unique_ptr<kv::report::Report> printReport();

    QGroupBox *GroupBox1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;
    QAction *TBtnAdd = nullptr, *TBtnModify = nullptr, *TBtnDelete = nullptr, *TBtnSearch = nullptr,
            *TBtnRefresh = nullptr, *TBtnPrint = nullptr, *TBtnExcel = nullptr, *TBtnInExcel = nullptr,
            *TBtnChongzhi = nullptr, *TBtnClose = nullptr;
    QToolButton *TBtnOther = nullptr;
    QMenu *PopupMenu1 = nullptr; // "其它操作"
    QMenu *PopupMenu2 = nullptr; // grid popup
    QMenu *popmenu_hysjql = nullptr; // "会员数据清零"

public slots:
    void FormShow();
    void FormClose();
    void FormResize();
    void TreeView1Change();
    void DBGridEh1DblClick(int row);
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick() { FormShow(); }
    void TBtnPrintClick();
    void TBtnExcelClick();
    void TBtnInExcelClick();
    void TBtnChongzhiClick();
    void TBtnCloseClick() { reject(); }
    void popmenu_hyztsetClick();
    void popmenu_idchangeClick();
    void popmenu_hyjfchangeClick();
    void popmenu_hymoney_inoroutClick();
    void popmenu_exportmobileClick();
    void popmenu_hyjfinfoClick();
    void popmenu_hybillinfoClick();
    // "会员数据清零": one handler per counter and scope.
    void popmenu_hyjftozero_currentmemberClick() { zeroing("popmenu_hyjftozero_currentmember"); }
    void popmenu_hyjftozero_allmemberClick() { zeroing("popmenu_hyjftozero_allmember"); }
    void popmenu_knyetozero_currentmemberClick() { zeroing("popmenu_knyetozero_currentmember"); }
    void popmenu_knyetozero_allmemberClick() { zeroing("popmenu_knyetozero_allmember"); }
    void popmenu_sycstozero_currentmemberClick() { zeroing("popmenu_sycstozero_currentmember"); }
    void popmenu_sycstozero_allmemberClick() { zeroing("popmenu_sycstozero_allmember"); }
    void popmenu_ljxfjetozero_currentmemberClick() { zeroing("popmenu_ljxfjetozero_currentmember"); }
    void popmenu_ljxfjetozero_allmemberClick() { zeroing("popmenu_ljxfjetozero_allmember"); }
    void popmenu_ljxfcstozero_currentmemberClick() { zeroing("popmenu_ljxfcstozero_currentmember"); }
    void popmenu_ljxfcstozero_allmemberClick() { zeroing("popmenu_ljxfcstozero_allmember"); }
    void popmenu_ljczjetozero_currentmemberClick() { zeroing("popmenu_ljczjetozero_currentmember"); }
    void popmenu_ljczjetozero_allmemberClick() { zeroing("popmenu_ljczjetozero_allmember"); }
    void popmenu_ljczcstozero_currentmemberClick() { zeroing("popmenu_ljczcstozero_currentmember"); }
    void popmenu_ljczcstozero_allmemberClick() { zeroing("popmenu_ljczcstozero_allmember"); }
    void pop_setgirdClick();
    void pop_savegirdClick();
    void pop_frozenColsClick();
    void pop_un_frozenColsClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int r) override;

private:
    bool hasMember() const;
    bool isWalkIn() const;
    QString cur(const char *field) const;
    bool requireMember(const char *emptyText);
    void loadList(const QString &column, const QVariantList &binds);
    // After a list was asked for: its failure told, or the busy cursor
    // while its rows are on their way.
    void listed(bool ok, const QString &error);
    // A command that works on the listed rows waits for them (wait cursor).
    void waitForList() const;
    void zeroing(const char *handler);
    bool m_shown = false;
    bool m_opening = false; // FormShow builds the tree
};

extern Tfrmhygl *frmhygl;
