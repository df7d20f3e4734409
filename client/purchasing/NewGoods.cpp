/*
 * Enters a goods item together with its first stock-in line. The constructor builds the item's
 * boxes and the line's boxes and ties them to their exit checks; the first show puts in starting
 * values. Leaving the preset purchase price copies it into the line's price, and changing the name
 * rewrites the pinyin code. Saving checks the item's texts, then the number, then the line, and
 * after that writes both through addGoodsWithLine; the dialog closes when that succeeds and
 * otherwise stays open with its input.
 */
#include "client/purchasing/NewGoods.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/Pinyin.h"
#include "client/core/TillName.h"
#include "client/core/share.h"
#include "client/goods/CategoryWidgets.h"
#include "client/goods/GoodsCommon.h"
#include "client/purchasing/LineBoxes.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/StockInGoodsNumber.h"
#include "client/purchasing/StockInStore.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::purchasing {

Tfrmcgrk_new_add::Tfrmcgrk_new_add(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmcgrk_new_add"));
    setWindowTitle(QStringLiteral("添加商品明细"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *goodsBox = new QGroupBox(QStringLiteral("商品信息"), this);
    Edtspbh = ui::edit(goodsBox, "Edtspbh");
    BitBtn1 = new QToolButton(goodsBox);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("…"));
    BitBtn1->setToolTip(QStringLiteral("自动生成商品编号"));
    Edtspmc = ui::edit(goodsBox, "Edtspmc");
    Edtpyjm = ui::edit(goodsBox, "Edtpyjm");
    Edtbarcode = ui::edit(goodsBox, "Edtbarcode");
    Edtlb = new kv::goods::CategoryNameBox(goodsBox);
    Edtlb->setObjectName(QStringLiteral("Edtlb"));
    Edtlb->setDatabase(database());
    Edtlb->setPinyinMatch(kv::goods::PinyinMatch::Contains);
    kv::client::limitToColumn(Edtlb, database(), QStringLiteral("splb"), QStringLiteral("lb_name"));
    Edtspgg = kv::goods::namedCombo(goodsBox, "Edtspgg");
    Edtdw = kv::goods::namedCombo(goodsBox, "Edtdw");
    Edtjj = ui::moneyEdit(goodsBox, "Edtjj");
    Edtsj = ui::moneyEdit(goodsBox, "Edtsj");
    Edtzdsj = ui::moneyEdit(goodsBox, "Edtzdsj");
    Edtkcsx = ui::quantityEdit(goodsBox, "Edtkcsx");
    Edtkcxx = ui::quantityEdit(goodsBox, "Edtkcxx");
    Edtbz = ui::edit(goodsBox, "Edtbz");
    kv::goods::limitToGoodsColumns({{Edtspbh, "bh"}, {Edtspmc, "spmc"}, {Edtpyjm, "pyjm"}, {Edtbarcode, "sptm"},
                                    {Edtspgg, "spgg"}, {Edtdw, "dw"}, {Edtbz, "bz"}});
    auto *number = new QHBoxLayout;
    number->addWidget(Edtspbh);
    number->addWidget(BitBtn1);
    auto *g = new QGridLayout(goodsBox);
    // The null entry marks the number's row: it holds a layout, box and button side by side, not a
    // single widget.
    const QPair<const char *, QWidget *> left[] = {{"商品编号", nullptr}, {"商品名称", Edtspmc}, {"拼音简码", Edtpyjm},
                                                   {"条 形 码", Edtbarcode}, {"所属类别", Edtlb},   {"商品规格", Edtspgg},
                                                   {"单　　位", Edtdw}};
    const QPair<const char *, QWidget *> right[] = {{"预设进价", Edtjj},   {"预设售价", Edtsj},   {"最低售价", Edtzdsj},
                                                    {"库存上限", Edtkcsx}, {"库存下限", Edtkcxx}, {"备　　注", Edtbz}};
    int r = 0;
    for (const auto &row : left) {
        g->addWidget(new QLabel(QString::fromUtf8(row.first), goodsBox), r, 0);
        if (row.second)
            g->addWidget(row.second, r, 1);
        else
            g->addLayout(number, r, 1);
        ++r;
    }
    r = 0;
    for (const auto &row : right) {
        g->addWidget(new QLabel(QString::fromUtf8(row.first), goodsBox), r, 2);
        g->addWidget(row.second, r++, 3);
    }
    g->setColumnMinimumWidth(1, 170);
    g->setColumnMinimumWidth(3, 150);

    auto *lineBox = new QGroupBox(QStringLiteral("入库信息"), this);
    // LineBoxes makes the five line boxes; the members assigned below are further pointers to the
    // same widgets, so text written through them is what the exit checks of m_line read.
    m_line = new LineBoxes(lineBox, "Edtjhjg", "Edtjhsl");
    m_line->quantityMessage = kBadDataText;
    Edtjhjg = m_line->price;
    Edtjhsl = m_line->quantity;
    Edtzhekou = m_line->discount;
    Edtzhehoudj = m_line->unitPrice;
    Edtsumzje = m_line->amount;
    const QString blue = QStringLiteral("color: blue; font-weight: bold");
    for (QLineEdit *e : {Edtjhjg, Edtjhsl, Edtzhekou, Edtzhehoudj})
        e->setStyleSheet(blue);
    Edtsumzje->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    auto *l = new QGridLayout(lineBox);
    const QPair<const char *, QLineEdit *> lineRows[] = {{"进货价格", Edtjhjg}, {"进货数量", Edtjhsl}, {"折    扣", Edtzhekou},
                                                         {"折后单价", Edtzhehoudj}, {"合计金额", Edtsumzje}};
    // Three caption and box pairs to a row: the fifth, i = 4, lands in row 1 at columns 2 and 3.
    for (int i = 0; i < 5; ++i) {
        l->addWidget(new QLabel(QString::fromUtf8(lineRows[i].first), lineBox), i / 3, (i % 3) * 2);
        l->addWidget(lineRows[i].second, i / 3, (i % 3) * 2 + 1);
    }
    BtnSave = ui::button(this, QStringLiteral("保存(&S)"), "BtnSave");
    BtnExit = ui::button(this, QStringLiteral("退出(&X)"), "BtnExit");
    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *main = new QVBoxLayout(this);
    main->addWidget(goodsBox);
    main->addWidget(lineBox);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The boxes in order, then the buttons; the number button comes last,
    // so that Enter moves from the number straight on to the name.
    const QList<QWidget *> boxes{Edtspbh, Edtspmc, Edtpyjm, Edtbarcode, Edtlb,     Edtspgg,     Edtdw,
                                 Edtjj,   Edtsj,   Edtzdsj, Edtkcsx,    Edtkcxx,   Edtbz,       Edtjhjg,
                                 Edtjhsl, Edtzhekou, Edtzhehoudj, Edtsumzje};
    // setTabOrder links two widgets at a time, so the order is built as a chain of neighbours from
    // the first box to the last button.
    QWidget *previous = nullptr;
    for (QWidget *w : boxes + QList<QWidget *>{BtnSave, BtnExit, BitBtn1}) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    ui::enterMovesOn(this, boxes);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmcgrk_new_add::BitBtn1Click);
    connect(Edtspmc, &QLineEdit::textChanged, this, &Tfrmcgrk_new_add::EdtspmcChange);
    // The results of the money checks are dropped here; a refused box has by then shown its
    // message and taken the focus back.
    ui::onExit(Edtjj, [this] { EdtjjExit(); });
    ui::onExit(Edtsj, [this] { EdtsjExit(); });
    ui::onExit(Edtzdsj, [this] { EdtzdsjExit(); });
    ui::onExit(Edtkcsx, [this] { EdtkcsxExit(); });
    ui::onExit(Edtkcxx, [this] { EdtkcxxExit(); });
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmcgrk_new_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmcgrk_new_add::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show sets starting values; a later show, say after the dialog was hidden,
    // must not wipe what has been typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmcgrk_new_add::FormShow()
{
    kv::goods::fillUnitAndSpecBoxes(this, Edtdw, Edtspgg);
    Edtlb->fill();
    // Cleared after filling, so the lists offer their entries but nothing is preselected.
    for (QComboBox *b : {static_cast<QComboBox *>(Edtlb), Edtspgg, Edtdw}) {
        b->setCurrentIndex(-1);
        b->setEditText(QString());
    }
    // The goods number is proposed only on request (BitBtn1).
    for (QLineEdit *e : {Edtjj, Edtsj, Edtzdsj, Edtkcsx, Edtkcxx})
        e->setText(QStringLiteral("0"));
    LineValues v;
    v.quantity = 1;
    v.discount = Money::fromInt(1);
    m_line->setValues(v);
    Edtspbh->setFocus();
}

void Tfrmcgrk_new_add::BitBtn1Click()
{
    // Three results are possible: a failed read is shown, a number is filled in, and a good read
    // without a number leaves the box as it was. The focus goes to the name in each case.
    const GoodsNumberProposal p = NextStockInGoodsNumber(database());
    if (!p.readOk)
        kv::client::showDatabaseError(this, p.error);
    else if (p.number)
        Edtspbh->setText(*p.number);
    Edtspmc->setFocus();
}

void Tfrmcgrk_new_add::EdtspmcChange()
{
    // Runs on each change of the name, so a code typed by hand lasts only until the name is
    // changed again. A blank name clears the code.
    const QString name = Edtspmc->text().trimmed();
    Edtpyjm->setText(name.isEmpty() ? QString() : kv::GetPinyinInitials(name).toUpper());
}

bool Tfrmcgrk_new_add::moneyExit(QLineEdit *box)
{
    // Blank is written back as 0 before the check, so the box shows the value that is read from
    // it. On false the message has been shown and the focus is back in the box.
    if (box->text().trimmed().isEmpty())
        box->setText(QStringLiteral("0"));
    if (readMoneyBox(box->text()))
        return true;
    showMessage(this, kv::client::notMoneyText(box->text()), QStringLiteral("提示"), MsgIcon::Error);
    box->setFocus();
    return false;
}

bool Tfrmcgrk_new_add::EdtjjExit()
{
    // A refused text goes no further, so the line's price keeps its old value.
    if (!moneyExit(Edtjj))
        return false;
    // The preset purchase price is the line's price.
    Edtjhjg->setText(Edtjj->text().trimmed());
    // Setting text moves no focus, so the price box's own exit check is called here to bring the
    // line's other figures up to date. Leaving the preset price thus replaces a line price typed
    // earlier.
    return m_line->priceExit();
}

bool Tfrmcgrk_new_add::EdtsjExit() { return moneyExit(Edtsj); }

bool Tfrmcgrk_new_add::EdtzdsjExit() { return moneyExit(Edtzdsj); }

void Tfrmcgrk_new_add::EdtkcsxExit()
{
    // Only a blank is filled in here; other text is left for the check in BtnSaveClick.
    if (Edtkcsx->text().trimmed().isEmpty())
        Edtkcsx->setText(QStringLiteral("0"));
}

void Tfrmcgrk_new_add::EdtkcxxExit()
{
    if (Edtkcxx->text().trimmed().isEmpty())
        Edtkcxx->setText(QStringLiteral("0"));
}

void Tfrmcgrk_new_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QString bh = Edtspbh->text().trimmed();
    const auto refuse = [this](const QString &text, QWidget *focus, MsgIcon icon = MsgIcon::Information,
                               const QString &caption = QStringLiteral("提示")) {
        showMessage(this, text, caption, icon);
        focus->setFocus();
    };
    if (bh.isEmpty())
        return refuse(QStringLiteral("请填写商品的编号！"), Edtspbh);
    if (hasQuote(bh))
        return refuse(QStringLiteral("商品编号中不能出现引号！"), Edtspbh);
    if (Edtspmc->text().trimmed().isEmpty())
        return refuse(QStringLiteral("商品名称不能为空！"), Edtspmc);
    kv::goods::GoodsRecord record;
    // The texts go in by position, so their order must match what checkGoodsInput expects. It
    // fills record, which is what gets saved below.
    const Outcome checked = kv::goods::checkGoodsInput(
        database(),
        {Edtspbh->text(), Edtspmc->text(), Edtpyjm->text(), Edtbarcode->text(), Edtlb->currentText(),
         Edtspgg->currentText(), Edtdw->currentText(), Edtjj->text(), Edtsj->text(), Edtzdsj->text(), Edtkcsx->text(),
         Edtkcxx->text(), Edtbz->text()},
        &record);
    if (!kv::client::showOutcome(this, checked))
        return;
    QSqlError err;
    // No value means the read failed, not that the number is free, so it ends the save just as a
    // taken number does.
    const std::optional<bool> taken = kv::goods::goodsNumberTaken(database(), bh, &err);
    if (!taken) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (*taken) {
        kv::client::showOutcome(this, kv::goods::duplicateNumberRefusal());
        return;
    }
    // The line's boxes, also one typed into and not left.
    if (!m_line->checkPending())
        return;
    kv::WaitCursor wait;
    const Outcome saved =
        addGoodsWithLine(database(), record, share::StockInSlipNo, kv::client::tillName(), m_line->values());
    // Restored before the outcome is shown, so that a message does not appear under the wait
    // cursor.
    wait.restore();
    if (!kv::client::showOutcome(this, saved))
        return;
    accept();
}

void Tfrmcgrk_new_add::done(int result)
{
    // QDialog::done hides the window, which can take the focus out of a box; the mark is set first
    // so that it is already there then.
    setProperty("kvClosing", true);
    QDialog::done(result);
}

} // namespace kv::purchasing
