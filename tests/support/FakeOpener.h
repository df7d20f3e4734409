#pragma once
// A stand-in for the desktop's opener (xdg-open), found first on PATH for
// the object's life, and what the program writes to its error output
// meanwhile.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace kvtest {

class FakeOpener {
public:
    // `script`: the body of a shell script; "$1" is what is to be opened.
    // Without a script, no opener is on PATH at all.
    explicit FakeOpener(const QByteArray &script = QByteArray()) : m_oldPath(qgetenv("PATH"))
    {
        if (script.isNull()) {
            qputenv("PATH", QFile::encodeName(m_bin.path()));
            return;
        }
        const QString file = m_bin.filePath(QStringLiteral("xdg-open"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("#!/bin/sh\n" + script + "\n");
        f.close();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_oldPath);
    }
    ~FakeOpener() { qputenv("PATH", m_oldPath); }
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;
    // A file in the opener's folder, for its notes.
    QString filePath(const QString &name) const { return m_bin.filePath(name); }

private:
    QTemporaryDir m_bin;
    QByteArray m_oldPath;
};

// Everything written to the error output (file descriptor 2) while it lives.
class ErrorOutputCapture {
public:
    ErrorOutputCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~ErrorOutputCapture() { restore(); }
    // What was written (the error output goes back where it was).
    QByteArray text()
    {
        restore();
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A help.html of the shop's in the home folder `home`; its path.
inline QString writeHelpFile(const QString &home)
{
    const QString path = home + QStringLiteral("/help.html");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("<html><body>使用说明</body></html>");
    return path;
}

// Runs the event loop until `done` or `ms` have passed.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return done();
}

} // namespace kvtest
