// PC1 cipher and letter form.
//
// Known-answer vectors: computed by tests/records/reference/pc1.py, a second
// implementation written from the cipher's description alone (not from the C++),
// with `python3 pc1.py`. Keys and plain texts are bytes; "\xNN" is a byte.

#include "records/UnitPC1.h"
#include "model/Windows1251.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QByteArray>
#include <QString>

#include <random>
#include <string>

using namespace korvel::records;

namespace {

// Windows-1251 bytes of the default record key "h6p1x9rж5нюu;851".
const QByteArray DefaultKey("\x68\x36\x70\x31\x78\x39\x72\xe6\x35\xed\xfe\x75\x3b\x38\x35\x31", 16);

QByteArray bytes(const char *s)
{
    return QByteArray(s);
}

std::string str(const QByteArray &b)
{
    return b.toStdString();
}

} // namespace

TEST(UnitPC1, DefaultKeyIsTheWindows1251BytesOfItsText)
{
    const auto encoded = korvel::model::encodeWindows1251(u"h6p1x9rж5нюu;851");
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, DefaultKey);
}

// ---------------------------------------------------------------- letter form

struct LetterCase
{
    const char *name;
    QByteArray bytes;
    const char *letters;
};

// gtest prints the case by its name.
inline void PrintTo(const LetterCase &c, std::ostream *os)
{
    *os << c.name;
}

class LetterForm : public ::testing::TestWithParam<LetterCase>
{
};

TEST_P(LetterForm, WritesHighHalfFirst)
{
    EXPECT_EQ(str(bytesToLetters(GetParam().bytes)), GetParam().letters);
}

