#pragma once
// The member picker (Tfrmjf_to_lp_hyselect, "会员资料选择"): finds a member
// by category, card number, name or pinyin initials; a double click checks
// the member for the opener named by the PickMemberFor* flags and writes it
// into the opener's controls (found by their object names).
#include <QDialog>
#include <QPointer>
#include <QVariantList>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kv {
class DataGrid;
}

class Tfrmjf_to_lp_hyselect : public QDialog {
    Q_OBJECT
public:
    // `opener`: the window whose controls receive the picked member.
    explicit Tfrmjf_to_lp_hyselect(QWidget *opener, QWidget *parent = nullptr);
    ~Tfrmjf_to_lp_hyselect() override;

    QTreeWidget *TreeView1 = nullptr;
    QLineEdit *Edthykh = nullptr;
    QLineEdit *Edtxm = nullptr;
    QLineEdit *Edtpyjm = nullptr;
    QPushButton *Btnsearch = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;

public slots:
    void FormShow();
    void FormClose();
    void TreeView1Change();
    void BtnsearchClick();
    // Picks the member of display row `row` (a double click on it).
    void DBGridEh1DblClick(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const QString &sql, const QVariantList &binds);
    QPointer<QWidget> m_opener;
    bool m_shown = false;
};
