#!/usr/bin/env bash
# A deliberate crash, on the main thread and on a child thread, from a program folder whose path
# holds spaces: the dump writer gets the program, process, thread and address and writes a
# stack report naming the crashing function, the report program gets "--duration N --source
# Record", and the process dies of SIGSEGV. Without the report program the report is still
# written and the absence told; without the dump writer nothing hangs and no report program is
# started.
#   crash_test.sh CRASH_PROBE DUMPER BIN_DIR
set -uo pipefail
probe_src="$1"; dumper_src="$2"; bin_dir="$3"
work="$(mktemp -d)"
folder="$work/Program Files/Tarvoli Recorder"
mkdir -p "$folder"
cp "$probe_src" "$folder/crash_probe"
cp "$dumper_src" "$folder/VelRecorderDumper"
# The report program stands in for the outside one: it notes how it was started.
cat >"$folder/Brakwell" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >>"$work/report-program.txt"
STUB
chmod +x "$folder/Brakwell"
export LD_LIBRARY_PATH="$bin_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
logs="${XDG_CACHE_HOME:-$HOME/.cache}/Tarvoli/Recorder/OrvaneLogs"
passed=0
fail() { echo "FAIL: $*"; [ -n "${report:-}" ] && cat "$report"; exit 1; }

for where in main thread; do
    rm -f "$work/report-program.txt"
    rm -f "$logs"/crash_*.txt
    timeout 120 "$folder/crash_probe" "$where" >"$work/probe.log" 2>&1
    rc=$?
    [ "$rc" -eq 139 ] || fail "$where: exit status $rc, expected death by SIGSEGV (139)"
    report="$(ls "$logs"/crash_*.txt 2>/dev/null | head -n1)"
    [ -n "$report" ] || fail "$where: no stack report in $logs"
    grep -q "^Crash of $folder/crash_probe\$" "$report" || fail "$where: report names another program"
    grep -Eq "^process [0-9]+, thread [0-9]+, address 0x0\$" "$report" || fail "$where: process, thread or address missing"
    crashed_tid="$(sed -n 's/^process [0-9]*, thread \([0-9]*\),.*/\1/p' "$report")"
    grep -q "^Thread $crashed_tid (crashed):" "$report" || fail "$where: the crashed thread's stack is not marked"
    # The crashed thread's stack reaches the function that faulted.
    awk -v t="Thread $crashed_tid (crashed):" '$0 == t {on=1; next} /^Thread / {on=0} on' "$report" \
        | grep -q "deliberateCrashInProbe" || fail "$where: the crashed thread's stack does not name the crashing function"
    if [ "$where" = thread ]; then
        [ "$(grep -c '^Thread ' "$report")" -ge 2 ] || fail "thread: only one thread in the report"
    fi
    # Started while the dump writer ran; it may still be writing its line.
    for _ in $(seq 100); do [ -s "$work/report-program.txt" ] && break; sleep 0.1; done
    grep -Eq '^--duration [0-9]+ --source Record$' "$work/report-program.txt" \
        || fail "$where: report program started with: $(cat "$work/report-program.txt" 2>/dev/null)"
    echo "ok   crash on the ${where/thread/child} thread: report, report program, SIGSEGV"
    passed=$((passed + 1))
done

# Without the report program the stack report is still written, and its absence is told.
mv "$folder/Brakwell" "$work/Brakwell"
rm -f "$logs"/crash_*.txt
timeout 120 "$folder/crash_probe" main >"$work/probe.log" 2>&1
rc=$?
[ "$rc" -eq 139 ] || fail "without the report program: exit status $rc, expected 139"
ls "$logs"/crash_*.txt >/dev/null 2>&1 || fail "without the report program no stack report was written"
grep -qF "[Crash] no crash-report program at: $folder/Brakwell" "$work/probe.log" \
    || fail "the missing report program was not told: $(cat "$work/probe.log")"
echo "ok   without the report program the stack report is written and the absence told"
passed=$((passed + 1))
mv "$work/Brakwell" "$folder/Brakwell"

rm -f "$folder/VelRecorderDumper" "$work/report-program.txt" "$logs"/crash_*.txt
report=""
timeout 60 "$folder/crash_probe" main >"$work/probe.log" 2>&1
rc=$?
[ "$rc" -eq 139 ] || fail "without the dump writer: exit status $rc, expected 139 (124 means it hung)"
[ ! -e "$work/report-program.txt" ] || fail "without the dump writer the report program was started"
ls "$logs"/crash_*.txt >/dev/null 2>&1 && fail "a report appeared without the dump writer"
echo "ok   without the dump writer the process dies at once and starts nothing"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
rm -rf "$work"
