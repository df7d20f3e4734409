/*
 * Builds the goods form and carries its texts into a stored record. The mode, and for editing the
 * call of setGoods, must come before the first show, because FormShow sets up the form by m_add.
 * While the user types, the name refills the pinyin code, and leaving a number box fills or
 * rejects its text. Saving copies the raw texts into a GoodsInput, lets checkGoodsInput turn them
 * into a GoodsRecord, and writes that by mode; adding then clears the form for the next item,
 * while editing closes it.
 */
#include "client/goods/GoodsEditor.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Pinyin.h"
#include "client/core/share.h"
#include "client/goods/CategoryWidgets.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::goods;

Tfrmspzl_add::Tfrmspzl_add(QWidget *parent) : QDialog(parent), m_add(share::GoodsAddMode)
{
    setObjectName(QStringLiteral("frmspzl_add"));
    setWindowTitle(QStringLiteral("新增商品"));
    Edtspbh = namedEdit(this, "Edtspbh");
    Edtspmc = namedEdit(this, "Edtspmc");
    Edtpyjm = namedEdit(this, "Edtpyjm");
    Edtbarcode = namedEdit(this, "Edtbarcode");
    Edtlb = new CategoryNameBox(this);
    Edtspgg = namedCombo(this, "Edtspgg");
    Edtdw = namedCombo(this, "Edtdw");
    Edtjj = namedEdit(this, "Edtjj");
    Edtsj = namedEdit(this, "Edtsj");
    Edtzdsj = namedEdit(this, "Edtzdsj");
    Edtkcsx = namedEdit(this, "Edtkcsx");
    Edtkcxx = namedEdit(this, "Edtkcxx");
    Edtbz = namedEdit(this, "Edtbz");
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    BitBtn1->setToolTip(QStringLiteral("自动生成商品编号"));
    // Without focus of its own, the button can be clicked while another box is being edited and
    // does not set off that box's exit check.
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    BtnSave = namedButton(this, "保存(&S)", "BtnSave");
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    auto *number = new QHBoxLayout;
    number->setSpacing(2);
    number->addWidget(Edtspbh);
    number->addWidget(BitBtn1);
    int row = 0;
    grid->addWidget(label("商品编号"), row, 0);
    grid->addLayout(number, row++, 1);
    grid->addWidget(label("商品名称"), row, 0);
    grid->addWidget(Edtspmc, row++, 1);
    grid->addWidget(label("拼音简码"), row, 0);
    grid->addWidget(Edtpyjm, row++, 1);
    grid->addWidget(label("条 形 码"), row, 0);
    grid->addWidget(Edtbarcode, row++, 1);
    grid->addWidget(label("所属类别"), row, 0);
    grid->addWidget(Edtlb, row++, 1);
    grid->addWidget(label("商品规格"), row, 0);
    grid->addWidget(Edtspgg, row++, 1);
    // The right-hand pair of columns starts again at the top. Both pairs use rows 0 to 5, which is
    // why the remarks box sits in row 6 and spans three columns; another field on either side must
    // move it down.
    row = 0;
    grid->addWidget(label("单　　位"), row, 2);
    grid->addWidget(Edtdw, row++, 3);
    grid->addWidget(label("预设进价"), row, 2);
    grid->addWidget(Edtjj, row++, 3);
    grid->addWidget(label("预设售价"), row, 2);
    grid->addWidget(Edtsj, row++, 3);
    grid->addWidget(label("最低售价"), row, 2);
    grid->addWidget(Edtzdsj, row++, 3);
    grid->addWidget(label("库存上限"), row, 2);
    grid->addWidget(Edtkcsx, row++, 3);
    grid->addWidget(label("库存下限"), row, 2);
    grid->addWidget(Edtkcxx, row++, 3);
    grid->addWidget(label("备　　注"), 6, 0);
    grid->addWidget(Edtbz, 6, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 190);
    grid->setColumnMinimumWidth(3, 150);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);

    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 10);
    root->addLayout(grid);
    root->addSpacing(6);
    root->addLayout(buttons);

    // The chain runs down the left column, then down the right one, and ends at the buttons. A new
    // box has to be linked in here and added to the enterMovesFocus list below.
    setTabOrder(Edtspbh, Edtspmc);
    setTabOrder(Edtspmc, Edtpyjm);
    setTabOrder(Edtpyjm, Edtbarcode);
    setTabOrder(Edtbarcode, Edtlb);
    setTabOrder(Edtlb, Edtspgg);
    setTabOrder(Edtspgg, Edtdw);
    setTabOrder(Edtdw, Edtjj);
    setTabOrder(Edtjj, Edtsj);
    setTabOrder(Edtsj, Edtzdsj);
    setTabOrder(Edtzdsj, Edtkcsx);
    setTabOrder(Edtkcsx, Edtkcxx);
    setTabOrder(Edtkcxx, Edtbz);
    setTabOrder(Edtbz, BtnSave);
    setTabOrder(BtnSave, BtnExit);

    for (QLineEdit *e : {Edtjj, Edtsj, Edtzdsj})
        installNumberKeys(e, true);
    for (QLineEdit *e : {Edtkcsx, Edtkcxx})
        installNumberKeys(e, false);
    for (QWidget *w : std::initializer_list<QWidget *>{Edtspbh, Edtspmc, Edtpyjm, Edtbarcode, Edtlb, Edtspgg, Edtdw,
                                                       Edtjj, Edtsj, Edtzdsj, Edtkcsx, Edtkcxx, Edtbz})
        enterMovesFocus(w);
    kv::client::noDefaultButtons(this);
    // The result of the price check is dropped here: the focus has already moved, and moneyBoxExit
    // itself brings it back.
    onFocusOut(Edtjj, [this] { EdtjjExit(); });
    onFocusOut(Edtsj, [this] { EdtsjExit(); });
    onFocusOut(Edtzdsj, [this] { EdtzdsjExit(); });
    onFocusOut(Edtkcsx, [this] { EdtkcsxExit(); });
    onFocusOut(Edtkcxx, [this] { EdtkcxxExit(); });

    const QSqlDatabase db = shopDb();
    limitToGoodsColumns({{Edtspbh, "bh"}, {Edtspmc, "spmc"}, {Edtpyjm, "pyjm"}, {Edtbarcode, "sptm"}, {Edtspgg, "spgg"},
                         {Edtdw, "dw"}, {Edtbz, "bz"}});
    // The category is limited by lb_name in splb, since what is typed here is a category name and
    // not a text of a kcxx column.
    kv::client::limitToColumn(Edtlb, db, QStringLiteral("splb"), QStringLiteral("lb_name"));
    for (QLineEdit *e : {Edtjj, Edtsj, Edtzdsj})
        e->setMaxLength(16);
    // Nine digits give at most 999999999, which fits a 32-bit int.
    for (QLineEdit *e : {Edtkcsx, Edtkcxx})
        e->setMaxLength(9);

    // textChanged also fires for setText and clear, so filling or resetting the name by code
    // refills the pinyin code as well.
    connect(Edtspmc, &QLineEdit::textChanged, this, &Tfrmspzl_add::EdtspmcChange);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmspzl_add::BitBtn1Click);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmspzl_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The width is at least 560; the height is whatever the layout asks for.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
    onFirstShow(this, [this] { FormShow(); }, true);
}

