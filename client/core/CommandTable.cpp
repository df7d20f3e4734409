#include "client/core/CommandTable.h"

#include "client/core/FormHelpers.h"
#include "client/core/share.h"
#include "common/MessageBox.h"

#include <QDialog>
#include <QHash>

#include <memory>

namespace kv::commands {

namespace {

QHash<QString, WindowFactory> &registry()
{
    static QHash<QString, WindowFactory> r;
    return r;
}

std::function<void(const QString &)> &openHook()
{
    static std::function<void(const QString &)> h;
    return h;
}

} // namespace

void registerWindow(const QString &windowClass, WindowFactory factory)
{
    registry().insert(windowClass, std::move(factory));
}

bool isWindowAvailable(const QString &windowClass)
{
    registerAllWindows();
    return registry().contains(windowClass);
}

void setOpenHook(std::function<void(const QString &)> hook) { openHook() = std::move(hook); }

bool openWindow(const QString &windowClass, QWidget *owner, const std::function<void(QDialog *)> &prepare)
{
    if (windowClass.isEmpty())
        return false;
    if (openHook()) {
        openHook()(windowClass);
        return true;
    }
    registerAllWindows();
    const auto it = registry().constFind(windowClass);
    if (it == registry().constEnd()) {
        // Never pass the checks and then do nothing in silence.
        share::clearOpenerFlags();
        kv::warn(owner, kWindowMissingText);
        return false;
    }
    std::unique_ptr<QDialog> w((*it)(owner));
    if (!w)
        return false;
    if (prepare)
        prepare(w.get());
    w->exec();
    w.reset();
    kv::client::reactivate(owner);
    return true;
}

} // namespace kv::commands
