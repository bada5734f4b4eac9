#!/usr/bin/env bash
# The counting of scripts/sweep, against a stand-in for the sweep's test
# executable: every case planned must report once; a job that reports fewer
# cases than it was given, or whose process fails, fails the sweep; an index
# at or beyond a command's request count is refused before anything runs;
# an unknown fault shape or command, a shape aimed at a module of another
# form or at a module the command's car has not, or an N or -j JOBS of
# another form, is refused (exit 2, the reason on standard error) before any
# case is planned;
# a process that runs past its limit (KX_SWEEP_JOB_LIMIT) is ended, and each
# case it did not report is a finding that names it.
#   sweep_count_test.sh SWEEP
set -uo pipefail
sweep=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/whole"
# Three commands: "short" writes 30 requests swept under two shapes (lost
# applying at indexes 0-9 and 20-29 alone: the others are planned out), "long"
# writes 50 under one (another held back, unless FAKE_NOHELD), "pair" (a car
# of modules 10 and 18) writes 4 under three, two of them aimed at a
# module; with FAKE_WIDE, "wide" writes 50 under 52 shapes, whose jobs hold
# 12 indexes (624 cases) at most. FAKE_DROP
# names a job that reports one case less; FAKE_FAIL one whose process fails;
# FAKE_HANG a job that does not end once it has reported FAKE_HANG_AFTER
# cases; FAKE_PLAN_HANG a command whose fault-free run does not end;
# FAKE_UNTRUE a fault-free run that shows what the car does not hold, beside
# a part of that check held back that finds nothing any more.
cat >"$work/whole/korvexa_sweep_test.sh" <<'FAKE'
#!/usr/bin/env bash
t=$'\t'
wide_shapes() { for ((i = 1; i <= 52; i++)); do printf 'silence@%02X\n' "$i"; done; }
case "$SWEEP_CASES" in
  names)
    echo "command${t}short${t}-"
    echo "command${t}long${t}-"
    echo "command${t}pair${t}10,18"
    [ -n "${FAKE_WIDE:-}" ] && echo "command${t}wide${t}10,18"
    exit 0 ;;
  plan*)
    echo "$SWEEP_CASES" >>"$(dirname "$0")/../planned"
    list=${SWEEP_CASES#plan:}
    for c in ${list//,/ }; do
      [ "$c" = "${FAKE_PLAN_HANG:-}" ] && exec sleep 30
      case "$c" in
        short)
          echo "plan${t}short${t}30${t}silence,lost"
          echo "applies${t}short${t}silence${t}0-29"
          echo "applies${t}short${t}lost${t}0-9,20-29"
          for ((i = 0; i < 30; i++)); do printf 'request\tshort\t%d\t01 68 6A F1 01 %02X 00 00 00 00 00 05 00 00 04\n' "$i" "$i"; done ;;
        pair)
          echo "plan${t}pair${t}4${t}silence,silence@10,lost@18"
          for s in silence silence@10 lost@18; do echo "applies${t}pair${t}$s${t}0-3"; done ;;
        wide)
          echo "plan${t}wide${t}50${t}$(wide_shapes | paste -sd,)"
          for s in $(wide_shapes); do echo "applies${t}wide${t}$s${t}0-49"; done ;;
        long)
          echo "plan${t}long${t}50${t}silence"
          echo "applies${t}long${t}silence${t}0-49"
          echo "applies${t}long${t}lost${t}0-49"
          [ -z "${FAKE_NOHELD:-}" ] && echo "held${t}long${t}lost${t}every request${t}a known fault"
          if [ -n "${FAKE_UNTRUE:-}" ]; then
            echo "lift${t}long${t}truth${t}lamp${t}a mended fault"
            echo "finding${t}long${t}truth${t}-${t}-${t}the pending codes are not the car's${t}shows P0442, P0442"
          fi ;;
      esac
    done
    exit 0 ;;
