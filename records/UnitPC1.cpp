#include "UnitPC1.h"

#include <algorithm>

namespace korvel::records {

namespace {

constexpr quint16 MulChain = 0x4E35; // 20021
constexpr quint16 MulKey = 0x015A; // 346

constexpr quint16 mul16(quint16 a, quint16 b)
{
    // Promote to 32-bit unsigned before multiplying: quint16 * quint16 would
    // otherwise become a signed int product that can overflow.
    return static_cast<quint16>(static_cast<quint32>(a) * static_cast<quint32>(b));
}

constexpr quint16 add16(quint16 a, quint16 b)
{
    return static_cast<quint16>(static_cast<quint32>(a) + static_cast<quint32>(b));
}

inline quint8 keystreamByte(quint16 w)
{
    return static_cast<quint8>((w >> 8) ^ (w & 0xFF));
}

inline void keyFeedback(CipherState &state, quint8 plain)
{
    for (quint8 &k : state.runningKey)
        k = static_cast<quint8>(k ^ plain);
}

} // namespace

CipherState initialCipherState(QByteArrayView key)
{
    CipherState state;
    state.runningKey.fill(0);
    const qsizetype n = std::min<qsizetype>(key.size(), KeyLength);
    for (qsizetype i = 0; i < n; ++i) {
        const auto byte = static_cast<quint8>(key[i]);
        if (byte == 0)
            break; // a zero-terminated text ends here
        state.runningKey[static_cast<std::size_t>(i)] = byte;
    }
    state.chainWord = 0;
    state.carryWord = 0;
    state.subKeys.fill(0);
    return state;
}

namespace {

// The hot path, kept inline within this file; the public mixStep and
// nextKeystreamWord below are the same code.
inline quint16 mixStepInline(CipherState &state, int j)
{
    const auto idx = static_cast<std::size_t>(j);
    const quint16 t = add16(state.chainWord, static_cast<quint16>(j));
    const quint16 k = state.subKeys[idx];
    const quint16 p = state.carryWord;
    const quint16 c = add16(mul16(t, MulChain), mul16(k, MulKey));
    state.carryWord = mul16(k, MulKey);
    state.subKeys[idx] = add16(mul16(k, MulChain), 1);
    state.chainWord = add16(p, c);
    return static_cast<quint16>(state.subKeys[idx] ^ state.chainWord);
}

inline quint16 nextKeystreamWordInline(CipherState &state)
{
    const auto &K = state.runningKey;
    state.subKeys[0] = static_cast<quint16>((quint16(K[0]) << 8) | K[1]);
    quint16 w = mixStepInline(state, 0);
    for (int j = 1; j < 8; ++j) {
        const auto idx = static_cast<std::size_t>(j);
        const quint16 fromKey = static_cast<quint16>((quint16(K[2 * idx]) << 8) | K[2 * idx + 1]);
        state.subKeys[idx] = static_cast<quint16>(fromKey ^ state.subKeys[idx - 1]);
        w = static_cast<quint16>(w ^ mixStepInline(state, j));
    }
    return w;
}

} // namespace

quint16 mixStep(CipherState &state, int j)
{
    Q_ASSERT(j >= 0 && j < 8);
    return mixStepInline(state, j);
}

quint16 nextKeystreamWord(CipherState &state)
{
    return nextKeystreamWordInline(state);
}

quint8 encipherByte(CipherState &state, quint8 plain)
{
    const quint16 w = nextKeystreamWordInline(state);
    const auto cipher = static_cast<quint8>(plain ^ keystreamByte(w));
    keyFeedback(state, plain);
    return cipher;
}

quint8 decipherByte(CipherState &state, quint8 cipher)
{
    const quint16 w = nextKeystreamWordInline(state);
    const auto plain = static_cast<quint8>(cipher ^ keystreamByte(w));
    keyFeedback(state, plain);
    return plain;
}

char letterForNibble(int nibble)
{
    return static_cast<char>('a' + (nibble & 0x0F));
}

int letterValue(char c)
{
    return (c >= 'a' && c <= 'p') ? c - 'a' : 0;
}

QByteArray bytesToLetters(QByteArrayView bytes)
{
    QByteArray letters(bytes.size() * 2, Qt::Uninitialized);
    char *out = letters.data();
    for (char ch : bytes) {
        const auto b = static_cast<quint8>(ch);
        *out++ = letterForNibble(b >> 4);
        *out++ = letterForNibble(b & 0x0F);
    }
    return letters;
}

QByteArray lettersToBytes(QByteArrayView letters)
{
    const qsizetype pairs = letters.size() / 2;
    QByteArray bytes(pairs, Qt::Uninitialized);
    for (qsizetype i = 0; i < pairs; ++i)
        bytes[i] = static_cast<char>(16 * letterValue(letters[2 * i]) + letterValue(letters[2 * i + 1]));
    return bytes;
}

QByteArray encipherToLetters(QByteArrayView key, QByteArrayView plain)
{
    CipherState state = initialCipherState(key);
    QByteArray letters(plain.size() * 2, Qt::Uninitialized);
    char *out = letters.data();
    for (char ch : plain) {
        const quint8 c = encipherByte(state, static_cast<quint8>(ch));
        *out++ = letterForNibble(c >> 4);
        *out++ = letterForNibble(c & 0x0F);
    }
    return letters;
}

namespace {

// Letter values by character: a..p are 0..15, everything else 0.
constexpr std::array<quint8, 256> makeLetterValues()
{
    std::array<quint8, 256> values {};
    for (int c = 'a'; c <= 'p'; ++c)
        values[std::size_t(c)] = quint8(c - 'a');
    return values;
}
constexpr std::array<quint8, 256> LetterValues = makeLetterValues();

// The rounds of one byte, worked out ahead for one key. Within a byte
// everything but the chain word depends only on the key and on x, the XOR
// of the plain bytes so far (the key feedback XORs every key byte with the
// same plain byte): the sub-keys, the carries and the sub-key words mixed
// in. The chain word of round j is then M^(j+1) * chain + M^j * carry +
// offset[x][j], with chain and carry those the byte starts with: eight
// products side by side instead of eight in a row. Sums, products and
// XORs keep the low 16 bits whatever is above, so 16-bit words suffice.
struct ByteRounds
{
    std::array<quint16, 8> keyWords {};
    std::array<std::array<quint16, 8>, 256> offset {};
    std::array<quint16, 256> subKeys {}; // the XOR of the eight mixed in
    std::array<quint16, 256> lastCarry {};
    bool made = false;

