#pragma once
// Pinyin initials of Chinese text, kept beside searchable names (column pyjm):
// every Chinese character becomes the first Latin letter of its Mandarin
// reading, every other character stays as it is.
#include <QChar>
#include <QString>

namespace kv {

// One output character per UTF-16 code unit of `text`: the initial when the
// unit has one (GetGB2312Initial), otherwise the unit itself. Not trimmed,
// upper-cased or shortened; a surrogate pair is copied unchanged.
QString GetPinyinInitials(const QString &text);

// The initial of `ch`: from the GB2312 level-1 code ranges (upper-case), else
// from the supplementary table. A null QChar when it has none.
QChar GetGB2312Initial(QChar ch);

// The initial of `ch` from the supplementary table (GB2312 level 2 and a few
// further GBK characters; lower-case but for a fixed set of upper-case ones).
// A null QChar when `ch` is not in the table.
QChar GetUnicodeInitial(QChar ch);

} // namespace kv