esac
[ "$SWEEP_CASES" = "${FAKE_FAIL:-}" ] && exit 1
IFS=: read -r c f n <<<"$SWEEP_CASES"
if [ "$f" = all ]; then
  case "$c" in
    short) f="silence lost" ;;
    pair) f="silence silence@10 lost@18" ;;
    wide) f=$(wide_shapes | paste -sd' ') ;;
    *) f=silence ;;
  esac
fi
a=${n%-*}; b=${n#*-}
[ "$SWEEP_CASES" = "${FAKE_DROP:-}" ] && b=$((b - 1))
reported=0
for s in $f; do
  for ((i = a; i <= b; i++)); do
    [ "$c $s" = "short lost" ] && [ "$i" -ge 10 ] && [ "$i" -le 19 ] && continue
    if [ "$SWEEP_CASES" = "${FAKE_HANG:-}" ] && [ "$reported" -ge "${FAKE_HANG_AFTER:-0}" ]; then exec sleep 30; fi
    echo "case${t}$c${t}$s${t}$i"
    reported=$((reported + 1))
  done
done
FAKE
chmod +x "$work/whole/korvexa_sweep_test.sh"
export KX_BUILD_DIR=$work
fails=0
check() {  # WHAT WANT_EXIT WANT_TEXT ARGS...  (each line of WANT_TEXT must be printed)
  local what=$1 want=$2 text=$3; shift 3
  local out rc line missing=0
  out=$("$sweep" --no-build -j 2 "$@" 2>&1); rc=$?
  while IFS= read -r line; do grep -qF -- "$line" <<<"$out" || missing=1; done <<<"$text"
  if [ "$rc" != "$want" ] || [ "$missing" = 1 ]; then
    echo "FAIL: $what: exit $rc (want $want), output:"; echo "$out"; fails=1
  else
    echo "ok   $what"
  fi
}
check "every case reports" 0 "112 of 112 cases"
check "cases planned out are counted apart" 0 "(10 planned out: their shape changes nothing at their request)"
check "the held-back shape is named" 0 "held back: long under lost for every request (a known fault)"
check "one command, one shape" 0 "20 of 20 cases" short:lost
check "one index where the shape changes nothing" 0 "0 of 0 cases" short:lost:12
check "one shape aimed at a module" 0 "4 of 4 cases" pair:lost@18
FAKE_NOHELD=1 check "nothing held back" 0 "nothing found"
# A command of many shapes: jobs of fewer indexes, each of no more cases
# than 24 indexes in 26 shapes.
FAKE_WIDE=1 check "a command of many shapes" 0 "2600 of 2600 cases" wide
FAKE_WIDE=1 FAKE_DROP="wide:all:12-23" check "a job of a command of many shapes" 2 \
  "wide:all:12-23 reported 572 of its 624 cases" wide
FAKE_DROP="long:all:24-47" check "a job that reports a case less" 2 "long:all:24-47 reported 23 of its 24 cases"
FAKE_FAIL="short:all:24-29" check "a job whose process fails" 2 "failed: short:all:24-29"
# The fault-free run against the car: its finding is reported like any
# other, and a hold that finds nothing any more is named.
FAKE_UNTRUE=1 check "a fault-free run unlike the car" 1 \
"long  truth  N=-  the pending codes are not the car's
held back, but found no more: long under truth for lamp (a mended fault): lift the hold
112 of 112 cases"
# A job that does not end (after reporting silence 24-29, lost 24-25): ended
# at its limit, its unreported cases are findings, the first did not end,
# the others did not run, each with its request; each counts as run, and
# nothing else is found.
export KX_SWEEP_JOB_LIMIT=1
FAKE_HANG="short:all:24-29" FAKE_HANG_AFTER=8 check "a job that does not end" 1 \
"short  lost  N=26  the case does not end within the limit of its process (1 s)
e.g. N=26 request 01 68 6A F1 01 1A 00 00 00 00 00 05 00 00 04
short  lost  N=27-29  not run: its process was ended at its limit (1 s)
e.g. N=27 request 01 68 6A F1 01 1B 00 00 00 00 00 05 00 00 04: while short lost 26 ran
112 of 112 cases
4 finding(s) in 2 group(s)"
# A fault-free run that does not end: a finding of its command, which is
# not swept; the commands after it are still planned and swept.
FAKE_PLAN_HANG=short check "a fault-free run that does not end" 1 \
"short  none  N=-  the fault-free run does not end within the limit of its process (1 s)
62 of 62 cases
1 finding(s) in 1 group(s)"
unset KX_SWEEP_JOB_LIMIT
check "an index beyond the command's requests" 2 "short writes 30 requests (0 to 29)" short:silence:25-30
check "a command the sweep has not" 2 "no command is named other" other
# A CASE refused before any case is planned: exit 2, the reason on
# standard error, nothing planned.
refused() {  # WHAT WANT_TEXT ARGS...
  local what=$1 text=$2; shift 2
  local rc
  rm -f "$work/planned"
  "$sweep" --no-build "$@" >"$work/out" 2>"$work/err"; rc=$?
  if [ "$rc" != 2 ] || ! grep -qF -- "$text" "$work/err" || [ -e "$work/planned" ]; then
    echo "FAIL: $what: exit $rc (want 2), wanted \"$text\" on stderr and nothing planned"
    echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
    [ -e "$work/planned" ] && { echo "--- planned:"; cat "$work/planned"; }
    fails=1
  else
    echo "ok   $what"
  fi
}
refused "an unknown shape" "short:bogus: no fault shape is named 'bogus'" short:bogus
refused "an unknown shape beside a good case" "no fault shape is named 'silent'" short:lost long:silent:3
refused "an unknown command" "other: no command is named other (the commands: short long pair)" short other
refused "an unknown command with a shape" "no command is named other" other:silence:2
refused "an unknown shape aimed at a module" "no fault shape is named 'bogus'" pair:bogus@18
refused "a shape with no aimed form" "pair:tool-silence@18: tool-silence has no form aimed at one module" pair:tool-silence@18
refused "a shape aimed only, not aimed" "pair:slow-300: slow-300 is aimed at one module only (FAULT@MM)" pair:slow-300
refused "a module of one digit" "MM in FAULT@MM is a module's address, two hexadecimal digits (0-9, A-F), not '1'" pair:lost@1:2
refused "a module in small letters" "not '1a'" pair:lost@1a
refused "no module after @" "not ''" pair:lost@
refused "a module the car has not" "pair:lost@28: pair has no module 28 to aim at (its modules: 10,18)" pair:lost@28
refused "a car of one module" "short has no module 18 to aim at (its modules: none)" short:silence@18
refused "an N that is no index" "short:lost:x: N is all, a request index or A-B" short:lost:x
refused "a range the wrong way round" "N is all, a request index or A-B with A <= B, not '9-3'" short:lost:9-3
refused "an index with a leading zero" "not '07'" short:lost:07
refused "a field too many" "not '3:4'" short:lost:3:4
refused "no command" "no COMMAND" :lost
refused "-j with no number" "-j JOBS is a number of jobs" -j x short
KX_SWEEP_JOB_LIMIT=0 refused "a limit of no seconds" "KX_SWEEP_JOB_LIMIT is a number of seconds" short
# A bad shape or N is refused before the build: with building on, nothing
# is installed, configured or built (stand-ins for those tools note a call).
mkdir -p "$work/tools"
for tool in cmake make ninja apt-get dpkg-query sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/tools/$tool"
  chmod +x "$work/tools/$tool"
done
for bad in "short:bogus|no fault shape is named 'bogus'" "pair:closed@18|closed has no form aimed at one module"; do
  out=$(PATH="$work/tools:$PATH" "$sweep" "${bad%%|*}" 2>&1); rc=$?
  if [ "$rc" != 2 ] || ! grep -qF "${bad#*|}" <<<"$out" || [ -e "$work/called" ]; then
    echo "FAIL: a bad case with the build on (${bad%%|*}): exit $rc (want 2), output:"; echo "$out"
    [ -e "$work/called" ] && { echo "--- it ran:"; cat "$work/called"; }
    fails=1
  else
    echo "ok   a bad case is refused before the build (${bad%%|*})"
  fi
done
exit $fails
