/*
 * Shows a pick list in a grid and opens small dialogs to add, rename or search names, with shared
 * base classes serving units and sizes through a PickListKind. The list window sets the kind's add
 * flag and runs the matching Tfrm dialog, which reads the flag while it is constructed. The dialog
 * calls the store and has the list window reload. The classes at the end tie a kind and an object
 * name to each concrete window.
 */
#include "client/goods/PickLists.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::goods {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
} // namespace

// --- PickListWindow --------------------------------------------------------------

PickListWindow::PickListWindow(const PickListKind &kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setWindowTitle(u(kind.listCaption));
    resize(500, 420);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBtnAdd = toolAction(ToolBar1, this, "新增(&N)", "TBtnAdd", &PickListWindow::TBtnAddClick);
    TBtnModify = toolAction(ToolBar1, this, "修改(&M)", "TBtnModify", &PickListWindow::TBtnModifyClick);
    TBtnDelete = toolAction(ToolBar1, this, "删除(&D)", "TBtnDelete", &PickListWindow::TBtnDeleteClick);
    TBtnSearch = toolAction(ToolBar1, this, "查找(&S)", "TBtnSearch", &PickListWindow::TBtnSearchClick);
    TBtnRefresh = toolAction(ToolBar1, this, "刷新(&R)", "TBtnRefresh", &PickListWindow::TBtnRefreshClick);
    TBtnExport = toolAction(ToolBar1, this, "导出(&E)", "TBtnExport", &PickListWindow::TBtnExportClick);
    TBtnClose = toolAction(ToolBar1, static_cast<QDialog *>(this), "关闭(&X)", "TBtnClose", &QDialog::reject);
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setColumns({{QLatin1String(kind.column), u(kind.columnTitle), kind.columnWidth}});
    DBGridEh1->setToolTip(u(kind.hint));
    // The row number is ignored: the edit works on the grid's current row.
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { TBtnModifyClick(); });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(ToolBar1);
    v->addWidget(DBGridEh1);
    onFirstShow(this, [this] { FormShow(); }, true);
}

bool PickListWindow::loadList(const QString &text)
{
    // The statement has a placeholder only when searching, so the choice of SQL and the bind list
    // must rest on the same trimmed text. Blanks alone give the full list with no binds.
    const QString t = text.trimmed();
    return loadGrid(this, DBGridEh1, pickListSql(m_kind, !t.isEmpty()),
                    t.isEmpty() ? QVariantList() : QVariantList{kv::lookup::containsPattern(t)});
}

// The flag is set before the dialog is built, because PickNameDialog copies it in its constructor
// and chooses its caption and starting data by it.
void PickListWindow::openEditor(bool add)
{
    *m_kind.addMode = add;
    // Comparing addresses works because m_kind refers to the one static object that unitsKind
    // returns; a copied kind would open the size dialog.
    if (&m_kind == &unitsKind()) {
        Tfrmjldw_add dlg(this, this);
        dlg.exec();
    } else {
        Tfrmggmc_add dlg(this, this);
        dlg.exec();
    }
}

void PickListWindow::TBtnAddClick() { openEditor(true); }

void PickListWindow::TBtnModifyClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, u(m_kind.nothingToModify));
        return;
    }
    openEditor(false);
}

void PickListWindow::TBtnDeleteClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, u(m_kind.nothingToDelete));
        return;
    }
    const QString name = DBGridEh1->currentText(QLatin1String(m_kind.column));
    if (!kv::ask(this, u(m_kind.deleteQuestion).arg(name)))
        return;
    const Outcome o = deletePickName(shopDb(), m_kind, DBGridEh1->currentValue(QStringLiteral("id")).toInt());
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        // A failed delete leaves the grid as it is. A gone entry goes on to the reload, which
        // takes the stale row off the list.
        if (!isGoneRefusal(m_kind, o))
            return;
    }
    // Reloads without a search text, so a filtered list shows its full contents again.
    loadList();
}

void PickListWindow::TBtnSearchClick()
{
    if (&m_kind == &unitsKind()) {
        Tfrmjldw_search dlg(this, this);
        dlg.exec();
    } else {
        Tfrmggmc_search dlg(this, this);
        dlg.exec();
    }
}

void PickListWindow::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, u(m_kind.exportEmpty), u(m_kind.exportFile));
}

// --- PickNameDialog --------------------------------------------------------------

