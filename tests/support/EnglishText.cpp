/*
 * Lists the texts a window shows and picks out those that still hold English words. shownTexts()
 * walks the window and its visible descendants and gathers entries of the form "where: text";
 * englishTexts() cuts the first part off again and puts the rest to looksEnglish(). The same
 * reading serves FileDialogWatch, which polls for a modal file dialog, records its texts once and
 * then answers it, so that the code which opened it can go on.
 */
#include "support/EnglishText.h"

#include "common/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace kvtest {

namespace {

// Names and abbreviations the windows show as they are.
const QSet<QString> &keptWords()
{
    // Entries must be lower case: looksEnglish() lowers each word before it looks here, so "PDF"
    // as an entry would match nothing.
    static const QSet<QString> words = {
        QStringLiteral("ic"),    QStringLiteral("ip"),    QStringLiteral("pdf"),     QStringLiteral("excel"),
        QStringLiteral("txt"),   QStringLiteral("pos"),   QStringLiteral("xls"),     QStringLiteral("xlsx"),
        QStringLiteral("jpg"),   QStringLiteral("jpeg"),  QStringLiteral("bmp"),     QStringLiteral("rmf"),
        QStringLiteral("log"),   QStringLiteral("bak"),   QStringLiteral("mysql"),   QStringLiteral("mariadb"),
        QStringLiteral("esc"),   QStringLiteral("enter"), QStringLiteral("home"),    QStringLiteral("ctrl"),
        QStringLiteral("alt"),   QStringLiteral("shift"), QStringLiteral("del"),     QStringLiteral("tab"),
        QStringLiteral("pgup"),  QStringLiteral("pgdn"),  QStringLiteral("windows"),
        // Units of file sizes.
        QStringLiteral("kb"),    QStringLiteral("mb"),    QStringLiteral("gb"),      QStringLiteral("tb"),
    };
    return words;
}

// "&&" stands for a shown ampersand, so it is set aside as \x01 before the single ones go: "R&&D
// &List" becomes "R\x01D List". The \x01 stays in the result, where it parts words as any other
// sign does.
QString plain(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));   // rich text's tags
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));                               // mnemonics
    return text;
}

// Blank texts are dropped here, so callers pass on whatever a widget returns. `where` must hold no
// ": " of its own, since englishTexts() splits at the first one.
void add(QStringList &out, const QString &where, const QString &text)
{
    if (!text.trimmed().isEmpty())
        out << where + QStringLiteral(": ") + text;
}

// Submenus are followed down to depth 4, five levels in all, which also ends the walk should a
// menu contain itself.
void addActions(QStringList &out, const QString &where, const QList<QAction *> &actions, int depth = 0)
{
    for (QAction *a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        add(out, where + QStringLiteral(" action"), a->text());
        // An action with no tip of its own returns its text, less mnemonics, as toolTip(). Such a
        // tip is passed on empty, and add() drops it.
        add(out, where + QStringLiteral(" action tip"), a->toolTip() == plain(a->text()) ? QString() : a->toolTip());
        add(out, where + QStringLiteral(" action status"), a->statusTip());
        if (a->menu() && depth < 4)
            addActions(out, where + QStringLiteral(" > ") + plain(a->text()), a->menu()->actions(), depth + 1);
    }
}

QString nameOf(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

} // namespace

// True as soon as one word of two or more Latin letters is not in keptWords(): "导出 PDF" is false,
// "Save PDF" is true. Single letters never count.
bool looksEnglish(const QString &raw)
{
    QString text = plain(raw);
    // Addresses, folders, file names and extensions, key names (F2).
    text.remove(QRegularExpression(QStringLiteral("\\S+@\\S+|(https?://|www\\.)\\S+")));
    text.remove(QRegularExpression(QStringLiteral("(?:[A-Za-z]:)?[/\\\\][^\\s“”\"]*")));
    text.remove(QRegularExpression(QStringLiteral("[\\w\\-]*\\*?\\.[A-Za-z0-9]{2,4}\\b")));
    text.remove(QRegularExpression(QStringLiteral("\\bF\\d{1,2}\\b")));
    // Words, not codes such as document numbers (XF202403010001) or ports (COM1).
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])[A-Za-z]{2,}(?![A-Za-z0-9_])"));
    // Chinese characters beside a word do not hide it: "打印Report" gives "Report". "COM1" gives
    // nothing, as the shorter "CO" is barred too, by the M after it.
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured().toLower();
        if (!keptWords().contains(w))
            return true;
    }
    return false;
}

