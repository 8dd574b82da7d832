#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, and generates
# the dictionary locale that the collation tests use. Runs unattended (as root in CI, else
# through sudo), never asking on standard input.
set -euo pipefail
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets; strace
# kills a conversion at a chosen file deletion in the tests of an interrupted run.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          tcl8.6-dev zlib1g-dev libtirpc-dev libsqlite3-dev libssl-dev sqlite3 python3 locales
          clang libclang-rt-dev strace)
# The locale with a dictionary collation; locale -a lists it as "en_US.utf8".
collation_locale="en_US.UTF-8"
collation_charset="UTF-8"

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" </dev/null
fi

if ! locale -a 2>/dev/null | grep -qix "en_US\.utf-\?8"; then
  line="$collation_locale $collation_charset"
  if grep -qE "^# *$line\$" /etc/locale.gen; then
    $sudo_cmd sed -i -E "s/^# *($line)\$/\\1/" /etc/locale.gen
  elif ! grep -qx "$line" /etc/locale.gen; then
    echo "$line" | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  fi
  $sudo_cmd locale-gen </dev/null
fi
