/*
 * Converts between QString and code page 936 bytes, with UTF-8 as the form in between. Pure ASCII
 * skips iconv; other text goes through a Converter that each thread keeps per direction. Its run
 * loop hands bad input to the caller's lambda, which appends a replacement and says how many bytes
 * to skip.
 */
#include "common/Codepage.h"

#include <cerrno>
#include <iconv.h>

namespace kv {

namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char *to, const char *from)
    {
        m_cd = iconv_open(to, from);
        // Retries under the name GBK when iconv does not know CP936. If that fails too, the
        // descriptor stays at -1 and callers must check valid() before run().
        if (m_cd == reinterpret_cast<iconv_t>(-1) && qstrcmp(to, "CP936") == 0)
            m_cd = iconv_open("GBK", from);
        if (m_cd == reinterpret_cast<iconv_t>(-1) && qstrcmp(from, "CP936") == 0)
            m_cd = iconv_open(to, "GBK");
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    // A copy would share the descriptor and close it twice.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; `onInvalid` is called on an invalid or unconvertible
    // sequence and returns how many input bytes to skip, after appending its
    // replacement to `out`.
    template <typename OnInvalid>
    QByteArray run(const QByteArray &in, OnInvalid onInvalid)
    {
        QByteArray out;
        // The descriptor is reused between calls, so any state left by earlier text is cleared
        // first.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in.constData());
        size_t srcLeft = size_t(in.size());
        char buf[1024];
        while (srcLeft > 0) {
            char *dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            // Appended before the error check, so text converted ahead of a bad sequence stays in
            // front of its replacement.
            out.append(buf, int(dst - buf));
            if (r != size_t(-1))
                continue;
            // The buffer is full, not the input bad: iconv has already advanced src and srcLeft,
            // so the next round continues from there.
            if (errno == E2BIG)
                continue;
            // EILSEQ (invalid or unconvertible) or EINVAL (incomplete at the end)
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            size_t skip = onInvalid(reinterpret_cast<const unsigned char *>(src), srcLeft, out);
            // Zero would repeat the same error for ever, and too large a skip would wrap the
            // unsigned srcLeft; both drop the rest of the input.
            if (skip == 0 || skip > srcLeft)
                skip = srcLeft;
            src += skip;
            srcLeft -= skip;
        }
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, int(dst - buf));
        return out;
    }

private:
    iconv_t m_cd;
};

bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Length of the UTF-8 sequence starting at `p` (at least 1, at most `left`).
size_t utf8Length(const unsigned char *p, size_t left)
{
    size_t n = 1;
    // The lead byte gives the length: 0xE4 means three bytes, so a Chinese character is skipped
    // whole and leaves one "?".
    if (*p >= 0xF0)
        n = 4;
    else if (*p >= 0xE0)
        n = 3;
    else if (*p >= 0xC0)
        n = 2;
    return n > left ? left : n;
}

} // namespace

QByteArray toCp936(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    thread_local Converter conv("CP936", "UTF-8");
    const QByteArray utf8 = text.toUtf8();
    if (!conv.valid()) {
        QByteArray out;
        // This walks UTF-16 units, so a character stored as a surrogate pair leaves two marks.
        for (QChar c : text)
            out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
        return out;
    }
    return conv.run(utf8, [](const unsigned char *p, size_t left, QByteArray &out) {
        out.append('?');
        return utf8Length(p, left);
    });
}

QString fromCp936(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    thread_local Converter conv("UTF-8", "CP936");
    if (!conv.valid()) {
        QString out;
        for (char c : bytes)
            out.append(static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar(0xFFFD));
        return out;
    }
    const QByteArray utf8 = conv.run(bytes, [](const unsigned char *, size_t, QByteArray &out) {
        out.append("\xEF\xBF\xBD");   // U+FFFD
        // Advancing a single byte lets decoding resume at the very next one; a lone lead byte at
        // the end gives one U+FFFD.
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
}

} // namespace kv
