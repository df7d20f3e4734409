#include "client/admin/AdminCommon.h"

#include "client/core/DbErrors.h"
#include "client/core/kvdata.h"
#include "common/Db.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace kv::admin {

QSqlDatabase database()
{
    return DM ? DM->FDCon1 : QSqlDatabase();
}

WriteResult updateLockedRow(const QSqlDatabase &db, const QString &lockSql, const QVariantList &lockBinds,
                            const QString &updateSql, const QVariantList &updateBinds, QString *error)
{
    kv::db::Transaction t(db);
    if (!t.ok()) {
        if (error)
            *error = kv::client::transactionNotBegunText(db);
        return WriteResult::Failed;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, lockSql, lockBinds, error))
        return WriteResult::Failed;
    if (!q.next())
        return WriteResult::Missing;
    q.finish();
    if (!kv::db::exec(q, updateSql, updateBinds, error))
        return WriteResult::Failed;
    if (!t.commit(error))
        return WriteResult::Failed;
    return WriteResult::Ok;
}

void digitsOnly(QLineEdit *edit, int maxDigits)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (maxDigits > 0)
        edit->setMaxLength(maxDigits);
}

} // namespace kv::admin
