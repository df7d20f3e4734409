#pragma once
// Settings of the installation, shared by both programs: the pass phrases
// of the ciphers, the database accounts and the initial administrator
// password. They are read from kvmember.conf (home folder first, then beside
// the executable), which the installation ships with its values; nothing
// secret is compiled into the programs. The file should be readable by the
// shop's account only.
#include <QByteArray>
#include <QString>

namespace kv {

struct InstallSettings {
    QByteArray settingsPassPhrase;   // cipher of the settings files' values
    QByteArray operatorPassPhrase;   // cipher of operator.pass
    QByteArray urlPassPhrase;        // cipher of the stored web address
    QString localDbUser;             // account used on the server's own computer
    QString localDbPassword;
    QString remoteDbUser;            // account used by tills on other computers
    QString remoteDbPassword;
    QString initialAdminPassword;    // password of the seed operator
    QString databaseName = QStringLiteral("kvmember30");
    int databasePort = 3312;
    QString webAddress;              // enciphered web address (about window, help menu)

    // Reads the file; keys missing from it keep their value in `defaults`.
    static InstallSettings load(const QString &path, const InstallSettings &defaults);
    static InstallSettings load(const QString &path);
    // The settings in force: loaded once from kvmember.conf unless set().
    static const InstallSettings &get();
    static void set(const InstallSettings &s);
    // Forget the settings in force so the next get() reads the file again.
    static void reset();
};

} // namespace kv
