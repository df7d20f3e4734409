/*
 * Lets a member's points be exchanged for gifts: the upper grid lists gifts, the lower one the
 * lines picked so far. Picks live in the scratch database, and the lower grid is reloaded from
 * there after each change. Selecting or editing opens a quantity dialog that checks the figures
 * and then writes the line itself. Both accept() and reject() end in done(), which moves the picks
 * into the shop database under the exchange key, drops them or keeps the window open. The quantity
 * dialogs share one base, and the editor also serves lines already in the shop database.
 */
#include "client/sales/GiftPicker.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/GiftCommon.h"
#include "client/sales/GiftStore.h"
#include "client/sales/SalesWidgets.h"
#include "common/WaitCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace kv::gifts;
using kv::ColumnKind;
using kv::DataGrid;
using kv::FooterKind;
using kv::Money;

namespace {

// The view emits the request only under the custom policy, and a scroll area gives the point in
// viewport coordinates, so it is mapped from the viewport. The menu is the connection's context
// object, which ends the connection when the menu is deleted.
void popupOn(DataGrid *grid, QMenu *menu)
{
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid->view(), &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint &p) { menu->popup(grid->view()->viewport()->mapToGlobal(p)); });
}


} // namespace

// --- picker -------------------------------------------------------------------------------------

Tfrmjf_to_lp_select::Tfrmjf_to_lp_select(const QString &hykh, const QString &memberName,
                                         const kv::WideAmount &memberPoints, QWidget *parent)
    : QDialog(parent), m_hykh(hykh), m_name(memberName), m_points(memberPoints)
{
    setObjectName(QStringLiteral("frmjf_to_lp_select"));
    setWindowTitle(QStringLiteral("商品选择     (双击第一个表格选取商品)"));
    resize(780, 560);
    auto *root = new QVBoxLayout(this);
    auto *search = new QGroupBox(this);
    auto *sg = new QGridLayout(search);
    auto edit = [&](const char *label, const char *name, int row, int col) {
        auto *e = new QLineEdit(search);
        e->setObjectName(QLatin1String(name));
        sg->addWidget(new QLabel(QString::fromUtf8(label), search), row, col);
        sg->addWidget(e, row, col + 1);
        return e;
    };
    Edtspid = edit("商品编号：", "Edtspid", 0, 0);
    Edtbarcode = edit("条 形 码：", "Edtbarcode", 0, 2);
    Edtspmc = edit("商品名称：", "Edtspmc", 1, 0);
    Edtpyjm = edit("拼音简码：", "Edtpyjm", 1, 2);
    Btnsearch = kv::sales::plainButton(search, "查询(&S)", "Btnsearch");
    Btnclear = kv::sales::plainButton(search, "清空条件", "Btnclear");
    sg->addWidget(Btnsearch, 0, 4);
    sg->addWidget(Btnclear, 1, 4);
    CheckBox1 = new QCheckBox(QStringLiteral("只显示库存大于0的商品"), search);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    sg->addWidget(CheckBox1, 2, 0, 1, 4);
    root->addWidget(search);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击选取商品，单击鼠标右键，弹出快捷菜单！"));
    DBGridEh1->setColumns({{QStringLiteral("id"), QStringLiteral("id"), 40, ColumnKind::Int, {}, false},
                           {QStringLiteral("spid"), QStringLiteral("商品编号"), 100},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 170},
                           kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 110}),
                           {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 70, ColumnKind::Int},
                           {QStringLiteral("dhjf"), QStringLiteral("兑换积分"), 70, ColumnKind::Decimal},
                           {QStringLiteral("bz"), QStringLiteral("备注"), 150}});
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setFootersVisible(false);
    root->addWidget(DBGridEh1, 3);

    DBGridEh2 = new DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setToolTip(QStringLiteral("双击修改商品，单击鼠标右键，弹出快捷菜单！"));
    // These columns show the scratch lines: jhj holds the points of one unit, sl the quantity and
    // zje their product, as the add dialog's BtnokClick fills them. Only sl and zje are totalled.
    DBGridEh2->setColumns({{QStringLiteral("id"), QStringLiteral("id"), 40, ColumnKind::Int, {}, false},
                           {QStringLiteral("spid"), QStringLiteral("商品编号"), 100},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 170},
                           kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 110}),
                           {QStringLiteral("jhj"), QStringLiteral("单个积分"), 80, ColumnKind::Decimal},
                           {QStringLiteral("sl"), QStringLiteral("兑换数量"), 80, ColumnKind::Int},
                           {QStringLiteral("zje"), QStringLiteral("兑换总积分"), 90, ColumnKind::Decimal}});
    DBGridEh2->setKeyField(QStringLiteral("id"));
    DBGridEh2->setFooter(QStringLiteral("sl"), FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("zje"), FooterKind::Sum);
    root->addWidget(DBGridEh2, 2);

    Btnok = kv::sales::plainButton(this, "确定(&O)", "Btnok");
    Btnclose = kv::sales::plainButton(this, "取消(&C)", "Btnclose");
    root->addLayout(buttonRow({Btnok, Btnclose}));
    Btnsearch->setDefault(true);
    Btnsearch->setAutoDefault(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("选取商品(&S)"), this, &Tfrmjf_to_lp_select::SubMenu_SelectClick);
    PopupMenu1->addAction(QStringLiteral("显示所有(&A)"), this, &Tfrmjf_to_lp_select::SubMenu_ShowAllClick);
    popupOn(DBGridEh1, PopupMenu1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->addAction(QStringLiteral("修改(&E)"), this, &Tfrmjf_to_lp_select::SubMenu_EditClick);
    PopupMenu2->addAction(QStringLiteral("删除当前(&D)"), this, &Tfrmjf_to_lp_select::SubMenu_DeleteClick);
    PopupMenu2->addAction(QStringLiteral("删除所有(&A)"), this, &Tfrmjf_to_lp_select::SubMenu_DeleteAllClick);
    popupOn(DBGridEh2, PopupMenu2);

    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmjf_to_lp_select::BtnsearchClick);
    connect(Btnclear, &QPushButton::clicked, this, &Tfrmjf_to_lp_select::BtnclearClick);
    // setChecked does not emit clicked, so resetting the box in FormShow and SubMenu_ShowAllClick
    // does not load the list a second time.
    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmjf_to_lp_select::CheckBox1Click);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmjf_to_lp_select::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &Tfrmjf_to_lp_select::BtncloseClick);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this](int) { SubMenu_SelectClick(); });
    connect(DBGridEh2, &DataGrid::rowDoubleClicked, this, [this](int) { SubMenu_EditClick(); });
}

