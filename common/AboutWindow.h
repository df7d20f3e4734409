#pragma once
// The about window of both programs: the product's name and version, the
// web address (stored enciphered in the installation settings, opened in
// the desktop's browser by a click on the banner or the address) and the
// e-mail address.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace kv {

// The product's name and version as the about window shows them.
QString productNameAndVersion();
// The web address of the installation settings, deciphered; empty when none.
QString webAddress();
// Opens the web address in the desktop's graphical browser; says so in our
// words when no address is set or this computer has no such browser.
bool openWebAddress(QWidget *parent);

class Tfrmabout : public QDialog {
    Q_OBJECT
public:
    // caption: "关于本软件" (client) or "关于本软件  --服务器端" (server).
    explicit Tfrmabout(const QString &caption = QStringLiteral("关于本软件"), QWidget *parent = nullptr);

    void Image1Click();
    void Label3Click();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

} // namespace kv
