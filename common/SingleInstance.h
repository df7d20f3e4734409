#pragma once
// One running copy per program file name and user: a lock file plus a local
// socket. A second start asks the first to show itself and ends.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace kv {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `name`: the program's default title (paths::programBaseName()).
    explicit SingleInstanceGuard(const QString &name, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // True: first instance, the guard is held until destruction.
    // False: another instance runs; it has been asked to show itself.
    bool CheckSingleInstance();
    void ReleaseInstanceMutex();

signals:
    // Emitted in the first instance when a later start asks it to show itself.
    void activationRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

// Restores a minimised window, raises and activates it.
void bringToFront(class QWidget *w);

} // namespace kv