Tfrmjf_to_lp_select::~Tfrmjf_to_lp_select() = default;

QString Tfrmjf_to_lp_select::exchangeKey() const
{
    // Qualified, because the member of the same name hides the free function. The key is built on
    // each call, so it follows share::ExchangeId.
    return kv::gifts::exchangeKey(share::ExchangeId, tillName());
}

void Tfrmjf_to_lp_select::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow clears the picked lines, so a later show event of the same window must not run it
    // again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Fills the gift grid for the full list, the stock filter and the search alike. The wait cursor is
// taken off before an error box opens.
bool Tfrmjf_to_lp_select::loadGifts(const QString &sql, const QVariantList &binds)
{
    kv::WaitCursor wait;
    QString err;
    const bool ok = DBGridEh1->loadQuery(shopDatabase(), sql, binds, &err);
    wait.restore();
    if (!ok)
        kv::client::showDatabaseError(this, err);
    return ok;
}

void Tfrmjf_to_lp_select::FormShow()
{
    m_confirmed = false; // every picker starts unconfirmed
    CheckBox1->setChecked(false);
    loadGifts(giftListSql());
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // Lines left from an earlier picker go before the grid is read; if clearing fails, the grid
    // stays unloaded rather than offer them.
    if (!kv::client::showOutcome(this, clearPicked(scratch)))
        return;
    reloadPicked();
}

