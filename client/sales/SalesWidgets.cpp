/*
 * Builds labels and buttons for the sales windows; valueLabel() makes the kind of label that
 * addCaptioned() can lay out beside its caption.
 */
#include "client/sales/SalesWidgets.h"

#include "client/core/FormHelpers.h"
#include "common/WholeFigures.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kv::sales {

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new kv::ValueLabel(parent, 90);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: #000080"));
    return l;
}

QPushButton *plainButton(QWidget *parent, const char *text, const char *name)
{
    QPushButton *b = kv::client::namedButton(parent, QString::fromUtf8(text), name);
    b->setAutoDefault(false);
    return b;
}

void addCaptioned(QGridLayout *grid, QWidget *parent, std::initializer_list<QPair<const char *, QLabel *>> cells,
                  int columns, int firstRow)
{
    int i = 0;
    for (const auto &c : cells) {
        // Each cell takes two grid columns, caption then value. With columns = 2, cell i = 3 goes
        // to row firstRow + 1, its caption in column 2 and its value in column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(c.first), parent), firstRow + i / columns, (i % columns) * 2);
        grid->addWidget(c.second, firstRow + i / columns, (i % columns) * 2 + 1);
        ++i;
    }
}

} // namespace kv::sales
