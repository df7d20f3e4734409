#include "common/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace kv {

namespace {

class DialogSink : public MessageSink {
public:
    MsgResult show(QWidget *parent, const MsgRecord &msg) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(msg.caption);
        // Texts can come from outside (a till's message): never read them as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(msg.text);
        switch (msg.icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (msg.buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        if (msg.defaultNo)
            box.setDefaultButton(QMessageBox::No);
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        default: return MsgResult::Ok;
        }
    }
};

DialogSink g_dialogSink;
MessageSink *g_sink = nullptr;

} // namespace

MessageSink *messageSink() { return g_sink ? g_sink : &g_dialogSink; }

void setMessageSink(MessageSink *sink) { g_sink = sink; }

MsgResult showMessage(QWidget *parent, const QString &text, const QString &caption, MsgIcon icon,
                      MsgButtons buttons)
{
    MsgRecord rec{caption, text, icon, buttons};
    return messageSink()->show(parent, rec);
}

void info(QWidget *parent, const QString &text, const QString &caption)
{
    showMessage(parent, text, caption, MsgIcon::Information);
}

void warn(QWidget *parent, const QString &text, const QString &caption)
{
    showMessage(parent, text, caption, MsgIcon::Warning);
}

void error(QWidget *parent, const QString &text, const QString &caption)
{
    showMessage(parent, text, caption, MsgIcon::Error);
}

bool ask(QWidget *parent, const QString &text, const QString &caption)
{
    return showMessage(parent, text, caption, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

bool askDefaultNo(QWidget *parent, const QString &text, const QString &caption)
{
    MsgRecord rec{caption, text, MsgIcon::Question, MsgButtons::YesNo};
    rec.defaultNo = true;
    return messageSink()->show(parent, rec) == MsgResult::Yes;
}

MsgResult RecordingMessageSink::show(QWidget *, const MsgRecord &msg)
{
    shown.append(msg);
    if (!answers.isEmpty())
        return answers.takeFirst();
    switch (msg.buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    default: return MsgResult::Ok;
    }
}

QStringList RecordingMessageSink::texts() const
{
    QStringList out;
    for (const auto &m : shown)
        out << m.text;
    return out;
}

ScopedMessageRecorder::ScopedMessageRecorder() : m_previous(g_sink) { setMessageSink(&sink); }

ScopedMessageRecorder::~ScopedMessageRecorder() { setMessageSink(m_previous); }

} // namespace kv
