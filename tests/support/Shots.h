#pragma once
// Pictures of windows for looking at them as an operator would: saved as
// <KV_SHOTS_DIR>/<name>.png when that variable is set, else nothing.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace kvtest {

inline void grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_SHOTS_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace kvtest
