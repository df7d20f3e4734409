/*
 * Builds the window that edits a stored bill and carries its data between the boxes and the store
 * functions. The opener must have put the bill number in Lblxfdh before the first show, because
 * that show triggers the load and the number is its key. The load fills the boxes and keeps the
 * ratio text it displayed in m_storedRatio. Saving sends the box contents together with that text,
 * so the store can tell a kept ratio from a newly chosen one. A refused or failed save leaves the
 * window open with its entries; a successful one announces the member and closes.
 */
#include "client/sales/BillEdit.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/BillEditStore.h"
#include "client/sales/MemberReturnStore.h"
#include "client/sales/PointsRules.h"
#include "client/sales/SaleReceipts.h"
#include "client/sales/SalesWidgets.h"
#include "common/Db.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace kv::gifts;
using kv::ColumnKind;
using kv::DataGrid;
using kv::FooterKind;
using kv::Money;

// Points to the window constructed last; null before the first one and after that window is
// destroyed.
Tfrmhyxf_sp_edit *frmhyxf_sp_edit = nullptr;

Tfrmhyxf_sp_edit::Tfrmhyxf_sp_edit(QWidget *parent) : TMemberBillForm(parent)
{
    frmhyxf_sp_edit = this;
    setObjectName(QStringLiteral("frmhyxf_sp_edit"));
    setWindowTitle(QStringLiteral("修改会员消费"));
    resize(860, 560);
    auto *root = new QVBoxLayout(this);
    root->addWidget(GroupBox1);

    auto *bill = new QGridLayout;
    bill->addWidget(new QLabel(QStringLiteral("消费日期："), this), 0, 0);
    DTxfrq = new QDateEdit(this);
    DTxfrq->setObjectName(QStringLiteral("DTxfrq"));
    DTxfrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Shown for information: the save passes no date, so the box is locked to avoid suggesting it
    // can be changed.
    DTxfrq->setEnabled(false);
    bill->addWidget(DTxfrq, 0, 1);
    bill->addWidget(new QLabel(QStringLiteral("消费单号："), this), 0, 2);
    Lblxfdh = new QLabel(this);
    Lblxfdh->setObjectName(QStringLiteral("Lblxfdh"));
    Lblxfdh->setMinimumWidth(150);
    bill->addWidget(Lblxfdh, 0, 3);
    bill->setColumnStretch(4, 1);
    root->addLayout(bill);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    setBillLineGrid(DBGridEh1, QStringLiteral("所得积分"));
    root->addWidget(DBGridEh1, 1);

    auto *pay = new QGridLayout;
    // Makes a display-only box. The name becomes its object name, and the text arrives from the
    // stored bill when the window is shown.
    auto readOnly = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setMaximumWidth(120);
        return e;
    };
    pay->addWidget(new QLabel(QStringLiteral("本次消费应收"), this), 0, 0);
    Edtyingshou = readOnly("Edtyingshou");
    pay->addWidget(Edtyingshou, 0, 1);
    pay->addWidget(new QLabel(QStringLiteral("元   实收"), this), 0, 2);
    Edtshishou = readOnly("Edtshishou");
    pay->addWidget(Edtshishou, 0, 3);
    pay->addWidget(new QLabel(QStringLiteral("元"), this), 0, 4);
    pay->addWidget(new QLabel(QStringLiteral("消    费"), this), 1, 0);
    Edtxfjetojf = new QComboBox(this);
    Edtxfjetojf->setObjectName(QStringLiteral("Edtxfjetojf"));
    Edtxfjetojf->setEditable(true);
    // Without NoInsert, pressing Enter in an editable box would add the typed text to the
    // drop-down list.
    Edtxfjetojf->setInsertPolicy(QComboBox::NoInsert);
    Edtxfjetojf->setMinimumWidth(110);
    pay->addWidget(Edtxfjetojf, 1, 1);
    pay->addWidget(new QLabel(QStringLiteral("元积1分   收 银 员"), this), 1, 2);
    Edtczy = new QComboBox(this);
    Edtczy->setObjectName(QStringLiteral("Edtczy"));
    Edtczy->setEditable(true);
    Edtczy->setInsertPolicy(QComboBox::NoInsert);
    Edtczy->setMinimumWidth(120);
    kv::client::limitToColumn(Edtczy, shopDatabase(), QStringLiteral("xfxx"), QStringLiteral("czy"));
    kv::client::setBoxCaption(Edtczy, QStringLiteral("收银员"));
    pay->addWidget(Edtczy, 1, 3);
    pay->addWidget(new QLabel(QStringLiteral("备    注"), this), 2, 0);
    Edtmemo = new QLineEdit(this);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    kv::client::limitToColumn(Edtmemo, shopDatabase(), QStringLiteral("xfxx"), QStringLiteral("bz"));
    pay->addWidget(Edtmemo, 2, 1, 1, 5);
    pay->setColumnStretch(5, 1);
    root->addLayout(pay);

    BtnSave = kv::sales::plainButton(this, "确定(F5)", "BtnSave");
    BtnPrint = kv::sales::plainButton(this, "打印(F6)", "BtnPrint");
    BtnClose = kv::sales::plainButton(this, "关闭(F4)", "BtnClose");
    root->addLayout(buttonRow({BtnSave, BtnPrint, BtnClose}));
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhyxf_sp_edit::BtnSaveClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrmhyxf_sp_edit::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &Tfrmhyxf_sp_edit::BtnCloseClick);
    // Accepts up to nine digits with up to four decimals, such as 12.5, or one of the two fixed
    // texts. An empty box and a plain 0 also match this pattern, so those are left to the checks
    // on leaving the box and on saving.
    Edtxfjetojf->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,4})?|") + kv::sales::kNoPointsText + QLatin1Char('|') +
                           kNoPointsBackText),
        Edtxfjetojf));
    kv::client::selectAllOnClick(Edtczy->lineEdit());
    kv::client::selectAllOnClick(Edtmemo);
    enterMovesFocus({Edtxfjetojf->lineEdit(), Edtczy->lineEdit(), Edtmemo}, BtnSave);
    // Reports a bad ratio as soon as the box is left; the save repeats the check, since F5 can
    // arrive while the box still has the focus.
    onLeave(Edtxfjetojf->lineEdit(), [this] { EdtxfjetojfExit(); });
    // Enter moves between the boxes; on a focused button it presses it.
    kv::client::noDefaultButtons(this);
}

