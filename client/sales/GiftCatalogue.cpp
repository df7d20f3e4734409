/*
 * Maintains the list of gifts that points can be exchanged for, with dialogs to add, modify and
 * search. The list window remembers its last query and binds, so a reload after a change repeats
 * the current search instead of falling back to the full list. The dialogs hold a pointer to the
 * list: the edit dialog copies the current row from its grid and reloads it after saving, while
 * the search dialog hands it a new query. Whether the edit dialog adds or modifies is decided by a
 * shared flag that must be set before the dialog is constructed.
 */
#include "client/sales/GiftCatalogue.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/share.h"
#include "client/sales/GiftImport.h"
#include "client/sales/SalesWidgets.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::gifts;
using kv::ColumnKind;
using kv::DataGrid;
using kv::FooterKind;
using kv::GridColumn;

Tfrmlpset *frmlpset = nullptr;

Tfrmlpset::Tfrmlpset(QWidget *parent) : QDialog(parent)
{
    // As with the exchange window, the last one constructed is the one the global names, and the
    // destructor clears it only if it is still that one.
    frmlpset = this;
    setObjectName(QStringLiteral("frmlpset"));
    setWindowTitle(QStringLiteral("兑换商品资料"));
    resize(900, 480);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Takes the slot as a member pointer, so a button with a wrong handler name does not compile.
    auto tool = [&](const char *text, const char *name, void (Tfrmlpset::*slot)()) {
        auto *b = new QToolButton(bar);
        b->setText(QString::fromUtf8(text));
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(79, 35);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    TBtnAdd = tool("新增(&N)", "TBtnAdd", &Tfrmlpset::TBtnAddClick);
    TBtnModify = tool("修改(&M)", "TBtnModify", &Tfrmlpset::TBtnModifyClick);
    TBtnDelete = tool("删除(&D)", "TBtnDelete", &Tfrmlpset::TBtnDeleteClick);
    bar->addSeparator();
    TBtnSearch = tool("查找(&S)", "TBtnSearch", &Tfrmlpset::TBtnSearchClick);
    TBtnRefresh = tool("刷新(&R)", "TBtnRefresh", &Tfrmlpset::TBtnRefreshClick);
    TBtnPrint = tool("打印(&P)", "TBtnPrint", &Tfrmlpset::TBtnPrintClick);
    bar->addSeparator();
    TBtnExport = tool("导出(&E)", "TBtnExport", &Tfrmlpset::TBtnExportClick);
    TBtnexceltoaccess = tool("导入(&I)", "TBtnexceltoaccess", &Tfrmlpset::TBtnexceltoaccessClick);
    bar->addSeparator();
    TBtnClose = tool("关闭(&X)", "TBtnClose", &Tfrmlpset::TBtnCloseClick);
    root->addWidget(bar);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击商品所在栏进行修改，单击列表头进行排序！"));
    DBGridEh1->setColumns({{QStringLiteral("id"), QStringLiteral("id"), 40, ColumnKind::Int, {}, false},
                           {QStringLiteral("spid"), QStringLiteral("商品编号"), 100},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 160},
                           {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 80},
                           kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 110}),
                           {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 70, ColumnKind::Int},
                           {QStringLiteral("dhjf"), QStringLiteral("兑换积分"), 70, ColumnKind::Decimal},
                           {QStringLiteral("bz"), QStringLiteral("备注"), 140}});
    // Deleting, modifying and finding a row again after a reload go by this id, not by the gift
    // number, which the operator can change.
    DBGridEh1->setKeyField(QStringLiteral("id"));
    // The label stands under the gift number and the row count under the name beside it, so the
    // two read as one phrase.
    DBGridEh1->setFooter(QStringLiteral("spid"), FooterKind::Label, QStringLiteral("种类合计："));
    DBGridEh1->setFooter(QStringLiteral("spmc"), FooterKind::Count);
    DBGridEh1->setFooter(QStringLiteral("kcsl"), FooterKind::Sum);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this](int) { TBtnModifyClick(); });
    root->addWidget(DBGridEh1, 1);
}

Tfrmlpset::~Tfrmlpset()
{
    if (frmlpset == this)
        frmlpset = nullptr;
}

void Tfrmlpset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events skip FormShow, which would replace a search result with the full list and
    // drop the sorting.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Runs a query into the grid and shows any error itself; a caller that passes error gets the text