void Tfrmjf_to_lp_select::reloadPicked()
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid() || !DBGridEh2->loadQuery(scratch, pickedLinesSql(), {}, &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmjf_to_lp_select::BtnsearchClick()
{
    GiftSearch search;
    search.spid = Edtspid->text();
    search.spmc = Edtspmc->text();
    search.sptm = Edtbarcode->text();
    search.pyjm = Edtpyjm->text();
    // The trimmed text only decides whether something was entered; the search gets the text as
    // typed. Four blank boxes are refused rather than listing everything, which
    // SubMenu_ShowAllClick does.
    if (search.spid.trimmed().isEmpty() && search.spmc.trimmed().isEmpty() && search.sptm.trimmed().isEmpty()
        && search.pyjm.trimmed().isEmpty()) {
        kv::info(this, QStringLiteral("请填写查询条件！"));
        return;
    }
    QString sql;
    QVariantList binds;
    giftSearchSql(search, &sql, &binds);
    loadGifts(sql, binds);
}

void Tfrmjf_to_lp_select::BtnclearClick()
{
    for (QLineEdit *e : {Edtspid, Edtbarcode, Edtspmc, Edtpyjm})
        e->clear();
}

void Tfrmjf_to_lp_select::CheckBox1Click()
{
    loadGifts(giftListSql(CheckBox1->isChecked()));
}

void Tfrmjf_to_lp_select::SubMenu_ShowAllClick()
{
    CheckBox1->setChecked(false);
    loadGifts(giftListSql());
}

// Picks the gift in the current row. What may still be taken is the stock less what is already
// spoken for: with 10 in stock, 2 on picked lines and 3 on pending lines of this exchange, the
// dialog gets 5. The dialog writes the line itself, so the lower grid is reloaded afterwards, also
// after a cancel.
void Tfrmjf_to_lp_select::SubMenu_SelectClick()
{
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("表格里没有可选择的商品数据！"));
        return;
    }
    const QString spid = DBGridEh1->currentText(QStringLiteral("spid"));
    const QSqlDatabase db = shopDatabase();
    QString err;
    // The gift's stock as it is now (the list may be older).
    const std::optional<qint64> stock =
        giftStockById(db, DBGridEh1->currentValue(QStringLiteral("id")).toLongLong(), &err);
    if (!stock) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    const qint64 kcsl = *stock;
    if (kcsl <= 0) {
        kv::info(this, QStringLiteral("该商品的库存数量为0，暂时不能兑换！"));
        return;
    }
    const QSqlDatabase scratch = scratchDatabase(&err);
    // Each read runs only if the one before it succeeded, so testing the last value covers both
    // and err keeps the first failure.
    const std::optional<int> a = scratch.isValid() ? pickedQuantity(scratch, spid, &err) : std::nullopt;
    const std::optional<int> b = a ? pendingQuantity(db, exchangeKey(), spid, &err) : std::nullopt;
    if (!b) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    Tfrmjf_to_lp_select_add dlg(exchangeKey(), this);
    const std::optional<Money> unit = DBGridEh1->currentMoney(QStringLiteral("dhjf"));
    if (!unit) {
        kv::warn(this, kv::limitRefusalText(QStringLiteral("该商品的兑换积分"), QStringLiteral("不能兑换")));
        return;
    }
    dlg.setFigures(spid, DBGridEh1->currentText(QStringLiteral("spmc")), DBGridEh1->currentText(QStringLiteral("sptm")),
                   kcsl - *a - *b, *unit, m_name, m_points, 1);
    dlg.exec();
    reloadPicked();
}