Tfrmhyxf_sp_edit::~Tfrmhyxf_sp_edit()
{
    // A later window may have taken over the pointer already; destroying an older one must not
    // clear it.
    if (frmhyxf_sp_edit == this)
        frmhyxf_sp_edit = nullptr;
}

void Tfrmhyxf_sp_edit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event on each show, also after a hide. The flag limits the load to the first
    // one, so that later shows do not overwrite what the user has typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Fills the window in a fixed order: the bill, its lines, then the two drop-down lists, with the
// bill's own texts put back after each list is filled. A failed read of the bill stops here and
// leaves m_storedRatio empty, which matches no entry.
void Tfrmhyxf_sp_edit::FormShow()
{
    kv::WaitCursor wait;
    const QSqlDatabase db = shopDatabase();
    const QString xfid = Lblxfdh->text().trimmed();
    QString err;
    // The bill as stored (the opener's copies may be older).
    const std::optional<std::optional<StoredBill>> stored = readStoredBill(db, xfid, &err);
    if (!stored) {
        // The normal cursor returns before the message box opens, as the user has to answer it.
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return;
    }
    // The texts the opener left are the fallback when no bill has this number; a bill that was
    // found replaces them below.
    QString ratioText = Edtxfjetojf->currentText();
    QString cashier = Edtczy->currentText();
    if (const std::optional<StoredBill> &b = *stored) {
        // Cuts the time off the stored text: "2024-03-05 14:20:00" becomes "2024-03-05", which the
        // format can parse.
        DTxfrq->setDate(QDate::fromString(b->xfrq.left(10), QStringLiteral("yyyy-MM-dd")));
        Edtshishou->setText(b->xfje.toDisplay());
        Edtyingshou->setText(b->ysje.toDisplay());
        Edtmemo->setText(b->bz);
        cashier = b->czy;
        ratioText = b->ratioText;
    }
    if (!DBGridEh1->loadQuery(db, billLinesSql(), {xfid}, &err))
        kv::client::showDatabaseError(this, err);
    Edtczy->clear();
    if (const std::optional<QStringList> names = cashierNames(db, &err))
        Edtczy->addItems(*names);
    // Set after filling, because clearing and adding items changes the current text. The box is
    // editable, so a cashier missing from the operator list still shows.
    Edtczy->setCurrentText(cashier);
    // The rules, then 不积分; the bill's own ratio shown, none preselected.
    if (!kv::sales::fillRuleBox(Edtxfjetojf, db, kv::sales::RuleFamily::Amount, kv::sales::kNoPointsText, false, &err))
        kv::client::showDatabaseError(this, err);
    Edtxfjetojf->setCurrentText(ratioText);
    // Must be the same text the box shows, or an untouched ratio would count as changed when the
    // box is left or the bill is saved.
    m_storedRatio = ratioText;
    wait.restore();
    // Without this right the ratio stays locked, yet cashier and remark can still be saved, since
    // the unchanged ratio passes the checks.
    Edtxfjetojf->setEnabled(kv::rights::operatorHoldsRight(db, share::LoginOperator, QStringLiteral("base_hyxfjf_edit")));
}

