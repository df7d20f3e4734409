// The query, ranking and statistics windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/reports/MemberInfo.h"
#include "client/reports/PurchaseQuery.h"
#include "client/reports/QueryWindows.h"
#include "client/reports/Rankings.h"
#include "client/reports/Statistics.h"

namespace kv::commands {

namespace {
// The lambda captures nothing; the class comes in through W, so each instantiation has its own
// factory. W must derive from QDialog and take its owner as sole argument. The name is not derived
// from W, so keep both in step.
template <class W> void add(const char *cls)
{
    registerWindow(QLatin1String(cls), [](QWidget *owner) -> QDialog * { return new W(owner); });
}
} // namespace

// Creates no window, only factories, and must run before a command asks for one of these names.
// Tfrmszlx_set_add is not listed because its constructor needs the items window.
void registerReportsWindows()
{
    add<Tfrmhychongzhi_info>("Tfrmhychongzhi_info");
    add<Tfrmhyxfhzinfo>("Tfrmhyxfhzinfo");
    add<Tfrmhyxfmxinfo>("Tfrmhyxfmxinfo");
    add<Tfrmhyjckxfmxinfo>("Tfrmhyjckxfmxinfo");
    add<Tfrmspxfhzinfo>("Tfrmspxfhzinfo");
    add<Tfrmspxfmxinfo>("Tfrmspxfmxinfo");
    add<Tfrmsplbxfhz>("Tfrmsplbxfhz");
    add<Tfrmhygbfinfo>("Tfrmhygbfinfo");
    add<Tfrmshouru_zhichu_info>("Tfrmshouru_zhichu_info");
    add<Tfrmszlx_set>("Tfrmszlx_set");
    add<Tfrmshouru_zhichu>("Tfrmshouru_zhichu");
    add<Tfrmhyxxinfo>("Tfrmhyxxinfo");
    add<Tfrmhyxxinfo_search>("Tfrmhyxxinfo_search");
    add<Tfrmsprkinfo>("Tfrmsprkinfo");
    add<Tfrmspxfsl_index>("Tfrmspxfsl_index");
    add<Tfrmhyxfje_index>("Tfrmhyxfje_index");
    add<Tfrmspdhsl_index>("Tfrmspdhsl_index");
    add<Tfrmhyjfdh_index>("Tfrmhyjfdh_index");
    add<Tfrmhyljcz_index>("Tfrmhyljcz_index");
    add<Tfrmjbtj>("Tfrmjbtj");
    add<Tfrmzhtj>("Tfrmzhtj");
}

} // namespace kv::commands
