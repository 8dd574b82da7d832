#!/usr/bin/env bash
# with-services.sh COMMAND...: runs COMMAND with the stand-in server zqservices (the tool
# family's broker, name server and lock manager on 127.0.0.1) running beside it.
#
# One stand-in serves one state file (ZQ_services_state, default
# ~/.local/state/zqservices/definitions, as the stand-in itself resolves it: zqservices
# --state-file), and the runs of this script on that state file share it, so that two
# conversions of two repositories by one user run at once and every definition stays in the
# one file. A run that finds no stand-in serving the state file starts one on a free broker
# port, in a session of its own (a Ctrl-C or a hang-up of one run's terminal does not reach
# it), with its output in a temporary log; a run that finds one serving uses it. Once the
# stand-in is ready, COMMAND runs with ZQ_brokerport set to its port (mode PW, so the
# installation file does not override it). When COMMAND has ended, the last run that used the
# stand-in stops it with SIGTERM (SIGKILL when it has not ended within 10 s); a run whose
# stand-in another run still uses leaves it serving. The script ends with COMMAND's status.
#
# A SIGINT, SIGTERM or SIGHUP while COMMAND runs (a Ctrl-C reaches the command too) does not
# end the script early: it still waits for COMMAND, leaves the stand-in as above and ends with
# COMMAND's status, 128 + the signal's number for a command that the signal ended. A stand-in
# that ends, or is not ready within ZQSERVICES_READY_SECONDS (default 10), has its log printed;
# the script then ends with 1 and COMMAND does not run.
#
# Beside the state file lie the runs' two files: "<state>.share", locked by a run while it
# starts or joins the stand-in and while it leaves it, and "<state>.serving", the serving
# stand-in's pid, broker port, settings and log, on which every run that uses the stand-in
# holds a shared lock until it leaves. A run uses only a stand-in started with its own
# settings (the program, HOME and the ZQ_ variables of the environment); another one ends the
# run with 1 and a message. Where the stand-in names no state file, or the state file's
# directory is not the user's alone, nothing is shared: the run starts a stand-in of its own,
# which refuses a state file that another one serves.
#
# The program is $ZQSERVICES, else build/plain/bin/zqservices, build/test/bin/zqservices or
# build/demo/bin/zqservices of this checkout, else bin/zqservices beside this script's directory
# (where cmake --install puts both). ZQ_HOME defaults to the home/ there.
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  echo "usage: with-services.sh COMMAND [ARGUMENT...]" >&2
  exit 2
fi
program=${ZQSERVICES:-}
if [ -z "$program" ]; then
  for build in build/plain build/test build/demo .; do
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

pid=           # the stand-in this run uses
port=
log=
own=0          # 1 when this run started it: it is then this script's child
state=         # the state file, when the runs on it share its stand-in
share_fd=
serving_fd=

# The state file the stand-in would serve, as it resolves the setting itself; empty when the
# program does not say.
state_file() {
  local line
  line=$(timeout "$ready_seconds" "$program" --state-file </dev/null 2>/dev/null | head -n 1)
  case $line in
    "zqservices: state file /"*) printf '%s\n' "${line#zqservices: state file }" ;;
  esac
}

