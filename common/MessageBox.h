#pragma once
// Every message box of both programs goes through showMessage(), so that
// tests can read what was shown and script the operator's answer.
#include <QList>
#include <QString>

class QWidget;

namespace kv {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MsgRecord {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
    bool defaultNo = false; // Yes/No boxes: No is the default button
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MsgResult show(QWidget *parent, const MsgRecord &msg) = 0;
};

// The sink in use; the default one shows a modal QMessageBox.
MessageSink *messageSink();
// Installs a sink (nullptr restores the default). The caller keeps ownership.
void setMessageSink(MessageSink *sink);

MsgResult showMessage(QWidget *parent, const QString &text, const QString &caption,
                      MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);

// Shorthands with the system's usual captions.
void info(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("提示"));
void warn(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("提示"));
void error(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("错误"));
// Yes/No question; true for Yes.
bool ask(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("提示"));
// Yes/No question that starts on No (for questions whose Yes is far-reaching).
bool askDefaultNo(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("提示"));

// Records every message and answers from a script (tests, headless runs).
// With the script empty, it answers Yes for Yes/No boxes and Ok otherwise.
class RecordingMessageSink : public MessageSink {
public:
    MsgResult show(QWidget *parent, const MsgRecord &msg) override;
    QList<MsgRecord> shown;
    QList<MsgResult> answers;
    QStringList texts() const;
    void clear() { shown.clear(); answers.clear(); }
};

// Installs a RecordingMessageSink for its lifetime.
class ScopedMessageRecorder {
public:
    ScopedMessageRecorder();
    ~ScopedMessageRecorder();
    RecordingMessageSink sink;
private:
    MessageSink *m_previous;
};

} // namespace kv
