/*
 * Declares the card level window and the editor it shares among three kinds of level. Each tab has
 * its own grid and button slots, and the slots pass a LevelKind to one set of private methods, so
 * the three tabs run the same code. An editor is built from a kind and an optional id, and both
 * stay fixed for its lifetime. The three small editor classes at the end only choose the kind and
 * add no behaviour.
 */
#pragma once
// The card types window (Tfrmhyk_set, "会员卡设置") with its three tabs of
// discount, stored-value and count card levels, and the three editors
// (Tfrmhyk_set_zkk_add, Tfrmhyk_set_czk_add, Tfrmhyk_set_jck_add).
#include "client/members/CardLevels.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace kv {
// A forward declaration is enough for the pointers here; a file that calls into a grid has to
// include DataGrid.h itself.
class DataGrid;
}

class Tfrmhyk_set : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyk_set(QWidget *parent = nullptr);
    ~Tfrmhyk_set() override;

    QTabWidget *PageControl1 = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr; // hyzkk
    kv::DataGrid *DBGridEh2 = nullptr; // hyczk
    kv::DataGrid *DBGridEh3 = nullptr; // hyjck
    QToolButton *TBtnSelect_Zkk = nullptr;
    QToolButton *TBtnSelect_Czk = nullptr;
    QToolButton *TBtnSelect_Jck = nullptr;

    kv::DataGrid *gridOf(kv::members::LevelKind kind) const;
    // Re-reads one kind's list, keeping its current row, and its footer.
    void reload(kv::members::LevelKind kind);

public slots:
    void FormShow();
    void FormClose();
    // The add, modify, delete, export and select slots hold no logic of their own. Each fixes the
    // kind and calls the private method, so a change made there reaches all three tabs.
    void TBtnAdd_ZkkClick() { add(kv::members::LevelKind::Discount); }
    void TBtnAdd_CzkClick() { add(kv::members::LevelKind::Stored); }
    void TBtnAdd_JckClick() { add(kv::members::LevelKind::Count); }
    void TBtnModify_ZkkClick() { modify(kv::members::LevelKind::Discount); }
    void TBtnModify_CzkClick() { modify(kv::members::LevelKind::Stored); }
    void TBtnModify_JckClick() { modify(kv::members::LevelKind::Count); }
    void TBtnDelete_ZkkClick() { remove(kv::members::LevelKind::Discount); }
    void TBtnDelete_CzkClick() { remove(kv::members::LevelKind::Stored); }
    void TBtnDelete_JckClick() { remove(kv::members::LevelKind::Count); }
    void TBtnExport_ZkkClick() { exportKind(kv::members::LevelKind::Discount); }
    void TBtnExport_CzkClick() { exportKind(kv::members::LevelKind::Stored); }
    void TBtnExport_JckClick() { exportKind(kv::members::LevelKind::Count); }
    void TBtnSelect_ZkkClick() { select(kv::members::LevelKind::Discount); }
    void TBtnSelect_CzkClick() { select(kv::members::LevelKind::Stored); }
    void TBtnSelect_JckClick() { select(kv::members::LevelKind::Count); }
    // reject() ends the dialog through the virtual done(), so these slots also pass through the
    // override below.
    void TBtnClose_ZkkClick() { reject(); }
    void TBtnClose_CzkClick() { reject(); }
    void TBtnClose_JckClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Both accept() and reject() arrive here, which makes it the common exit of the dialog. An
    // override has to call QDialog::done(r), or the window does not close.
    void done(int r) override;

private:
    QWidget *buildTab(kv::members::LevelKind kind);
    void add(kv::members::LevelKind kind);
    void modify(kv::members::LevelKind kind);
    void remove(kv::members::LevelKind kind);
    void exportKind(kv::members::LevelKind kind);
    void select(kv::members::LevelKind kind);
    // `id` has the same type as the editor's constructor argument, where an empty value means a
    // new level and a set value names the level to change.
    void openEditor(kv::members::LevelKind kind, std::optional<qint64> id);
    bool m_shown = false;
};

extern Tfrmhyk_set *frmhyk_set;

// One editor for the three kinds: the controls of the kind are created.
class TfrmLevelEditor : public QDialog {
    Q_OBJECT
public:
    // `id` empty: add a level; else modify the level with that id.
    TfrmLevelEditor(kv::members::LevelKind kind, std::optional<qint64> id, QWidget *parent = nullptr);

    // Tells which group of the control pointers below may be used. In a Discount editor, for
    // example, Edtczkmc and Edtcs keep their nullptr default, so check the kind before
    // dereferencing them.
    kv::members::LevelKind kind() const { return m_kind; }
    QLineEdit *nameEdit() const;

    // discount
    QLineEdit *Edtzkkmc = nullptr, *Edtzhekou = nullptr, *Edtsjjf1 = nullptr, *Edtsjjf2 = nullptr;
    // stored value
    QLineEdit *Edtczkmc = nullptr;
    QComboBox *Edtczkzl = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr;
    QLineEdit *Edtckyh_money = nullptr, *Edtxftoxj_money = nullptr, *Edtxftoxj_xianjin = nullptr;
    // count
    QLineEdit *Edtjckmc = nullptr, *Edtjc_money = nullptr, *Edtcs = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;

public slots:
    void FormShow();
    void BtnSaveClick();
    void BtnExitClick() { reject(); }
    void EdtczkzlChange();
    bool EdtzhekouExit();
    bool PointsExit(QLineEdit *e);
    bool AmountExit(QLineEdit *e);

protected:
    // Receives events only from objects on which this dialog was installed as a filter; returning
    // true keeps the event from its target.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kv::members::LevelKind m_kind;
    std::optional<qint64> m_id;
    bool m_closing = false;
};

// The three editor classes of the card types window.
class Tfrmhyk_set_zkk_add : public TfrmLevelEditor {
    Q_OBJECT
public:
    // The kind is fixed here and callers supply only the id. Q_OBJECT gives each of the three
    // classes its own meta-object, so className() and qobject_cast can tell them apart.
    explicit Tfrmhyk_set_zkk_add(std::optional<qint64> id, QWidget *parent = nullptr)
        : TfrmLevelEditor(kv::members::LevelKind::Discount, id, parent) {}
};
class Tfrmhyk_set_czk_add : public TfrmLevelEditor {
    Q_OBJECT
public:
    explicit Tfrmhyk_set_czk_add(std::optional<qint64> id, QWidget *parent = nullptr)
        : TfrmLevelEditor(kv::members::LevelKind::Stored, id, parent) {}
};
class Tfrmhyk_set_jck_add : public TfrmLevelEditor {
    Q_OBJECT
public:
    explicit Tfrmhyk_set_jck_add(std::optional<qint64> id, QWidget *parent = nullptr)
        : TfrmLevelEditor(kv::members::LevelKind::Count, id, parent) {}
};
