#!/usr/bin/env bash
# demo.sh: converts the sample 6.1 repository with stratmig, from a fresh checkout.
#
# Builds what the run needs when it is not built (the packages the build needs are installed
# first when missing, scripts/setup.sh), writes the sample (sample61) into a new temporary
# directory, and runs stratmig there beside the stand-in server (scripts/with-services.sh),
# whose state file is in that directory too: the database in its "database" directory, the
# password given with -P (else stratmig asks for it). Then it prints where stratmig's output
# (both its streams), the database file and the converted repository are, the line
# "demo=<directory>" (a reader pastes it into a shell for the README's examples) and
# stratmig's status, and ends with that status. A failed run leaves its partly filled database;
# the next demo makes everything afresh in another directory.
#
# The build is $BUILD_DIR (default build/demo, a Release build without the tests), with the
# set-up's and the build's output in demo-build.log there, and the demo's directory in
# demo-directory there (what the README's examples read, so that they take this checkout's
# demo and not the newest one of another account); the temporary directory is made under
# ${TMPDIR:-/tmp}.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build/demo}
programs=(stratmig sample61 zqservices dbinit dberase)
database_name=sample
# The password of the new database's DBA user: a demo needs no secret.
password=demo

# Installs what is missing, configures a new build and builds the programs. Run with its output
# in the log (set -e does not hold inside it there: each step says when to stop).
build_programs() {
  if ! command -v cmake >/dev/null 2>&1 || ! command -v ninja >/dev/null 2>&1 ||
     [ ! -f "$build/CMakeCache.txt" ]; then
    "$top/scripts/setup.sh" || return
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATMIG_TESTS=OFF || return
  fi
  cmake --build "$build" --target "${programs[@]}"
}
# The set-up and the build show one line; their output is printed only when they fail.
mkdir -p "$build"
build_log=$build/demo-build.log
echo "building ${programs[*]} in $build (output in $build_log)"
if ! build_programs >"$build_log" 2>&1; then
  cat "$build_log"
  echo "the build failed; its output is in $build_log" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/stratmig-demo.XXXXXX")
repository=$work/sample61
mkdir -p "$work/database"
mkdir -m 700 "$work/services"
"$build/bin/sample61" "$repository"

printf '%s\n' "$work" > "$build/demo-directory"

# stratmig's standard output and standard error are kept whole in its log, in the order it
# wrote them; its table lines (one line a table) are not shown but counted at the end.
output_log=$work/stratmig.log
table_lines='^(Restoring|Converting) table '
set +e
ZQ_HOME=${ZQ_HOME:-$top/home} ZQSERVICES="$build/bin/zqservices" \
  ZQ_services_state="$work/services/definitions;PW" \
  "$top/scripts/with-services.sh" "$build/bin/stratmig" -d "$work/database" -P "$password" \
  "$database_name" "$repository" 2>&1 | tee "$output_log" | grep --line-buffered -Ev "$table_lines"
status=${PIPESTATUS[0]}
set -e

echo
echo "($(grep -Ec "$table_lines" "$output_log") table lines not shown)"
echo "stratmig's output:     $output_log"
echo "database file:         $work/database/$database_name.db"
echo "converted repository:  $repository"
# The demo's directory as a shell assignment, for the README's examples.
echo "demo=$work"
echo "stratmig status:       $status"
exit "$status"
