#pragma once
// 会员情况查询: the member records for reading, filtered by a category
// tree, a quick search and the advanced search dialog, which also serves
// the member window's search (share::MemberSearchFromList).
#include "client/reports/QueryFrame.h"

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;

class Tfrmhyxxinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxxinfo(QWidget *parent = nullptr);
    ~Tfrmhyxxinfo() override;

    kv::reports::QueryList *list() const { return m_list; }
    // Loads the list under a condition (empty: all members).
    bool loadMembers(const kv::reports::Condition &condition, QString *error = nullptr);
    // The quick search's condition of the three edits.
    kv::reports::Condition quickCondition() const;

    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QLineEdit *Edthykh = nullptr, *Edtxm = nullptr, *Edtpyjm = nullptr;
    QPushButton *Btnsearch = nullptr, *BtnMoreSearch = nullptr, *BtnExport = nullptr, *BitBtn1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

public Q_SLOTS:
    void FormShow();
    void FormClose();
    void TreeView1Change();
    void BtnsearchClick();
    void BtnMoreSearchClick();
    void BtnExportClick();
    void Pop_RefreshClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    kv::reports::QueryList *m_list = nullptr;
    bool m_shown = false;
};

// 高级查询 over the members: reloads the member window's list when
// share::MemberSearchFromList is set, else the list of the Tfrmhyxxinfo
// that opened it.
class Tfrmhyxxinfo_search : public kv::reports::FieldSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxxinfo_search(QWidget *parent = nullptr);
    static kv::reports::FieldSearchDef definition();
};
