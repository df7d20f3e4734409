/*
 * Supplier windows of the purchasing part: a list, a dialog that adds or edits one supplier, a
 * variant of it for adding from elsewhere, and a search dialog. Every fill of the list runs
 * through loadList, with either the full statement or the one the search dialog hands over. The
 * editor takes its mode from a shared flag when it is constructed, so the flag has to be set first
 * and the row's values put in afterwards. Writes go to the supplier store; the editor reports back
 * through its saved and gone callbacks, which reload the list.
 */
#include "client/purchasing/SupplierWindows.h"

#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/Pinyin.h"
#include "client/core/Rights.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/share.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/SupplierStore.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {

// Same order as the boxes in Tfrmghsxx_add::setSupplier, which takes these values by position; the
// name has to stay first because it becomes the key of the edit.
const char *const kFieldNames[] = {"ghsmc", "pyjm", "lxr", "dh", "cz", "yhzh", "lxdz"};

// The seven boxes of the supplier dialogs, in tab order, with their captions.
QList<QLineEdit *> supplierBoxes(QWidget *parent, QGridLayout *grid, const QStringList &captions,
                                 const QList<const char *> &names, const QList<const char *> &columns)
{
    QList<QLineEdit *> boxes;
    // The three lists run in parallel and captions sets the length, so names and columns need an
    // entry for each caption. The search dialog passes six, leaving out cz.
    for (int i = 0; i < captions.size(); ++i) {
        QLineEdit *e = ui::edit(parent, names.at(i));
        // The limit is looked up by the ghsxx column, not by the box's object name: Edtphone goes
        // with dh, Edtfax with cz, Edtbankid with yhzh.
        kv::client::limitToColumn(e, database(), QStringLiteral("ghsxx"), QLatin1String(columns.at(i)));
        grid->addWidget(new QLabel(captions.at(i), parent), i, 0);
        grid->addWidget(e, i, 1);
        boxes << e;
    }
    grid->setColumnMinimumWidth(1, 260);
    return boxes;
}

} // namespace

Tfrmghsxx::Tfrmghsxx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmghsxx"));
    setWindowTitle(QStringLiteral("供货商设置"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(880, 460);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBtnAdd = ui::toolAction(ToolBar1, QStringLiteral("新增(&N)"), "TBtnAdd");
    TBtnModify = ui::toolAction(ToolBar1, QStringLiteral("修改(&M)"), "TBtnModify");
    TBtnDelete = ui::toolAction(ToolBar1, QStringLiteral("删除(&D)"), "TBtnDelete");
    ToolBar1->addSeparator();
    TBtnSearch = ui::toolAction(ToolBar1, QStringLiteral("查找(&S)"), "TBtnSearch");
    TBtnRefresh = ui::toolAction(ToolBar1, QStringLiteral("刷新(&R)"), "TBtnRefresh");
    TBtnExport = ui::toolAction(ToolBar1, QStringLiteral("导出EXCEL(&E)"), "TBtnExport");
    TBtnPrint = ui::toolAction(ToolBar1, QStringLiteral("打印(&P)"), "TBtnPrint");
    ToolBar1->addSeparator();
    TBtnGhinfo = ui::toolAction(ToolBar1, QStringLiteral("供货情况(&I)"), "TBtnGhinfo");
    TBtnBill = ui::toolAction(ToolBar1, QStringLiteral("往来帐务(&B)"), "TBtnBill");
    ToolBar1->addSeparator();
    TBtnClose = ui::toolAction(ToolBar1, QStringLiteral("关闭(&X)"), "TBtnClose");
    using kv::ColumnKind;
    DBGridEh1 = ui::grid(this, "DBGridEh1",
                         {{QStringLiteral("ghsmc"), QStringLiteral("供货商名称"), 130},
                          {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 80},
                          {QStringLiteral("lxr"), QStringLiteral("联系人"), 90},
                          {QStringLiteral("dh"), QStringLiteral("电话"), 100},
                          {QStringLiteral("cz"), QStringLiteral("传真"), 100},
                          {QStringLiteral("yhzh"), QStringLiteral("银行帐号"), 120},
                          {QStringLiteral("lxdz"), QStringLiteral("联系地址"), 200}},
                         QStringLiteral("双击供货商所在栏进行修改，单击列表头进行排序！"));
    // The name can serve as the row key: the list statement selects no id, and the store refuses a
    // second supplier of the same name.
    DBGridEh1->setKeyField(QStringLiteral("ghsmc"));
    DBGridEh1->setFooter(QStringLiteral("ghsmc"), kv::FooterKind::Label, QStringLiteral("合计："));
    DBGridEh1->setFooter(QStringLiteral("pyjm"), kv::FooterKind::Count);
    auto *main = new QVBoxLayout(this);
    main->addWidget(ToolBar1);
    main->addWidget(DBGridEh1);
    connect(TBtnAdd, &QAction::triggered, this, &Tfrmghsxx::TBtnAddClick);
    connect(TBtnModify, &QAction::triggered, this, &Tfrmghsxx::TBtnModifyClick);
    connect(TBtnDelete, &QAction::triggered, this, &Tfrmghsxx::TBtnDeleteClick);
    connect(TBtnSearch, &QAction::triggered, this, &Tfrmghsxx::TBtnSearchClick);
    connect(TBtnRefresh, &QAction::triggered, this, &Tfrmghsxx::TBtnRefreshClick);
    connect(TBtnExport, &QAction::triggered, this, &Tfrmghsxx::TBtnExportClick);
    connect(TBtnPrint, &QAction::triggered, this, &Tfrmghsxx::TBtnPrintClick);
    connect(TBtnGhinfo, &QAction::triggered, this, &Tfrmghsxx::TBtnGhinfoClick);
    connect(TBtnBill, &QAction::triggered, this, &Tfrmghsxx::TBtnBillClick);
    connect(TBtnClose, &QAction::triggered, this, &QDialog::reject);
    // Double-clicking takes the same path as the modify button, so the check for an empty list
    // covers it too.
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &Tfrmghsxx::TBtnModifyClick);
}

void Tfrmghsxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window is shown again. The list is read on the first one
    // only, so a later one does not replace a search result or move the current row.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmghsxx::FormShow() { loadList(); }

// An empty sql stands for the full list in id order, and binds is then ignored. On a failed read
// the error has already been shown when false is returned, so callers need no message of their
// own.
bool Tfrmghsxx::loadList(const QString &sql, const QVariantList &binds)
{
    kv::WaitCursor wait;
    QString err;
    QVariantList none;
    // An empty search adds no condition, so none stays empty; it is passed because the function
    // appends its values through the pointer.
    const QString statement = sql.isEmpty() ? supplierListSql({}, &none) : sql;
    if (!DBGridEh1->loadQuery(database(), statement, sql.isEmpty() ? none : binds, &err)) {
        // The wait cursor ends before the error box opens, since the box waits for the operator.
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

void Tfrmghsxx::TBtnAddClick() { openEditor(true); }

void Tfrmghsxx::openEditor(bool add)
{
    // Has to come before the dialog is constructed: its constructor copies the flag and picks its
    // title by it.
    share::SupplierAddMode = add;
    Tfrmghsxx_add dlg(this);
    if (!add) {
        // Taken from the current row as the list was last loaded, not read again from the table; a
        // supplier deleted since then is noticed on saving.
        QStringList values;
        for (const char *f : kFieldNames)
            values << DBGridEh1->currentText(QLatin1String(f));
        dlg.setSupplier(values);
    }
    // Called while the editor is still open, after each successful save. It loads the full list,
    // dropping a search, so the saved supplier is found even if it would not match the conditions.
    dlg.saved = [this](const QString &name) {
        loadList();
        DBGridEh1->locate(QStringLiteral("ghsmc"), name);
    };
    dlg.gone = [this] { loadList(); };
    dlg.exec();
}

void Tfrmghsxx::TBtnModifyClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, QStringLiteral("没有要修改的供货商数据！"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    openEditor(false);
}

void Tfrmghsxx::TBtnDeleteClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, QStringLiteral("没有要删除的供货商数据！"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    // Read once before the question, so the name the operator confirms is the name that is
    // deleted.
    const QString name = DBGridEh1->currentText(QStringLiteral("ghsmc"));
    if (!ask(this, QStringLiteral("删除该供货商，会同时删除其帐务信息，确实要删除\r\r供货商〖%1〗吗？").arg(name)))
        return;
    kv::WaitCursor wait;
    const Outcome deleted = deleteSupplier(database(), name);
    wait.restore();
    // A supplier deleted at another till meanwhile: the list is read again.
    if (!kv::client::showOutcome(this, deleted) && !deleted.isRefused())
        return;
    // Reached after a deletion and after a refusal; a write that failed has returned above and
    // leaves the list as it was.
    loadList();
}

void Tfrmghsxx::TBtnSearchClick()
{
    // The search dialog loads the list itself, so the result of exec is not needed here.
    Tfrmghsxx_search dlg(this);
    dlg.exec();
}

// Reads all suppliers again, so this is also the way back from a search result.
void Tfrmghsxx::TBtnRefreshClick() { loadList(); }

void Tfrmghsxx::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的供货商数据！"), QStringLiteral("供货商资料"));
}

void Tfrmghsxx::TBtnPrintClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("供货商信息一览"), QStringLiteral("表格内没有要打印的供货商信息数据！"));
}