// Meant to run before the dialog is shown. The unit and size set here survive FormShow, because
// its refill of those lists keeps the text in the box.
void Tfrmspzl_add::setGoods(const GoodsRecord &r, const QString &categoryName)
{
    m_oldNumber = r.bh;
    Edtspbh->setText(r.bh);
    Edtspmc->setText(r.spmc);
    Edtpyjm->setText(r.pyjm); // after the name, which refills it
    Edtbarcode->setText(r.sptm);
    Edtlb->setEditText(categoryName);
    Edtspgg->setEditText(r.spgg);
    Edtdw->setEditText(r.dw);
    Edtjj->setText(r.jj.toEdit());
    Edtsj->setText(r.sj.toEdit());
    Edtzdsj->setText(r.zdsj.toEdit());
    Edtkcsx->setText(QString::number(r.kcsx));
    Edtkcxx->setText(QString::number(r.kcxx));
    Edtbz->setText(r.bz);
}

void Tfrmspzl_add::FormShow()
{
    const QSqlDatabase db = shopDb();
    fillUnitAndSpecBoxes(this, Edtdw, Edtspgg);
    Edtlb->fill();
    if (m_add) {
        setWindowTitle(QStringLiteral("新增商品"));
        BitBtn1->setVisible(true);
        // Only the figures get a start value; a category the caller has set beforehand is not
        // cleared here.
        for (QLineEdit *e : {Edtjj, Edtsj, Edtzdsj, Edtkcsx, Edtkcxx})
            e->setText(QStringLiteral("0"));
        // BitBtn1Click places the focus itself, so setFocus is needed only in the other branch.
        if (autoGoodsNumbers(db))
            BitBtn1Click();
        else
            Edtspbh->setFocus();
    } else {
        setWindowTitle(QStringLiteral("修改商品"));
        BitBtn1->setVisible(false);
        Edtspbh->setFocus();
    }
}

