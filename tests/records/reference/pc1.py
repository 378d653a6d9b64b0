# Independent PC1 implementation written from the cipher's description
# (not from the C++ code), used to make the known-answer vectors of
# tests/records/UnitPC1Test.cpp.
import sys

M = 0xFFFF

class State:
    def __init__(self, key: bytes):
        k = bytearray(16)
        for i, b in enumerate(key[:16]):
            if b == 0:
                break
            k[i] = b
        self.K = k
        self.chain = 0   # chainWord
        self.carry = 0   # carryWord
        self.sub = [0] * 8

    def mix(self, j):
        t = (self.chain + j) & M
        k = self.sub[j]
        p = self.carry
        c = (t * 0x4E35 + k * 0x015A) & M
        self.carry = (k * 0x015A) & M
        self.sub[j] = (k * 0x4E35 + 1) & M
        self.chain = (p + c) & M
        return self.sub[j] ^ self.chain

    def word(self):
        K = self.K
        self.sub[0] = K[0] * 256 + K[1]
        w = self.mix(0)
        for j in range(1, 8):
            self.sub[j] = (K[2 * j] * 256 + K[2 * j + 1]) ^ self.sub[j - 1]
            w ^= self.mix(j)
        return w

    def feedback(self, b):
        for i in range(16):
            self.K[i] ^= b

def encipher(key: bytes, plain: bytes) -> str:
    s = State(key)
    out = []
    for b in plain:
        w = s.word()
        c = b ^ (w >> 8) ^ (w & 0xFF)
        s.feedback(b)
        out.append(chr(0x61 + (c >> 4)) + chr(0x61 + (c & 15)))
    return ''.join(out)

def val(ch):
    return ord(ch) - 0x61 if 'a' <= ch <= 'p' else 0

def decipher(key: bytes, letters: str) -> bytes:
    s = State(key)
    out = bytearray()
    pos = 0
    n = len(letters)
    while pos + 1 < n:
        c = 16 * val(letters[pos]) + val(letters[pos + 1])
        w = s.word()
        b = c ^ (w >> 8) ^ (w & 0xFF)
        s.feedback(b)
        out.append(b)
        pos += 2
    z = out.find(0)
    return bytes(out if z < 0 else out[:z])

DEFAULT_KEY = "h6p1x9rж5нюu;851".encode("cp1251")

if __name__ == "__main__":

    print("default key", DEFAULT_KEY.hex(' '))
    vectors = [
        (DEFAULT_KEY, b"A"),
        (DEFAULT_KEY, b"abc"),
        (DEFAULT_KEY, "Самооценка\r\n".encode("cp1251")),
        (b"", b"Hello"),
        (b"short", b"PC1 test"),
        (b"0123456789abcdefXYZ", b"long key cut"),
        (bytes(range(0x80, 0x90)), bytes([0xFF, 0x01, 0x7F, 0x80])),
    ]
    for key, plain in vectors:
        letters = encipher(key, plain)
        assert decipher(key, letters) == plain
        print(repr(key), repr(plain), letters)
    # the first keystream words of the default key, byte by byte with plain 0x41 feedback
    s = State(DEFAULT_KEY)
    print("w0 default key = %04x" % s.word())
    s = State(b"")
    print("w0 zero key = %04x" % s.word(), "w1 = %04x" % s.word())
    # decipher of non-letters: CRLF pair and capitals
    print("decipher 'AP' with default key:", decipher(DEFAULT_KEY, "AP").hex())
    print("decipher 'aa' with default key:", decipher(DEFAULT_KEY, "aa").hex())
    print("decipher 'pp' with default key:", decipher(DEFAULT_KEY, "pp").hex())
