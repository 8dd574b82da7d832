#!/usr/bin/env bash
# demo.sh: converts the sample 6.1 repository with stratmig, from a fresh checkout.
#
# Builds what the run needs when it is not built (the packages the build needs are installed
# first when missing, scripts/setup.sh), writes the sample (sample61) into a new temporary
# directory, and runs stratmig there beside the stand-in server (scripts/with-services.sh),
# whose state file is in that directory too: the database in its "database" directory, the
# password given with -P (else stratmig asks for it). Then it prints where the database file
# and the converted repository are, the line "demo=<directory>" (a reader pastes it into a
# shell for the README's examples) and stratmig's status, and ends with that status. A failed
# run leaves its partly filled database; the next demo makes everything afresh in another
# directory.
#
# The build is $BUILD_DIR (default build/demo, a Release build without the tests); the
# temporary directory is made under ${TMPDIR:-/tmp}.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build/demo}
programs=(stratmig sample61 zqservices dbinit dberase)
database_name=sample
# The password of the new database's DBA user: a demo needs no secret.
password=demo

if ! command -v cmake >/dev/null 2>&1 || ! command -v ninja >/dev/null 2>&1; then
  "$top/scripts/setup.sh"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATMIG_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target "${programs[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/stratmig-demo.XXXXXX")
repository=$work/sample61
mkdir -p "$work/database"
mkdir -m 700 "$work/services"
"$build/bin/sample61" "$repository"

set +e
ZQ_HOME=${ZQ_HOME:-$top/home} ZQSERVICES="$build/bin/zqservices" \
  ZQ_services_state="$work/services/definitions;PW" \
  "$top/scripts/with-services.sh" "$build/bin/stratmig" -d "$work/database" -P "$password" \
  "$database_name" "$repository"
status=$?
set -e

echo
echo "database file:         $work/database/$database_name.db"
echo "converted repository:  $repository"
# The demo's directory as a shell assignment, for the README's examples.
echo "demo=$work"
echo "stratmig status:       $status"
exit "$status"
