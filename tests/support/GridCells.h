#pragma once
// Whether a list grid's cell shows its text whole, judged as the style
// draws it: the text rectangle of the cell less the style's text margins.
#include "client/core/kit/grid/DataGrid.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace kvtest {

inline bool cellShowsWhole(const kv::DataGrid *grid, int row, const QString &field)
{
    QTableView *view = grid->view();
    const QModelIndex index = view->model()->index(row, grid->columnOf(field));
    if (!index.isValid())
        return false;
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.widget = view;
    opt.index = index;
    opt.rect = view->visualRect(index);
    opt.font = view->font();
    opt.fontMetrics = view->fontMetrics();
    opt.text = index.data().toString();
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // The style elides when the laid-out (fractional) width exceeds the room.
    return QFontMetricsF(opt.font).horizontalAdvance(opt.text) <= text.width() - 2 * margin;
}

} // namespace kvtest
