# Builds the record texts for the test fixtures
# (tests/records/Fixtures.h) and enciphers them with the independent PC1 of
# pc1.py; prints the letters as C++ literals. Usage: python3 records.py
from pc1 import encipher, decipher, DEFAULT_KEY


def record(date, name, job, form, assessor, scores):
    """The record text: 20 lines, or 22 when assessor is (name, job); CR LF after each."""
    lines = [date, name, job, form]
    if assessor is not None:
        lines += list(assessor)
    lines += [str(s) for s in scores]
    return ''.join(l + '\r\n' for l in lines)


SELF = record("22.12.2026", "Иванов И.И.", "Менеджер по продажам", "Самооценка", None,
              [7, 13, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 0, 13, 1])
COLLEAGUE = record("01.02.2027", "Петрова А.С.", "Руководитель отдела", "Оценка коллеги",
                   ("Сидоров В.В.", "Инженер"), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 7, 7])

if __name__ == "__main__":
    for name, text in (("self", SELF), ("colleague", COLLEAGUE)):
        b = text.encode('cp1251')
        letters = encipher(DEFAULT_KEY, b)
        assert decipher(DEFAULT_KEY, letters) == b
        print(name, len(b), "bytes", len(letters), "letters")
        for i in range(0, len(letters), 96):
            print('    "%s"' % letters[i:i + 96])