// Changes the quantity of the current picked line. The editor gets the stock less pending units as
// available and, separately, the units of the same gift on other picked lines: with 10 in stock, 3
// pending, 5 picked in all and 2 on this line, that is 7 and 3. Leaving out this line's own 2
// keeps them from counting against its new quantity.
void Tfrmjf_to_lp_select::SubMenu_EditClick()
{
    if (DBGridEh2->isEmpty()) {
        kv::info(this, QStringLiteral("没有要修改兑换明细商品！"));
        return;
    }
    const QString spid = DBGridEh2->currentText(QStringLiteral("spid"));
    const int c = DBGridEh2->currentValue(QStringLiteral("sl")).toInt();
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    const std::optional<qint64> stock = giftStock(shopDatabase(), spid, &err);
    const std::optional<int> b = stock ? pendingQuantity(shopDatabase(), exchangeKey(), spid, &err) : std::nullopt;
    const std::optional<int> t = (b && scratch.isValid()) ? pickedQuantity(scratch, spid, &err) : std::nullopt;
    if (!t) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    Tfrmjf_to_lp_select_edit dlg(Tfrmjf_to_lp_select_edit::Source::Picked,
                                 DBGridEh2->currentValue(QStringLiteral("id")).toLongLong(), exchangeKey(), *t - c,
                                 this);
    // The picked line's figures as this program wrote them, within the money type.
    const Money old = DBGridEh2->currentMoney(QStringLiteral("zje")).value_or(Money());
    dlg.setFigures(spid, DBGridEh2->currentText(QStringLiteral("spmc")), DBGridEh2->currentText(QStringLiteral("sptm")),
                   *stock - *b, DBGridEh2->currentMoney(QStringLiteral("jhj")).value_or(Money()), m_name, m_points, c);
    dlg.setOldPoints(old);
    dlg.exec();
    reloadPicked();
}