    void make(const std::array<quint16, 8> &words)
    {
        keyWords = words;
        for (quint32 x = 0; x < 256; ++x) {
            const quint32 feedback = x * 0x0101u;
            quint32 previous = 0;
            quint32 carry = 0; // the carry the byte starts with counts apart
            quint32 chain = 0; // likewise the chain word
            quint32 mixed = 0;
            for (quint32 j = 0; j < 8; ++j) {
                const quint32 k = keyWords[j] ^ feedback ^ previous;
                const quint32 nextCarry = k * MulKey;
                chain = (j == 0 ? 0 : carry) + (chain + j) * MulChain + nextCarry;
                carry = nextCarry;
                previous = k * MulChain + 1;
                mixed ^= previous;
                offset[x][j] = quint16(chain);
            }
            subKeys[x] = quint16(mixed);
            lastCarry[x] = quint16(carry);
        }
        made = true;
    }
};

constexpr std::array<quint16, 8> powersOfMulChain()
{
    std::array<quint16, 8> powers {};
    quint32 p = MulChain;
    for (std::size_t j = 0; j < 8; ++j) {
        powers[j] = quint16(p);
        p = (p * MulChain) & 0xFFFF;
    }
    return powers;
}
constexpr std::array<quint16, 8> MulChainPowers = powersOfMulChain(); // M^1 .. M^8

} // namespace

std::optional<QByteArray> decipherLetters(QByteArrayView key, QByteArrayView letters)
{
    if (letters.size() > MaxLetterTextLength)
        return std::nullopt;
    const CipherState start = initialCipherState(key);
    std::array<quint16, 8> keyWords;
    for (std::size_t j = 0; j < 8; ++j)
        keyWords[j]
            = static_cast<quint16>((quint16(start.runningKey[2 * j]) << 8) | start.runningKey[2 * j + 1]);
    // Made once per thread and key: every record of a folder has the same.
    thread_local ByteRounds rounds;
    if (!rounds.made || rounds.keyWords != keyWords)
        rounds.make(keyWords);
    quint16 chain = start.chainWord;
    quint16 carry = start.carryWord;
    quint8 x = 0; // XOR of the plain bytes so far

    const qsizetype pairs = letters.size() / 2; // a last unpaired character is ignored
    QByteArray plain(pairs, Qt::Uninitialized);
    char *out = plain.data();
    const auto *in = reinterpret_cast<const quint8 *>(letters.data());
    qsizetype n = 0;
    for (; n < pairs; ++n) {
        const quint32 cipher = 16u * LetterValues[in[2 * n]] + LetterValues[in[2 * n + 1]];
        const std::array<quint16, 8> &offset = rounds.offset[x];
        // chain_j = M^(j+1) * chain + M^j * carry + offset_j = M^j * u + offset_j
        const quint16 u = quint16(quint32(chain) * MulChain + carry);
        quint16 w = rounds.subKeys[x];
        quint16 last = 0;
        for (std::size_t j = 0; j < 8; ++j) {
            const quint16 power = j == 0 ? quint16(1) : MulChainPowers[j - 1];
            last = quint16(quint32(power) * u + offset[j]);
            w ^= last;
        }
        chain = last;
        carry = rounds.lastCarry[x];
        const auto b = static_cast<quint8>(cipher ^ (w >> 8) ^ w);
        // The plain text is read up to its first zero byte, so nothing after
        // a plain zero byte is observable: stop there.
        if (b == 0)
            break;
        out[n] = static_cast<char>(b);
        x ^= b;
    }
    plain.truncate(n);
    return plain;
}

} // namespace korvel::records