void Tfrmghsxx::TBtnGhinfoClick() { openSupplyQuery(false); }

void Tfrmghsxx::TBtnBillClick() { openSupplyQuery(true); }

// Both buttons open the same window; accounts is true for 往来帐务 and false for 供货情况.
void Tfrmghsxx::openSupplyQuery(bool accounts)
{
    if (!OperatorHasRight(QStringLiteral("tjcx_ghsbill"), this))
        return;
    if (DBGridEh1->isEmpty()) {
        showMessage(this, QStringLiteral("没有要查询供货商数据！"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    // Set before openWindow, so that code reading the flag while the window is being created finds
    // it cleared.
    share::SupplierBillFromMenu = false;
    const QString name = DBGridEh1->currentText(QStringLiteral("ghsmc"));
    // The window is addressed by its class name and the method by its text, so this file needs no
    // header of it. A renamed method or changed parameter types would still compile and the call
    // would fail only at run time. The name is captured by value.
    kv::commands::openWindow(QStringLiteral("Tfrmghsgh_bill_info"), this, [name, accounts](QDialog *w) {
        QMetaObject::invokeMethod(w, "openFromSupplierList", Q_ARG(QString, name), Q_ARG(bool, accounts));
    });
}

// ---------------------------------------------------------------------------

Tfrmghsxx_add::Tfrmghsxx_add(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmghsxx_add"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Copied once: a later change of the shared flag does not switch a dialog that is already
    // open.
    m_addMode = share::SupplierAddMode;
    setWindowTitle(m_addMode ? QStringLiteral("新增供货商资料") : QStringLiteral("修改供货商资料"));
    auto *grid = new QGridLayout;
    const QList<QLineEdit *> boxes = supplierBoxes(
        this, grid,
        {QStringLiteral("供货商名称："), QStringLiteral("拼音简码："), QStringLiteral("联 系 人："),
         QStringLiteral("电　　话："), QStringLiteral("传　　真："), QStringLiteral("银行帐号："),
         QStringLiteral("联系地址：")},
        {"Edtghsmc", "Edtpyjm", "Edtlxr", "Edtphone", "Edtfax", "Edtbankid", "Edtaddress"},
        {"ghsmc", "pyjm", "lxr", "dh", "cz", "yhzh", "lxdz"});
    // Positions follow the caption list above; a caption put in between shifts every index after
    // it, here and in setSupplier.
    Edtghsmc = boxes.at(0);
    Edtpyjm = boxes.at(1);
    Edtlxr = boxes.at(2);
    Edtphone = boxes.at(3);
    Edtfax = boxes.at(4);
    Edtbankid = boxes.at(5);
    Edtaddress = boxes.at(6);
    BtnSave = ui::button(this, QStringLiteral("保存(&S)"), "BtnSave");
    BtnExit = ui::button(this, QStringLiteral("退出(&X)"), "BtnExit");
    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    QList<QWidget *> order;
    for (QLineEdit *e : boxes)
        order << e;
    ui::enterMovesOn(this, order);
    connect(Edtghsmc, &QLineEdit::textChanged, this, &Tfrmghsxx_add::EdtghsmcChange);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmghsxx_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmghsxx_add::setSupplier(const QStringList &values)
{
    // Kept as the list showed it, since the store finds the row to update by this name even when
    // the operator types a new one.
    m_oldName = values.value(0);
    // The name has to come before the initials: setting its text fires textChanged, which fills
    // Edtpyjm with computed initials. In the reverse order initials corrected by hand would be
    // lost on opening.
    QLineEdit *boxes[] = {Edtghsmc, Edtpyjm, Edtlxr, Edtphone, Edtfax, Edtbankid, Edtaddress};
    for (int i = 0; i < 7; ++i)
        boxes[i]->setText(values.value(i)); // the stored initials replace the computed ones
}

// Runs on typing and on setText alike. Each change of the name overwrites the initials, including
// ones typed by hand, so they are to be corrected after the name; an empty name empties them.
void Tfrmghsxx_add::EdtghsmcChange()
{
    const QString name = Edtghsmc->text().trimmed();
    Edtpyjm->setText(name.isEmpty() ? QString() : kv::GetPinyinInitials(name).toUpper());
}

void Tfrmghsxx_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const SupplierInput in{Edtghsmc->text(), Edtpyjm->text(), Edtlxr->text(), Edtphone->text(),
                           Edtfax->text(),   Edtbankid->text(), Edtaddress->text()};
    // The store makes the same check; doing it here first puts the cursor back in the name box
    // without starting a write.
    if (auto r = checkSupplierName(in.ghsmc)) {
        kv::client::showOutcome(this, Outcome::refused(*r));
        Edtghsmc->setFocus();
        return;
    }
    kv::WaitCursor wait;
    const Outcome written = m_addMode ? addSupplier(database(), in) : editSupplier(database(), m_oldName, in);
    wait.restore();
    if (!kv::client::showOutcome(this, written)) {
        // Deleted at another till since the list was read: nothing to
        // edit any more; the list is read again without it.
        if (!m_addMode && isSupplierGone(written, m_oldName)) {
            // The list is reloaded before the dialog closes; the callback is optional.
            if (gone)
                gone();
            reject();
            return;
        }
        // After any other refusal or failure, such as a duplicate name, the dialog stays open with
        // the typed texts kept for another try.
        Edtghsmc->setFocus();
        return;
    }
    // The store saves the trimmed name, so the list has to be searched for that: typed as " Abc ",
    // the row reads "Abc".
    const QString name = in.ghsmc.trimmed();
    if (saved)
        saved(name);
    // An edit ends the dialog, while adding goes on below with emptied boxes for the next
    // supplier.
    if (!m_addMode) {
        showMessage(this, QStringLiteral("该供货商资料修改成功！"), QStringLiteral("提示"), MsgIcon::Information);
        accept();
        return;
    }
    showMessage(this, QStringLiteral("供货商〖%1〗信息录入成功！").arg(name), QStringLiteral("提示"), MsgIcon::Information);
    for (QLineEdit *e : {Edtghsmc, Edtpyjm, Edtlxr, Edtphone, Edtfax, Edtbankid, Edtaddress})
        e->clear();
    Edtghsmc->setFocus();
}

Tfrmaddghs::Tfrmaddghs(QWidget *parent) : Tfrmghsxx_add(parent)
{
    setObjectName(QStringLiteral("frmaddghs"));
    // The base constructor has read the shared flag, which is still false if the last editor
    // opened was an edit. Without this line a save would then go to editSupplier with an empty old
    // name. The title is replaced for the same reason.
    m_addMode = true;
    setWindowTitle(QStringLiteral("新增供货商"));
}

// QDialog passes accept, reject and closing the window through done, so the caller's box is
// refilled whichever way the dialog ends. Once is enough, even after several suppliers were added
// in a row.
void Tfrmaddghs::done(int result)
{
    if (supplierBox)
        ui::fillSuppliers(supplierBox);
    Tfrmghsxx_add::done(result);
}

// ---------------------------------------------------------------------------

Tfrmghsxx_search::Tfrmghsxx_search(Tfrmghsxx *list) : QDialog(list), m_list(list)
{
    setObjectName(QStringLiteral("frmghsxx_search"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout;
    const QList<QLineEdit *> boxes = supplierBoxes(
        this, grid,
        {QStringLiteral("供货商名称："), QStringLiteral("拼音简码："), QStringLiteral("联 系 人："),
         QStringLiteral("电　　话："), QStringLiteral("银行帐号："), QStringLiteral("联系地址：")},
        {"Edtghsmc", "Edtpyjm", "Edtlxr", "Edtphone", "Edtbankid", "Edtaddress"},
        {"ghsmc", "pyjm", "lxr", "dh", "yhzh", "lxdz"});
    Edtghsmc = boxes.at(0);
    Edtpyjm = boxes.at(1);
    Edtlxr = boxes.at(2);
    Edtphone = boxes.at(3);
    Edtbankid = boxes.at(4);
    Edtaddress = boxes.at(5);
    BtnSave = ui::button(this, QStringLiteral("查询(&S)"), "BtnSave");
    // Enter in a box starts the query, unlike in the editor, where the boxes are handed to
    // enterMovesOn.
    BtnSave->setDefault(true);
    BtnExit = ui::button(this, QStringLiteral("退出(&X)"), "BtnExit");
    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmghsxx_search::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmghsxx_search::BtnSaveClick()
{
    // Filled by position in the member order of SupplierSearch; as all are texts, two swapped
    // boxes would compile and search the wrong columns.
    SupplierSearch s{Edtghsmc->text(), Edtpyjm->text(), Edtlxr->text(), Edtphone->text(), Edtbankid->text(),
                     Edtaddress->text()};
    QVariantList binds;
    // Filled boxes are joined with "and": a name and a phone give two conditions and two binds in
    // that order. With all boxes empty the statement is the full list, so it is never empty and
    // loadList uses these binds.
    const QString sql = supplierListSql(s, &binds);
    // A failed read keeps the dialog open with its conditions; loadList has shown the error.
    if (m_list->loadList(sql, binds))
        accept();
}

} // namespace kv::purchasing
