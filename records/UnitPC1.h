#pragma once

// PC1 (Pukall Cipher 1) with a 128-bit key, and its letter form a..p.
// Keys, plain texts and letter texts are bytes: the key is
// the Windows-1251 bytes of the key text, the plain text the Windows-1251
// bytes of a record. Decoding to QString happens at the record layer.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace korvel::records {

inline constexpr int KeyLength = 16;

// Positions in the format are unsigned 16-bit counters: a letter text to
// be deciphered has at most 65535 characters, hence at most 32767 plain bytes.
inline constexpr qsizetype MaxLetterTextLength = 65535;
inline constexpr qsizetype MaxPlainTextLength = MaxLetterTextLength / 2; // 32767

// The working state of one run. All words are unsigned 16-bit, arithmetic
// modulo 65536.
struct CipherState
{
    std::array<quint8, KeyLength> runningKey {}; // K0..K15, changed by the key feedback
    quint16 chainWord = 0;
    quint16 carryWord = 0;
    std::array<quint16, 8> subKeys {};
};

// The state at the start of a run: runningKey = the key bytes, taken
// unsigned, padded with zero bytes to 16 or cut to 16. The key is a
// zero-terminated text to other readers of the format, so copying stops at a zero byte
// (the settings never hand out a key with one). chainWord = carryWord = 0.
CipherState initialCipherState(QByteArrayView key);

// One mixing step on subKeys[j], j in 0..7.
quint16 mixStep(CipherState &state, int j);

// The next keystream word; reads runningKey, advances chainWord, carryWord
// and subKeys. The keystream byte is (w >> 8) ^ (w & 0xFF).
quint16 nextKeystreamWord(CipherState &state);

// One byte through the cipher, keystream first, then the key feedback with
// the plain byte (in both directions).
quint8 encipherByte(CipherState &state, quint8 plain);
quint8 decipherByte(CipherState &state, quint8 cipher);

// The letter form alone, without the cipher: byte b -> 'a' + (b >> 4),
// 'a' + (b & 15). In reading, a..p are 0..15 and every other character 0.
char letterForNibble(int nibble);
int letterValue(char c);
QByteArray bytesToLetters(QByteArrayView bytes);
// Pairs only: a trailing unpaired character is ignored.
QByteArray lettersToBytes(QByteArrayView letters);

// Enciphers the plain bytes and writes them as letters, two per byte, high
// half first. No length limit here; the record layer refuses texts longer
// than MaxPlainTextLength so that every record it writes can be read back.
// A plain zero byte would cut the deciphered text there, so callers pass
// texts without one.
QByteArray encipherToLetters(QByteArrayView key, QByteArrayView plain);

// Deciphers a letter text. Never fails on content (a wrong key or a foreign
// text yields wrong bytes); refuses, with nullopt, a text of 65536 letters
// or more. The result is cut at the first zero byte: the plain text
// ends there for every reader of the format.
std::optional<QByteArray> decipherLetters(QByteArrayView key, QByteArrayView letters);

} // namespace korvel::records
