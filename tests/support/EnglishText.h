#pragma once
// Finding English where an operator reads: every text a window shows (its
// caption, labels, buttons, tool tips, titles of groups, tabs and grid
// columns, drop-down items, menus, the status bar, the file kinds of a file
// dialog) is read and the ones that read as English are named.
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>

class QWidget;

namespace kvtest {

// True when `text` reads as English: it holds an English word (two letters
// or more) other than the names and abbreviations the windows use as they
// are (IC, Excel, PDF, TXT, POS, MySQL, Windows, key names, the units of
// file sizes KB, MB, GB). Codes (a document number, COM1, Sheet1), file
// names, folders and addresses are no words.
bool looksEnglish(const QString &text);

// The texts `window` shows, each prefixed with where it stands
// ("QLabel Lblhint: ..."): the window and its visible children.
QStringList shownTexts(QWidget *window);

// Those of shownTexts() that read as English.
QStringList englishTexts(QWidget *window);

// While it lives, every file dialog that opens is read (its caption, the
// file kinds it offers, its texts that read as English) and then closed,
// or accepted with `choose` when one is given.
class FileDialogWatch {
public:
    explicit FileDialogWatch(const QString &choose = QString());
    QStringList captions, kinds, english;

private:
    QTimer m_poll;
    QString m_choose;
    QElapsedTimer m_lastTry;
};

// Qt's Chinese texts and locale, as the programs install them at start,
// for the life of the object (the C locale of the tests afterwards).
class ChineseQt {
public:
    ChineseQt();
    ~ChineseQt();
    ChineseQt(const ChineseQt &) = delete;
    ChineseQt &operator=(const ChineseQt &) = delete;
};

} // namespace kvtest
