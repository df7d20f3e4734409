#include "common/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv {

void installQtChineseTranslations()
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *qtbase = new QTranslator(QCoreApplication::instance());
    if (qtbase->load(QStringLiteral("qtbase_zh_CN"), dir))
        QCoreApplication::installTranslator(qtbase);
    else
        delete qtbase;
}

} // namespace kv
