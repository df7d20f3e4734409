#pragma once
// The two working views of the main window and the panel that switches
// between them: the consumption view (Panel2: member lookup, the member's
// labels and photo, the bill list and the selected bill's lines) and the
// member view (Panel7: search box, category tree, member list), with the
// commands of their buttons and popup menus.
#include "client/mainwin/MainLookup.h"

#include <QByteArray>
#include <QPoint>
#include <QVariantList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;

namespace kv {
class DataGrid;
}

class TMainViews : public QWidget {
    Q_OBJECT
public:
    explicit TMainViews(QWidget *parent = nullptr);
    ~TMainViews() override;

    // --- left panel --------------------------------------------------------------
    QWidget *Panel1 = nullptr;
    QPushButton *Btnhyxf = nullptr;
    QPushButton *Btnhygl = nullptr;
    QSplitter *Splitter1 = nullptr;
    QStackedWidget *ViewStack = nullptr;

    // --- consumption view ----------------------------------------------------------
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edthykh = nullptr;
    QPushButton *Btnliulan = nullptr;
    QPushButton *Btnaddmember = nullptr;
    QPushButton *Btnclear = nullptr;
    QLabel *Lblhykh = nullptr, *Lblhyxm = nullptr, *Lblzkk = nullptr, *Lblczk = nullptr, *Lbljck = nullptr,
           *Lblhyzt = nullptr, *Lblknye = nullptr, *Lblljxfje = nullptr, *Lblljxfcs = nullptr,
           *Lblhyjf = nullptr, *Lblkycs = nullptr, *Lbldqrq = nullptr, *Lblhyzy = nullptr, *Lblhysr = nullptr,
           *Lblzjlx = nullptr, *Lblzjhm = nullptr, *Lbllxdh = nullptr, *Lblbkrq = nullptr, *Lblbz = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *Btnphoto = nullptr;
    QPushButton *Btnaddxf = nullptr;
    QPushButton *Btndhsp = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr; // bills (Fdqy_xfhz)
    kv::DataGrid *DBGridEh2 = nullptr; // lines of the selected bill (Fdqy_xfinfo)
    QMenu *PopupMenu1 = nullptr;

    // --- member view ------------------------------------------------------------------
    QWidget *Panel7 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Edthykh_1 = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *Btnchongzhi = nullptr;
    QPushButton *Btnqtcz = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    kv::DataGrid *DBGridEh3 = nullptr; // members (FDQuery4)
    QMenu *PopupMenu4 = nullptr;

    // --- state read by the other windows ---------------------------------------------
    bool consumptionViewShown() const;
    bool memberViewShown() const;
    // The member list FDQuery4 has been loaded (is open).
    bool memberListOpen() const { return m_memberListOpen; }
    // The bill list Fdqy_xfhz is open (loaded for the member in Lblhykh).
    bool billListOpen() const { return m_billsOpen; }
    QByteArray photo() const { return m_photo; }
    // All nineteen member labels, in the order of the view.
    QList<QLabel *> memberLabels() const;

    // Writes the member labels and the photo.
    void showMemberLabels(const kv::lookup::MemberLabels &labels);
    // Empties the labels, the photo and hides Btnphoto.
    void clearMemberLabels();
    // Bill grid titles by the card kind in Lbljck.
    void setBillColumnsForCard();
    // Loads the bills of the member in Lblhykh, newest first (hourglass).
    void loadBills();
    // Closes the bill and line lists.
    void closeConsumptionLists();
    // Places a lookup window just under the search box.
    QPoint lookupWindowPosition() const;

    // The walk-in customer: "0000" into Edthykh, its labels and bills loaded
    // without the expiry and state checks (Home key).
    void loadWalkInMember();
    // F2: the card number read into Edthykh (the lookup waits for Enter).
    void readCardIntoLookup();
    // Shows the member `hykh` again from the database, with its bills, when
    // it is the member shown (after a posting for that member).
    void memberChanged(const QString &hykh, const QString &storedAs = QString());
    // The key table of the main window (the key is not consumed). `focus`
    // is the control that has the focus.
    void FormKeyDown(int key, QWidget *focus);

public slots:
    void EdthykhKeyPress();      // Enter in Edthykh: the member lookup
    void BtnclearClick();
    void DataSource1DataChange();
    void BtnliulanClick();
    void BtnaddmemberClick();
    void BtnphotoClick();
    void DBGridEh1DblClick();
    void BtnhyxfClick();
    void BtnhyglClick();
    void Edthykh_1KeyPress();    // Enter in Edthykh_1
    void BtnSearchClick();
    void TreeView1Change();
    void DBGridEh3DblClick(int row);
    void pop4_member_refreshClick();

    // Entry to checkout, exchange, top-up and return.
    void BtnaddxfClick();
    void BtndhspClick();
    void BtnchongzhiClick();
    void pop_addxfClick() { BtnaddxfClick(); }
    void pop_dhspClick() { BtndhspClick(); }
    void pop_hythClick();
    // Bill commands.
    void pop_editxfClick();
    void pop_deletexfClick();
    void pop_printxiaopiaoClick();
    // Member commands.
    void BtnqtczClick();
    void pop_hykgsClick();
    void pop_unguashiClick();
    void pop_hyztsetClick();
    void pop_hyhk_bkClick();
    void pop_hyzzClick();
    void pop_exportmobileClick();
    void pop_hyjfinfoClick();
    void pop_hybillinfoClick();
    void pop4_member_addClick();
    void pop4_member_editClick();
    void pop4_member_deleteClick();
    // The zeroing commands of "会员数据清零" (by item name).
    void zeroingClick(const QString &item);

private:
    QWidget *buildConsumptionView();
    QWidget *buildMemberView();
    QWidget *buildLeftPanel();
    void loadMemberList(const QString &sql, const QVariantList &binds);
    void registerMemberList();
    // Reads the member list again (its last statement), keeping the current member.
    void rereadMemberList();
    void focusLookup();
    bool memberRowSelected() const;
    // The bill list is open and has a current bill.
    bool billSelected() const;
    // Re-reads the member labels and the bills of the member in Lblhykh.
    void refreshMemberAndBills();
    QString currentMember(const char *field) const;
    // The member list's own empty-list and walk-in refusals (member commands).
    bool requireListMember(const QString &emptyText, const QString &walkInText = QString());

    bool m_memberListOpen = false;
    bool m_billsOpen = false;
    QByteArray m_photo;
};
