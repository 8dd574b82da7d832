#!/usr/bin/env bash
# Tests of scripts/with-services.sh with the zqservices of this build ($ZQSERVICES): the command
# runs while the stand-in holds its broker port, with ZQ_brokerport set, and its status is the
# script's, also after a signal to the script's process group; a stand-in that ends or is not
# ready in time has its log printed, the command does not run and the status is 1. Runs on one
# state file at once share one stand-in, which a signal to one run's group does not reach and
# which the last of them stops, whichever ends first; a run with other settings is refused; a
# job that the command leaves behind keeps no lock from the next run.
# Every stand-in here is bounded by the script's own time-outs.
set -u
script=$1
work=$(mktemp -d)
# A job that a command of case 9 left behind, ended by its pid.
left_job=
trap '[ -n "$left_job" ] && kill "$left_job" 2>/dev/null; rm -rf "$work"' EXIT
export ZQ_services_state=$work/state/definitions
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Whether a UDP port of 127.0.0.1 is taken.
port_taken() {
  python3 - "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(0)
sys.exit(1)
PY
}
export -f port_taken

# 1. The command runs beside a serving stand-in and its status passes through.
bash "$script" bash -c '
  port=${ZQ_brokerport%;PW}
  [ "$port" != "$ZQ_brokerport" ] || exit 10
  [ "$port" -gt 0 ] || exit 11
  port_taken "$port" || exit 12
  echo "$port" > "'"$work"'/port"
  exit 3' > "$work/out1" 2>&1
status=$?
[ "$status" -eq 3 ] || fail "command status: $status, $(cat "$work/out1")"
if [ -s "$work/port" ]; then
  port_taken "$(cat "$work/port")" && fail "the stand-in still holds its port after the script"
else
  fail "the command did not run"
fi
[ -f "$work/state/definitions.lock" ] || fail "the stand-in did not use ZQ_services_state"
for file in definitions.share definitions.serving; do
  [ "$(stat -c %a "$work/state/$file" 2>/dev/null)" = 600 ] || fail "$file is not a 0600 file beside the state"
done

# 2. A stand-in that is not ready in time.
printf '#!/bin/sh\necho still starting\nexec sleep 60\n' > "$work/slow"
chmod +x "$work/slow"
ZQSERVICES=$work/slow ZQSERVICES_READY_SECONDS=1 bash "$script" touch "$work/ran2" > "$work/out2" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "slow stand-in: status $status"
[ -e "$work/ran2" ] && fail "slow stand-in: the command ran"
grep -q "still starting" "$work/out2" || fail "slow stand-in: its log was not printed"

# 3. A stand-in that ends at once.
printf '#!/bin/sh\necho cannot start >&2\nexit 1\n' > "$work/broken"
chmod +x "$work/broken"
ZQSERVICES=$work/broken bash "$script" touch "$work/ran3" > "$work/out3" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "ended stand-in: status $status"
[ -e "$work/ran3" ] && fail "ended stand-in: the command ran"
grep -q "cannot start" "$work/out3" || fail "ended stand-in: its log was not printed"

# 4. No command.
bash "$script" > /dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "no command: status $status"

# 5. A SIGTERM to the script's process group while the command runs, as a terminal sends its
# signals: the script waits for the command and ends with the command's own status.
setsid bash "$script" bash -c 'trap "exit 7" TERM; touch "'"$work"'/started5"; sleep 20 & wait' \
  > "$work/out5" 2>&1 &
leader=$!
for _ in $(seq 100); do [ -e "$work/started5" ] && break; sleep 0.1; done
[ -e "$work/started5" ] || fail "signal: the command did not start"
kill -TERM -- "-$leader" 2>/dev/null
wait "$leader"
status=$?
[ "$status" -eq 7 ] || fail "signal: status $status instead of the command's 7, $(cat "$work/out5")"