TEST_P(LetterForm, ReadsBack)
{
    EXPECT_EQ(lettersToBytes(GetParam().letters), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Part31Examples, LetterForm,
    ::testing::Values(
        // The letter form's example: 0x00 0x4F 0xFF 0xA5 -> aa ep pp kf.
        LetterCase { "FourBytes", QByteArray("\x00\x4f\xff\xa5", 4), "aaepppkf" },
        LetterCase { "abc", QByteArray("abc"), "gbgcgd" }, LetterCase { "Empty", QByteArray(), "" },
        LetterCase { "AllNibbles", QByteArray("\x01\x23\x45\x67\x89\xab\xcd\xef", 8), "abcdefghijklmnop" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LetterForm, EveryOtherCharacterCountsZero)
{
    EXPECT_EQ(letterValue('a'), 0);
    EXPECT_EQ(letterValue('p'), 15);
    for (char c : std::string("qzAPap09 \r\n\t;")) {
        if (c == 'a' || c == 'p')
            continue;
        EXPECT_EQ(letterValue(c), 0) << int(c);
    }
    EXPECT_EQ(letterValue(char(0xe0)), 0); // Windows-1251 'а'
    EXPECT_EQ(lettersToBytes("AP"), QByteArray(1, '\0'));
    EXPECT_EQ(lettersToBytes("\r\n"), QByteArray(1, '\0'));
    EXPECT_EQ(lettersToBytes("pP"), QByteArray("\xf0"));
    EXPECT_EQ(lettersToBytes("abc"), QByteArray("\x01")); // the unpaired 'c' is ignored
}

// ------------------------------------------------------------- keystream

TEST(UnitPC1, KeystreamWordsOfKnownKeys)
{
    // From reference/pc1.py: first words of a run.
    CipherState zero = initialCipherState(QByteArrayView());
    EXPECT_EQ(nextKeystreamWord(zero), 0x6400);
    EXPECT_EQ(nextKeystreamWord(zero), 0xb970);

    CipherState def = initialCipherState(DefaultKey);
    EXPECT_EQ(nextKeystreamWord(def), 0x2cc9);
}

TEST(UnitPC1, MixStepFollowsThePart)
{
    // One step by hand: chainWord 1, carryWord 2, subKeys[3] = 0x1234, j = 3.
    CipherState s;
    s.chainWord = 1;
    s.carryWord = 2;
    s.subKeys[3] = 0x1234;
    // t = 1 + 3 = 4; c = 4 * 0x4E35 + 0x1234 * 0x015A (mod 2^16) = 0xD31C;
    // carryWord = 0x1234 * 0x015A (mod 2^16) = 0x9A48;
    // subKeys[3] = 0x1234 * 0x4E35 + 1 (mod 2^16) = 0x9CC5;
    // chainWord = p + c = 2 + 0xD31C = 0xD31E; result 0x9CC5 ^ 0xD31E = 0x4FDB.
    const quint16 w = mixStep(s, 3);
    EXPECT_EQ(s.carryWord, 0x9A48);
    EXPECT_EQ(s.subKeys[3], 0x9CC5);
    EXPECT_EQ(s.chainWord, 0xD31E);
    EXPECT_EQ(w, 0x4FDB);
}

TEST(UnitPC1, KeyBytesAreUnsigned)
{
    // A key of bytes above 0x7F must not be sign-extended.
    CipherState s = initialCipherState(QByteArray("\xff\xfe", 2));
    EXPECT_EQ(s.runningKey[0], 0xff);
    EXPECT_EQ(s.runningKey[1], 0xfe);
    for (std::size_t i = 2; i < 16; ++i)
        EXPECT_EQ(s.runningKey[i], 0);
    EXPECT_EQ(s.chainWord, 0);
    EXPECT_EQ(s.carryWord, 0);
}

// ------------------------------------------------------ known answers

struct KnownAnswer
{
    const char *name;
    QByteArray key;
    QByteArray plain;
    const char *letters;
};

// gtest prints the case by its name.
inline void PrintTo(const KnownAnswer &c, std::ostream *os)
{
    *os << c.name;
}

class PC1KnownAnswer : public ::testing::TestWithParam<KnownAnswer>
{
};

TEST_P(PC1KnownAnswer, Enciphers)
{
    EXPECT_EQ(str(encipherToLetters(GetParam().key, GetParam().plain)), GetParam().letters);
}

TEST_P(PC1KnownAnswer, Deciphers)
{
    const auto plain = decipherLetters(GetParam().key, GetParam().letters);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(ReferencePy, PC1KnownAnswer,
    ::testing::Values(KnownAnswer { "DefaultKeyA", DefaultKey, bytes("A"), "ke" },
        KnownAnswer { "DefaultKeyAbc", DefaultKey, bytes("abc"), "iegpcp" },
        // "Самооценка\r\n" in Windows-1251
        KnownAnswer { "DefaultKeyCyrillic", DefaultKey, bytes("\xd1\xe0\xec\xee\xee\xf6\xe5\xed\xea\xe0\r\n"),
            "degifhipcloofiecbngcpnab" },
        KnownAnswer { "EmptyKey", QByteArray(), bytes("Hello"), "cmpnbbhihe" },
        KnownAnswer { "ShortKeyPadded", bytes("short"), bytes("PC1 test"), "gmhkmgccomfpfjlm" },
        KnownAnswer {
            "LongKeyCut", bytes("0123456789abcdefXYZ"), bytes("long key cut"), "pcaklfghaiihpmghipbbiilo" },
        KnownAnswer { "HighKeyBytes",
            QByteArray("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f", 16),
            QByteArray("\xff\x01\x7f\x80", 4), "jffaefoa" }),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------- edge cases

struct DecipherCase
{
    const char *name;
    QByteArray key;
    QByteArray letters;
    QByteArray plain;
};

// gtest prints the case by its name.
inline void PrintTo(const DecipherCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecipherEdge : public ::testing::TestWithParam<DecipherCase>
{
};

TEST_P(DecipherEdge, Table)
{
    const auto plain = decipherLetters(GetParam().key, GetParam().letters);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->toHex(' ').toStdString(), GetParam().plain.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Part31, DecipherEdge,
    ::testing::Values(DecipherCase { "EmptyText", DefaultKey, QByteArray(), QByteArray() },
        DecipherCase { "OneCharacter", DefaultKey, bytes("k"), QByteArray() },
        DecipherCase { "OddLengthIgnoresLast", DefaultKey, bytes("iegpcpx"), bytes("abc") },
        DecipherCase { "OddLengthIgnoresLastLetter", DefaultKey, bytes("iegpcpp"), bytes("abc") },
        // The first keystream byte of the default key is 0xe5 (reference/pc1.py),
        // so a cipher byte 0 deciphers to it.
        DecipherCase { "PairAaIsCipherByteZero", DefaultKey, bytes("aa"), bytes("\xe5") },
        DecipherCase { "CrLfPairCountsAsByteZero", DefaultKey, bytes("\r\n"), bytes("\xe5") },
        DecipherCase { "CapitalsCountZero", DefaultKey, bytes("AP"), bytes("\xe5") },
        DecipherCase { "CapitalsInsideText", DefaultKey, bytes("KE"), bytes("\xe5") },
        // After "A" (ke), a CR LF pair is one more plain byte (0x91, reference/pc1.py).
        DecipherCase { "TrailingCrLfIsOneMoreByte", DefaultKey, bytes("ke\r\n"), bytes("A\x91") },
        DecipherCase { "TrailingAaIsTheSameByte", DefaultKey, bytes("keaa"), bytes("A\x91") },
        DecipherCase { "ShortKeyIsPaddedWithZeros", QByteArray("short\0\0\0\0\0\0\0\0\0\0\0", 16),
            bytes("gmhkmgccomfpfjlm"), bytes("PC1 test") },
        DecipherCase { "OnlyFirst16KeyBytesCount", bytes("0123456789abcdef"),
            bytes("pcaklfghaiihpmghipbbiilo"), bytes("long key cut") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnitPC1, ResultIsCutAtFirstZeroByte)
{
    // Plain "ab\0cd": deciphering stops at the zero byte.
    const QByteArray letters = encipherToLetters(DefaultKey, QByteArray("ab\0cd", 5));
    ASSERT_EQ(letters.size(), 10);
    const auto plain = decipherLetters(DefaultKey, letters);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, bytes("ab"));
}

TEST(UnitPC1, RunsAreIndependent)
{
    const QByteArray once = encipherToLetters(DefaultKey, "same text");
    EXPECT_EQ(encipherToLetters(DefaultKey, "other"), encipherToLetters(DefaultKey, "other"));
    EXPECT_EQ(encipherToLetters(DefaultKey, "same text"), once);
}

TEST(UnitPC1, KeystreamDependsOnPlainBytes)
{
    // The key feedback makes the second cipher byte depend on the first plain byte.
    const QByteArray a = encipherToLetters(DefaultKey, "xa");
    const QByteArray b = encipherToLetters(DefaultKey, "ya");
    EXPECT_NE(a.mid(2), b.mid(2));
}

TEST(UnitPC1, EncipheringWritesTwoLettersPerByteAndOnlyLetters)
{
    QByteArray plain;
    for (int i = 1; i < 256; ++i)
        plain.append(char(i));
    const QByteArray letters = encipherToLetters(DefaultKey, plain);
    ASSERT_EQ(letters.size(), 2 * plain.size());
    for (char c : letters)
        ASSERT_TRUE(c >= 'a' && c <= 'p') << int(c);
}

TEST(UnitPC1, EveryNonZeroByteRoundTrips)
{
    QByteArray plain;
    for (int i = 255; i >= 1; --i)
        plain.append(char(i));
    for (const QByteArray &key : { DefaultKey, QByteArray(), QByteArray("k"), QByteArray(20, '\xff') }) {
        const auto back = decipherLetters(key, encipherToLetters(key, plain));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, plain);
    }
}

TEST(UnitPC1, Windows1251CyrillicRoundTrip)
{
    const QString text
        = QStringLiteral("Оценка эффективности деятельности менеджеров: ЁЖЗИЙ ёжзий «№» – ЪЫЬЭЮЯ\r\n");
    const auto encoded = korvel::model::encodeWindows1251(text);
    ASSERT_TRUE(encoded.has_value());
    const auto back = decipherLetters(DefaultKey, encipherToLetters(DefaultKey, *encoded));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, *encoded);
    EXPECT_EQ(korvel::model::decodeWindows1251(*back), text);
}

TEST(UnitPC1, WrongKeyGivesOtherBytesWithoutReport)
{
    const QByteArray letters = encipherToLetters(DefaultKey, "1\r\n2\r\n3\r\n");
    const auto wrong = decipherLetters("another key", letters);
    ASSERT_TRUE(wrong.has_value());
    EXPECT_NE(*wrong, QByteArray("1\r\n2\r\n3\r\n"));
}

TEST(UnitPC1, WholeTextDeciphersAsByteByByte)
{
    // decipherLetters runs its own loop; it must give what the single steps
    // give, for any key and any characters, letters or not.
    std::mt19937 random(20261222);
    const QByteArray alphabet("abcdefghijklmnopPQz\r\n\x80\xff");
    for (int run = 0; run < 200; ++run) {
        QByteArray key(int(random() % 20), Qt::Uninitialized);
        for (char &k : key)
            k = char(1 + random() % 255);
        QByteArray letters(int(random() % 600), Qt::Uninitialized);
        for (char &c : letters)
            c = alphabet[qsizetype(random() % alphabet.size())];

        CipherState state = initialCipherState(key);
        QByteArray expected;
        for (qsizetype pos = 0; pos + 1 < letters.size(); pos += 2) {
            const auto c = quint8(16 * letterValue(letters[pos]) + letterValue(letters[pos + 1]));
            const quint8 b = decipherByte(state, c);
            if (b == 0)
                break;
            expected.append(char(b));
        }
        const auto plain = decipherLetters(key, letters);
        ASSERT_TRUE(plain.has_value());
        ASSERT_EQ(plain->toHex().toStdString(), expected.toHex().toStdString()) << "run " << run;
    }
}

// ------------------------------------------------------------ limits

TEST(UnitPC1, LetterTextOf65535CharactersDeciphers)
{
    // 32767 plain bytes without a zero, then one unpaired letter.
    QByteArray plain(MaxPlainTextLength, Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(1 + i % 255);
    QByteArray letters = encipherToLetters(DefaultKey, plain);
    ASSERT_EQ(letters.size(), 65534);
    letters.append('p');
    ASSERT_EQ(letters.size(), MaxLetterTextLength);
    const auto back = decipherLetters(DefaultKey, letters);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->size(), 32767);
    EXPECT_EQ(*back, plain);
    // QByteArray keeps a terminating zero after its data, as a zero-filled output area would.
    EXPECT_EQ(back->constData()[back->size()], '\0');
}

TEST(UnitPC1, LetterTextOf65536CharactersIsRefused)
{
    EXPECT_FALSE(decipherLetters(DefaultKey, QByteArray(65536, 'a')).has_value());
    EXPECT_FALSE(decipherLetters(DefaultKey, QByteArray(100000, 'b')).has_value());
    EXPECT_TRUE(decipherLetters(DefaultKey, QByteArray(65535, 'a')).has_value());
}
