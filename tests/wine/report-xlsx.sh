#!/usr/bin/env bash
# korvel360-report.exe from the Windows zip under Wine, on a folder of records
# written by the Linux build: its workbook, read back by openpyxl, holds the
# cells of the Linux korvel360-report's, the chart of one person included.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"
write_records=$(realpath "$1")
linux_report=$(realpath "$2")
python=$3
workbook_check=$(realpath "$4")

unpack_report_tool report-xlsx-run "$write_records"

trap stop_wine EXIT
prepare_prefix

cd "$run"
XDG_CONFIG_HOME=$run/config "$linux_report" --summary-csv linux-summary.csv records ||
  fail "the Linux korvel360-report failed"
person=$("$python" -c 'import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig")))
print(rows[1][0] if len(rows) > 1 else "")' linux-summary.csv)
[[ -n $person ]] || fail "the Linux summary table names nobody"
# A Russian name in a Russian folder, as the screen proposes them.
mkdir -p "Результаты"
XDG_CONFIG_HOME=$run/config "$linux_report" --subject "$person" --xlsx linux.xlsx records ||
  fail "the Linux korvel360-report failed on the workbook"
status=0
wine "$report_exe" --subject "$person" --xlsx "Результаты/книга.xlsx" records >windows-report.log 2>&1 || status=$?
[[ $status -eq 0 ]] || { cat windows-report.log >&2; fail "korvel360-report.exe ended with status $status"; }
"$python" "$workbook_check" dump linux.xlsx >linux-cells.json || fail "openpyxl could not read the Linux workbook"
"$python" "$workbook_check" dump "Результаты/книга.xlsx" >windows-cells.json ||
  fail "openpyxl could not read the Windows workbook"
grep -q '"Диаграмма"' linux-cells.json || fail "the Linux workbook has no chart sheet"
cmp linux-cells.json windows-cells.json || {
  diff linux-cells.json windows-cells.json | head -n 20 >&2
  fail "the workbooks' cells differ between Linux and Windows"
}
echo "wine report xlsx: passed"
