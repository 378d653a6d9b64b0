#!/usr/bin/env bash
# korvel360-report.exe in a Windows console (Wine's, on a pseudo-terminal)
# shows its Russian messages, its help and its progress as they are, not
# through an 8-bit code page the console does not show.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"
write_records=$(realpath "$1")
command -v script >/dev/null || fail "script is missing (bsdutils)"

unpack_report_tool report-console-run "$write_records"

trap stop_wine EXIT
prepare_prefix

cd "$run"
# What the console showed, without its cursor moves and blanks: Wine's
# console draws a blank now as a blank, now as a move of the cursor.
# The tool's exit status is its other tests' business.
console() {
  { script -qec "$*" /dev/null </dev/null || true; } | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d ' \r\n'
}
on_failure() { echo "the console showed:"; printf '%s\n' "$shown"; }

shown=$(console "wine '$report_exe' --help")
[[ $shown == *Сводкаоценок360градусов* ]] || fail "the help is not shown in Russian"
shown=$(console "wine '$report_exe' missing-folder")
[[ $shown == *missing-folderнеявляетсяпапкой* ]] || fail "the usage error is not shown in Russian"
shown=$(console "wine '$report_exe' records")
[[ $shown == *Чтениезаписей:* ]] || fail "no progress is shown in Russian"
[[ $shown == *Файлов:*прочитанозаписей:* ]] || fail "the last line is not shown in Russian"
echo "wine report console: passed"
