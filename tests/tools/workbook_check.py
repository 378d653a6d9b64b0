#!/usr/bin/env python3
"""The analyst's workbook read back as a spreadsheet program reads it.

check BOOK SUMMARY.csv RECORDS.csv TEAM.csv [PERSON]
    every sheet against the table of the same name, the number formats,
    the frozen header, the autofilter, the colour scale and, with PERSON,
    the radar chart of the person's groups;
dump BOOK
    every cell of every sheet as JSON, to compare two workbooks.
"""

import csv
import datetime
import io
import json
import sys

import openpyxl

FIGURE = "0.0"
faults = []


def fault(text):
    faults.append(text)


def read_csv(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fault(f"{path}: no byte order mark")
    text = data[3:].decode("utf-8")
    return list(csv.reader(io.StringIO(text, newline="")))


def unguarded(text):
    # The table guards a text that a spreadsheet would run as a formula; a
    # cell of the workbook is a text anyway.
    if len(text) > 1 and text[0] == "'" and text[1] in "=+-@\t\r":
        return text[1:]
    return text


def same_cell(sheet, where, cell, field):
    value = cell.value
    if field == "":
        if value is not None:
            fault(f"{sheet}!{where}: {value!r} where the table is empty")
        return
    try:
        number = float(field)
        is_number = field.strip() == field and not field.startswith("'")
    except ValueError:
        is_number = False
    if is_number:
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            fault(f"{sheet}!{where}: {value!r} is no number, the table has {field}")
        elif value != number:
            fault(f"{sheet}!{where}: {value!r}, the table has {field}")
        return
    if value != unguarded(field):
        fault(f"{sheet}!{where}: {value!r}, the table has {field!r}")


def rows_of(ws):
    return [list(r) for r in ws.iter_rows()]


def compare(book, name, table, figures):
    """The sheet holds the table; the columns named in figures show one decimal."""
    if name not in book.sheetnames:
        fault(f"no sheet {name}")
        return None
    ws = book[name]
    rows = rows_of(ws)
    if len(rows) != len(table):
        fault(f"{name}: {len(rows)} rows, the table has {len(table)}")
    header = table[0]
    width = max((len(r) for r in table), default=0)
    if ws.max_column != width:
        fault(f"{name}: {ws.max_column} columns, the table has {width}")
    for r, (cells, fields) in enumerate(zip(rows, table)):
        padded = list(cells) + [None] * (len(fields) - len(cells))
        for c, field in enumerate(fields):
            cell = padded[c]
            where = f"{openpyxl.utils.get_column_letter(c + 1)}{r + 1}"
            if cell is None:
                if field != "":
                    fault(f"{name}!{where}: missing, the table has {field!r}")
                continue
            same_cell(name, where, cell, field)
            if r > 0 and header[c] in figures and isinstance(cell.value, float):
                if cell.number_format != FIGURE:
                    fault(f"{name}!{where}: number format {cell.number_format!r}")
    if ws.freeze_panes != "A2":
        fault(f"{name}: frozen at {ws.freeze_panes!r}, not below the header")
    for c, title in enumerate(header):
        letter = openpyxl.utils.get_column_letter(c + 1)
        dim = ws.column_dimensions[letter].width
        if dim is None or dim < min(len(title), 40):
            fault(f"{name}: column {letter} ({title}) {dim} wide")
    return ws


def check(book_path, summary_path, records_path, team_path, person):
    book = openpyxl.load_workbook(book_path)
    expected = ["Сводка", "Записи", "Коллектив"] + (["Диаграмма"] if person else [])
    if book.sheetnames != expected:
        fault(f"sheets {book.sheetnames}, not {expected}")
    if book.properties.creator != "KORVEL.360":
        fault(f"written by {book.properties.creator!r}")
    if book.properties.created != datetime.datetime(2000, 1, 1):
        fault(f"created {book.properties.created!r}")

    summary = read_csv(summary_path)
    ws = compare(book, "Сводка", summary, {"Среднее", "Стандартное отклонение"})
    if ws is not None:
        last = openpyxl.utils.get_column_letter(len(summary[0]))
        if ws.auto_filter.ref != f"A1:{last}{len(summary)}":
            fault(f"Сводка: autofilter {ws.auto_filter.ref!r}")

    records = read_csv(records_path)
    ws = compare(book, "Записи", records, set())
    if ws is not None and records[0][-1] != "Повтор":
        fault("Записи: the records table has no Повтор column")

    team = read_csv(team_path)
    competencies = set(team[0][3:])
    ws = compare(book, "Коллектив", team, competencies)
    if ws is not None:
        scales = [
            (str(cf.sqref), rule)
            for cf in ws.conditional_formatting
            for rule in cf.rules
            if rule.type == "colorScale"
        ]
        people = len(team) - 3
        want = f"D2:{openpyxl.utils.get_column_letter(len(team[0]))}{people + 1}"
        if len(scales) != 1 or scales[0][0] != want or len(scales[0][1].colorScale.cfvo) != 3:
            fault(f"Коллектив: colour scales {[s for s, _ in scales]}, not one of three colours over {want}")

    if person:
        check_chart(book, summary, person)


def check_chart(book, summary, person):
    if "Диаграмма" not in book.sheetnames:
        return
    ws = book["Диаграмма"]
    mine = [r for r in summary[1:] if r[0] == person]
    groups = []
    for r in mine:
        if r[2] not in groups:
            groups.append(r[2])
    rows = rows_of(ws)
    header = [c.value for c in rows[0]]
    if header != ["Компетенция"] + groups:
        fault(f"Диаграмма: header {header}, the person's groups are {groups}")
    names = [row[0].value for row in rows[1:]]
    titles = []
    for r in mine:
        if r[4] not in titles:
            titles.append(r[4])
    for t in titles:
        if t not in names:
            fault(f"Диаграмма: no row of {t}")
    for r in mine:
        row = names.index(r[4]) + 1 if r[4] in names else None
        if row is None:
            continue
        cell = rows[row][1 + groups.index(r[2])]
        same_cell("Диаграмма", cell.coordinate, cell, r[6])
    charts = ws._charts
    if len(charts) != 1:
        fault(f"Диаграмма: {len(charts)} charts")
        return
    chart = charts[0]
    if chart.tagname != "radarChart":
        fault(f"Диаграмма: a {chart.tagname}, not a radar chart")
    if len(chart.series) != len(groups):
        fault(f"Диаграмма: {len(chart.series)} series for {len(groups)} groups")
    last = len(rows)
    for i, s in enumerate(chart.series):
        col = openpyxl.utils.get_column_letter(2 + i)
        cat = s.cat.strRef.f if s.cat.strRef is not None else s.cat.numRef.f
        if cat.replace("'", "") != f"Диаграмма!$A$2:$A${last}":
            fault(f"Диаграмма: series {i} categories {cat}")
        if s.val.numRef.f.replace("'", "") != f"Диаграмма!${col}$2:${col}${last}":
            fault(f"Диаграмма: series {i} values {s.val.numRef.f}")
        if s.tx.strRef.f.replace("'", "") != f"Диаграмма!${col}$1":
            fault(f"Диаграмма: series {i} name {s.tx.strRef.f}")


def dump(book_path):
    book = openpyxl.load_workbook(book_path)
    out = {"sheets": book.sheetnames, "creator": book.properties.creator,
           "created": str(book.properties.created)}
    for ws in book.worksheets:
        out[ws.title] = [[(c.value, c.number_format) for c in row] for row in ws.iter_rows()]
        out[ws.title + " frozen"] = ws.freeze_panes
        out[ws.title + " filter"] = ws.auto_filter.ref
        out[ws.title + " charts"] = [
            [(s.val.numRef.f, s.tx.strRef.f) for s in chart.series] for chart in ws._charts
        ]
    json.dump(out, sys.stdout, ensure_ascii=False, indent=0, default=str)


def main(argv):
    if len(argv) >= 3 and argv[1] == "dump":
        dump(argv[2])
        return 0
    if len(argv) in (6, 7) and argv[1] == "check":
        check(*argv[2:6], argv[6] if len(argv) == 7 else None)
        for f in faults:
            print(f)
        return 1 if faults else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
