/*
 * Turns a goods text into a row of equally wide modules and draws that row. encodeBarcode chooses
 * between two paths: fromZint lets the library encode, while code128Values works out symbol values
 * that fromValues expands through the width table. Both paths end in the same BarPattern, so
 * paintBarcode need not know which one was taken. A pattern starts with ok false and gets true
 * only when its modules are complete; a refused text still travels in the pattern.
 */
#include "client/goods/Barcode.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace kv::goods {

namespace {

// Bar and space widths of the 107 Code 128 symbols (106: stop).
const char *const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kFnc1 = 102;
constexpr int kStartA = 103, kStartB = 104, kStartC = 105, kStop = 106;

// Each value indexes the table unchecked, so it must lie in 0 to 106. code128Values keeps to this:
// characters give 0 to 99 and the check value is at most 102.
BarPattern fromValues(const QVector<int> &values, const QString &text)
{
    BarPattern p;
    p.text = text;
    p.ok = true;
    for (int v : values) {
        // Every symbol begins with a bar. Value 0, "212222", gives 2 bar, 1 space, 2 bar, 2 space,
        // 2 bar and 2 space modules, 11 in all. Six widths end in a space, so the next symbol's
        // bar stays separate; the stop symbol has a seventh width and closes the code with a bar.
        bool bar = true;
        for (const char *w = kCode128[v]; *w; ++w) {
            for (int i = 0; i < *w - '0'; ++i)
                p.modules << bar;
            bar = !bar;
        }
    }
    return p;
}

BarPattern fromZint(int symbology, const QString &text)
{
    BarPattern p;
    p.text = text;
    // The deleter frees the library's symbol on each of the early returns below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s || text.isEmpty())
        return p;
    s->symbology = symbology;
    s->show_hrt = 0;
    s->input_mode = DATA_MODE;
    // This must come before toLatin1, which replaces characters it cannot hold, so the bars would
    // then differ from the text.
    for (QChar c : text)
        if (c.unicode() > 127)
            return p; // ASCII only, as the printed text promises
    const QByteArray data = text.toLatin1();
    // Results below ZINT_ERROR are success or warnings, and those symbols are used.
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), data.size()) >= ZINT_ERROR)
        return p;
    if (s->rows < 1 || s->width < 1)
        return p;
    // Row 0 holds eight modules per byte, lowest bit first: module 10 is bit 2 of byte 1.
    for (int i = 0; i < s->width; ++i)
        p.modules << bool((s->encoded_data[0][i / 8] >> (i % 8)) & 1);
    p.ok = true;
    return p;
}

} // namespace

const QStringList &symbologyNames()
{
    static const QStringList names{QStringLiteral("bcCode39"),         QStringLiteral("bcCode128A"),
                                   QStringLiteral("bcCode128B"),       QStringLiteral("bcCode128C"),
                                   QStringLiteral("bcCode39Extended"), QStringLiteral("bcCodeEAN128A"),
                                   QStringLiteral("bcCodeEAN128B"),    QStringLiteral("bcCodeEAN128C")};
    return names;
}

// The order must match symbologyNames, as the drop-down's index is used here. An index of -1
// (nothing selected) becomes 0, Code 39.
Symbology symbologyAt(int index)
{
    static const Symbology all[] = {Symbology::Code39,         Symbology::Code128A, Symbology::Code128B,
                                    Symbology::Code128C,       Symbology::Code39Extended, Symbology::Ean128A,
                                    Symbology::Ean128B,        Symbology::Ean128C};
    return all[qBound(0, index, 7)];
}

QList<QPair<int, int>> BarPattern::bars() const
{
    QList<QPair<int, int>> out;
    for (int i = 0; i < modules.size();) {
        if (!modules[i]) {
            ++i;
            continue;
        }
        // Neighbouring bar modules join into one rectangle: bar, bar, space, bar gives (0, 2) and
        // (3, 1).
        int j = i;
        while (j < modules.size() && modules[j])
            ++j;
        out << qMakePair(i, j - i);
        i = j;
    }
    return out;
}

const char *code128Pattern(int value) { return value >= 0 && value < 107 ? kCode128[value] : ""; }

std::optional<QVector<int>> code128Values(char set, bool fnc1, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QVector<int> v;
    v << (set == 'A' ? kStartA : set == 'B' ? kStartB : kStartC);
    if (fnc1)
        v << kFnc1;
    if (set == 'C') {
        if (text.size() % 2 != 0)
            return std::nullopt;
        for (int i = 0; i < text.size(); i += 2) {
            const QChar a = text.at(i), b = text.at(i + 1);
            // isDigit also accepts digits of other scripts, which the comparisons with '9' turn
            // away.
            if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
                return std::nullopt;
            v << (a.unicode() - '0') * 10 + (b.unicode() - '0');
        }
    } else {
        for (QChar ch : text) {
            const int c = ch.unicode();
            // Set A puts space to underscore at 0 to 63 and the control characters after them: 'A'
            // (65) becomes 33, a tab (9) becomes 73.
            if (set == 'A') {
                if (c >= 32 && c <= 95)
                    v << c - 32;
                else if (c < 32)
                    v << c + 64;
                else
                    return std::nullopt;
            } else {
                if (c >= 32 && c <= 127)
                    v << c - 32;
                else
                    return std::nullopt;
            }
        }
    }
    // The start code counts once, and each later value is multiplied by its position, FNC1
    // included. "12" in set C gives 105 + 1 * 12 = 117, check value 14; with FNC1 it is 105 + 102
    // + 2 * 12 = 231, check value 25.
    int sum = v[0];
    for (int i = 1; i < v.size(); ++i)
        sum += i * v[i];
    v << sum % 103 << kStop;
    return v;
}

BarPattern encodeBarcode(Symbology s, const QString &text)
{
    auto own = [&](char set, bool fnc1) {
        const std::optional<QVector<int>> v = code128Values(set, fnc1, text);
        if (!v) {
            BarPattern p;
            p.text = text;
            return p;
        }
        return fromValues(*v, text);
    };
    switch (s) {
    case Symbology::Code39:
        return fromZint(BARCODE_CODE39, text);
    case Symbology::Code39Extended:
        return fromZint(BARCODE_EXCODE39, text);
    case Symbology::Code128B:
        return fromZint(BARCODE_CODE128B, text);
    case Symbology::Code128A:
        return own('A', false);
    case Symbology::Code128C:
        return own('C', false);
    case Symbology::Ean128A:
        return own('A', true);
    case Symbology::Ean128B:
        return own('B', true);
    case Symbology::Ean128C:
        return own('C', true);
    }
    return BarPattern();
}

void paintBarcode(QPainter *p, const BarPattern &pattern, const QRectF &bars, const QRectF &textRect)
{
    p->save();
    if (pattern.ok && pattern.moduleCount() > 0) {
        // The module width stays a fraction so that the bars fill the rectangle: "12" in set C has
        // 46 modules, each 2 units wide in a rectangle of 92. Without a pen, no outline widens the
        // bars.
        const double module = bars.width() / pattern.moduleCount();
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        for (const auto &b : pattern.bars())
            p->drawRect(QRectF(bars.left() + b.first * module, bars.top(), b.second * module, bars.height()));
    }
    p->setPen(Qt::black);
    p->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, pattern.text);
    p->restore();
}

} // namespace kv::goods