void Tfrmjf_to_lp_select::SubMenu_DeleteClick()
{
    if (DBGridEh2->isEmpty()) {
        kv::info(this, kNoPickedLineText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除当前明细商品？")))
        return;
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid())
        kv::client::showDatabaseError(this, err);
    else
        kv::client::showOutcome(this, deletePicked(scratch, DBGridEh2->currentValue(QStringLiteral("id")).toLongLong()));
    // Reloaded after a failure too, so the grid shows what the scratch database really holds.
    reloadPicked();
}

void Tfrmjf_to_lp_select::SubMenu_DeleteAllClick()
{
    if (DBGridEh2->isEmpty()) {
        kv::info(this, kNoPickedLineText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除所有明细商品？")))
        return;
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid())
        kv::client::showDatabaseError(this, err);
    else
        kv::client::showOutcome(this, clearPicked(scratch));
    reloadPicked();
}

void Tfrmjf_to_lp_select::BtnokClick()
{
    m_confirmed = true;
    if (DBGridEh2->isEmpty()) {
        kv::info(this, QStringLiteral("还没有选择要兑换的商品，请在第一个表格内双击选取！"));
        return;
    }
    accept();
}

void Tfrmjf_to_lp_select::BtncloseClick()
{
    // Cleared before reject(), because done() reads it: with lines in the grid it then asks
    // whether to save them.
    m_confirmed = false;
    reject();
}

void Tfrmjf_to_lp_select::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Esc with a plain reject() and leave m_confirmed as it stands; going
    // through the cancel handler clears it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BtncloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Moves the picked lines into the shop database for member m_hykh. False, with the message already
// shown, tells done() to keep the window open.
bool Tfrmjf_to_lp_select::transfer()
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    kv::WaitCursor wait;
    const kv::db::Outcome o = transferPicked(shopDatabase(), scratch, exchangeKey(), m_hykh);
    wait.restore();
    return kv::client::showOutcome(this, o);
}

// Decides what becomes of the picked lines before the window may close. Confirmed lines are
// transferred at once; otherwise the user chooses to transfer them, drop them or go on editing,
// and an empty grid closes without a question. r goes through unchanged, so lines saved by
// answering yes after a cancel still close with the rejected result.
void Tfrmjf_to_lp_select::done(int r)
{
    // The boxes below run their own event loop, in which another close could arrive; it is ignored
    // until this one is settled.
    if (m_closing)
        return;
    m_closing = true;
    bool close = true;
    if (m_confirmed) {
        close = DBGridEh2->isEmpty() || transfer();
    } else if (!DBGridEh2->isEmpty()) {
        switch (kv::showMessage(this, QStringLiteral("表格内所选兑换商品是否要保存？"), QStringLiteral("提示"),
                                kv::MsgIcon::Question, kv::MsgButtons::YesNoCancel)) {
        case kv::MsgResult::Yes:
            close = transfer();
            break;
        case kv::MsgResult::No: {
            QString err;
            const QSqlDatabase scratch = scratchDatabase(&err);
            if (scratch.isValid())
                kv::client::showOutcome(this, clearPicked(scratch));
            break;
        }
        default:
            close = false;
            break;
        }
    }
    m_closing = false;
    if (!close) {
        reloadPicked();
        return;
    }
    // Emptied only once closing is certain, because the isEmpty() tests above read the lower grid.
    DBGridEh1->clear();
    DBGridEh2->clear();
    QDialog::done(r);
}

// --- quantity dialog and line editor ------------------------------------------------------------------

TfrmExchangeQuantity::TfrmExchangeQuantity(QWidget *parent) : QDialog(parent)
{
    // Base of the add and edit dialogs: it shows the gift and the points needed, while each
    // derived class connects Btnok to its own check and write.
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    int row = 0;
    auto line = [&](const char *caption, QWidget *w) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        g->addWidget(w, row, 1);
        ++row;
    };
    Lblspmc = kv::sales::valueLabel(this, "Lblspmc");
    Lblspid = kv::sales::valueLabel(this, "Lblspid");
    Lblbarcode = kv::sales::valueLabel(this, "Lblbarcode");
    Lbldqkc = kv::sales::valueLabel(this, "Lbldqkc");
    Lbldhjf = kv::sales::valueLabel(this, "Lbldhjf");
    Lblhyjf = kv::sales::valueLabel(this, "Lblhyjf");
    Edtsl = new QLineEdit(this);
    Edtsl->setObjectName(QStringLiteral("Edtsl"));
    // Nine digits end at 999999999, so a typed quantity fits the int it is narrowed to when the
    // line is written.
    digitsOnly(Edtsl, 9);
    kv::client::selectAllOnClick(Edtsl);
    Lblsxjf = kv::sales::valueLabel(this, "Lblsxjf");
    line("商品名称：", Lblspmc);
    line("商品编号：", Lblspid);
    line("条 形 码：", Lblbarcode);
    line("商品库存：", Lbldqkc);
    line("兑换积分：", Lbldhjf);
    line("会员积分：", Lblhyjf);
    line("兑换数量：", Edtsl);
    line("所需积分：", Lblsxjf);
    root->addLayout(g);
    Btnok = kv::sales::plainButton(this, "确定(&O)", "Btnok");
    Btnclose = kv::sales::plainButton(this, "取消(&C)", "Btnclose");
    root->addLayout(buttonRow({Btnok, Btnclose}));
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edtsl, &QLineEdit::textChanged, this, &TfrmExchangeQuantity::EdtslChange);
    // Moving the focus to the button makes Edtsl lose it, which runs the leave check below before
    // a further Enter can press the button; a refused quantity takes the focus back.
    kv::client::onEnter(Edtsl, [this] { Btnok->setFocus(Qt::TabFocusReason); });
    onLeave(Edtsl, [this] { EdtslExit(); });
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);
}

void TfrmExchangeQuantity::setFigures(const QString &spid, const QString &spmc, const QString &sptm,
                                      qint64 available, Money unitPoints, const QString &memberName,
                                      const kv::WideAmount &memberPoints, int quantity)
{
    // The figures are set before the quantity, because setting Edtsl emits textChanged and
    // EdtslChange multiplies by m_unit. The OK handlers also read these fields, so setFigures has
    // to come before exec().
    m_unit = unitPoints;
    m_memberName = memberName;
    m_member = memberPoints;
    m_available = available;
    Lblspid->setText(spid);
    Lblspmc->setText(spmc);
    Lblbarcode->setText(sptm);
    Lbldqkc->setText(QString::number(available));
    Lbldhjf->setText(unitPoints.toEdit());
    Lblhyjf->setText(memberPoints.toEdit());
    Edtsl->setText(QString::number(quantity));
    // setText emits nothing when the text is unchanged, so the needed points are worked out here
    // in any case.
    EdtslChange();
    Edtsl->setFocus();
    Edtsl->selectAll();
}

