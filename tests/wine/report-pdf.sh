#!/usr/bin/env bash
# korvel360-report.exe from the Windows zip under Wine writes a PDF report
# whose text reads back: the people's Cyrillic names and the competency names
# (as the Linux build names them) come out of pdftotext. Once on the platform
# the tool picks itself; once on the offscreen one, whose font database on
# Windows is empty; and once on a Windows with no font at all (a prefix of
# its own that sees none of this machine's fonts). In the last two only the
# fonts of the zip can give the report any text.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"
write_records=$(realpath "$1")
linux_report=$(realpath "$2")
command -v pdftotext >/dev/null || fail "pdftotext is missing (poppler-utils; scripts/install-deps.sh installs it)"

subjects=("Петрова Анна Сергеевна" "Кузнецов Илья")

unpack_report_tool report-pdf-run "$write_records"

cd "$run"
XDG_CONFIG_HOME=$run/config "$linux_report" --summary-csv linux-summary.csv records 2>/dev/null ||
  fail "the Linux korvel360-report failed"
# The fifth column, past the header: no competency name holds a comma.
mapfile -t competencies < <(tail -n +2 linux-summary.csv | cut -d, -f5 | sort -u)
((${#competencies[@]} == 16)) || fail "expected 16 competency names in the Linux summary, found ${#competencies[@]}"

trap stop_wine EXIT
prepare_prefix

# Wine hands a Windows program no QT_ variable of the Unix side unless it is
# spelt WINEQT_.
check_pdf() { # label, then what goes before wine
  local label=$1 status=0
  shift
  env "$@" wine "$report_exe" --pdf "$label.pdf" records >"$label.log" 2>&1 || status=$?
  [[ $status -eq 0 ]] || { cat "$label.log" >&2; fail "$label: korvel360-report.exe ended with status $status"; }
  # In drawing order, each line's text as one, and line ends as blanks, so
  # that a name wrapped over two lines still reads whole.
  pdftotext -raw -enc UTF-8 "$label.pdf" - | tr -s '[:space:]' ' ' >"$label.txt" ||
    fail "$label: pdftotext could not read the report"
  local name missing=()
  for name in "${subjects[@]}" "${competencies[@]}"; do
    grep -qF -- "$name" "$label.txt" || missing+=("$name")
  done
  if ((${#missing[@]})); then
    echo "$label: text of the report: $(head -c 300 "$label.txt")" >&2
    cat "$label.log" >&2
    fail "$label: the report's text lacks ${#missing[@]} names, among them «${missing[0]}»"
  fi
}
check_pdf default
check_pdf offscreen WINEQT_QPA_PLATFORM=offscreen
stop_wine

# Wine lists the fonts fontconfig gives it when it makes a prefix, and keeps
# that list in the prefix: this one is made, and always run, with none.
cat >"$run/no-fonts.conf" <<XML
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$run/fontconfig-cache</cachedir></fontconfig>
XML
export FONTCONFIG_FILE=$run/no-fonts.conf WINEPREFIX=$work/wineprefix-no-fonts
prepare_prefix
check_pdf no-fonts
echo "wine report pdf: passed"
