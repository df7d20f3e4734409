#include "server/BackupTool.h"

#include "common/InstallSettings.h"
#include "server/ServerDataModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

namespace kvs {

QString optionFileValue(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

// The account's option file in the private folder `dir` (mode 0700): the
// file is created empty, restricted to its owner, then written.
bool writeCredentials(const QTemporaryDir &dir, const DbToolConfig &cfg, QString *path, QString *error)
{
    *path = dir.filePath(QStringLiteral("client.cnf"));
    QFile f(*path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("无法写入临时文件：") + f.errorString();
        return false;
    }
    const QString text = QStringLiteral("[client]\nuser=") + optionFileValue(cfg.user)
        + QStringLiteral("\npassword=") + optionFileValue(cfg.password) + QLatin1Char('\n');
    if (f.write(text.toUtf8()) < 0 || !f.flush()) {
        if (error)
            *error = QStringLiteral("无法写入临时文件：") + f.errorString();
        return false;
    }
    return true;
}

struct ToolRun {
    QString program;
    QStringList args;      // after --defaults-extra-file
    QString inputFile;     // stdin, when set
    QString outputFile;    // stdout, when set (else discarded)
    int timeoutSecs = 6;
};

// The last meaningful lines of a tool's error output.
QString toolMessage(const QByteArray &err)
{
    QStringList lines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines.mid(qMax(0, int(lines.size()) - 6)).join(QLatin1Char('\n'));
}

bool runTool(const DbToolConfig &cfg, const ToolRun &run, const ToolProgress &progress, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("kvbak-XXXXXX")));
    if (!dir.isValid())
        return fail(QStringLiteral("无法创建临时文件夹：") + dir.errorString());
    QString options;
    QString why;
    if (!writeCredentials(dir, cfg, &options, &why))
        return fail(why);

    QStringList args{QStringLiteral("--defaults-extra-file=") + options};
    args << QStringLiteral("--host=") + cfg.host << QStringLiteral("--port=") + QString::number(cfg.port)
         << QStringLiteral("--protocol=TCP") << run.args;

    QProcess p;
    p.setProgram(run.program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    if (!run.inputFile.isEmpty())
        p.setStandardInputFile(run.inputFile);
    p.setStandardOutputFile(run.outputFile.isEmpty() ? QProcess::nullDevice() : run.outputFile);
    QByteArray errText;
    QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&] { errText += p.readAllStandardError(); });

    const int boundMs = qMax(1, run.timeoutSecs) * 1000;
    QElapsedTimer clock;
    clock.start();
    p.start();
    if (!p.waitForStarted(10000))
        return fail(QStringLiteral("无法启动程序 ") + QFileInfo(run.program).fileName() + QStringLiteral("：")
                    + p.errorString());

    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (progress)
            progress(int(qMin<qint64>(99, clock.elapsed() * 100 / boundMs)));
        if (clock.elapsed() >= boundMs)
            loop.quit();
    });
    ticker.start();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    ticker.stop();

    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return fail(QStringLiteral("程序 ") + QFileInfo(run.program).fileName()
                    + QStringLiteral(" 在%1秒内没有完成，已被中止。").arg(run.timeoutSecs));
    }
    errText += p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("程序 ") + QFileInfo(run.program).fileName() + QStringLiteral(" 意外终止。")
                    + QLatin1Char('\n') + toolMessage(errText));
    if (p.exitCode() != 0) {
        QString msg = toolMessage(errText);
        if (msg.isEmpty())
            msg = QStringLiteral("程序 ") + QFileInfo(run.program).fileName()
                + QStringLiteral(" 返回错误代码 %1。").arg(p.exitCode());
        return fail(msg);
    }
    if (progress)
        progress(99);
    return true;
}

} // namespace

DbToolConfig DbToolConfig::ownInstance()
{
    const kv::InstallSettings &is = kv::InstallSettings::get();
    DbToolConfig c;
    c.binDir = configuredMariaDbDir();
    c.host = QStringLiteral("127.0.0.1");
    c.port = is.databasePort;
    c.user = is.localDbUser;
    c.password = is.localDbPassword;
    c.database = is.databaseName;
    return c;
}

QString findDbTool(const QString &binDir, const QStringList &names)
{
    for (const QString &name : names) {
        if (!binDir.isEmpty()) {
            const QString p = QDir(binDir).filePath(name);
            if (QFileInfo(p).isExecutable())
                return p;
        }
        QString p = QStandardPaths::findExecutable(name);
        if (p.isEmpty())
            p = QStandardPaths::findExecutable(
                name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/bin")});
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

bool isCompleteDump(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size <= 0)
        return false;
    f.seek(qMax<qint64>(0, size - 512));
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray l = it->trimmed();
        if (l.isEmpty())
            continue;
        return l.startsWith("-- Dump completed");
    }
    return false;
}

bool dumpDatabase(const DbToolConfig &cfg, const QString &file, int timeoutSecs, const ToolProgress &progress,
                  QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString tool = findDbTool(cfg.binDir, {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    if (tool.isEmpty())
        return fail(QStringLiteral("找不到数据库备份程序 mariadb-dump。"));

    const QFileInfo target(file);
    // Created readable by the owner only: the dump holds every record.
    QTemporaryFile part(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        return fail(QStringLiteral("无法在备份文件夹中写入文件：") + part.errorString());
    part.close();

    ToolRun run;
    run.program = tool;
    run.args = {QStringLiteral("--single-transaction"), QStringLiteral("--routines"), QStringLiteral("--triggers"),
                cfg.database};
    run.outputFile = part.fileName();
    run.timeoutSecs = timeoutSecs;
    QString why;
    if (!runTool(cfg, run, progress, &why))
        return fail(why);
    if (!isCompleteDump(part.fileName()))
        return fail(QStringLiteral("备份文件不完整，备份没有成功。"));
    // Replaces an earlier file of the same name in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(file).constData()) != 0)
        return fail(QStringLiteral("无法写入备份文件：") + file);
    part.setAutoRemove(false);
    return true;
}

bool restoreDatabase(const DbToolConfig &cfg, const QString &file, int timeoutSecs, const ToolProgress &progress,
                     QString *error)
{
    const QString tool = findDbTool(cfg.binDir, {QStringLiteral("mariadb"), QStringLiteral("mysql")});
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到数据库程序 mariadb。");
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QStringLiteral("找不到文件：") + file;
        return false;
    }
    ToolRun run;
    run.program = tool;
    run.args = {cfg.database};
    run.inputFile = file;
    run.timeoutSecs = timeoutSecs;
    return runTool(cfg, run, progress, error);
}

} // namespace kvs