void Tfrmspzl_add::BitBtn1Click()
{
    const NumberProposal p = NextGoodsNumber(shopDb());
    if (!p.readOk) {
        kv::client::showDatabaseError(this, p.error);
        return;
    }
    // A read that succeeds without a proposal leaves the number box as it is. The focus then goes
    // to the number if it is still empty, otherwise on to the name.
    if (p.number)
        Edtspbh->setText(*p.number);
    if (Edtspbh->text().isEmpty())
        Edtspbh->setFocus();
    else
        Edtspmc->setFocus();
}

// Each change of the name replaces the whole code, including one corrected by hand, so a
// correction lasts only if the name is finished first.
void Tfrmspzl_add::EdtspmcChange()
{
    const QString name = Edtspmc->text();
    if (name.trimmed().isEmpty())
        Edtpyjm->clear();
    else
        Edtpyjm->setText(kv::GetPinyinInitials(name).toUpper());
}

bool Tfrmspzl_add::priceExit(QLineEdit *edit)
{
    // A hidden dialog gets no message about its prices; the text then counts as accepted.
    if (!isVisible())
        return true;
    return moneyBoxExit(edit);
}

// No visibility test is needed as in priceExit, since countBoxExit shows no message and never
// moves the focus.
void Tfrmspzl_add::EdtkcsxExit() { countBoxExit(Edtkcsx); }

void Tfrmspzl_add::EdtkcxxExit() { countBoxExit(Edtkcxx); }

void Tfrmspzl_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QSqlDatabase db = shopDb();
    // The texts go in as they stand in the boxes. The exit callbacks run delayed or, after a focus
    // change they ignore, not at all, so saving cannot count on them; checkGoodsInput judges the
    // input afresh.
    GoodsInput in;
    in.bh = Edtspbh->text();
    in.spmc = Edtspmc->text();
    in.pyjm = Edtpyjm->text();
    in.sptm = Edtbarcode->text();
    in.lb = Edtlb->currentText();
    in.spgg = Edtspgg->currentText();
    in.dw = Edtdw->currentText();
    in.jj = Edtjj->text();
    in.sj = Edtsj->text();
    in.zdsj = Edtzdsj->text();
    in.kcsx = Edtkcsx->text();
    in.kcxx = Edtkcxx->text();
    in.bz = Edtbz->text();
    GoodsRecord r;
    if (!kv::client::showOutcome(this, checkGoodsInput(db, in, &r)))
        return;
    kv::WaitCursor wait;
    // The old number finds the row and r holds the new values: if A01 was changed to A02, the
    // update still looks for A01.
    const Outcome saved = m_add ? addGoods(db, r) : updateGoods(db, m_oldNumber, r);
    wait.restore();
    if (!kv::client::showOutcome(this, saved))
        return;
    // Emitted before the success message, so listeners can refresh while it is open. The number
    // comes from the checked record, not from the box.
    Q_EMIT goodsSaved(r.bh);
    if (!m_add) {
        m_oldNumber = r.bh;
        kv::info(this, QStringLiteral("商品资料修改成功！"));
        accept();
        return;
    }
    kv::info(this, QStringLiteral("商品资料添加成功！"));
    resetForNext();
}

// The category box is left out on purpose of the loop, so a series of goods can go into one
// category. Clearing the name also empties the pinyin code through EdtspmcChange.
void Tfrmspzl_add::resetForNext()
{
    for (QLineEdit *e : {Edtspbh, Edtspmc, Edtpyjm, Edtbarcode, Edtbz})
        e->clear();
    Edtspgg->setEditText(QString());
    Edtdw->setEditText(QString());
    for (QLineEdit *e : {Edtjj, Edtsj, Edtzdsj, Edtkcsx, Edtkcxx})
        e->setText(QStringLiteral("0"));
    // This has to follow both the write and the clearing: the proposal then counts the item just
    // saved, and BitBtn1Click chooses the focus by whether the number box is empty.
    if (autoGoodsNumbers(shopDb()))
        BitBtn1Click();
    else
        Edtspbh->setFocus();
}
