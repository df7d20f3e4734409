/*
 * Keeps the five figures of a goods line in step with their edit boxes. Leaving a box parses its
 * text, tries the value on a copy of the stored figures and lets the line arithmetic recompute
 * that copy; only an accepted copy replaces the stored figures and rewrites the boxes. After a
 * refusal the old figures stand and the refused text stays in its box, so checkPending() finds it
 * again as typed.
 */
#include "client/purchasing/LineBoxes.h"

#include "client/purchasing/PurchaseUi.h"

#include <QLineEdit>

namespace kv::purchasing {

LineBoxes::LineBoxes(QWidget *parent, const char *priceName, const char *quantityName)
    : QObject(parent), m_parent(parent)
{
    price = ui::moneyEdit(parent, priceName);
    quantity = ui::quantityEdit(parent, quantityName);
    discount = ui::moneyEdit(parent, "Edtzhekou");
    unitPrice = ui::moneyEdit(parent, "Edtzhehoudj");
    amount = ui::moneyEdit(parent, "Edtsumzje");
    // The unqualified exit(box) in the lambda is the member below, which hides the C library
    // function of that name.
    for (QLineEdit *box : boxes())
        ui::onExit(box, [this, box] { exit(box); });
}

void LineBoxes::setValues(const LineValues &v)
{
    m_values = v;
    show();
}

void LineBoxes::show()
{
    price->setText(m_values.price.toEdit());
    quantity->setText(QString::number(m_values.quantity));
    discount->setText(m_values.discount.toEdit());
    unitPrice->setText(m_values.unitPrice.toEdit());
    amount->setText(m_values.amount.toEdit());
    // The texts are read back from the boxes after writing, so checkPending() compares text with
    // text and takes any difference as typing.
    m_shown.clear();
    for (QLineEdit *box : boxes())
        m_shown.insert(box, box->text());
}

void LineBoxes::refuse(QLineEdit *box, const QString &text, MsgIcon icon, const QString &caption)
{
    showMessage(m_parent, text, caption, icon);
    box->setFocus();
    box->selectAll();
}

bool LineBoxes::refuseBeyond(QLineEdit *box)
{
    refuse(box, kv::client::lineAmountBeyondLimitText());
    return false;
}

bool LineBoxes::priceExit()
{
    const auto v = readMoneyBox(price->text());
    if (!v) {
        refuse(price, kv::client::notMoneyText(price->text()));
        return false;
    }
    // With recomputeOnPrice off, priceLeft() is skipped: the new price is stored and the other
    // four figures stay as they were.
    LineValues next = m_values;
    next.price = *v;
    if (recomputeOnPrice && !priceLeft(next))
        return refuseBeyond(price);
    m_values = next;
    show();
    return true;
}

bool LineBoxes::quantityExit()
{
    const auto q = readQuantityBox(quantity->text());
    if (!q) {
        refuse(quantity, kv::client::readWholeNumber(quantity->text(), kMaxQuantity).refusal(quantityMessage));
        return false;
    }
    if (quantityAllowed && !quantityAllowed(*q)) {
        quantity->setFocus();
        return false;
    }
    // The change is made on a copy because quantityLeft() may fail; returning then leaves m_values
    // as it was.
    LineValues next = m_values;
    next.quantity = *q;
    if (!quantityLeft(next))
        return refuseBeyond(quantity);
    m_values = next;
    show();
    return true;
}

bool LineBoxes::discountExit()
{
    const auto k = readMoneyBox(discount->text(), QStringLiteral("1"));
    if (!k) {
        refuse(discount, kv::client::notMoneyText(discount->text(), kBadDiscountText));
        return false;
    }
    LineValues next = m_values;
    next.discount = *k;
    if (!discountLeft(next))
        return refuseBeyond(discount);
    m_values = next;
    show();
    return true;
}

bool LineBoxes::unitPriceExit()
{
    const auto u = readMoneyBox(unitPrice->text());
    if (!u) {
        refuse(unitPrice, kv::client::notMoneyText(unitPrice->text()));
        return false;
    }
    LineValues next = m_values;
    next.unitPrice = *u;
    if (!unitPriceLeft(next))
        return refuseBeyond(unitPrice);
    m_values = next;
    show();
    return true;
}

bool LineBoxes::amountExit()
{
    const auto t = readMoneyBox(amount->text());
    if (!t) {
        refuse(amount, kv::client::notMoneyText(amount->text()));
        return false;
    }
    LineValues next = m_values;
    next.amount = *t;
    if (!amountLeft(next))
        return refuseBeyond(amount);
    m_values = next;
    show();
    return true;
}

bool LineBoxes::exit(QLineEdit *box)
{
    if (box == price)
        return priceExit();
    if (box == quantity)
        return quantityExit();
    if (box == discount)
        return discountExit();
    if (box == unitPrice)
        return unitPriceExit();
    // A fallback: a pointer to any other box would also be checked as the amount.
    return amountExit();
}

bool LineBoxes::checkPending()
{
    // Typed texts are collected before any check runs, because each accepted box calls show(),
    // which overwrites all five. With both price and quantity typed, the price check puts the old
    // quantity back in its box; the setText() below restores the typed one before its own check.
    // The first refusal stops the run, and boxes accepted before it keep their new figures.
    QHash<QLineEdit *, QString> typed;
    for (QLineEdit *box : boxes())
        if (box->text() != m_shown.value(box))
            typed.insert(box, box->text());
    for (QLineEdit *box : boxes()) {
        if (!typed.contains(box))
            continue;
        box->setText(typed.value(box));
        if (!exit(box))
            return false;
    }
    return true;
}

} // namespace kv::purchasing
