#include "client/goods/PickLists.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/StrUtil.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::goods {

const PickListKind &unitsKind()
{
    static const PickListKind k{
        "jldw", "dwmc", "计量单位设置", "计量单位名称", 200, "双击单位所在栏进行修改，单击列表头进行排序！",
        "Edtjldw", "计量单位名称：", "新增计量单位名称", "修改计量单位名称",
        "请填写计量单位名称！", "计量单位名称中不能出现引号！",
        "添加的计量单位名称重复！", "提醒", MsgIcon::Information,
        "所修改的计量单位名称重复！", "提醒", MsgIcon::Information,
        "没有要修改的计量单位数据！", "没有要删除的计量单位数据！", "确实要删除计量单位〖%1〗吗？",
        "EdtSearchStr", "计量单位名称：", "BtnSave",
        "计量单位资料", "表格内没有要导出的计量单位名称数据！", &share::UnitAddMode};
    return k;
}

const PickListKind &specsKind()
{
    static const PickListKind k{
        "ggdw", "ggmc", "商品规格名称设置", "商品规格名称", 250, "双击商品规格所在栏进行修改，单击列表头进行排序！",
        "Edtggmc", "规格名称：", "新增商品规格名称", "修改商品规格名称",
        "请填写商品规格名称！", "规格名称中不能出现引号！",
        "商品规格名称重复！请检查。", "提示", MsgIcon::Error,
        "商品规格名称重复！请检查。", "提示", MsgIcon::Error,
        "没有要修改的商品规格数据！", "没有要删除的商品规格数据！", "确实要删除商品规格〖%1〗吗？",
        "Edtggmc", "规格名称：", "BtnSearch",
        "商品规格资料", "表格内没有要导出的商品规格数据！", &share::SpecAddMode};
    return k;
}

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

Outcome checkName(const PickListKind &k, const QString &name)
{
    if (name.isEmpty())
        return Outcome::refused(u(k.emptyText), MsgIcon::Information, u(k.editBox));
    if (CountSubstring(name, QStringLiteral("'")) > 0)
        return Outcome::refused(u(k.quoteText), MsgIcon::Information, u(k.editBox));
    return Outcome::done();
}

Outcome duplicate(const PickListKind &k, bool add)
{
    return add ? Outcome::refused(u(k.duplicateAddText), k.duplicateAddIcon, u(k.editBox), u(k.duplicateAddCaption))
               : Outcome::refused(u(k.duplicateEditText), k.duplicateEditIcon, u(k.editBox),
                                  u(k.duplicateEditCaption));
}

// The entry was deleted at another till after the list was read.
Outcome goneRefusal(const PickListKind &k, bool deleting)
{
    return Outcome::refused(u(deleting ? k.nothingToDelete : k.nothingToModify), MsgIcon::Information);
}

Outcome writeFailure(const PickListKind &k, bool add)
{
    const QSqlError e = kv::db::lastExecError();
    return kv::db::isDuplicateKey(e) ? duplicate(k, add) : Outcome::failed(e);
}

} // namespace

Outcome addPickName(const QSqlDatabase &db, const PickListKind &k, const QString &typed)
{
    const QString name = typed.trimmed();
    Outcome o = checkName(k, name);
    if (!o.ok())
        return o;
    return inTransaction(db, [&] {
        QSqlQuery q = kv::db::query(db);
        const QString table = QLatin1String(k.table), column = QLatin1String(k.column);
        if (!kv::db::exec(q, QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column), {name})
            || !q.next())
            return Outcome::failed(kv::db::lastExecError());
        if (q.value(0).toInt() > 0)
            return duplicate(k, true);
        if (!kv::db::exec(q, QStringLiteral("insert into %1 (%2) values (?)").arg(table, column), {name}))
            return writeFailure(k, true);
        return Outcome::done();
    });
}

Outcome renamePickName(const QSqlDatabase &db, const PickListKind &k, int id, const QString &oldName,
                       const QString &typed)
{
    const QString name = typed.trimmed();
    Outcome o = checkName(k, name);
    if (!o.ok())
        return o;
    return inTransaction(db, [&] {
        QSqlQuery q = kv::db::query(db);
        const QString table = QLatin1String(k.table), column = QLatin1String(k.column);
        if (name != oldName) {
            if (!kv::db::exec(q, QStringLiteral("select count(*) from %1 where %2 = ? and id <> ?").arg(table, column),
                              {name, id})
                || !q.next())
                return Outcome::failed(kv::db::lastExecError());
            if (q.value(0).toInt() > 0)
                return duplicate(k, false);
        }
        if (!kv::db::exec(q, QStringLiteral("update %1 set %2 = ? where id = ?").arg(table, column), {name, id}))
            return writeFailure(k, false);
        if (!kv::db::foundRows(q))
            return goneRefusal(k, false);
        return Outcome::done();
    });
}

Outcome deletePickName(const QSqlDatabase &db, const PickListKind &k, int id)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("delete from %1 where id = ?").arg(QLatin1String(k.table)), {id}))
        return Outcome::failed(kv::db::lastExecError());
    if (!kv::db::foundRows(q))
        return goneRefusal(k, true);
    return Outcome::done();
}

bool isGoneRefusal(const PickListKind &k, const Outcome &o)
{
    return o.status == Outcome::Refused
           && (o.refusal.text == u(k.nothingToModify) || o.refusal.text == u(k.nothingToDelete));
}

QString pickListSql(const PickListKind &k, bool search)
{
    const QString table = QLatin1String(k.table), column = QLatin1String(k.column);
    if (search)
        return QStringLiteral("select id, %2 from %1 where %2 like ? escape '!' order by id").arg(table, column);
    return QStringLiteral("select id, %2 from %1 order by id").arg(table, column);
}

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
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { TBtnModifyClick(); });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(ToolBar1);
    v->addWidget(DBGridEh1);
    onFirstShow(this, [this] { FormShow(); }, true);
}

bool PickListWindow::loadList(const QString &text)
{
    const QString t = text.trimmed();
    return loadGrid(this, DBGridEh1, pickListSql(m_kind, !t.isEmpty()),
                    t.isEmpty() ? QVariantList() : QVariantList{kv::lookup::containsPattern(t)});
}

void PickListWindow::openEditor(bool add)
{
    *m_kind.addMode = add;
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
        showOutcome(this, o);
        if (!isGoneRefusal(m_kind, o))
            return;
    }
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
    enterMovesFocus(Edtname, BtnSave);
    connect(BtnSave, &QPushButton::clicked, this, &PickNameDialog::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(u(m_add ? kind.addCaption : kind.editCaption));
    onFirstShow(this, [this] { FormShow(); });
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
    wait.restore();
    if (!o.ok()) {
        showOutcome(this, o);
        if (isGoneRefusal(m_kind, o)) {
            if (m_list)
                m_list->loadList();
            reject();
            return;
        }
        if (o.status == Outcome::Failed)
            Edtname->setFocus();
        return;
    }
    const QString name = Edtname->text().trimmed();
    if (m_list) {
        m_list->loadList();
        m_list->DBGridEh1->locate(QLatin1String(m_kind.column), name);
    }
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
    if (m_list && !m_list->loadList(Edtsearch->text()))
        return;
    accept();
}

} // namespace kv::goods

using namespace kv::goods;

Tfrmjldw::Tfrmjldw(QWidget *parent) : PickListWindow(unitsKind(), parent) { setObjectName(QStringLiteral("frmjldw")); }
Tfrmggmc::Tfrmggmc(QWidget *parent) : PickListWindow(specsKind(), parent) { setObjectName(QStringLiteral("frmggmc")); }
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
