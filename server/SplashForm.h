#pragma once
// The start-up splash: a picture and a blue status line. Each status text
// stays visible for at least a second; the wait runs the event loop, so the
// window never freezes.
#include <QDialog>
#include <QElapsedTimer>

class QLabel;

namespace kvs {

class TSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);
    // Shows the text at once; waits first until the previous text has been
    // visible for the minimum time.
    void SetStatusText(const QString &text);
    // Waits until the current text has been visible for the minimum time.
    void finish();
    QString statusText() const;
    void setMinimumTextTime(int ms) { m_minMs = ms; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void waitForMinimum();
    QLabel *m_picture = nullptr;
    QLabel *LblStatus = nullptr;
    QElapsedTimer m_shown;
    int m_minMs = 1000;
};

// The splash of this run while it exists (set by main()).
extern TSplashForm *SplashForm;

} // namespace kvs
