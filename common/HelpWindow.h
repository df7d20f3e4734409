#pragma once
// The help window "使用说明" of both programs: help.html shown in a window
// of the program, where the desktop has no graphical web browser to show it.
// It shows the shop's own file as it is: it follows links within the page,
// shows pictures of the help's own folder, and opens, runs or fetches
// nothing else.
#include <QDialog>
#include <QTextBrowser>

class QPushButton;

namespace kv {

// A viewer of one local HTML file: resources only from the file's folder
// (pictures, at most a few megabytes each), links only to places in the
// page.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget *parent = nullptr);
    // Shows `file`; false (*error: the sentence naming the file and why)
    // when it cannot be read.
    bool showFile(const QString &file, QString *error);
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void followLink(const QUrl &link);
    QString m_folder; // the help file's folder, as the system names it
};

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // The program's help window showing `file` (the one already open is
    // brought to the front); nullptr when the file cannot be read (the
    // operator was told, in our words).
    static HelpWindow *showHelp(QWidget *parent, const QString &file);
    // The window that is open, if any.
    static HelpWindow *current();

    HelpBrowser *Browser = nullptr;
    QPushButton *BtnClose = nullptr;

private:
    explicit HelpWindow(QWidget *parent);
};

} // namespace kv