// Shows quantity times unit points, for example 3 units at 12.5 as 37.5. Text that is not a whole
// number, such as an emptied box, leaves the last figure standing.
void TfrmExchangeQuantity::EdtslChange()
{
    if (const std::optional<qint64> n = wholeNumber(Edtsl->text())) {
        // Points beyond the money type are shown as the exact product.
        const std::optional<Money> needed = m_unit * *n;
        Lblsxjf->setText(needed ? needed->toEdit() : kv::WideAmount::product(m_unit, *n).toEdit());
    }
}

// Leave check for the quantity. Blank or 0 becomes 1, which also refreshes the needed points
// through textChanged; other text that is not a whole number is refused with a message, and the
// focus goes to the control named by kFocusQuantity. True means the quantity can be used.
bool TfrmExchangeQuantity::EdtslExit()
{
    const QString t = Edtsl->text().trimmed();
    if (t.isEmpty() || wholeNumber(t) == qint64(0)) {
        Edtsl->setText(QStringLiteral("1"));
        return true;
    }
    if (!wholeNumber(t)) {
        showRefusal(this, refusal(kv::client::readWholeNumber(t).refusal(QStringLiteral("输入的不是整数！请检查。")),
                                  kv::MsgIcon::Error, kFocusQuantity));
        return false;
    }
    return true;
}

Tfrmjf_to_lp_select_add::Tfrmjf_to_lp_select_add(const QString &key, QWidget *parent)
    : TfrmExchangeQuantity(parent), m_key(key)
{
    setObjectName(QStringLiteral("frmjf_to_lp_select_add"));
    setWindowTitle(QStringLiteral("选择商品"));
    connect(Btnok, &QPushButton::clicked, this, &Tfrmjf_to_lp_select_add::BtnokClick);
}

// Reads the points of the picked and pending lines afresh on OK, has checkAddQuantity judge the
// quantity with them, and adds the scratch line only when nothing is refused. The stock figure is
// still the one setFigures received.
void Tfrmjf_to_lp_select_add::BtnokClick()
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    const std::optional<Money> picked = scratch.isValid() ? pickedPoints(scratch, &err) : std::nullopt;
    const std::optional<Money> pending = picked ? pendingPoints(shopDatabase(), m_key, &err) : std::nullopt;
    if (!pending) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    QuantityFigures f;
    f.available = m_available;
    f.memberPoints = m_member;
    f.memberName = m_memberName;
    f.pickedPoints = *picked;
    f.exchangePoints = *pending;
    if (const std::optional<Refusal> r = checkAddQuantity(Edtsl->text(), m_unit, f)) {
        showRefusal(this, *r);
        return;
    }
    // OK can be reached with an empty box, which counts as 1 here as it does in EdtslExit.
    const qint64 qty = wholeNumber(Edtsl->text().trimmed().isEmpty() ? QStringLiteral("1") : Edtsl->text()).value_or(1);
    PickedLine line;
    // The labels are the dialog's only copy of the gift's texts, so what setFigures put there is
    // what gets stored.
    line.spid = Lblspid->text();
    line.spmc = Lblspmc->text();
    line.sptm = Lblbarcode->text();
    line.jhj = m_unit;
    line.sl = int(qty);
    // Checked above: the line's points are within what the member holds.
    line.zje = *(m_unit * qty);
    if (!kv::client::showOutcome(this, addPicked(scratch, line)))
        return;
    accept();
}

