#pragma once
// The two pick lists of the goods forms, units of measure (jldw.dwmc) and
// size names (规格, ggdw.ggmc): one implementation for both, told
// apart by a description of each list's table, texts and window names.
// Names are unique in their table (a unique key backs the check), stored
// trimmed and hold no single quote. Goods keep their own copies of the
// text, so renaming or deleting an entry changes no goods item.
//
// Windows: Tfrmjldw / Tfrmjldw_add / Tfrmjldw_search (units) and
// Tfrmggmc / Tfrmggmc_add / Tfrmggmc_search (sizes, 规格).
#include "client/goods/GoodsCommon.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QAction;

namespace kv {
class DataGrid;
}

namespace kv::goods {

struct PickListKind {
    const char *table, *column;
    const char *listCaption, *columnTitle;
    int columnWidth;
    const char *hint;
    const char *editBox, *editLabel, *addCaption, *editCaption;
    const char *emptyText, *quoteText;
    const char *duplicateAddText, *duplicateAddCaption;
    MsgIcon duplicateAddIcon;
    const char *duplicateEditText, *duplicateEditCaption;
    MsgIcon duplicateEditIcon;
    const char *nothingToModify, *nothingToDelete, *deleteQuestion; // question: %1 = the name
    const char *searchBox, *searchLabel, *searchButton;
    const char *exportFile, *exportEmpty;
    bool *addMode; // the opener flag (share::UnitAddMode, share::SpecAddMode)
};

const PickListKind &unitsKind();
const PickListKind &specsKind();

// Checks a name (trimmed: empty, single quote) and adds it; a name already
// in the table is refused with the list's duplicate message.
Outcome addPickName(const QSqlDatabase &db, const PickListKind &k, const QString &name);
// Renames the entry `id` (its name now `oldName`); the duplicate check
// runs only when the name changes. An entry deleted at another till after
// the list was read is refused with the list's nothing-to-modify
// (nothing-to-delete) message.
Outcome renamePickName(const QSqlDatabase &db, const PickListKind &k, int id, const QString &oldName,
                       const QString &newName);
Outcome deletePickName(const QSqlDatabase &db, const PickListKind &k, int id);
// The outcome is that refusal: the entry is gone.
bool isGoneRefusal(const PickListKind &k, const Outcome &o);
// Every entry in id order, or those whose name contains `text`.
QString pickListSql(const PickListKind &k, bool search);

// --- windows ---------------------------------------------------------------------

class PickListWindow : public QDialog {
    Q_OBJECT
public:
    PickListWindow(const PickListKind &kind, QWidget *parent);
    const PickListKind &kind() const { return m_kind; }
    // Lists every entry (empty text) or those containing `text`.
    bool loadList(const QString &text = QString());

    QToolBar *ToolBar1;
    QAction *TBtnAdd, *TBtnModify, *TBtnDelete, *TBtnSearch, *TBtnRefresh, *TBtnExport, *TBtnClose;
    kv::DataGrid *DBGridEh1;

public Q_SLOTS:
    void FormShow() { loadList(); }
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick() { loadList(); }
    void TBtnExportClick();

private:
    void openEditor(bool add);
    const PickListKind &m_kind;
};

class PickNameDialog : public QDialog {
    Q_OBJECT
public:
    PickNameDialog(const PickListKind &kind, PickListWindow *list, QWidget *parent);
    QLineEdit *Edtname; // object name Edtjldw / Edtggmc
    QPushButton *BtnSave, *BtnExit;

public Q_SLOTS:
    void FormShow();
    void BtnSaveClick();

private:
    const PickListKind &m_kind;
    PickListWindow *m_list;
    bool m_add;
    int m_id = 0;
    QString m_oldName;
};

class PickSearchDialog : public QDialog {
    Q_OBJECT
public:
    PickSearchDialog(const PickListKind &kind, PickListWindow *list, QWidget *parent);
    QLineEdit *Edtsearch; // object name EdtSearchStr / Edtggmc
    QPushButton *BtnSearch, *BtnExit; // BtnSearch's object name BtnSave / BtnSearch

public Q_SLOTS:
    void BtnSearchClick();

private:
    PickListWindow *m_list;
};

} // namespace kv::goods

class Tfrmjldw : public kv::goods::PickListWindow {
    Q_OBJECT
public:
    explicit Tfrmjldw(QWidget *parent = nullptr);
};
class Tfrmggmc : public kv::goods::PickListWindow {
    Q_OBJECT
public:
    explicit Tfrmggmc(QWidget *parent = nullptr);
};
class Tfrmjldw_add : public kv::goods::PickNameDialog {
    Q_OBJECT
public:
    explicit Tfrmjldw_add(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
class Tfrmggmc_add : public kv::goods::PickNameDialog {
    Q_OBJECT
public:
    explicit Tfrmggmc_add(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
class Tfrmjldw_search : public kv::goods::PickSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmjldw_search(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
class Tfrmggmc_search : public kv::goods::PickSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmggmc_search(kv::goods::PickListWindow *list, QWidget *parent = nullptr);
};
