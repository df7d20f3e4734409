#include "client/purchasing/PurchaseCommon.h"

#include "client/core/DbErrors.h"
#include "client/core/kvdata.h"
#include "common/StrUtil.h"

#include <QDateTime>

namespace kv::purchasing {

WriteResult WriteResult::refuse(const QString &text, MsgIcon icon, const QString &caption)
{
    WriteResult r;
    r.refused = Refusal{text, caption, icon};
    return r;
}

WriteResult WriteResult::fail(const QString &error)
{
    WriteResult r;
    r.error = error.isEmpty() ? QStringLiteral("数据库操作失败！") : error;
    return r;
}

void showRefusal(QWidget *parent, const Refusal &r) { showMessage(parent, r.text, r.caption, r.icon); }

void showFailure(QWidget *parent, const WriteResult &r)
{
    if (r.ok)
        return;
    if (r.refused)
        showRefusal(parent, *r.refused);
    else
        kv::client::showDatabaseError(parent, r.error);
}

QSqlDatabase database() { return DM ? DM->db() : QSqlDatabase(); }

bool hasQuote(const QString &text) { return kv::CountSubstring(text, QStringLiteral("'")) > 0; }

QString dayText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.userType() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QDateTime dt = v.toDateTime();
    if (dt.isValid())
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

} // namespace kv::purchasing
