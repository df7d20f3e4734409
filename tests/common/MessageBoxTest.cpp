// The default message sink: what the operator really sees.
#include "common/MessageBox.h"
#include "common/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Forty numbered lines, 0 to 39, each ended by a lone CR instead of CR LF, with the question last.
QString manyLineText()
{
    QString t;
    for (int i = 0; i < 40; ++i)
        t += QStringLiteral("第%1行\r").arg(i);
    return t + QStringLiteral("确定吗？");
}

// Filled in while the box is open. If no box is found it keeps its defaults, and AutoText then
// fails the plain text check as well.
struct Seen {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QStringList buttons;
};

// Shows a box through the default sink and reads it while it is open.
Seen showAndRead(const QString &text, kv::MsgButtons buttons)
{
    Seen seen;
    // showMessage() does not return until the box is closed, so the reading is queued first and
    // runs inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.format = box->textFormat();
        seen.text = box->text();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        // Ends the box's event loop; without it showMessage() would not return.
        box->reject();
    });
    // Null selects the default sink, so one set earlier cannot take the message instead.
    kv::setMessageSink(nullptr);
    kv::showMessage(nullptr, text, QStringLiteral("提示"), kv::MsgIcon::Information, buttons);
    return seen;
}

TEST(DefaultMessageSink, ShowsOutsideTextAsPlainText)
{
    const QString fromTill = QStringLiteral("收到客户端发来的消息：\r\n<b>粗体</b><a href='x'>链接</a>");
    const Seen seen = showAndRead(fromTill, kv::MsgButtons::Ok);
    // With AutoText, Qt would take the tags for markup and show bold text and a link.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, fromTill);
}

TEST(DefaultMessageSink, StandardButtonsReadChinese)
{
    // Has to come before the box is built, since the buttons take their labels as they are
    // created.
    kv::installQtChineseTranslations();
    const Seen seen = showAndRead(QStringLiteral("确定吗？"), kv::MsgButtons::YesNo);
    // Without this count an empty list would pass the loop below unchecked.
    ASSERT_EQ(seen.buttons.size(), 2);
    for (const QString &b : seen.buttons) {
        EXPECT_NE(b, QStringLiteral("&Yes"));
        EXPECT_NE(b, QStringLiteral("&No"));
    }
}

TEST(DefaultMessageSink, ALongTextIsShownWholeInABoxThatFitsTheScreenAndScrolls)
{
    kv::installQtChineseTranslations();
    // 300 KB in one line and in many lines.
    const QString oneLine = QStringLiteral("收到客户端发来的消息：\r\n") + QString(300 * 1024, QLatin1Char('x'));
    QString manyLines = QStringLiteral("收到客户端发来的消息：");
    for (int i = 0; i < 20000; ++i)
        manyLines += QStringLiteral("\r\n第%1行").arg(i);
    for (const QString &text : {oneLine, manyLines}) {
        // These are copied out by the timer, as the box is no longer open to be read once
        // showMessage() returns.
        QSize size;
        QString shown;
        int scrollRange = 0;
        bool readOnly = false;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // The frame geometry counts the window's title bar and borders too, so the whole
            // window is held to the screen's size.
            size = box->frameGeometry().size();
            auto *edit = box->findChild<QPlainTextEdit *>();
            ASSERT_NE(edit, nullptr);
            // The editor gives line ends as a single \n, and the one long line may hold extra ones
            // where it was split. The comparison below therefore drops line breaks from both
            // sides.
            shown = edit->toPlainText();
            readOnly = edit->isReadOnly();
            scrollRange = edit->verticalScrollBar()->maximum();
            for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
                buttons << b->text();
            // A picture is saved only when the variable names a folder, and it has to be taken
            // before the box closes.
            if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
                box->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/long-message-box-%1.png")
                                                                            .arg(text == oneLine ? 1 : 2));
            box->close();   // the escape answer
        });
        kv::setMessageSink(nullptr);
        const kv::MsgResult r = kv::showMessage(nullptr, text, QStringLiteral("提示"), kv::MsgIcon::Information);
        // With Ok as the only button, closing the window counts as Ok.
        EXPECT_EQ(r, kv::MsgResult::Ok);
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        EXPECT_LE(size.width(), screen.width());
        EXPECT_LE(size.height(), screen.height());
        // The whole text (a very long line in pieces).
        EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')), QString(text).remove(QStringLiteral("\r\n")));
        EXPECT_TRUE(readOnly);
        // A range of zero would mean there is nothing to scroll to. The single long line must pass
        // this too, so it has to take up many rows.
        EXPECT_GT(scrollRange, 0);
        EXPECT_EQ(buttons.size(), 1);
        EXPECT_NE(buttons.value(0), QStringLiteral("OK"));
    }
    // A question keeps its answers.
    QTimer::singleShot(0, [] {
        auto *bar = QApplication::activeModalWidget()->findChild<QDialogButtonBox *>();
        ASSERT_NE(bar, nullptr);
        bar->button(QDialogButtonBox::Yes)->click();
    });
    EXPECT_TRUE(kv::ask(nullptr, manyLineText()));
    // Closing a question without choosing an answer counts as No.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(kv::ask(nullptr, manyLineText()));
}

} // namespace
