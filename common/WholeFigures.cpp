#include "common/WholeFigures.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace kv {

namespace {

qreal widthAt(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).size(Qt::TextExpandTabs, text).width();
}

QFont atPixels(const QFont &base, int pixels)
{
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

// The room a line edit draws its text in.
int textRoom(const QLineEdit *box)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    const QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).marginsRemoved(box->textMargins());
    return r.width() - 2 * 2;   // the box keeps 2 pixels either side of its text
}

// Keeps the figure of one line edit whole.
class BoxFit : public QObject {
public:
    explicit BoxFit(QLineEdit *box) : QObject(box), m_box(box), m_base(box->font())
    {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &BoxFit::refit);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::StyleChange:
                refit();
                break;
            case QEvent::FontChange:
                if (!m_fitting) {   // a font of the window's own: the new size to start from
                    m_base = m_box->font();
                    refit();
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void refit()
    {
        const QString text = m_box->echoMode() == QLineEdit::Normal ? m_box->displayText() : QString();
        const QFont want = holdsFigure(text) ? fittingFont(m_base, text, textRoom(m_box)) : m_base;
        if (want == m_box->font())
            return;
        m_fitting = true;
        m_box->setFont(want);
        m_fitting = false;
    }

    QLineEdit *m_box;
    QFont m_base;
    bool m_fitting = false;
};

const char *const kFittedProperty = "kv_figure_fitted";

// Gives every line edit its fitting when it is first polished.
class WholeFiguresFilter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                keepFigureWhole(box);
        return false;
    }
};

QPointer<WholeFiguresFilter> g_filter;

} // namespace

bool holdsFigure(const QString &text)
{
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

QFont fittingFont(const QFont &base, const QString &text, int width)
{
    const qreal need = widthAt(base, text);
    if (need <= width)
        return base;
    const int pixels = QFontInfo(base).pixelSize();
    if (pixels <= kSmallestFigurePixels)
        return base;
    // From the size the proportion gives (one more, for hinting) down to the
    // first that fits.
    int n = need > 0 ? int(std::floor(pixels * qMax(0, width) / need)) + 1 : pixels - 1;
    n = qBound(kSmallestFigurePixels, n, pixels - 1);
    while (n > kSmallestFigurePixels && widthAt(atPixels(base, n), text) > width)
        --n;
    return atPixels(base, n);
}

// --- ValueLabel ------------------------------------------------------------------

ValueLabel::ValueLabel(QWidget *parent, int room) : QLabel(parent), m_room(room)
{
    setTextFormat(Qt::PlainText);
}

void ValueLabel::setRoom(int room)
{
    m_room = room;
    updateGeometry();
}

QFont ValueLabel::baseFont() const { return m_fitted ? m_base : font(); }

int ValueLabel::textWidth(const QFont &font) const
{
    return text().isEmpty() ? 0 : int(std::ceil(widthAt(font, text())));
}

QSize ValueLabel::sizeFor(int textWidth) const
{
    const QFontMetrics fm(baseFont());
    const QMargins m = contentsMargins();
    int h = fm.height();
    if (!text().isEmpty())
        h = qMax(h, fm.size(Qt::TextExpandTabs, text()).height());
    int indentRoom = indent() > 0 ? indent() : 0;
    if (indent() < 0 && frameWidth() > 0)
        indentRoom = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    return QSize(textWidth + indentRoom + 2 * margin() + m.left() + m.right(), h + 2 * margin() + m.top() + m.bottom());
}

QSize ValueLabel::sizeHint() const
{
    if (wordWrap() || !pixmap().isNull())
        return QLabel::sizeHint();
    // The empty room at least, so that the window keeps its layout as
    // values come and go; a figure asks for its whole width, other values
    // (names, types) for no more than the room: the figures beside them
    // come first, and they take what a window has left.
    const int full = textWidth(baseFont());
    return sizeFor(qMax(m_room, holdsFigure(text()) ? full : 0));
}

QSize ValueLabel::minimumSizeHint() const
{
    if (wordWrap() || !pixmap().isNull())
        return QLabel::minimumSizeHint();
    // Where a window is short of room: a figure at the smallest size, a
    // short value whole, a long one cut to the room.
    if (!holdsFigure(text()))
        return sizeFor(qMin(textWidth(baseFont()), m_room));
    return sizeFor(textWidth(fittingFont(baseFont(), text(), 0)));
}

void ValueLabel::paintEvent(QPaintEvent *event)
{
    if (wordWrap() || !pixmap().isNull() || text().contains(QLatin1Char('\n'))) {
        QLabel::paintEvent(event);
        return;
    }
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (indent() > 0)
        room.setLeft(room.left() + indent());
    else if (indent() < 0 && frameWidth() > 0)
        room.setLeft(room.left() + fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
    const QFont base = baseFont();
    const bool figure = holdsFigure(text());
    const QFont want = figure ? fittingFont(base, text(), room.width()) : base;
    if (want != base && m_askedFor != text()) {
        // Drawn smaller for now; the window is asked for the figure's room.
        m_askedFor = text();
        QMetaObject::invokeMethod(this, &ValueLabel::askForRoom, Qt::QueuedConnection);
    }
    if (want != font()) {
        m_fitting = true;
        if (!m_fitted)
            m_base = font();
        setFont(want);
        m_fitted = want != m_base;
        m_fitting = false;
    }
    if (figure || widthAt(font(), text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    // A name or a type longer than its room: cut at a whole character, "…".
    QPainter painter(this);
    drawFrame(&painter);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

void ValueLabel::askForRoom()
{
    QWidget *w = window();
    if (w == this || !w->isVisible() || w->isMaximized() || w->isFullScreen())
        return;
    // As wide as the window's layout asks for, within the screen; a window
    // is never made narrower, nor taller.
    int width = w->sizeHint().width();
    if (const QScreen *screen = w->screen())
        width = qMin(width, screen->availableGeometry().width() - (w->frameGeometry().width() - w->width()));
    if (width > w->width() && width <= w->maximumWidth())
        w->resize(width, w->height());
}

void ValueLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange && !m_fitting)
        m_fitted = false;   // a font of the window's own: the size to start from
    QLabel::changeEvent(event);
}

// --- line edits ------------------------------------------------------------------

void keepFigureWhole(QLineEdit *box)
{
    if (!box || box->property(kFittedProperty).toBool())
        return;
    box->setProperty(kFittedProperty, true);
    new BoxFit(box);
}

void installWholeFigures()
{
    if (g_filter || !qApp)
        return;
    g_filter = new WholeFiguresFilter;
    g_filter->setParent(qApp);
    qApp->installEventFilter(g_filter);
}

void removeWholeFigures()
{
    if (!g_filter)
        return;
    qApp->removeEventFilter(g_filter);
    delete g_filter;
}

} // namespace kv
