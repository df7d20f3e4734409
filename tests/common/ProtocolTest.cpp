/*
 * Checks the plain-text protocol between a client and a server: building the texts, turning them
 * into code page 936 bytes and back, and telling what kind a received text is. Each side has its
 * own classifier with different strictness, so one text can mean different things on each side. A
 * connect request is taken apart in steps, first to its parameters and then to the server name and
 * stage. The remaining tests cover the wording shown in message boxes and written to the log. The
 * functions are called without a socket, and times are passed in, which keeps the results fixed.
 */
#include "common/Protocol.h"

#include <QByteArray>
#include <QDateTime>
#include <gtest/gtest.h>

namespace p = kv::protocol;
using Kind = p::Kind;

namespace {

TEST(Protocol, TextsOnTheWire)
{
    // The keyword and the first parameter are joined without a separator, and the order of the
    // parameters is part of the format.
    EXPECT_EQ(p::encode(p::connectRequest(QStringLiteral("TILL2"), QStringLiteral("SHOPSERVER"), QStringLiteral("0"))),
              QByteArray("ConnectClient_Name=TILL2;Server_Name=SHOPSERVER;Stage=0"));
    EXPECT_EQ(p::encode(p::kCloseNotice), QByteArray("Close"));
    EXPECT_EQ(p::encode(p::kDisconnectOrder), QByteArray("Disconnect"));
    EXPECT_EQ(p::kDefaultPort, 23000);

    // "MSG来自：" + host + CR LF + "内容：" + CR LF + text, in code page 936.
    const QByteArray msg = p::encode(p::clientMessage(QStringLiteral("TILL2"), QStringLiteral("缺货\r\n请补")));
    // Both sides are compared as hex so that a failure prints readable digits instead of code page
    // bytes. The host name is ASCII and keeps its byte values, and the line break inside the
    // user's text is sent unchanged.
    EXPECT_EQ(msg.toHex(), QByteArray::fromHex("4d5347c0b4d7d4a3ba") .toHex() + QByteArray("TILL2").toHex()
                               + QByteArray("\r\n").toHex() + QByteArray::fromHex("c4dac8dda3ba").toHex()
                               + QByteArray("\r\n").toHex() + QByteArray::fromHex("c8b1bbf50d0ac7ebb2b9").toHex());
    EXPECT_EQ(p::decode(msg), QStringLiteral("MSG来自：TILL2\r\n内容：\r\n缺货\r\n请补"));
}

TEST(Protocol, ServerMessage)
{
    // No lines means no text at all, not a bare MSG header.
    EXPECT_EQ(p::serverMessage({}), QString());
    EXPECT_EQ(p::serverMessage({QStringLiteral("今天盘点")}), QStringLiteral("MSG\r\n今天盘点"));
    // Each line is preceded by CR LF, so an empty line survives as two breaks in a row, and spaces
    // around a line are kept.
    EXPECT_EQ(p::serverMessage({QStringLiteral("a"), QString(), QStringLiteral(" b ")}),
              QStringLiteral("MSG\r\na\r\n\r\n b "));
    // The client's box: header line, an empty line, then the line.
    const QDateTime t(QDate(2024, 5, 1), QTime(9, 5, 7));
    EXPECT_EQ(p::clientMessageBoxText(p::serverMessage({QStringLiteral("今天盘点")}), t),
              QStringLiteral("服务器消息 [2024-05-01 09:05:07]:\r\n\r\n今天盘点"));
}

TEST(Protocol, ClassifyOnClient)
{
    // Connect and MSG count by their beginning, but Disconnect must be the whole text, so a space,
    // a line break or a following message makes it Other. The comparison is case-sensitive.
    struct Case {
        QString text;
        Kind kind;
    } const cases[] = {
        {QStringLiteral("ConnectClient_Name=A;Server_Name=B;Stage=1"), Kind::ConnectReply},
        {QStringLiteral("Connect"), Kind::ConnectReply},
        {QStringLiteral("Disconnect"), Kind::Disconnect},
        {QStringLiteral("Disconnect "), Kind::Other},
        {QStringLiteral("Disconnect\r\n"), Kind::Other},
        {QStringLiteral(" Disconnect"), Kind::Other},
        {QStringLiteral("disconnect"), Kind::Other},
        {QStringLiteral("MSG\r\nhello"), Kind::Message},
        {QStringLiteral("MSG"), Kind::Message},
        {QStringLiteral(" MSG\r\nhello"), Kind::Other},   // untrimmed on the client
        {QStringLiteral("Close"), Kind::Other},
        {QStringLiteral("connect"), Kind::Other},
        {QString(), Kind::Other},
        // Two texts in one read: the beginning decides.
        {QStringLiteral("MSG\r\naDisconnect"), Kind::Message},
        {QStringLiteral("DisconnectMSG\r\na"), Kind::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p::classifyOnClient(c.text), c.kind) << c.text.toStdString();
}

TEST(Protocol, ClassifyOnServer)
{
    // The server trims first and then looks at the beginning, so Close with anything after it
    // counts, even in "Closed for today". A text starting with Connect is a request here but a
    // reply on the client. Blanks alone trim to nothing and are Other.
    struct Case {
        QString text;
        Kind kind;
    } const cases[] = {
        {QStringLiteral("ConnectClient_Name=A;Server_Name=B;Stage=1"), Kind::ConnectRequest},
        {QStringLiteral("\r\n\tConnectClient_Name=A;Server_Name=B;Stage=1 \r\n"), Kind::ConnectRequest},
        {QStringLiteral("Close"), Kind::Close},
        {QStringLiteral("Closed for today"), Kind::Close},
        {QStringLiteral("CloseClose"), Kind::Close},
        {QString(QChar(0)) + QStringLiteral("Close") + QChar(0x1b), Kind::Close},
        {QStringLiteral("MSG来自：A\r\n内容：\r\nx"), Kind::Message},
        {QStringLiteral("  MSG来自：A"), Kind::Message},
        {QStringLiteral("Disconnect"), Kind::Other},
        {QStringLiteral("close"), Kind::Other},
        {QStringLiteral("Clos"), Kind::Other},
        {QStringLiteral(" \r\n "), Kind::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p::classifyOnServer(c.text), c.kind) << c.text.toStdString();
}

TEST(Protocol, ServerTrim)
{
    // The \0 written in the literal is part of the string, because QStringLiteral takes its length
    // from the array, so this also checks that a NUL at the end is removed.
    EXPECT_EQ(p::serverTrim(QStringLiteral(" \t\r\nabc def\r\n\0")), QStringLiteral("abc def"));
    // Control characters such as 0x01 and 0x7f are not white space, and QString::trimmed would
    // leave them in place.
    EXPECT_EQ(p::serverTrim(QString(QChar(0x01)) + QStringLiteral("x") + QChar(0x7f)), QStringLiteral("x"));
    EXPECT_EQ(p::serverTrim(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(p::serverTrim(QStringLiteral("\r\n")), QString());
}

TEST(Protocol, ConnectParts)
{
    const QString request = p::connectRequest(QStringLiteral("TILL2"), QStringLiteral("SHOPSERVER"), QStringLiteral("0"));
    EXPECT_EQ(p::clientNameOf(request), QStringLiteral("TILL2"));

    // connectParamsOf removes the Connect keyword and the line end. serverNameOf and stageOf are
    // given this shortened text, while clientNameOf is given the full request.
    const QString params = p::connectParamsOf(request + QStringLiteral("\r\n"));
    EXPECT_EQ(params, QStringLiteral("Client_Name=TILL2;Server_Name=SHOPSERVER;Stage=0"));
    EXPECT_EQ(p::serverNameOf(params), QStringLiteral("SHOPSERVER"));
    bool ok = false;
    // Stage 0 is a valid answer and also what a failed conversion returns, so callers need the
    // flag to tell them apart.
    EXPECT_EQ(p::stageOf(params, &ok), 0);
    EXPECT_TRUE(ok);

    struct Case {
        QString params;
        int stage;
        bool ok;
    } const cases[] = {
        {QStringLiteral("Client_Name=A;Server_Name=10.0.0.5;Stage=1"), 1, true},
        {QStringLiteral("Client_Name=A;Server_Name=B;Stage= 1 "), 1, true},
        {QStringLiteral("Client_Name=A;Server_Name=B;Stage=x"), 0, false},
        {QStringLiteral("Client_Name=A;Server_Name=B;Stage="), 0, false},
        {QStringLiteral("Client_Name=A;Server_Name=B"), 0, false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected flag, so a stageOf that forgot to write it would
        // fail the check.
        bool converted = !c.ok;
        EXPECT_EQ(p::stageOf(c.params, &converted), c.stage) << c.params.toStdString();
        EXPECT_EQ(converted, c.ok) << c.params.toStdString();
    }
    EXPECT_EQ(p::serverNameOf(QStringLiteral("Client_Name=A;Server_Name=10.0.0.5;Stage=1")), QStringLiteral("10.0.0.5"));
}

TEST(Protocol, ServerSideTexts)
{
    const QString msg = p::clientMessage(QStringLiteral("TILL2"), QStringLiteral("第一行\r\n第二行"));
    // The MSG keyword is replaced by a heading and a line break; the rest of the client's text
    // follows as it was sent.
    EXPECT_EQ(p::serverMessageBoxText(msg), QStringLiteral("收到客户端发来的消息：\r\n来自：TILL2\r\n内容：\r\n第一行\r\n第二行"));
    const QStringList log = p::serverLogLines(msg, QDateTime(QDate(2024, 5, 1), QTime(13, 45, 1)));
    // ASSERT, because the at() calls below need four entries. These are list entries, not lines on
    // screen: the second holds the whole message with its own line breaks.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log.at(0), QStringLiteral("时间：2024-05-01 13:45:01"));
    EXPECT_EQ(log.at(1), QStringLiteral("来自：TILL2\r\n内容：\r\n第一行\r\n第二行"));
    EXPECT_EQ(log.at(2), QStringLiteral("-------------------------"));
    EXPECT_EQ(log.at(3), QStringLiteral(" "));
}

TEST(Protocol, DecodeRoundTrip)
{
    const QString text = QStringLiteral("MSG\r\n会员卡 ABC-123 ￥5");
    EXPECT_EQ(p::decode(p::encode(text)), text);
    // A character that code page 936 lacks becomes a single question mark, so the round trip above
    // holds just for characters the code page has.
    EXPECT_EQ(p::encode(QStringLiteral("MSG한")), QByteArray("MSG?"));
}

} // namespace