PickNameDialog::PickNameDialog(const PickListKind &kind, PickListWindow *list, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_list(list), m_add(*kind.addMode)
{
    Edtname = namedEdit(this, kind.editBox);
    kv::client::limitToColumn(Edtname, shopDb(), QLatin1String(kind.table), QLatin1String(kind.column));
    BtnSave = namedButton(this, "保存(&S)", "BtnSave");
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(u(kind.editLabel), this));
    row->addWidget(Edtname, 1);
    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addLayout(buttons);
    setMinimumWidth(320);
    kv::client::noDefaultButtons(this);
    // Enter in the box moves to BtnSave instead of saving at once.
    enterMovesFocus(Edtname, BtnSave);
    connect(BtnSave, &QPushButton::clicked, this, &PickNameDialog::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(u(m_add ? kind.addCaption : kind.editCaption));
    onFirstShow(this, [this] { FormShow(); });
    // The entry is fixed here, not at save time: a later change of the grid's current row does not
    // alter which id is renamed. Without a row m_id stays 0 and m_oldName empty.
    if (!m_add && list && !list->DBGridEh1->isEmpty()) {
        m_id = list->DBGridEh1->currentValue(QStringLiteral("id")).toInt();
        m_oldName = list->DBGridEh1->currentText(QLatin1String(kind.column));
    }
}

void PickNameDialog::FormShow()
{
    setWindowTitle(u(m_add ? m_kind.addCaption : m_kind.editCaption));
    if (!m_add)
        Edtname->setText(m_oldName);
    Edtname->setFocus();
}

void PickNameDialog::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    kv::WaitCursor wait;
    const Outcome o = m_add ? addPickName(shopDb(), m_kind, Edtname->text())
                            : renamePickName(shopDb(), m_kind, m_id, m_oldName, Edtname->text());
    // Restored before a message box can open, so the operator does not read it under a busy
    // cursor.
    wait.restore();
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        // Nothing is left to rename, so the list is refreshed and the dialog closes instead of
        // inviting another try.
        if (isGoneRefusal(m_kind, o)) {
            if (m_list)
                m_list->loadList();
            reject();
            return;
        }
        if (o.isFailed())
            Edtname->setFocus();
        return;
    }
    // The store saved the trimmed text, so the grid has to be searched for that form: after typing
    // " kg " the row to find is "kg".
    const QString name = Edtname->text().trimmed();
    if (m_list) {
        m_list->loadList();
        m_list->DBGridEh1->locate(QLatin1String(m_kind.column), name);
    }
    // Adding keeps the dialog open with an empty box for the next name; a rename closes it.
    if (m_add) {
        Edtname->clear();
        Edtname->setFocus();
        return;
    }
    accept();
}

// --- PickSearchDialog ------------------------------------------------------------

PickSearchDialog::PickSearchDialog(const PickListKind &kind, PickListWindow *list, QWidget *parent)
    : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("查询"));
    Edtsearch = namedEdit(this, kind.searchBox);
    kv::client::limitToColumn(Edtsearch, shopDb(), QLatin1String(kind.table), QLatin1String(kind.column));
    BtnSearch = new QPushButton(QStringLiteral("查询(&S)"), this);
    BtnSearch->setObjectName(QLatin1String(kind.searchButton));
    // Enter in the search box starts the query.
    BtnSearch->setDefault(true);
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(u(kind.searchLabel), this));
    row->addWidget(Edtsearch, 1);
    auto *buttons = kv::client::buttonRow({BtnSearch, BtnExit});
    auto *v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addLayout(buttons);
    setMinimumWidth(320);
    connect(BtnSearch, &QPushButton::clicked, this, &PickSearchDialog::BtnSearchClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void PickSearchDialog::BtnSearchClick()
{
    // A failed load keeps the dialog open with its text for another try. Blank text loads the full
    // list.
    if (m_list && !m_list->loadList(Edtsearch->text()))
        return;
    accept();
}

} // namespace kv::goods

using namespace kv::goods;

// This class and those below add no behaviour: they pass a kind to the shared base and set the
// window's object name. They lie outside kv::goods, hence the using line above.
Tfrmjldw::Tfrmjldw(QWidget *parent) : PickListWindow(unitsKind(), parent) { setObjectName(QStringLiteral("frmjldw")); }
Tfrmggmc::Tfrmggmc(QWidget *parent) : PickListWindow(specsKind(), parent) { setObjectName(QStringLiteral("frmggmc")); }
// The list window is passed apart from the parent because the dialog reloads through it; the base
// also copes with a null list.
Tfrmjldw_add::Tfrmjldw_add(PickListWindow *list, QWidget *parent) : PickNameDialog(unitsKind(), list, parent)
{
    setObjectName(QStringLiteral("frmjldw_add"));
}
Tfrmggmc_add::Tfrmggmc_add(PickListWindow *list, QWidget *parent) : PickNameDialog(specsKind(), list, parent)
{
    setObjectName(QStringLiteral("frmggmc_add"));
}
Tfrmjldw_search::Tfrmjldw_search(PickListWindow *list, QWidget *parent)
    : PickSearchDialog(unitsKind(), list, parent)
{
    setObjectName(QStringLiteral("frmjldw_search"));
}
Tfrmggmc_search::Tfrmggmc_search(PickListWindow *list, QWidget *parent)
    : PickSearchDialog(specsKind(), list, parent)
{
    setObjectName(QStringLiteral("frmggmc_search"));
}
