/*
 * Gives the administration windows their shop connection, a ready-made refusal and a digit filter
 * for line edits.
 */
#include "client/admin/AdminCommon.h"

#include "client/core/kvdata.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWidget>

namespace kv::admin {

QSqlDatabase database()
{
    // Without a data module the caller gets an invalid connection, whose isOpen() is false.
    return DM ? DM->FDCon1 : QSqlDatabase();
}

kv::db::Outcome rowGone(const QString &text)
{
    return kv::db::Outcome::refused(text, kv::MsgIcon::Error, QString(), QStringLiteral("错误"));
}

void digitsOnly(QLineEdit *edit, int maxDigits)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (maxDigits > 0)
        edit->setMaxLength(maxDigits);
}

} // namespace kv::admin
