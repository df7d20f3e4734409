#pragma once
// Start with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) named by the
// application title, starting the program file with its home folder.
#include <QString>
#include <QStringList>

namespace kvs {

QString autostartDir();
QString autostartFile(const QString &title);
// Writes (or replaces) the entry; false with *error when it cannot be written.
bool SetRunAtStartup(const QString &title, const QString &program, const QStringList &args,
                     QString *error = nullptr);
// Removes the entry; true when it is gone (also when there was none).
bool RemoveRunAtStartup(const QString &title, QString *error = nullptr);

} // namespace kvs
