/*
 * Puts messages to the operator through a replaceable sink and returns the answer. The helper
 * functions pack text, caption, icon and buttons into a MsgRecord and pass it to messageSink().
 * The built-in sink opens a modal message box, or a scrolling dialog when the text is long; a
 * recording sink notes the message and answers without a window. The sink pointer is shared by the
 * whole program and not owned, so a replacement must live until another is set.
 */
#include "common/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

namespace kv {

namespace {

// A text longer than this (or with more lines) is shown in a box of
// bounded size whose text scrolls: a message box grows with its text and
// would not fit the screen.
constexpr int kLongTextChars = 600;
constexpr int kLongTextLines = 15;

bool isLongText(const QString &text)
{
    // Break characters are counted, not lines, so CR LF counts twice: 8 such pairs make 16 and
    // pass the limit of 15, while 15 single breaks do not.
    return text.size() > kLongTextChars || text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) > kLongTextLines;
}

// The text's lines for the scrolling box; a very long line is broken into
// pieces (laying out one line of many thousand characters would hold the
// window for seconds).
QString boxLines(const QString &text)
{
    constexpr int kPiece = 200;
    QString out;
    out.reserve(text.size() + text.size() / kPiece + 1);
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as one break; otherwise each would leave an empty line in the box.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
            run = 0;
            continue;
        }
        if (run == kPiece && !c.isLowSurrogate()) {
            out += QLatin1Char('\n');
            run = 0;
        }
        out += c;
        ++run;
    }
    return out;
}

// MsgIcon::None would fall to the information icon, so showLongText() asks only when there is an
// icon to show.
QStyle::StandardPixmap iconPixmap(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgIcon::Error: return QStyle::SP_MessageBoxCritical;
    case MsgIcon::Question: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// Stands in for QMessageBox when the text is long, and has to give the same answers for the same
// buttons. The dialog lives on the stack and exec() holds the call until it is closed.
MsgResult showLongText(QWidget *parent, const MsgRecord &msg)
{
    QDialog box(parent);
    box.setWindowTitle(msg.caption);
    box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(&box);
    auto *row = new QHBoxLayout;
    if (msg.icon != MsgIcon::None) {
        auto *icon = new QLabel(&box);
        const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        icon->setPixmap(box.style()->standardIcon(iconPixmap(msg.icon), nullptr, &box).pixmap(side, side));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    // A plain text editor shows markup as ordinary characters, matching the plain text format of
    // the normal box.
    auto *text = new QPlainTextEdit(&box);
    text->setReadOnly(true);
    // Breaking inside words is needed because the horizontal scroll bar is off: a long word
    // without spaces would otherwise run out of sight.
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setPlainText(boxLines(msg.text));
    row->addWidget(text, 1);
    lay->addLayout(row, 1);

    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok;
    // The answer when the box is closed without pressing a button. It is the refusing one wherever
    // the buttons offer it: Cancel before No, and Ok only when Ok stands alone.
    MsgResult escape = MsgResult::Ok;
    switch (msg.buttons) {
    case MsgButtons::Ok: break;
    case MsgButtons::OkCancel:
        buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
        escape = MsgResult::Cancel;
        break;
    case MsgButtons::YesNo:
        buttons = QDialogButtonBox::Yes | QDialogButtonBox::No;
        escape = MsgResult::No;
        break;
    case MsgButtons::YesNoCancel:
        buttons = QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel;
        escape = MsgResult::Cancel;
        break;
    }
    auto *bar = new QDialogButtonBox(buttons, &box);
    lay->addWidget(bar);
    // Starts as the closing answer, so only a pressed button changes it.
    MsgResult result = escape;
    // The captured locals outlive every click, since exec() returns before this function does.
    QObject::connect(bar, &QDialogButtonBox::clicked, &box, [&](QAbstractButton *b) {
        switch (bar->standardButton(b)) {
        case QDialogButtonBox::Yes: result = MsgResult::Yes; break;
        case QDialogButtonBox::No: result = MsgResult::No; break;
        case QDialogButtonBox::Cancel: result = MsgResult::Cancel; break;
        default: result = MsgResult::Ok; break;
        }
        // Used for No and Cancel as well: it only ends exec(), whose return value is ignored,
        // while `result` carries the answer.
        box.accept();
    });
    // The default is No when asked for, else Yes if the box has it, else Ok. button() returns null
    // for a button that is not in the box, for example No in an Ok box, and then no default is set
    // here.
    if (QPushButton *def = bar->button(msg.defaultNo ? QDialogButtonBox::No
                                                     : (buttons & QDialogButtonBox::Yes) ? QDialogButtonBox::Yes
                                                                                          : QDialogButtonBox::Ok)) {
        def->setDefault(true);
        def->setFocus();
    }
    // Bounded by the screen whatever the text.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // The fixed size serves only when no screen is known.
    const QSize avail = screen ? screen->availableGeometry().size() : QSize(800, 600);
    box.setMaximumSize(avail);
    // On 1920 x 1080 of free space the box opens at 560 x 380; on 640 x 480 the fractions win and
    // give 512 x 336.
    box.resize(qMin(560, avail.width() * 4 / 5), qMin(380, avail.height() * 7 / 10));
    box.exec();
    return result;
}

// The sink used while no other is set. It keeps no state between messages: each call builds its
// own box and blocks until the operator answers.
class DialogSink : public MessageSink {
public:
    MsgResult show(QWidget *parent, const MsgRecord &msg) override
    {
        if (isLongText(msg.text))
            return showLongText(parent, msg);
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
        // QMessageBox reports Escape as Cancel, or as No in a Yes/No box, so closing the box gives
        // the same answer as in showLongText().
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        default: return MsgResult::Ok;
        }
    }
};

DialogSink g_dialogSink;
// Null stands for the built-in sink, so setMessageSink(nullptr) brings the dialogs back.
MessageSink *g_sink = nullptr;

} // namespace

MessageSink *messageSink() { return g_sink ? g_sink : &g_dialogSink; }

void setMessageSink(MessageSink *sink) { g_sink = sink; }

MsgResult showMessage(QWidget *parent, const QString &text, const QString &caption, MsgIcon icon,
                      MsgButtons buttons)
{
    // The record takes the caption first, the parameters have the text first. Both are strings, so
    // a mix-up would compile without complaint.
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
    // Whatever is not Yes counts as no, closing the box included.
    return showMessage(parent, text, caption, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

bool askDefaultNo(QWidget *parent, const QString &text, const QString &caption)
{
    // Goes to the sink directly because showMessage() has no parameter for defaultNo. The preset
    // button makes a hasty Enter answer No.
    MsgRecord rec{caption, text, MsgIcon::Question, MsgButtons::YesNo};
    rec.defaultNo = true;
    return messageSink()->show(parent, rec) == MsgResult::Yes;
}

// Prepared answers are used up in order, without a check that the message offers such a button.
// When none is left the answer is the agreeing one, and defaultNo plays no part: askDefaultNo()
// then returns true.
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

// Saves the raw pointer, not messageSink(), so that a null comes back as null. It must be read
// before the new sink is set.
ScopedMessageRecorder::ScopedMessageRecorder() : m_previous(g_sink) { setMessageSink(&sink); }

// Recorders may be nested as long as they end in reverse order, as local variables do; each then
// puts back the sink it found.
ScopedMessageRecorder::~ScopedMessageRecorder() { setMessageSink(m_previous); }

} // namespace kv
