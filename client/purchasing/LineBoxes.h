#pragma once
// The five boxes of a goods line (price, quantity, discount, discounted
// price, amount), shared by the line dialogs and the new-goods dialog of
// the stock-in slip: digits only, each box checked and the others
// recomputed when it is left, and a box typed into but not left checked on
// 确定 from what was typed.
#include "client/purchasing/LineMath.h"
#include "common/MessageBox.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QLineEdit;
class QWidget;

namespace kv::purchasing {

class LineBoxes : public QObject {
public:
    LineBoxes(QWidget *parent, const char *priceName, const char *quantityName);

    QLineEdit *price = nullptr, *quantity = nullptr, *discount = nullptr, *unitPrice = nullptr, *amount = nullptr;
    // Leaving the price box recomputes (true) or only checks it.
    bool recomputeOnPrice = true;
    // The refusal of a quantity that is no whole number.
    QString quantityMessage = kNotIntegerText;
    // A further check of a quantity when its box is left; false: refused
    // (the check has told the operator).
    std::function<bool(qint64)> quantityAllowed;

    void setValues(const LineValues &v);
    const LineValues &values() const { return m_values; }
    QList<QLineEdit *> boxes() const { return {price, quantity, discount, unitPrice, amount}; }

    // The exit checks; false when the box's text was refused (message
    // shown, focus back in the box).
    bool priceExit();
    bool quantityExit();
    bool discountExit();
    bool unitPriceExit();
    bool amountExit();
    bool exit(QLineEdit *box);
    // The boxes whose text is not what was last written (typed into and not
    // left) get their exit check now, in order, each on what was typed.
    bool checkPending();
    // Shows a refusal of one of the boxes and puts the focus back in it.
    void refuse(QLineEdit *box, const QString &text, MsgIcon icon = MsgIcon::Error,
                const QString &caption = QStringLiteral("提示"));

private:
    // Refuses the box whose value would take the line amount beyond what the
    // program computes with; false.
    bool refuseBeyond(QLineEdit *box);
    void show();
    QWidget *m_parent;
    LineValues m_values;
    QHash<QLineEdit *, QString> m_shown;
};

} // namespace kv::purchasing
