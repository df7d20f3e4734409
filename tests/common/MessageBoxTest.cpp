// The default message sink: what the operator really sees.
#include "common/MessageBox.h"
#include "common/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QStringList buttons;
};

// Shows a box through the default sink and reads it while it is open.
Seen showAndRead(const QString &text, kv::MsgButtons buttons)
{
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.format = box->textFormat();
        seen.text = box->text();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        box->reject();
    });
    kv::setMessageSink(nullptr);
    kv::showMessage(nullptr, text, QStringLiteral("提示"), kv::MsgIcon::Information, buttons);
    return seen;
}

TEST(DefaultMessageSink, ShowsOutsideTextAsPlainText)
{
    const QString fromTill = QStringLiteral("收到客户端发来的消息：\r\n<b>粗体</b><a href='x'>链接</a>");
    const Seen seen = showAndRead(fromTill, kv::MsgButtons::Ok);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, fromTill);
}

TEST(DefaultMessageSink, StandardButtonsReadChinese)
{
    kv::installQtChineseTranslations();
    const Seen seen = showAndRead(QStringLiteral("确定吗？"), kv::MsgButtons::YesNo);
    ASSERT_EQ(seen.buttons.size(), 2);
    for (const QString &b : seen.buttons) {
        EXPECT_NE(b, QStringLiteral("&Yes"));
        EXPECT_NE(b, QStringLiteral("&No"));
    }
}

} // namespace
