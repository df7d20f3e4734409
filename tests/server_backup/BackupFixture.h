#pragma once
// A clean database, a private home folder (with its backup folder) and a
// message recorder for each test of the backup, restore and clearing.
#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "server/Backup.h"
#include "server/BackupTool.h"
#include "support/FigureText.h"
#include "support/Sessions.h"
#include "support/Shots.h"
#include "support/TestDb.h"
#include "support/Today.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace kvbt {

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// Looks at a window of the database menu when its progress bar first
// shows, while it exists: the labels not shown whole then (kvtest::cutTexts),
// and a picture of it named `shot`.
class WhileBusy {
public:
    WhileBusy(QWidget *window, const QWidget *bar, const QString &shot)
    {
        m_look.setInterval(10);
        QObject::connect(&m_look, &QTimer::timeout, [this, window, bar, shot] {
            if (m_barShown || !bar->isVisible())
                return;
            m_barShown = true;
            m_cut = kvtest::cutTexts(window);
            kvtest::grab(window, shot);
        });
        m_look.start();
    }
    bool barShown() const { return m_barShown; }
    // The texts cut, one a line.
    std::string cut() const { return m_cut.join(QLatin1Char('\n')).toStdString(); }

private:
    QTimer m_look;
    bool m_barShown = false;
    QStringList m_cut;
};

// Answers the next password dialog: types `text` and accepts it, or cancels
// it. *seen gets the dialog's title, label and whether it masks the input.
// The watch ends with `context`.
struct PasswordAnswer {
    QString title;
    QString label;
    bool masked = false;
    bool appeared = false;
};

inline void answerPasswordDialog(QObject *context, const QString &text, bool accept, PasswordAnswer *seen)
{
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, text, accept, seen] {
        auto *dlg = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll->stop();
        poll->deleteLater();
        seen->appeared = true;
        seen->title = dlg->windowTitle();
        seen->label = dlg->labelText();
        seen->masked = dlg->textEchoMode() == QLineEdit::Password;
        dlg->setTextValue(text);
        if (accept)
            dlg->accept();
        else
            dlg->reject();
    });
    poll->start();
}

class BackupDbTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The harness's own administrator connection keeps the database it
        // loaded selected, which the restore would count as a till's open
        // session: it is closed here (the harness reopens it when needed).
        // Its session, and those of connections an earlier test closed, end
        // on the server a moment later: the tests start once they have.
        {
            QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("kvtest_admin"), false);
            if (admin.isOpen())
                admin.close();
        }
        ASSERT_TRUE(kvtest::waitForNoOtherSessions(db)) << "sessions left on kvmember30";
        ASSERT_TRUE(home.isValid());
        kv::paths::setHome(home.path());
        ASSERT_TRUE(QDir().mkpath(kvs::defaultBackupFolder()));
        cfg = kvs::DbToolConfig::forConnection(db);
        ASSERT_EQ(cfg.port, kvtest::TestMariaDb::instance().port());
    }

    // The same instance on a port where nothing listens.
    kvs::DbToolConfig deadConfig() const
    {
        kvs::DbToolConfig c = cfg;
        c.port = kvtest::freePort();
        return c;
    }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << sql.toStdString() << ": " << err.toStdString();
    }
    QVariant scalar(const QString &sql, const QVariantList &binds = {})
    {
        QString err;
        const QVariant v = kv::db::scalar(db, sql, binds, &err);
        EXPECT_TRUE(v.isValid() || err.isEmpty()) << sql.toStdString() << ": " << err.toStdString();
        return v;
    }
    int count(const QString &sql, const QVariantList &binds = {}) { return scalar(sql, binds).toInt(); }
    QStringList column(const QString &sql)
    {
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, sql));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void addMember(const QString &card, const QString &name)
    {
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt) values (?, ?, '可用')"), {card, name});
    }
    // Every table of the database with its checksum: equal fingerprints
    // mean every row is as it was.
    QMap<QString, QString> fingerprint()
    {
        QMap<QString, QString> out;
        const QStringList tables =
            column(QStringLiteral("select table_name from information_schema.tables where table_schema='kvmember30' "
                                  "order by table_name"));
        for (const QString &t : tables) {
            QSqlQuery q = kv::db::query(db);
            EXPECT_TRUE(kv::db::exec(q, QStringLiteral("checksum table `%1` extended").arg(t)));
            if (q.next())
                out.insert(t, q.value(1).toString());
        }
        return out;
    }
    // Databases whose name starts with kvmember30 (the live one and any
    // scratch database a restore left behind).
    QStringList shopDatabases()
    {
        return column(QStringLiteral("select schema_name from information_schema.schemata "
                                     "where schema_name like 'kvmember30%' and schema_name<>'kvmember30_tpl' "
                                     "order by schema_name"));
    }
    // A stand-in for a MariaDB program in a folder of its own: waits
    // `seconds`, then runs the real program with the same arguments.
    QString slowTool(QTemporaryDir &bin, const QString &name, double seconds)
    {
        const QString real = kvs::findDbTool(cfg.binDir, {name});
        const QString script = bin.filePath(name);
        writeBytes(script, "#!/bin/sh\nsleep " + QByteArray::number(seconds) + "\nexec \"" + QFile::encodeName(real)
                               + "\" \"$@\"\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return bin.path();
    }
    // A watch whose safety cap comes after `capSecs` and whose question is
    // answered "no"; *asked gets the minutes of each question.
    static kvs::ToolWatch refusingWatch(int capSecs, QList<int> *asked, kvs::ToolProgress progress = {})
    {
        kvs::ToolWatch watch(std::move(progress));
        watch.capSecs = capSecs;
        watch.keepWaiting = [asked](int minutes) {
            *asked << minutes;
            return false;
        };
        return watch;
    }
    QString lastBackDate() { return scalar(QStringLiteral("select LastBackDate from baseset")).toString(); }
    // Whether the last backup was stamped on the day read before the step
    // (or a later one, when the run crossed midnight since).
    bool stampedOn(const kvtest::Today &today)
    {
        const QString stamp = lastBackDate();
        return today.any(
            [&](const QDate &day) { return stamp.startsWith(day.toString(QStringLiteral("yyyy-MM-dd"))); });
    }
    // Whether a restore since `today` was read made its safety dump (named
    // for the day it ran).
    static bool safetyDumpMade(const kvtest::Today &today)
    {
        return today.any([](const QDate &day) { return QFile::exists(kvs::safetyDumpPath(day)); });
    }
    QString backupFolder() const { return kvs::defaultBackupFolder(); }

    QTemporaryDir home;
    kvs::DbToolConfig cfg;
    kv::ScopedMessageRecorder rec;
};

} // namespace kvbt
