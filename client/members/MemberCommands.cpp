/*
 * Carries out the member commands that act on a grid: zeroing a counter, showing the points
 * history and showing the account summary. Zeroing goes through right check, list check, question,
 * collection of card numbers, write, refresh and success message, and a failure or refusal at one
 * step ends the command there. The two display commands prepare their data and fill the target
 * window by name through a callback given to openWindow.
 */
#include "client/members/MemberCommands.h"

#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QDialog>
#include <QSqlError>
#include <QSqlQuery>

namespace kv::members {

PickedMember currentListMember(const kv::DataGrid &list)
{
    if (list.isEmpty() || list.currentRow() < 0)
        return {};
    return pickedFromGrid(list, list.currentRow());
}

void runZeroing(QWidget *parent, const kv::DataGrid *list, bool listOpen, Counter counter, bool all,
                const std::function<void()> &refresh)
{
    const CounterInfo &c = counterInfo(counter);
    // The right is checked before the list or the question, so an operator without it learns
    // nothing else. checkRight has already told the reason when it returns false.
    if (!checkRight(parent, database(), QLatin1String(c.right)))
        return;
    QStringList cards;
    if (all) {
        // `list` is dereferenced only after `listOpen` has proved true, in this branch and in the
        // one for the current member.
        if (!listOpen) {
            kv::info(parent, zeroEmptyListText(c));
            return;
        }
        if (!kv::askDefaultNo(parent, zeroAllQuestion(c), zeroAllCaption(c)))
            return;
        // A copy of the listed card numbers: the list's order cannot skip a
        // row. A paged list names the rows not read yet too.
        if (const kv::GridPager *pager = list->pager()) {
            QVariantList listed;
            QString error;
            // If the complete set of card numbers cannot be read, the command stops here, before
            // any counter is changed.
            if (!pager->allValues(QStringLiteral("hykh"), &listed, &error)) {
                kv::client::showDatabaseError(parent, error);
                return;
            }
            for (const QVariant &v : listed)
                cards << v.toString();
        } else {
            for (int r = 0; r < list->rowCount(); ++r)
                cards << list->text(r, QStringLiteral("hykh"));
        }
    } else {
        if (!listOpen || list->isEmpty() || list->currentRow() < 0) {
            kv::info(parent, zeroEmptyListText(c));
            return;
        }
        const PickedMember m = currentListMember(*list);
        if (!kv::ask(parent, zeroCurrentQuestion(c, m.hykh, m.hyxm), zeroCurrentCaption(c)))
            return;
        // One card goes through the same write as a full list: the current member simply becomes a
        // list of one.
        cards << m.hykh;
    }
    kv::WaitCursor wait;
    const kv::db::Outcome zeroed = zeroCounter(database(), counter, cards, share::LoginOperator);
    wait.restore();
    if (!kv::client::showOutcome(parent, zeroed))
        return;
    // An empty function is allowed and means that the caller has nothing to re-read.
    if (refresh)
        refresh();
    kv::info(parent, zeroSuccessText(c, all));
}

QString pointsHistorySql()
{
    // The inner join takes name and card levels from hyxx, so log rows whose card number has no
    // member there do not appear. The card number is bound to the placeholder, not put into the
    // text.
    return QStringLiteral("select i.jfid, i.jflx, i.hykh, h.hyxm, h.zkk, h.czk, h.jck, i.jf, i.czy, i.remark "
                          "from hyjfinfo i join hyxx h on h.hykh = i.hykh where i.hykh = ? order by i.id desc");
}

void openPointsHistory(QWidget *parent, const QString &hykh)
{
    QSqlQuery q = kv::db::query(database());
    QSqlError error;
    {
        // The inner block ends the wait cursor before the window opens; on failure it is restored
        // by hand, because the error box opens inside the block.
        kv::WaitCursor wait;
        if (!kv::db::exec(q, pointsHistorySql(), {hykh}, &error)) {
            wait.restore();
            kv::client::showDatabaseError(parent, error);
            return;
        }
    }
    // The callback holds `q` by reference, so it has to run before openWindow returns. The grid is
    // found by object name; without a DBGridEh1 the window opens unfilled.
    kv::commands::openWindow(QStringLiteral("Tfrmhyjfinfo"), parent, [&q](QDialog *w) {
        if (auto *g = w->findChild<kv::DataGrid *>(QStringLiteral("DBGridEh1")))
            g->load(q);
    });
}

void openBillInfo(QWidget *parent, const PickedMember &m)
{
    kv::commands::openWindow(QStringLiteral("Tfrmhybillinfo"), parent,
                             [&m](QDialog *w) { writeTexts(w, billInfoTexts(m)); });
}

} // namespace kv::members