// in addition to the message. False means the query failed, while a query that finds no rows still
// returns true.
bool Tfrmlpset::loadList(const QString &sql, const QVariantList &binds, QString *error)
{
    kv::WaitCursor wait;
    // Stored before the query runs, so a query that failed is also the one the next reload
    // repeats.
    m_sql = sql;
    m_binds = binds;
    QString err;
    const bool ok = DBGridEh1->loadQuery(shopDatabase(), sql, binds, &err);
    wait.restore();
    if (!ok) {
        if (error)
            *error = err;
        kv::client::showDatabaseError(this, err);
    }
    return ok;
}

// Repeats the last query, so an active search stays in force. The full list is used only when
// nothing has been loaded yet. The members are passed to loadList, which assigns them to
// themselves; for Qt's value types that changes nothing.
void Tfrmlpset::reloadList()
{
    if (m_sql.isEmpty())
        m_sql = giftListSql();
    loadList(m_sql, m_binds);
}

void Tfrmlpset::FormShow()
{
    DBGridEh1->clearSort();
    loadList(giftListSql(), {});
}

void Tfrmlpset::TBtnAddClick()
{
    // The dialog copies the flag in its constructor, so it has to be set before the next line;
    // setting it later would open the dialog in the wrong mode.
    share::GiftAddMode = true;
    Tfrmlpset_add dlg(this, this);
    dlg.exec();
    share::GiftAddMode = false;
}

void Tfrmlpset::TBtnModifyClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有要修改的商品信息数据！"));
        return;
    }
    // Set here explicitly and not left to the add handler's reset, so the mode does not depend on
    // what ran before.
    share::GiftAddMode = false;
    Tfrmlpset_add dlg(this, this);
    dlg.exec();
}

void Tfrmlpset::TBtnDeleteClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有要删除的兑换商品信息数据！"));
        return;
    }
    // The name serves the question only; the row to delete is named by its id.
    const QString name = DBGridEh1->currentText(QStringLiteral("spmc"));
    if (!kv::ask(this, QStringLiteral("确实要删除兑换商品信息〖%1〗吗？").arg(name)))
        return;
    kv::WaitCursor wait;
    const kv::db::Outcome o = deleteGift(shopDatabase(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong());
    wait.restore();
    // A gift deleted at another till meanwhile: the list is read again.
    if (!kv::client::showOutcome(this, o) && !o.isRefused())
        return;
    // Reached after a success and after a refusal. Other failures have returned above and leave
    // the list as it was.
    reloadList();
}

void Tfrmlpset::TBtnSearchClick()
{
    Tfrmlpset_search dlg(this, this);
    dlg.exec();
}

void Tfrmlpset::TBtnPrintClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("兑换商品资料"),
                    QStringLiteral("表格内没有要打印的兑换商品信息数据！"));
}

void Tfrmlpset::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的商品信息数据！"),
                          QStringLiteral("兑换商品资料"));
}

void Tfrmlpset::TBtnexceltoaccessClick()
{
    Tfrmlpset_in_excel dlg(this);
    dlg.exec();
    // Whatever the import did (rolled back or not), the list shows the table.
    reloadList();
}

// --- add and modify ---------------------------------------------------------------

Tfrmlpset_add::Tfrmlpset_add(Tfrmlpset *list, QWidget *parent) : QDialog(parent), m_list(list), m_add(share::GiftAddMode)
{
    setObjectName(QStringLiteral("frmlpset_add"));
    setWindowTitle(m_add ? QStringLiteral("新增兑换商品信息") : QStringLiteral("修改兑换商品信息"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Builds one labelled box. With a column given, the input is limited to what that column of
    // dhsp can hold; the two number boxes pass null and are restricted by digitsOnly below.
    auto edit = [&](const char *label, const char *name, const char *column) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(220);
        if (column)
            kv::client::limitToColumn(e, shopDatabase(), QStringLiteral("dhsp"), QLatin1String(column));
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    Edtspid = edit("商品编号", "Edtspid", "spid");
    Edtspmc = edit("商品名称", "Edtspmc", "spmc");
    Edtpyjm = edit("拼音简码", "Edtpyjm", "pyjm");
    Edtbarcode = edit("条 形 码", "Edtbarcode", "sptm");
    Edtkcsl = edit("库存数量", "Edtkcsl", nullptr);
    Edtdhjf = edit("兑换积分", "Edtdhjf", nullptr);
    Edtbz = edit("备　　注", "Edtbz", "bz");
    digitsOnly(Edtkcsl, 9);
    digitsOnly(Edtdhjf, 9);
    root->addLayout(form);
    BtnSave = kv::sales::plainButton(this, "保存(&S)", "BtnSave");
    BtnExit = kv::sales::plainButton(this, "退出(&X)", "BtnExit");
    root->addLayout(buttonRow({BtnSave, BtnExit}));
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmlpset_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmlpset_add::BtnExitClick);
    // textChanged also fires when code sets the text, not just on typing, which is why FormShow
    // must fill the name before the initials.
    connect(Edtspmc, &QLineEdit::textChanged, this, &Tfrmlpset_add::EdtspmcChange);
    onLeave(Edtkcsl, [this] { EdtkcslExit(); });
    onLeave(Edtdhjf, [this] { EdtdhjfExit(); });
    enterMovesFocus({Edtspid, Edtspmc, Edtpyjm, Edtbarcode, Edtkcsl, Edtdhjf, Edtbz}, BtnSave);
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);
    // Called at the end of the constructor because it needs the boxes to exist, and it fills them
    // before the dialog is shown.
    FormShow();
}

