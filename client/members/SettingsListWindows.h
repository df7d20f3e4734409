#pragma once
// The member settings lists: one list window and one editor, told by the
// list they keep (occupations, identity-document types, interests), with a
// named class for each list's window and editor.
#include "client/members/SettingsLists.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv {
class DataGrid;
}

class TSettingsListWindow : public QDialog {
    Q_OBJECT
public:
    const kv::members::SettingsList &list() const { return m_list; }
    kv::DataGrid *DBGridEh1 = nullptr;
    QToolButton *TBtnAdd = nullptr, *TBtnModify = nullptr, *TBtnDelete = nullptr, *TBtnExport = nullptr,
                *TBtnClose = nullptr;
    // Re-reads the list, keeping the current entry.
    void reload();

public slots:
    void FormShow();
    void FormClose();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnExportClick();
    void TBtnCloseClick() { reject(); }
    void DBGridEh1DblClick(int row);

protected:
    TSettingsListWindow(kv::members::SettingsListKind kind, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    void openEditor(bool add);
    const kv::members::SettingsList &m_list;
    bool m_shown = false;
};

class TSettingsListEditor : public QDialog {
    Q_OBJECT
public:
    // Works on the current row of `owner`'s list (modify) or adds to it.
    TSettingsListEditor(TSettingsListWindow *owner, bool addMode);

    QLineEdit *EdtName = nullptr; // named as the list names it (Edtzymc, Edtzjlx, Edtxqah)
    QLineEdit *Edtpyjm = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;
    bool isAddMode() const { return m_add; }

public slots:
    void FormShow();
    void NameChange();
    void BtnSaveClick();
    void BtnExitClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSettingsListWindow *m_owner;
    const kv::members::SettingsList &m_list;
    bool m_add;
    qint64 m_id = -1;
    bool m_shown = false;
};

class Tfrmhyzy_set : public TSettingsListWindow {
    Q_OBJECT
public:
    explicit Tfrmhyzy_set(QWidget *parent = nullptr);
};
class Tfrmhyzjlx_set : public TSettingsListWindow {
    Q_OBJECT
public:
    explicit Tfrmhyzjlx_set(QWidget *parent = nullptr);
};
class Tfrmhyxqah_set : public TSettingsListWindow {
    Q_OBJECT
public:
    explicit Tfrmhyxqah_set(QWidget *parent = nullptr);
};

class Tfrmhyzy_set_add : public TSettingsListEditor {
    Q_OBJECT
public:
    Tfrmhyzy_set_add(TSettingsListWindow *owner, bool addMode) : TSettingsListEditor(owner, addMode) {}
};
class Tfrmhyzjlx_set_add : public TSettingsListEditor {
    Q_OBJECT
public:
    Tfrmhyzjlx_set_add(TSettingsListWindow *owner, bool addMode) : TSettingsListEditor(owner, addMode) {}
};
class Tfrmhyxqah_set_add : public TSettingsListEditor {
    Q_OBJECT
public:
    Tfrmhyxqah_set_add(TSettingsListWindow *owner, bool addMode) : TSettingsListEditor(owner, addMode) {}
};