// Edits one line of either source: a picked one in the scratch database or, for Source::Pending,
// one already in the shop database. id is the line's key there; otherUnits, as the picker passes
// it, is the units of the same gift on the other picked lines.
Tfrmjf_to_lp_select_edit::Tfrmjf_to_lp_select_edit(Source source, qint64 id, const QString &key, qint64 otherUnits,
                                                   QWidget *parent)
    : TfrmExchangeQuantity(parent), m_source(source), m_id(id), m_key(key), m_other(otherUnits)
{
    setObjectName(QStringLiteral("frmjf_to_lp_select_edit"));
    setWindowTitle(QStringLiteral("修改兑换商品信息"));
    Lbloldjf = new QLabel(QStringLiteral("未修改的原积分变量"), this);
    Lbloldjf->setObjectName(QStringLiteral("Lbloldjf"));
    Lbloldjf->hide();
    connect(Btnok, &QPushButton::clicked, this, &Tfrmjf_to_lp_select_edit::BtnokClick);
}

void Tfrmjf_to_lp_select_edit::setOldPoints(Money points)
{
    // The stored line keeps its old points until the write, so BtnokClick passes them to
    // checkEditQuantity beside the totals it reads.
    m_old = points;
    Lbloldjf->setText(points.toEdit());
}

// Adds a stock limit to the base check, which must run first because it turns a blank or 0 into 1.
// With m_available at 7, 7 passes and 8 is refused; at 0 even that 1 is refused.
bool Tfrmjf_to_lp_select_edit::EdtslExit()
{
    if (!TfrmExchangeQuantity::EdtslExit())
        return false;
    if (wholeNumber(Edtsl->text()).value_or(0) > m_available) {
        showRefusal(this, refusal(QStringLiteral("销售数量不能大于库存数量！"), kv::MsgIcon::Information,
                                  kFocusQuantity));
        return false;
    }
    return true;
}

void Tfrmjf_to_lp_select_edit::BtnokClick()
{
    QString err;
    // Only a picked line needs the scratch total; for a pending line this keeps its default value
    // and the scratch database is not opened.
    Money picked;
    if (m_source == Source::Picked) {
        const QSqlDatabase scratch = scratchDatabase(&err);
        const std::optional<Money> p = scratch.isValid() ? pickedPoints(scratch, &err) : std::nullopt;
        if (!p) {
            kv::client::showDatabaseError(this, err);
            return;
        }
        picked = *p;
    }
    const std::optional<Money> pending = pendingPoints(shopDatabase(), m_key, &err);
    if (!pending) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    EditFigures f;
    f.available = m_available;
    f.otherUnits = m_other;
    f.memberPoints = m_member;
    f.memberName = m_memberName;
    f.pickedPoints = picked;
    f.exchangePoints = *pending;
    f.oldPoints = m_old;
    if (const std::optional<Refusal> r = checkEditQuantity(Edtsl->text(), m_unit, f)) {
        showRefusal(this, *r);
        return;
    }
    const qint64 qty = *wholeNumber(Edtsl->text());
    // Checked above: the line's points are within what the member holds.
    const Money points = *(m_unit * qty);
    // A pending line is written straight to the shop database, without the picker's transfer. A
    // refusal closes the dialog; any other failure leaves it open, so the same quantity can be
    // tried again.
    if (m_source == Source::Pending) {
        const kv::db::Outcome o = updatePendingLine(shopDatabase(), m_id, int(qty), points);
        if (!kv::client::showOutcome(this, o)) {
            // A line gone meanwhile: nothing to edit; the exchange window
            // reads its lines again.
            if (o.isRefused())
                reject();
            return;
        }
        accept();
        return;
    }
    const QSqlDatabase scratch = scratchDatabase(&err);
    if (!scratch.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    const kv::db::Outcome o = updatePicked(scratch, m_id, int(qty), points);
    if (!kv::client::showOutcome(this, o)) {
        // A line gone meanwhile: nothing to edit; the picker reads its lines again.
        if (o.isRefused())
            reject();
        return;
    }
    accept();
}
