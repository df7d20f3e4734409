#include "client/core/Pinyin.h"
#include "common/Codepage.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct InitialsCase {
    const char *name;
    QString text;
    QString initials;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const InitialsCase &c, std::ostream *os) { *os << c.name; }

class PinyinInitials : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(PinyinInitials, GivesOneCharacterPerCodeUnit)
{
    const InitialsCase &c = GetParam();
    const QString got = kv::GetPinyinInitials(c.text);
    EXPECT_EQ(got, c.initials) << c.name;
    EXPECT_EQ(got.size(), c.text.size()) << c.name;
}

const InitialsCase kInitialsCases[] = {
    {"level1", QStringLiteral("会员卡"), QStringLiteral("HYK")},
    {"mixed", QStringLiteral("王a1"), QStringLiteral("Wa1")},
    {"empty", QString(), QString()},
    {"level2_lower", QStringLiteral("亍"), QStringLiteral("c")},
    {"level2_upper", QStringLiteral("吡"), QStringLiteral("B")},
    {"level2_samples", QStringLiteral("丌丐丕兀廿卅鬲噩啶噻"), QStringLiteral("jgpwnsgeDS")},
    {"extra_gbk", QStringLiteral("焗啫"), QStringLiteral("JZ")},
    {"space_kept", QStringLiteral("王 小明 "), QStringLiteral("W XM ")},
    {"punctuation", QStringLiteral("会员，卡-(1)"), QStringLiteral("HY，K-(1)")},
    {"not_trimmed_or_uppercased", QStringLiteral(" ab 卡 "), QStringLiteral(" ab K ")},
    // Outside GBK: each code unit of the surrogate pair copied unchanged.
    {"emoji", QStringLiteral("会😀员"), QStringLiteral("H😀Y")},
    {"supplementary_plane", QString::fromUcs4(U"\U00020000王"), QString::fromUcs4(U"\U00020000W")},
    // Rare GBK characters outside both tables: 丂 (8140), and 盄 (B140),
    // whose code falls numerically between the level-1 cells of range B.
    {"rare_gbk", QStringLiteral("丂盄"), QStringLiteral("丂盄")},
    // Range edges: 啊 B0A1, 澳 B0C4, 芭 B0C5, 蛾 B6EA, 贰 B7A1, 哦 C5B6,
    // 沤 C5BD, 座 D7F9; level 2 starts at 亍 D8A1 and ends at 齄 F7FE.
    {"range_edges", QStringLiteral("啊澳芭蛾贰哦沤座亍齄"), QStringLiteral("AABEEOOZcz")},
};

INSTANTIATE_TEST_SUITE_P(Cases, PinyinInitials, ::testing::ValuesIn(kInitialsCases),
                         [](const ::testing::TestParamInfo<InitialsCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(PinyinSingle, GB2312InitialUsesRangesThenTable)
{
    EXPECT_EQ(kv::GetGB2312Initial(QChar(u'会')), QChar(u'H'));
    EXPECT_EQ(kv::GetGB2312Initial(QChar(u'亍')), QChar(u'c'));
    EXPECT_EQ(kv::GetGB2312Initial(QChar(u'吡')), QChar(u'B'));
    EXPECT_TRUE(kv::GetGB2312Initial(QChar(u'a')).isNull());
    EXPECT_TRUE(kv::GetGB2312Initial(QChar(u' ')).isNull());
    EXPECT_TRUE(kv::GetGB2312Initial(QChar(u'丂')).isNull());
    EXPECT_TRUE(kv::GetGB2312Initial(QChar(0xD83D)).isNull()); // lone high surrogate
}

TEST(PinyinSingle, UnicodeInitialUsesTableOnly)
{
    EXPECT_EQ(kv::GetUnicodeInitial(QChar(u'亍')), QChar(u'c'));
    EXPECT_EQ(kv::GetUnicodeInitial(QChar(u'噻')), QChar(u'S'));
    EXPECT_TRUE(kv::GetUnicodeInitial(QChar(u'会')).isNull()); // level 1: ranges only
    EXPECT_TRUE(kv::GetUnicodeInitial(QChar(u'a')).isNull());
}

// The compiled supplementary table: 3013 entries, exactly these 124 upper-case.
TEST(PinyinTable, HoldsLevel2AndExtrasWithTheUpperCaseSet)
{
    const QString upperSet = QStringLiteral("佗匮吡吲呋呱咪哌哚唑啉啫啶喃喋喹嗪嘌嘧噁噻妍婧媞孢巯怡斛杞杷枇枸栀桉楂槿橘橼檗泮溴焗珀琥甙甾痧瘀癀癃癖癜癥瞿祛窦竺缤缧缬羟羧翳肟肼肽胍胱脲腙膈膦芎芙芩芪苁苄苓苷茉茯茴荞荟莓莨莪菪萆萘葆蓼藿蚧蛎蝥螯螵蟆蟑蠊诃豉赭跖逍酊酯酰醑鑫钴铋铵靓馨髯鲨鳕鳗麝黛龈");
    ASSERT_EQ(upperSet.size(), 124);
    int total = 0;
    int upper = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar ch{char16_t(u)};
        const QChar initial = kv::GetUnicodeInitial(ch);
        if (initial.isNull())
            continue;
        ++total;
        ASSERT_TRUE((initial >= u'a' && initial <= u'z') || (initial >= u'A' && initial <= u'Z'))
            << "U+" << std::hex << u;
        const bool isUpper = initial.isUpper();
        upper += isUpper ? 1 : 0;
        EXPECT_EQ(isUpper, upperSet.contains(ch)) << QString(ch).toStdString();
    }
    EXPECT_EQ(total, 3013);
    EXPECT_EQ(upper, 124);
}

// Through code page 936: every level-1 cell gets its range's upper-case
// letter, every level-2 cell a letter from the table.
TEST(PinyinTable, CoversEveryGB2312Character)
{
    int level1 = 0;
    int level2 = 0;
    for (int hi = 0xB0; hi <= 0xF7; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            if (hi == 0xD7 && lo > 0xF9)
                continue; // unassigned cells at the end of level 1
            QByteArray bytes;
            bytes.append(char(hi));
            bytes.append(char(lo));
            const QString text = kv::fromCp936(bytes);
            ASSERT_EQ(text.size(), 1) << std::hex << hi << lo;
            const QChar initial = kv::GetGB2312Initial(text.at(0));
            ASSERT_FALSE(initial.isNull()) << std::hex << hi << lo;
            if (hi <= 0xD7) {
                ++level1;
                EXPECT_TRUE(initial >= u'A' && initial <= u'Z' && initial != u'I'
                            && initial != u'U' && initial != u'V')
                    << std::hex << hi << lo;
            } else {
                ++level2;
                EXPECT_EQ(initial, kv::GetUnicodeInitial(text.at(0)));
            }
        }
    }
    EXPECT_EQ(level1, 3755);
    EXPECT_EQ(level2, 3008);
}

} // namespace
