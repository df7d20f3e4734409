#pragma once
// The member lookup window of the main window (TfrmMain_hyselect): a
// borderless pick list under the consumption view's search box. It lists
// the members matching its search text (all members for an empty one),
// and a pick loads the member into the consumption view: labels, photo,
// bill grid titles and, when the card is usable and not expired, the bills.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TMainViews;

namespace kv {
class DataGrid;
}

class TfrmMain_hyselect : public QDialog {
    Q_OBJECT
public:
    // `target`: the main window's views that a pick fills.
    explicit TfrmMain_hyselect(TMainViews *target, QWidget *parent = nullptr);

    QLineEdit *Edtsearch = nullptr;
    QPushButton *BtnSave = nullptr;  // "确定(F5)"
    QPushButton *BtnExit = nullptr;  // "取消(F4)"
    kv::DataGrid *DBGridEh1 = nullptr;

    // Lists the members for the trimmed text of Edtsearch; `filtered`
    // false lists every member.
    void search(bool filtered);

public slots:
    void FormShow();
    void EdtsearchChange();
    void BtnSaveClick();
    void BtnExitClick() { reject(); }
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    TMainViews *m_target;
    bool m_listed = false;
    bool m_filtered = false;   // the list's last search was filtered
};
