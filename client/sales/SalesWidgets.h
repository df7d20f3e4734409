#pragma once
// Small pieces of the sales windows' layouts.
#include <QPair>

#include <initializer_list>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace kv::sales {

// A label that shows a value (member figures, bill numbers), named for the code.
QLabel *valueLabel(QWidget *parent, const char *name);
// A push button that Enter does not press unless it has the focus.
QPushButton *plainButton(QWidget *parent, const char *text, const char *name);
// Caption and value labels in `columns` pairs a row, from row `firstRow` on.
void addCaptioned(QGridLayout *grid, QWidget *parent, std::initializer_list<QPair<const char *, QLabel *>> cells,
                  int columns = 2, int firstRow = 0);

} // namespace kv::sales
