#!/usr/bin/env bash
# The grouping of scripts/sweep: findings that differ only in N make one line
# with the indexes as ranges, in the order first met, with the first finding
# in full; lines that are no findings are left out.
#   sweep_group_test.sh SWEEP
set -uo pipefail
sweep=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
t=$'\t'
{
  echo "plan${t}read-dtcs${t}40"
  for n in 7 1 2 3 10 11 5; do
    echo "finding${t}read-dtcs${t}silence${t}$n${t}01 68 $n${t}codes shows \"No Trouble Codes Detected\"${t}stored 0,0"
  done
  echo "case${t}read-dtcs${t}silence${t}1"
  echo "finding${t}connect${t}closed${t}4${t}01 02${t}Retry with nothing answering: no dialog${t}"
  echo "finding${t}read-dtcs${t}closed${t}3${t}01 68 3${t}codes shows \"No Trouble Codes Detected\"${t}stored 0,0"
} >"$work/findings.tsv"
out=$("$sweep" --group "$work/findings.tsv")
want="read-dtcs  silence  N=1-3,5,7,10-11  codes shows \"No Trouble Codes Detected\"
    e.g. N=7 request 01 68 7: stored 0,0
connect  closed  N=4  Retry with nothing answering: no dialog
    e.g. N=4 request 01 02
read-dtcs  closed  N=3  codes shows \"No Trouble Codes Detected\"
    e.g. N=3 request 01 68 3: stored 0,0
9 finding(s) in 3 group(s)"
if [ "$out" != "$want" ]; then
  echo "FAIL: scripts/sweep --group printed"; echo "$out"; echo "instead of"; echo "$want"
  exit 1
fi
echo "ok   grouping"
