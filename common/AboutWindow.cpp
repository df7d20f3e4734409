/*
 * Shows the product's name, version, web address and e-mail address, and opens the web address on
 * a click. The address comes from the installation settings and is deciphered whenever it is asked
 * for, once for the label and again at each click. An empty address is the sign for "not set"
 * throughout: the label stays blank and a click brings a message instead of a browser.
 */
#include "common/AboutWindow.h"

#include "common/Cipher.h"
#include "common/DesktopOpen.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

const QString kProductName = QStringLiteral("会员管理系统");
const QString kVersion = QStringLiteral("3.0");
const QString kEmail = QStringLiteral("support@kvmember.local");

// Painted when called, as a QPixmap needs the running application and cannot be a constant at file
// level. The gradient fill covers the whole area, whose content is undefined at first.
QPixmap banner()
{
    QPixmap pm(400, 90);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, QColor(38, 94, 168));
    g.setColorAt(1, QColor(120, 176, 230));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, kProductName);
    return pm;
}

} // namespace

// Gives "会员管理系统  V3.0" with the present constants.
QString productNameAndVersion() { return kProductName + QStringLiteral("  V") + kVersion; }

QString webAddress()
{
    const InstallSettings &s = InstallSettings::get();
    // Blank settings return before deciphering, so callers need to test only for an empty string.
    if (s.webAddress.trimmed().isEmpty())
        return QString();
    return Decrypt8Bit(s.webAddress.trimmed(), s.urlPassPhrase).trimmed();
}

bool openWebAddress(QWidget *parent)
{
    const QString url = webAddress();
    if (url.isEmpty()) {
        warn(parent, QStringLiteral("安装设置文件“kvmember.conf”中没有设置本软件的网址，无法打开网站。"));
        return false;
    }
    // fromUserInput adds a scheme to an address that was stored without one.
    return openWebPage(parent, QUrl::fromUserInput(url).toString());
}

Tfrmabout::Tfrmabout(const QString &caption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 10);
    Image1 = new QLabel(this);
    Image1->setPixmap(banner());
    Image1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so clicks on the banner and the address are caught by the
    // event filter.
    Image1->installEventFilter(this);
    lay->addWidget(Image1);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(24, 8, 24, 8);
    Label1 = new QLabel(productNameAndVersion(), this);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("网    址："), this), 1, 0);
    const QString url = webAddress();
    Label3 = new QLabel(url, this);
    Label3->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    grid->addWidget(Label3, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("电子邮件："), this), 2, 0);
    Label5 = new QLabel(kEmail, this);
    grid->addWidget(Label5, 2, 1);
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn2 = new QPushButton(QStringLiteral("关  闭(&X)"), this);
    buttons->addWidget(BitBtn2);
    buttons->addSpacing(16);
    lay->addLayout(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last, because the size hint depends on the finished layout.
    setFixedSize(sizeHint());
}

// Acts on the release of the button and then passes the event on, so the labels still handle it as
// usual.
bool Tfrmabout::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o == Image1)
            Image1Click();
        else if (o == Label3)
            Label3Click();
    }
    return QDialog::eventFilter(o, e);
}

void Tfrmabout::Image1Click() { openWebAddress(this); }

void Tfrmabout::Label3Click() { openWebAddress(this); }

} // namespace kv
