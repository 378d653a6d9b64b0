# Writes the fuzz seed corpus (fuzz/corpus/): a few real records made with the
# reference cipher. Usage: python3 make_corpus.py ../../../fuzz/corpus
import os, sys
from pc1 import encipher, DEFAULT_KEY
from records import record

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
seeds = {
    "self.cry": record("22.12.2026", "Иванов И.И.", "Менеджер по продажам", "Самооценка", None,
                       [7, 13, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 0, 13, 1]),
    "colleague.cry": record("01.02.2027", "Петрова А.С.", "Руководитель отдела", "Оценка коллеги",
                            ("Сидоров В.В.", "Инженер"), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 7, 7]),
    "manager.cry": record("15.03.2027", "Орлов", "Директор", "Оценка руководителя", ("Кузнецова", "Менеджер"),
                          [13] * 16),
    "client.cry": record("31.12.2027", "  ", " ", "Оценка клиента", ("", ""), [0] * 16),
    "noform.cry": record("01.01.2028", "Без формы", "Должность", "", None, list(range(16))[:14] + [1, 2]),
}
for name, text in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(encipher(DEFAULT_KEY, text.encode("cp1251")).encode("ascii"))
with open(os.path.join(out, "self-lf.cry"), "wb") as f:
    f.write(encipher(DEFAULT_KEY, seeds["self.cry"].encode("cp1251")).encode("ascii") + b"\n")
with open(os.path.join(out, "subordinate-crlf.cry"), "wb") as f:
    t = record("02.02.2027", "Subject", "Job", "Оценка подчиненного", ("Assessor", "Job2"), [5] * 16)
    f.write(encipher(DEFAULT_KEY, t.encode("cp1251")).encode("ascii") + b"\r\n")