# Waits up to 10 s for a file to appear.
await() {
  for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
# Whether a stand-in serves the state file (holds its lock).
state_served() {
  ! flock -n "$ZQ_services_state.lock" true
}

# 6. Two runs at once share one stand-in. A hang-up of the second run's terminal (SIGHUP to its
# process group) ends its command only; the second run's end leaves the stand-in serving the
# first.
setsid bash "$script" bash -c 'echo "$ZQ_brokerport" > "'"$work"'/port6a"
  until [ -e "'"$work"'/go6" ]; do sleep 0.1; done
  port_taken "${ZQ_brokerport%;PW}" || exit 12' > "$work/out6a" 2>&1 &
first=$!
await "$work/port6a" || fail "shared: the first command did not start"
setsid bash "$script" bash -c 'trap "exit 5" HUP; echo "$ZQ_brokerport" > "'"$work"'/port6b"; sleep 20 & wait' \
  > "$work/out6b" 2>&1 &
second=$!
await "$work/port6b" || fail "shared: the second command did not start, $(cat "$work/out6b")"
[ "$(cat "$work/port6a" 2>/dev/null)" = "$(cat "$work/port6b" 2>/dev/null)" ] ||
  fail "shared: two stand-ins, ports $(cat "$work/port6a" 2>/dev/null) and $(cat "$work/port6b" 2>/dev/null)"
kill -HUP -- "-$second" 2>/dev/null
wait "$second"
status=$?
[ "$status" -eq 5 ] || fail "shared: the second run's status $status, $(cat "$work/out6b")"
state_served || fail "shared: the second run's end stopped the stand-in the first uses"
touch "$work/go6"
wait "$first"
status=$?
[ "$status" -eq 0 ] || fail "shared: the first run's status $status, $(cat "$work/out6a")"
state_served && fail "shared: the stand-in still serves after both runs"

# 7. The run that started the stand-in ends first: the other one, still using it, stops it.
bash "$script" bash -c 'echo "$ZQ_brokerport" > "'"$work"'/port7a"
  until [ -e "'"$work"'/port7b" ]; do sleep 0.1; done' > "$work/out7a" 2>&1 &
first=$!
await "$work/port7a" || fail "starter first: the first command did not start"
bash "$script" bash -c 'echo "$ZQ_brokerport" > "'"$work"'/port7b"
  until [ -e "'"$work"'/done7" ]; do sleep 0.1; done
  port_taken "${ZQ_brokerport%;PW}" || exit 12' > "$work/out7b" 2>&1 &
second=$!
wait "$first"
status=$?
[ "$status" -eq 0 ] || fail "starter first: the first run's status $status, $(cat "$work/out7a")"
touch "$work/done7"
wait "$second"
status=$?
[ "$status" -eq 0 ] || fail "starter first: the second run's status $status, $(cat "$work/out7b")"
[ "$(cat "$work/port7a" 2>/dev/null)" = "$(cat "$work/port7b" 2>/dev/null)" ] || fail "starter first: two stand-ins"
state_served && fail "starter first: the stand-in still serves after both runs"

# 8. A run with other settings than the serving stand-in's is refused; the first goes on.
bash "$script" bash -c 'touch "'"$work"'/started8"; until [ -e "'"$work"'/go8" ]; do sleep 0.1; done
  port_taken "${ZQ_brokerport%;PW}" || exit 12' > "$work/out8a" 2>&1 &
first=$!
await "$work/started8" || fail "other settings: the first command did not start"
ZQ_orb_timeout=12345 bash "$script" touch "$work/ran8" > "$work/out8b" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "other settings: status $status"
[ -e "$work/ran8" ] && fail "other settings: the command ran"
grep -q "runs with other settings" "$work/out8b" || fail "other settings: no message, $(cat "$work/out8b")"
touch "$work/go8"
wait "$first"
status=$?
[ "$status" -eq 0 ] || fail "other settings: the first run's status $status, $(cat "$work/out8a")"

# 9. A background job that the command leaves behind holds none of the runs' locks: the next
# run on the state file, while the job still lives, ends 0 (bounded: a run that waits for a
# lock the job kept is ended), and the stand-in is stopped after it.
bash "$script" bash -c 'sleep 300 </dev/null >/dev/null 2>&1 & echo $! > "'"$work"'/job9"' > "$work/out9a" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "left job: the first run's status $status, $(cat "$work/out9a")"
left_job=$(cat "$work/job9" 2>/dev/null)
[ -n "$left_job" ] || fail "left job: the command started no job"
timeout -k 5 15 bash "$script" true > "$work/out9b" 2>&1
status=$?
[ -n "$left_job" ] && kill "$left_job" 2>/dev/null
left_job=
[ "$status" -eq 0 ] || fail "left job: the next run's status $status (124 or 137: it waited on a lock the job kept), $(cat "$work/out9b")"
if state_served; then
  fail "left job: the stand-in still serves after the runs"
  read -r standin _ < "$ZQ_services_state.serving" && kill "$standin" 2>/dev/null
fi

echo "with-services.sh: $failures failed checks"
[ "$failures" -eq 0 ]
