// Figures shown whole: a value label asks for a figure's room, its window
// widens to it, and where a window cannot give it the figure is drawn
// smaller, never cut; other values give way. A box draws a figure wider
// than itself smaller. The window's own texts stay as they were set.
#include "common/WholeFigures.h"
#include "support/FigureText.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

const QString kCard = QStringLiteral("12345678901234567890");
const QString kName = QStringLiteral("欧阳诸葛司马上官慕容皇甫令狐东方独孤南宫夏侯轩辕长孙宇文尉迟公孙端木百里东郭呼延");

int pixels(const QWidget *w) { return QFontInfo(w->font()).pixelSize(); }

// Paints the window and lets it take in what painting changed.
void settle(QWidget *w)
{
    for (int i = 0; i < 3; ++i) {
        w->grab();
        QCoreApplication::sendPostedEvents();
    }
}

// A caption and a value label in a row of a window of `width` pixels.
struct Row {
    explicit Row(int width, bool fixed)
    {
        auto *h = new QHBoxLayout(&window);
        h->addWidget(new QLabel(QStringLiteral("会员卡号："), &window));
        value = new kv::ValueLabel(&window, 60);
        h->addWidget(value);
        if (fixed)
            window.setFixedWidth(width);
        else
            window.resize(width, 40);
        window.show();
    }
    QDialog window;
    kv::ValueLabel *value = nullptr;
};

} // namespace

TEST(WholeFigures, AFigureTakesItsRoomAndItsWindowWidensToIt)
{
    Row row(120, false);
    const int base = pixels(row.value);
    row.value->setText(kCard);
    settle(&row.window);
    EXPECT_GE(row.value->width(), QFontMetrics(row.value->font()).horizontalAdvance(kCard));
    EXPECT_EQ(pixels(row.value), base);   // its window had the room to give
    EXPECT_GT(row.window.width(), 120);
    EXPECT_TRUE(kvtest::cutFigures(&row.window).isEmpty()) << kvtest::cutFigures(&row.window).join(u'\n').toStdString();
}

TEST(WholeFigures, WhereTheWindowCannotGiveTheRoomTheFigureIsDrawnSmallerAndBackAgain)
{
    Row row(200, true);
    const int base = pixels(row.value);
    row.value->setText(kCard);
    settle(&row.window);
    EXPECT_EQ(row.window.width(), 200);
    EXPECT_LT(pixels(row.value), base);
    EXPECT_GE(pixels(row.value), kv::kSmallestFigurePixels);
    EXPECT_TRUE(kvtest::cutFigures(&row.window).isEmpty()) << kvtest::cutFigures(&row.window).join(u'\n').toStdString();
    EXPECT_EQ(row.value->text(), kCard);   // the value as set, for the window to read back
    row.value->setText(QStringLiteral("12.50"));
    settle(&row.window);
    EXPECT_EQ(pixels(row.value), base);
    // A window's own font change is the new size to start from.
    QFont bold = row.value->font();
    bold.setBold(true);
    row.value->setFont(bold);
    row.value->setText(kCard);
    settle(&row.window);
    EXPECT_TRUE(row.value->font().bold());
    EXPECT_TRUE(kvtest::cutFigures(&row.window).isEmpty());
}

TEST(WholeFigures, NamesGiveWayToFiguresAndAreNeverShrunk)
{
    Row row(200, true);
    const int base = pixels(row.value);
    row.value->setText(kName);
    settle(&row.window);
    EXPECT_EQ(pixels(row.value), base);
    EXPECT_EQ(row.value->minimumSizeHint().width(), 60 + row.value->contentsMargins().left() +
                                                         row.value->contentsMargins().right());
    EXPECT_EQ(row.value->text(), kName);
    // Rich text is shown as the text it is.
    EXPECT_EQ(row.value->textFormat(), Qt::PlainText);
}

TEST(WholeFigures, ABoxDrawsAFigureWiderThanItselfSmaller)
{
    kv::installWholeFigures();
    QDialog window;
    auto *h = new QHBoxLayout(&window);
    auto *box = new QLineEdit(&window);   // any box, as the windows make them
    box->setFixedWidth(130);
    h->addWidget(box);
    window.show();
    const int base = pixels(box);
    box->setText(kCard);
    settle(&window);
    EXPECT_LT(pixels(box), base);
    EXPECT_TRUE(kvtest::cutFigures(&window).isEmpty()) << kvtest::cutFigures(&window).join(u'\n').toStdString();
    box->setText(QStringLiteral("12"));
    EXPECT_EQ(pixels(box), base);
    box->setText(kName);   // no figure: as it is, scrolled as the operator types
    EXPECT_EQ(pixels(box), base);
    kv::removeWholeFigures();
}

TEST(WholeFigures, FittingStopsAtTheSmallestReadableSize)
{
    QFont base = QApplication::font();
    base.setPixelSize(12);
    EXPECT_EQ(kv::fittingFont(base, kCard, 10000), base);
    const QFont tiny = kv::fittingFont(base, kCard, 10);
    EXPECT_EQ(QFontInfo(tiny).pixelSize(), kv::kSmallestFigurePixels);
    const int width = QFontMetrics(base).horizontalAdvance(kCard) * 3 / 4;
    const QFont fitted = kv::fittingFont(base, kCard, width);
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(kCard), width);
    EXPECT_LT(QFontInfo(fitted).pixelSize(), 12);
}
