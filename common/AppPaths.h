#pragma once
// The program's home folder: where everything "beside the program" lives
// (settings files, data folders, temp.mdb, report templates, photos...).
// It is the executable's folder unless --home DIR is given.
#include <QString>
#include <QStringList>

namespace kv::paths {

// Reads --home DIR (or --home=DIR) from the arguments; call once at start.
void init(const QStringList &args);
// Sets the home folder directly (tests).
void setHome(const QString &dir);
QString home();
// A path inside the home folder.
QString inHome(const QString &relative);
// A file the programs ship (schema script, templates, temp.mdb, help):
// the one in the home folder when present, else the one beside the executable.
QString shipped(const QString &relative);
// The program file's name up to its first ".", every character after the
// first lower-cased (the platform's default application title).
QString programBaseName();

} // namespace kv::paths
