/*
 * Paints the start-up picture and paces the status texts below it. SetStatusText() first waits out
 * the time of the previous text, then shows the new one and restarts the clock m_shown; finish()
 * does the same wait for the last text. The user cannot dismiss the window, so its creator has to
 * hide and delete it.
 */
#include "server/SplashForm.h"

#include "server/MariaDbService.h"
#include "server/ServerApp.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace kvs {

TSplashForm *SplashForm = nullptr;

namespace {

QPixmap splashPicture()
{
    QPixmap pm(480, 220);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(38, 94, 168));
    g.setColorAt(1, QColor(120, 176, 230));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    // The cut rectangles place the two lines: taking 40 off the bottom centres the title at height
    // 90, and starting 70 lower centres the second line at 145.
    p.drawText(pm.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("会员管理系统"));
    f.setPointSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 70, 0, 0), Qt::AlignCenter, QStringLiteral("服务器端"));
    return pm;
}

} // namespace

TSplashForm::TSplashForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(kSplashCaption);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 8);
    m_picture = new QLabel(this);
    m_picture->setPixmap(splashPicture());
    lay->addWidget(m_picture);
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setStyleSheet(QStringLiteral("color: blue;"));
    LblStatus->setContentsMargins(12, 0, 12, 0);
    lay->addWidget(LblStatus);
    setFixedSize(sizeHint());
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TSplashForm::waitForMinimum()
{
    // The clock is invalid until the first text is set, so that text appears without a wait.
    if (!m_shown.isValid())
        return;
    // With 1000 ms as the minimum and 300 elapsed, 700 are left. Events are handled during the
    // wait, so other handlers can run inside SetStatusText().
    const qint64 left = m_minMs - m_shown.elapsed();
    if (left > 0)
        MariaDbService::waitUntil([&] { return m_shown.elapsed() >= m_minMs; }, int(left) + 50, 20);
}

void TSplashForm::SetStatusText(const QString &text)
{
    waitForMinimum();
    LblStatus->setText(text);
    // Paints at once, as the caller may go on to block the event loop; the clock starts after
    // that.
    repaint();
    m_shown.start();
}

void TSplashForm::finish() { waitForMinimum(); }

QString TSplashForm::statusText() const { return LblStatus->text(); }

void TSplashForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        return;   // the splash cannot be closed
    QDialog::keyPressEvent(e);
}

void TSplashForm::closeEvent(QCloseEvent *e) { e->ignore(); }

} // namespace kvs