# Whether directory (made when missing, mode 0700 as the stand-in makes it) is a real
# directory of this user that no one else may write into.
private_directory() {
  [ -d "$1" ] || (umask 077 && mkdir -p -- "$1") || return 1
  [ ! -L "$1" ] && [ -O "$1" ] || return 1
  local mode
  mode=$(stat -c %a -- "$1") || return 1
  [ $((8#$mode & 8#022)) -eq 0 ]
}

# The settings a shared stand-in must have been started with.
settings_digest() {
  {
    realpath -- "$program"
    printf '%s\n' "${HOME:-}"
    env | grep -E '^(ZQ_|ZorquelUserEnv=)' | LC_ALL=C sort
  } | sha256sum | cut -d ' ' -f 1
}

# Whether process $1 serves the state file: it holds the state's lock file open (a process
# that ended, waited for or not, holds nothing).
serves_state() {
  local lock fd
  case $1 in '' | *[!0-9]*) return 1 ;; esac
  lock=$(realpath -e -- "$state.lock" 2>/dev/null) || return 1
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink -- "$fd" 2>/dev/null)" = "$lock" ] && return 0
  done
  return 1
}

# Whether the stand-in this run uses still runs.
services_running() {
  if [ "$own" -eq 1 ]; then
    kill -0 "$pid" 2>/dev/null
  else
    serves_state "$pid"
  fi
}

# Stops the stand-in (SIGTERM, then SIGKILL when it has not ended in time); its status, or for
# a stand-in another run started, 0 when it ended on SIGTERM or had ended before.
stop_services() {
  services_running && kill -TERM "$pid" 2>/dev/null
  local n=0
  while services_running && [ "$n" -lt "$stop_steps" ]; do
    sleep "$step"
    n=$((n + 1))
  done
  services_running && kill -KILL "$pid" 2>/dev/null
  if [ "$own" -eq 1 ]; then
    wait "$pid"
  else
    [ "$n" -lt "$stop_steps" ]
  fi
}

# Starts a stand-in and waits until it is ready: 0 with pid and port set, or 1 after its log
# was printed (a stand-in that did not become ready is stopped).
start_services() {
  log=$(mktemp "${TMPDIR:-/tmp}/zqservices.XXXXXX") || return 1
  if [ -n "$share_fd" ]; then
    setsid "$program" -ZQ_brokerport=0 </dev/null >"$log" 2>&1 {share_fd}>&- &
  else
    setsid "$program" -ZQ_brokerport=0 </dev/null >"$log" 2>&1 &
  fi
  pid=$!
  own=1
  local line deadline=$((SECONDS + ready_seconds))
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
  [ -n "$port" ] && return 0
  stop_services >/dev/null 2>&1
  echo "with-services.sh: zqservices did not become ready; its log:" >&2
  cat "$log" >&2
  rm -f "$log"
  pid=
  own=0
  return 1
}

# Takes the state file's share lock, holding its descriptor in share_fd: 0, or 1 when the
# runs cannot share (nothing is then shared).
lock_share() {
  [ -n "$state" ] && private_directory "$(dirname -- "$state")" || return 1
  [ ! -L "$state.share" ] && [ ! -L "$state.serving" ] || return 1
  local mask
  mask=$(umask)
  umask 077
  exec {share_fd}>>"$state.share"
  : >>"$state.serving"
  umask "$mask"
  [ -n "$share_fd" ] && flock -x "$share_fd"
}

# With the share lock held: uses the stand-in that serves the state file, or starts one and
# records it; then holds a shared lock on the record. 0, or 1 after a message.
join_services() {
  local recorded_pid recorded_port recorded_settings recorded_log
  local settings
  settings=$(settings_digest)
  if [ -s "$state.serving" ] &&
    read -r recorded_pid recorded_port recorded_settings recorded_log <"$state.serving" &&
    serves_state "$recorded_pid"; then
    if [ "$recorded_settings" != "$settings" ]; then
      echo "with-services.sh: the stand-in (pid $recorded_pid) that serves $state runs with other settings" \
        "(program, HOME or ZQ_ variables); run with the same ones, or set ZQ_services_state to another state file" >&2
      return 1
    fi
    pid=$recorded_pid
    port=$recorded_port
    log=$recorded_log
  else
    start_services || return 1
    printf '%s %s %s %s\n' "$pid" "$port" "$settings" "$log" >"$state.serving"
  fi
  exec {serving_fd}<"$state.serving"
  flock -s "$serving_fd"
}

# Ends this run's use of the stand-in: the last run that used it stops it (printing its log
# when it did not end well); the stand-in of a run that shares nothing is always stopped.
# Status 0, or 1 when the stand-in ended badly.
leave_services() {
  local status=0
  if [ -n "$share_fd" ]; then
    flock -x "$share_fd"
    # Another run that still uses the stand-in holds its shared lock on the record.
    if [ -n "$serving_fd" ] && ! flock -n -x "$serving_fd"; then
      pid=
    fi
  fi
  if [ -n "$pid" ]; then
    stop_services
    status=$?
    if [ "$status" -ne 0 ]; then
      echo "with-services.sh: zqservices ended with status $status; its log:" >&2
      cat "$log" >&2
    fi
    rm -f "$log"
    [ -n "$serving_fd" ] && : >"$state.serving"
  fi
  [ -n "$serving_fd" ] && exec {serving_fd}<&-
  [ -n "$share_fd" ] && exec {share_fd}>&-
  serving_fd=
  share_fd=
  pid=
  return "$status"
}

# Before the command runs, a signal ends the script at once, the stand-in left.
trap 'leave_services >/dev/null 2>&1; exit 1' INT TERM HUP

state=$(state_file)
if lock_share; then
  join_services || { leave_services; exit 1; }
  flock -u "$share_fd"
else
  share_fd=
  state=
  start_services || exit 1
fi

# From here on the command's status decides: a signal only lets the command end first.
trap ':' INT TERM HUP
if [ -n "$share_fd" ]; then
  # The runs' locks stay with the script: a process the command leaves behind would hold them.
  ZQ_brokerport="$port;PW" "$@" {share_fd}>&- {serving_fd}<&-
else
  ZQ_brokerport="$port;PW" "$@"
fi
status=$?
leave_services
exit "$status"
