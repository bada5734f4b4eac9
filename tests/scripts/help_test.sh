#!/usr/bin/env bash
# Every script of scripts/ answers -h and --help with its usage (a text that
# names it) and exit 0, and refuses an option it does not know with exit 2
# and a usage line on its standard error; neither installs, configures or
# builds anything (stand-ins for those tools come first on the PATH and fail
# the test when called).
#   help_test.sh SCRIPTS
set -uo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
for tool in cmake ctest make ninja apt-get dpkg-query sudo clang clang++; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH" KX_BUILD_DIR="$work/build" KX_FUZZ_BUILD_DIR="$work/build-fuzz"
fails=0
# ARGS, the exit wanted, the stream to look in and the text it must hold.
cases=(
  "--help|0|out|scripts/NAME"
  "-h|0|out|scripts/NAME"
  "--no-such-option|2|err|usage: scripts/NAME"
)
count=0
for path in "$scripts"/*; do
  [ -f "$path" ] && [ -x "$path" ] || continue
  name=$(basename "$path")
  count=$((count + 1))
  for c in "${cases[@]}"; do
    IFS='|' read -r arg want stream text <<<"$c"
    text=${text//NAME/$name}
    rm -f "$work/called"
    "$path" "$arg" >"$work/out" 2>"$work/err"
    rc=$?
    if [ "$rc" != "$want" ] || ! grep -qF -- "$text" "$work/$stream" || [ -e "$work/called" ]; then
      echo "FAIL: $name $arg: exit $rc (want $want), wanted \"$text\" on std$stream"
      echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
      [ -e "$work/called" ] && { echo "--- it ran:"; cat "$work/called"; }
      fails=1
    else
      echo "ok   $name $arg"
    fi
  done
done
if [ "$count" = 0 ]; then echo "FAIL: no scripts in $scripts"; fails=1; fi
exit $fails
