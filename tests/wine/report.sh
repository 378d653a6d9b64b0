#!/usr/bin/env bash
# korvel360-report.exe from the Windows zip under Wine, on a folder of records
# written by the Linux build: its CSV tables byte for byte those of the Linux
# korvel360-report.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"
write_records=$(realpath "$1")
linux_report=$(realpath "$2")

unpack_report_tool report-run "$write_records"

trap stop_wine EXIT
prepare_prefix

cd "$run"
XDG_CONFIG_HOME=$run/config "$linux_report" --records-csv linux-records.csv --summary-csv linux-summary.csv records ||
  fail "the Linux korvel360-report failed"
status=0
wine "$report_exe" --records-csv windows-records.csv --summary-csv windows-summary.csv records \
  >windows-report.log 2>&1 || status=$?
[[ $status -eq 0 ]] || { cat windows-report.log >&2; fail "korvel360-report.exe ended with status $status"; }
for table in records summary; do
  [[ -s linux-$table.csv ]] || fail "the Linux tool wrote no $table table"
  cmp "linux-$table.csv" "windows-$table.csv" || fail "the $table tables differ between Linux and Windows"
done
echo "wine report csv: passed"