// A null window gives an empty list. A text can come up more than once, as when a tool bar's
// action is also the text of its button.
QStringList shownTexts(QWidget *window)
{
    QStringList out;
    if (!window)
        return out;
    QList<QWidget *> widgets{window};
    // isVisibleTo() asks whether the child would show if the window did, so the window need not be
    // on screen. Pages behind the current tab are left out.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window))
            widgets << w;
    for (QWidget *w : widgets) {
        const QString where = nameOf(w);
        if (w->isWindow())
            add(out, where + QStringLiteral(" caption"), w->windowTitle());
        add(out, where + QStringLiteral(" tip"), w->toolTip());
        add(out, where + QStringLiteral(" status"), w->statusTip());
        add(out, where + QStringLiteral(" what's this"), w->whatsThis());
        // The casts do not exclude one another: a QSpinBox is also a QAbstractSpinBox, and a
        // QToolButton gives its text here and its menu further down.
        if (auto *l = qobject_cast<QLabel *>(w))
            add(out, where, l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(out, where, b->text());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            add(out, where, g->title());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            add(out, where + QStringLiteral(" placeholder"), e->placeholderText());
        if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
            add(out, where + QStringLiteral(" special"), s->specialValueText());
        if (auto *s = qobject_cast<QSpinBox *>(w))
            add(out, where + QStringLiteral(" suffix"), s->prefix() + s->suffix());
        if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(out, where, t->tabText(i));
                add(out, where + QStringLiteral(" tip"), t->tabToolTip(i));
            }
        }
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(out, where + QStringLiteral(" item"), c->itemText(i));
        }
        // The titles of the columns shown (hidden ones are not).
        const QHeaderView *titles = nullptr;
        if (auto *t = qobject_cast<QTableView *>(w))
            titles = t->horizontalHeader();
        else if (auto *t = qobject_cast<QTreeView *>(w))
            titles = t->isHeaderHidden() ? nullptr : t->header();
        // isHidden() rather than !isVisible(), as the latter would skip the titles of a window not
        // yet shown.
        if (titles && titles->model() && !titles->isHidden()) {
            const QAbstractItemModel *m = titles->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                if (titles->isSectionHidden(c))
                    continue;
                add(out, where + QStringLiteral(" column"), m->headerData(c, Qt::Horizontal).toString());
                add(out, where + QStringLiteral(" column tip"),
                    m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
        }
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            addActions(out, where, bar->actions());
        if (auto *menu = qobject_cast<QMenu *>(w))
            addActions(out, where, menu->actions());
        if (auto *bar = qobject_cast<QToolBar *>(w))
            addActions(out, where, bar->actions());
        if (auto *b = qobject_cast<QToolButton *>(w); b && b->menu())
            addActions(out, where, b->menu()->actions());
        // Under this policy alone does Qt build the context menu from the widget's own actions.
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu)
            addActions(out, where + QStringLiteral(" popup"), w->actions());
        if (auto *s = qobject_cast<QStatusBar *>(w))
            add(out, where + QStringLiteral(" message"), s->currentMessage());
        if (auto *d = qobject_cast<QFileDialog *>(w)) {
            for (const QString &f : d->nameFilters())
                add(out, where + QStringLiteral(" file kind"), f);
        }
    }
    return out;
}

// The place must be cut off before the test, since class names such as QLabel would count as
// English. "QLabel title: Save" is judged by "Save" but returned whole.
QStringList englishTexts(QWidget *window)
{
    QStringList english;
    for (const QString &t : shownTexts(window))
        if (looksEnglish(t.mid(t.indexOf(QStringLiteral(": ")) + 2)))
            english << t;
    return english;
}

// A modal dialog runs its own event loop inside the call that opened it, and the timer keeps
// firing there. The lambda holds `this`, so the watch must stay where it was made.
FileDialogWatch::FileDialogWatch(const QString &choose) : m_choose(choose)
{
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The mark sits on the dialog itself, so each dialog is recorded once. A new one is
        // answered at once, even within 200 ms of the last answer.
        if (!d->property("kvtest_read").toBool()) {
            d->setProperty("kvtest_read", true);
            captions << d->windowTitle();
            kinds << d->nameFilters();
            english << englishTexts(d);
        } else if (m_lastTry.isValid() && m_lastTry.elapsed() < 200) {
            return;
        }
        // Answered again while it stays open: a busy machine may still be
        // filling its list when the first answer comes.
        m_lastTry.start();
        if (m_choose.isEmpty()) {
            d->reject();
            return;
        }
        d->selectFile(m_choose);
        // accept() waits for the next turn of the event loop, after selectFile() has returned;
        // with `d` as context the call is dropped if the dialog is gone by then. QFileDialog makes
        // accept() protected, hence the cast to QDialog; being virtual, it still runs
        // QFileDialog's version.
        QTimer::singleShot(0, d, [d] { static_cast<QDialog *>(d)->accept(); });
    });
    m_poll.start();
}

ChineseQt::ChineseQt() { kv::installQtChineseTranslations(); }

// The default locale becomes C, whatever it was before the object was made.
ChineseQt::~ChineseQt() { QLocale::setDefault(QLocale::c()); }

} // namespace kvtest
