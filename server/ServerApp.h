#pragma once
// Names of the server program.
#include <QString>

namespace kvs {

// The application title: names the main window and the autostart entry.
inline const QString kAppTitle = QStringLiteral("会员管理系统服务器端");
// Caption of the splash window.
inline const QString kSplashCaption = QStringLiteral("欢迎使用会员管理系统");
// The server's sentence for a database connection that is gone.
inline const QString kDatabaseLostText = QStringLiteral("与数据库的连接已断开，请检查数据库服务是否运行！");
// Short caption before the client count in the status bar.
inline const QString kClientCountCaption = QStringLiteral("在线客户机：");

} // namespace kvs
