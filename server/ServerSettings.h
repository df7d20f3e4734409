#pragma once
// The server's settings file Ser_KvmemIni.ini in the home folder: section
// Ser_MemSet with DSN, Server, dk and Stage, every value enciphered by
// itself with the settings-value cipher. Key names are compared without
// regard to letter case ("dk" and "Dk" are one key).
#include <QString>

namespace kvs {

inline const QString kSettingsFileName = QStringLiteral("Ser_KvmemIni.ini");
inline const QString kSettingsSection = QStringLiteral("Ser_MemSet");
inline const QString kDefaultListenPort = QStringLiteral("23000");
// Refusal of a port outside 1-65535.
inline const QString kPortRangeText = QStringLiteral("端口必须是1到65535之间的数字！");

// A settings file that is there but cannot be used: the database
// connection is set again.
inline const QString kUnreadableSettingsText =
    QStringLiteral("服务器设置文件“Ser_KvmemIni.ini”无法读取，文件可能已损坏！\r\r请重新设置数据库连接。");

struct ServerSettings {
    bool exists = false;
    bool unreadable = false; // there, but too large, unreadable, or its Stage no number
    QString dsn;      // connection description (never holds a password)
    QString server;   // database host
    QString port;     // listening port as stored ("dk"), trimmed
    QString stage;    // "1": the database is on this computer
};

QString settingsPath();
bool settingsFileExists();
// The file holds the connection settings (a Stage value), not only the port
// that the port window writes into a new file.
bool hasConnectionSettings();
// Reads and deciphers the four values (missing ones stay empty; none from
// a file that is unreadable).
ServerSettings readServerSettings();
// The connection description stored as DSN.
QString connectionDescription(bool local, const QString &account, const QString &host);
// Writes DSN, Server, dk and Stage in this order; false with *error on failure.
bool writeServerSettings(const QString &dsn, const QString &server, const QString &port, const QString &stage,
                         QString *error = nullptr);
// Writes the port under the key "Dk"; false with *error on failure.
bool writeListenPort(const QString &port, QString *error = nullptr);
// The port the server listens on: the stored one when not empty, else 23000.
QString listenPortText();
// A port text that is a whole number from 1 to 65535.
bool isValidPort(const QString &text, quint16 *port = nullptr);
// The refusal of a stored port that is no valid port: quoted when it reads
// as typed text, else named unreadable.
QString storedPortRefusal(const QString &port);

} // namespace kvs