// Fills the boxes from the list's current row when modifying. In add mode, or without a list, they
// stay empty and m_gift keeps its initial values.
void Tfrmlpset_add::FormShow()
{
    if (m_add || !m_list)
        return;
    const DataGrid *g = m_list->DBGridEh1;
    // m_gift keeps the gift as it was when the dialog opened. It goes to modifyGift next to the
    // typed values, so the save can tell which gift is meant and which stock the operator was
    // looking at.
    m_gift.id = g->currentValue(QStringLiteral("id")).toLongLong();
    m_gift.spid = g->currentText(QStringLiteral("spid"));
    m_gift.kcsl = intValue(g->currentValue(QStringLiteral("kcsl")));
    Edtspid->setText(m_gift.spid);
    Edtspmc->setText(g->currentText(QStringLiteral("spmc")));
    Edtpyjm->setText(g->currentText(QStringLiteral("pyjm"))); // the stored initials, after the name
    Edtbarcode->setText(g->currentText(QStringLiteral("sptm")));
    Edtkcsl->setText(QString::number(m_gift.kcsl));
    Edtdhjf->setText(QString::number(intValue(g->currentValue(QStringLiteral("dhjf")))));
    Edtbz->setText(g->currentText(QStringLiteral("bz")));
}

// Each change of the name replaces the initials, including any typed by hand, so own initials have
// to be entered after the name is final.
void Tfrmlpset_add::EdtspmcChange() { Edtpyjm->setText(giftInitials(Edtspmc->text())); }

// A box left blank or holding only spaces becomes 0, so the operator sees the figure before
// saving.
void Tfrmlpset_add::EdtkcslExit()
{
    if (Edtkcsl->text().trimmed().isEmpty())
        Edtkcsl->setText(QStringLiteral("0"));
}

void Tfrmlpset_add::EdtdhjfExit()
{
    if (Edtdhjf->text().trimmed().isEmpty())
        Edtdhjf->setText(QStringLiteral("0"));
}

// Hands over the boxes as typed, untrimmed and with the numbers still as text; nothing is checked
// or converted at this point.
GiftInput Tfrmlpset_add::input() const
{
    return {Edtspid->text(), Edtspmc->text(), Edtpyjm->text(), Edtbarcode->text(),
            Edtkcsl->text(), Edtdhjf->text(), Edtbz->text()};
}

void Tfrmlpset_add::emptyBoxes()
{
    // The name is cleared before the initials because clearing it fires EdtspmcChange, which
    // writes the initials box once more.
    for (QLineEdit *e : {Edtspid, Edtspmc, Edtpyjm, Edtbarcode, Edtkcsl, Edtdhjf, Edtbz})
        e->clear();
    Edtspid->setFocus();
}

