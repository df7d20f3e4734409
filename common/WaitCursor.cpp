/*
 * Shows the wait cursor application-wide and takes it back once.
 */
#include "common/WaitCursor.h"

#include <QApplication>
#include <QCursor>

namespace kv {

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void WaitCursor::restore()
{
    // Override cursors stack in Qt; a second restore would remove someone else's.
    if (m_on)
        QApplication::restoreOverrideCursor();
    m_on = false;
}

} // namespace kv
