#include "common/Translations.h"

#include "common/FileDialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv {

void installQtChineseTranslations()
{
    // Month and day names of the date pickers' calendars, whatever the
    // computer's language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The file dialogs' lists, which Qt writes in the computer's language.
    dressEveryFileDialog();
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_zh_CN gathers the translations of Qt's modules (qtbase, multimedia).
    for (const char *name : {"qt_zh_CN", "qtbase_zh_CN"}) {
        auto *t = new QTranslator(QCoreApplication::instance());
        if (t->load(QLatin1String(name), dir)) {
            QCoreApplication::installTranslator(t);
            return;
        }
        delete t;
    }
}

} // namespace kv