// Saves the boxes as a new gift or over the one being modified. On success adding leaves the
// dialog open with empty boxes for the next gift, while modifying closes it. A refusal can also
// bring the list and the remembered stock up to date.
void Tfrmlpset_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const GiftInput in = input();
    kv::WaitCursor wait;
    const kv::db::Result<SavedGift> r = m_add ? addGift(shopDatabase(), in) : modifyGift(shopDatabase(), m_gift, in);
    wait.restore();
    if (!kv::client::showOutcome(this, r)) {
        if (!r.isRefused())
            return;
        // Refusals are told apart by their text, so the save must return these same constants.
        // With any other refusal the dialog stays open and its boxes untouched.
        if (const QString &why = r.refusal().text; why == kStockChangedText) {
            // Another till's exchange changed the stock: the list shows it,
            // and a stock typed again is written over the stock now stored.
            if (m_list) {
                m_list->reloadList();
                // The reload comes first and may move the current row, so the gift is looked up
                // again by id.
                m_list->DBGridEh1->locate(QStringLiteral("id"), m_gift.id);
            }
            // Opened at a stock of 10 that has meanwhile become 8, the first save is refused and 8
            // is remembered here. The box keeps the typed figure, and the next save is made
            // against 8.
            m_gift.kcsl = r.value.kcsl;
        } else if (why == kGiftGoneText) {
            // Deleted at another till: the list shows it gone, nothing to edit.
            if (m_list)
                m_list->reloadList();
            reject();
        }
        return;
    }
    if (m_list) {
        // Reloading first is needed for a new gift to be in the grid at all. With a search active
        // the row may not match it, and then there is nothing to move to.
        m_list->reloadList();
        m_list->DBGridEh1->locate(QStringLiteral("id"), r.value.id);
    }
    if (m_add) {
        kv::info(this, QStringLiteral("商品〖%1〗信息录入成功！").arg(in.spmc.trimmed()));
        emptyBoxes();
    } else {
        kv::info(this, QStringLiteral("该商品资料修改成功！"));
        accept();
    }
}

// --- search ---------------------------------------------------------------------

Tfrmlpset_search::Tfrmlpset_search(Tfrmlpset *list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("frmlpset_search"));
    setWindowTitle(QStringLiteral("查询"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    // Both helpers take row by reference and advance it, so the order of the calls below is the
    // order on the screen.
    auto edit = [&](const char *label, const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(e, row, 1, 1, 2);
        ++row;
        return e;
    };
    // Like edit, with an operator box in between that is returned through the pointer. Its first
    // entry is blank and is the one selected at the start, so no comparison is chosen until the
    // operator picks one.
    auto compare = [&](const char *label, const char *comboName, const char *editName, QComboBox **combo) {
        *combo = new QComboBox(this);
        (*combo)->setObjectName(QLatin1String(comboName));
        (*combo)->addItems({QString(), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
                            QStringLiteral(">="), QStringLiteral("<=")});
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(editName));
        digitsOnly(e, 9);
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(*combo, row, 1);
        grid->addWidget(e, row, 2);
        ++row;
        return e;
    };
    Edtspid = edit("商品编号：", "Edtspid");
    Edtpyjm = edit("拼音简码：", "Edtpyjm");
    Edtspmc = edit("商品名称：", "Edtspmc");
    Edtbarcode = edit("条 形 码：", "Edtbarcode");
    Edtkcsl = compare("库存数量：", "Cmbtiaojian1", "Edtkcsl", &Cmbtiaojian1);
    Edtdhjf = compare("兑换积分：", "Cmbtiaojian2", "Edtdhjf", &Cmbtiaojian2);
    Edtbz = edit("备    注：", "Edtbz");
    root->addLayout(grid);
    SearchBtn = kv::sales::plainButton(this, "查询(&S)", "SearchBtn");
    // Enter in a text box starts the search here, unlike in the edit dialog, where it moves to the
    // next box.
    SearchBtn->setDefault(true);
    SearchBtn->setAutoDefault(true);
    BtnExit = kv::sales::plainButton(this, "退出(&X)", "BtnExit");
    root->addLayout(buttonRow({SearchBtn, BtnExit}));
    connect(SearchBtn, &QPushButton::clicked, this, &Tfrmlpset_search::SearchBtnClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// Collects the boxes as typed and lets giftSearchSql build the query and its binds. Because
// loadList remembers them, later reloads of the list keep showing this search.
void Tfrmlpset_search::SearchBtnClick()
{
    GiftSearch s;
    s.spid = Edtspid->text();
    s.pyjm = Edtpyjm->text();
    s.spmc = Edtspmc->text();
    s.sptm = Edtbarcode->text();
    s.kcslOp = Cmbtiaojian1->currentText();
    s.kcsl = Edtkcsl->text();
    s.dhjfOp = Cmbtiaojian2->currentText();
    s.dhjf = Edtdhjf->text();
    s.bz = Edtbz->text();
    QString sql;
    QVariantList binds;
    giftSearchSql(s, &sql, &binds);
    // Without a list there is nothing to fill, and the dialog simply closes.
    if (m_list && !m_list->loadList(sql, binds))
        return; // the error was shown; the dialog stays open
    accept();
}
