/*
 * Compares the space that labels, line edits and drop-downs need for their text with the space
 * they have. Both public searches take their widgets from drawnWidgets(), which renders the window
 * first so that sizes are settled. Each widget goes to the check for its kind, which rebuilds the
 * text rectangle from frame, margins and style, trims it with visiblePart() and adds a line to the
 * shared list when the text is larger. A font below the limit ends the check early, so a widget
 * adds at most one line.
 */
#include "support/FigureText.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QWidget>

namespace kvtest {

namespace {

QString where(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// The part of `room` (in `w`'s coordinates) that is not clipped by the
// widgets `w` sits in.
QRect visiblePart(const QWidget *w, const QRect &room)
{
    // The region is reduced to its bounding rectangle, so only what is lost along an edge makes
    // the room smaller; a widget wholly covered is left with an empty room.
    return room.intersected(w->visibleRegion().boundingRect());
}

void report(QStringList &out, const QWidget *w, const QString &text, QSize need, QSize room)
{
    out << QStringLiteral("%1: “%2” needs %3x%4 px, has %5x%6")
               .arg(where(w), text)
               .arg(need.width())
               .arg(need.height())
               .arg(room.width())
               .arg(room.height());
}

bool tooSmall(QStringList &out, const QWidget *w, const QString &text)
{
    // QFontInfo gives the pixel size of the font really used, also when it was set in points,
    // where QFont::pixelSize() would be -1. A size of 8 passes and 7 is reported.
    const int px = QFontInfo(w->font()).pixelSize();
    if (px >= kSmallestFigurePixels)
        return false;
    out << QStringLiteral("%1: “%2” drawn %3 px high, too small to read").arg(where(w), text).arg(px);
    return true;
}

void checkLabel(QStringList &out, const QLabel *l, bool figuresOnly = true)
{
    const QString text = l->text();
    if (!l->pixmap().isNull() || (figuresOnly ? !holdsFigure(text) : text.isEmpty()))
        return;
    if (tooSmall(out, l, text))
        return;
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm = l->fontMetrics();
    int indent = l->indent();
    if (indent < 0 && l->frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        if (l->alignment() & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (l->alignment() & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    // Clipping comes last because the indent counts from the label's own edge. A right-aligned
    // label 100 px wide with an indent of 5, cut to its left 50 px, keeps 50; clipping first would
    // leave 45.
    room = visiblePart(l, room);
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize need;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (l->wordWrap())
            doc.setTextWidth(room.width());
        need = QSize(int(std::ceil(l->wordWrap() ? doc.size().width() : doc.idealWidth())),
                     int(std::ceil(doc.size().height())));
        if (l->wordWrap())
            need.setWidth(std::min(need.width(), room.width()));
    } else {
        int flags = Qt::TextExpandTabs;
        if (l->wordWrap())
            flags |= Qt::TextWordWrap;
        // With a buddy, an & marks a shortcut and is not drawn, so it must not count towards the
        // width.
        if (l->buddy())
            flags |= Qt::TextShowMnemonic;
        // Unwrapped text gets a practically unlimited line; wrapped text gets the room's width and
        // may grow downwards. A word that stays wider is reported as one pixel over, so 140 px in
        // a room of 90 is named as needing 91.
        need = fm.boundingRect(QRect(0, 0, l->wordWrap() ? room.width() : 100000, 100000), flags, text).size();
        // A word longer than the line is broken anywhere in it.
        if (l->wordWrap() && need.width() > room.width())
            need.setWidth(room.width() + 1);
    }
    if (need.width() > room.width() || need.height() > room.height())
        report(out, l, text, need, room.size());
}

void checkLineEdit(QStringList &out, const QLineEdit *e)
{
    if (e->echoMode() != QLineEdit::Normal)
        return;
    const QString text = e->displayText();
    if (!holdsFigure(text))
        return;
    if (tooSmall(out, e, text))
        return;
    // QLineEdit's own filling of this option is protected, so it is done by hand; frame width and
    // state must match the widget, since the style works out the contents rectangle from them.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (e->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    room.adjust(2, 0, -2, 0);   // the box's own margin either side of its text
    room = visiblePart(e, room);
    const QFontMetrics fm = e->fontMetrics();
    const QSize need(fm.horizontalAdvance(text), fm.height());
    if (need.width() > room.width() || need.height() > room.height())
        report(out, e, text, need, room.size());
}

void checkComboBox(QStringList &out, const QComboBox *c)
{
    if (c->isEditable())
        return;   // its line edit is read as a line edit
    const QString text = c->currentText();
    if (!holdsFigure(text))
        return;
    if (tooSmall(out, c, text))
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = text;
    opt.subControls = QStyle::SC_All;
    QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    room.adjust(1, 0, -1, 0);
    room = visiblePart(c, room);
    const QFontMetrics fm = c->fontMetrics();
    const QSize need(fm.horizontalAdvance(text), fm.height());
    if (need.width() > room.width() || need.height() > room.height())
        report(out, c, text, need, room.size());
}

} // namespace

bool holdsFigure(const QString &text)
{
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return text.contains(digit);
}

namespace {

// The visible widgets of `window` as drawn, once the window has taken in
// what drawing changed (its layout, its size).
QList<QWidget *> drawnWidgets(QWidget *window)
{
    if (!window || !window->isVisible())
        return {};
    // Drawing can post layout requests, and handling those can change sizes again, so both steps
    // are repeated.
    for (int i = 0; i < 3; ++i) {
        window->grab();
        QCoreApplication::sendPostedEvents();
    }
    QList<QWidget *> widgets{window};
    widgets << window->findChildren<QWidget *>();
    // Dialogs and pop-ups are found as children too but are windows of their own, so they are
    // dropped. `window` must itself be a top-level window: for an embedded widget window() is an
    // ancestor, and the list comes out empty.
    widgets.removeIf([window](const QWidget *w) { return !w->isVisible() || w->window() != window; });
    return widgets;
}

} // namespace

// An empty list also comes back for a null or hidden window, so the window has to be shown first.
QStringList cutFigures(QWidget *window)
{
    QStringList out;
    for (const QWidget *w : drawnWidgets(window)) {
        if (auto *l = qobject_cast<const QLabel *>(w))
            checkLabel(out, l);
        else if (auto *e = qobject_cast<const QLineEdit *>(w))
            checkLineEdit(out, e);
        else if (auto *c = qobject_cast<const QComboBox *>(w))
            checkComboBox(out, c);
    }
    return out;
}

QStringList cutTexts(QWidget *window)
{
    QStringList out;
    for (const QWidget *w : drawnWidgets(window))
        if (auto *l = qobject_cast<const QLabel *>(w))
            checkLabel(out, l, false);
    return out;
}

} // namespace kvtest
