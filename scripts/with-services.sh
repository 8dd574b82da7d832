#!/usr/bin/env bash
# with-services.sh COMMAND...: runs COMMAND with the stand-in server zqservices (the tool
# family's broker, name server and lock manager on 127.0.0.1) running beside it.
#
# The stand-in starts on a free broker port with its output in a temporary log; once its ready
# line is there, COMMAND runs with ZQ_brokerport set to that port (mode PW, so the installation
# file does not override it). Then the stand-in is stopped with SIGTERM and waited for, and the
# script ends with COMMAND's status. A SIGINT, SIGTERM or SIGHUP while COMMAND runs (a Ctrl-C
# reaches the command too) does not end the script early: it still waits for COMMAND, stops the
# stand-in and ends with COMMAND's status, 128 + the signal's number for a command that the
# signal ended. A stand-in that ends, or is not ready within
# ZQSERVICES_READY_SECONDS (default 10), has its log printed; the script then ends with 1 and
# COMMAND does not run.
#
# The program is $ZQSERVICES, else build/plain/bin/zqservices or build/test/bin/zqservices of
# this checkout, else bin/zqservices beside this script's directory (where cmake --install puts
# both). ZQ_HOME defaults to the home/ there. The definitions live in the
# stand-in's state file (ZQ_services_state, default ~/.local/state/zqservices/definitions).
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  echo "usage: with-services.sh COMMAND [ARGUMENT...]" >&2
  exit 2
fi
program=${ZQSERVICES:-}
if [ -z "$program" ]; then
  for build in build/plain build/test .; do
    if [ -x "$top/$build/bin/zqservices" ]; then
      program=$top/$build/bin/zqservices
      break
    fi
  done
fi
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "with-services.sh: no zqservices program (build the project, or set ZQSERVICES)" >&2
  exit 1
fi
export ZQ_HOME=${ZQ_HOME:-$top/home}
ready_seconds=${ZQSERVICES_READY_SECONDS:-10}
# Tenths of a second between looks at the stand-in, and how long a stop may take.
step=0.1
stop_steps=100

log=$(mktemp "${TMPDIR:-/tmp}/zqservices.XXXXXX") || exit 1
"$program" -ZQ_brokerport=0 </dev/null >"$log" 2>&1 &
pid=$!

# Stops the stand-in (SIGTERM, then SIGKILL when it has not ended in time); its status.
stop_services() {
  kill -TERM "$pid" 2>/dev/null
  local n=0
  while kill -0 "$pid" 2>/dev/null && [ "$n" -lt "$stop_steps" ]; do
    sleep "$step"
    n=$((n + 1))
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid"
}
# Before the command runs, a signal ends the script at once, the stand-in stopped.
trap 'stop_services >/dev/null 2>&1; rm -f "$log"; exit 1' INT TERM HUP

port=
deadline=$((SECONDS + ready_seconds))
while :; do
  line=$(grep -m 1 '^zqservices: ready: ' "$log")
  if [ -n "$line" ]; then
    port=$(printf '%s\n' "$line" | sed -n 's/^zqservices: ready: broker udp port \([0-9][0-9]*\),.*/\1/p')
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  [ "$SECONDS" -ge "$deadline" ] && break
  sleep "$step"
done
if [ -z "$port" ]; then
  stop_services >/dev/null 2>&1
  echo "with-services.sh: zqservices did not become ready; its log:" >&2
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi

# From here on the command's status decides: a signal only lets the command end first.
trap ':' INT TERM HUP
ZQ_brokerport="$port;PW" "$@"
status=$?
stop_services
services_status=$?
if [ "$services_status" -ne 0 ]; then
  echo "with-services.sh: zqservices ended with status $services_status; its log:" >&2
  cat "$log" >&2
fi
rm -f "$log"
exit "$status"
