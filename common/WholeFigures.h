#pragma once
// Figures shown whole. An amount, a count, points, a card, ID, phone or
// document number that a label or a box shows is never cut: its control
// asks the layout for the figure's room, and where a window still gives it
// less (a window smaller than its figures) the figure is drawn at a
// smaller size, down to the smallest size an operator still reads.
#include <QFont>
#include <QLabel>
#include <QString>

class QLineEdit;

namespace kv {

// True when `text` shows a figure: it holds a digit.
bool holdsFigure(const QString &text);

// The font at which `text` is `width` pixels wide or less: `base` itself
// when the text fits, else `base` made smaller, but never smaller than the
// smallest readable size (the text may then still be wider than `width`).
QFont fittingFont(const QFont &base, const QString &text, int width);

// The smallest size a figure is drawn at, in pixels.
constexpr int kSmallestFigurePixels = 8;

// A label that shows a value (a member's figures, a card type, a bill
// number): a figure is shown whole, at a smaller size where the window
// gives it less room than it asks for (the window is then widened to the
// room its layout asks for, as far as the screen allows); any other text that has no room is
// cut at a whole character and ends in "…". Its text is the value as set
// (windows read it back), always plain text; `room` is the width it keeps
// while it is empty.
class ValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(QWidget *parent = nullptr, int room = 90);
    // The width kept while empty, in place of a minimum width (which would
    // hold the label to it and cut a figure wider than that).
    void setRoom(int room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Widens the window, within the screen, to the room its layout asks for.
    void askForRoom();
    QFont baseFont() const;
    int textWidth(const QFont &font) const;
    QSize sizeFor(int textWidth) const;

    int m_room;
    QFont m_base;
    bool m_fitted = false;   // drawn at a smaller font than m_base
    bool m_fitting = false;  // our own font change
    QString m_askedFor;      // the text the window was last asked room for
};

// Every line edit of both programs (boxes, spin boxes and drop-downs that
// can be typed into) that shows a figure draws it at a smaller size when
// the box is narrower than the figure. Installed once on the application
// at start.
void installWholeFigures();
// Removes it again (tests).
void removeWholeFigures();

// The same for one box.
void keepFigureWhole(QLineEdit *box);

} // namespace kv