void Tfrmhyxf_sp_edit::EdtxfjetojfExit()
{
    // An untouched ratio is accepted even if it is no number, so a bill holding such a text gives
    // no message on mere tabbing through.
    if (isStoredRatio(Edtxfjetojf->currentText(), m_storedRatio))
        return;
    if (const std::optional<Refusal> r = ratioRefusal(Edtxfjetojf->currentText(), kv::sales::kNoPointsText))
        showRefusal(this, *r);
}

void Tfrmhyxf_sp_edit::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    BillPointsEdit e;
    e.xfid = Lblxfdh->text().trimmed();
    e.ratioText = Edtxfjetojf->currentText();
    // Goes along so that the store can accept an unchanged ratio before it opens the transaction.
    e.storedRatio = m_storedRatio;
    e.cashier = Edtczy->currentText();
    e.remark = Edtmemo->text();
    kv::WaitCursor wait;
    const kv::db::Result<Money> r = saveBillPoints(shopDatabase(), e);
    wait.restore();
    // A refusal carries its own text, icon, caption and the box to focus, so it is shown apart
    // from the database failures handled next.
    if (r.isRefused()) {
        const kv::db::Refusal &no = r.refusal();
        showRefusal(this, refusal(no.text, no.icon, no.focus, no.caption));
        return;
    }
    if (!kv::client::showOutcome(this, r))
        return;
    kv::info(this, QStringLiteral("修改成功！"), QStringLiteral("提醒"));
    // Uses the card number in the inherited label, and runs before the window closes.
    kv::sales::memberChanged(Lblhykh->text().trimmed());
    accept();
}

// Passes the bill number and the cashier; an unsaved ratio or remark in the boxes is not handed
// over.
void Tfrmhyxf_sp_edit::BtnPrintClick()
{
    // The cashier as the box shows it, saved or not.
    kv::sales::reprintStoredBill(this, shopDatabase(), Lblxfdh->text().trimmed(), Edtczy->currentText().trimmed(),
                                 kv::sales::ReceiptForm::Consumption);
}

