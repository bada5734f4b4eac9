#!/usr/bin/env bash
# scripts/check-floors on small trees: what it lets pass, what it stops and
# that it names the offending include.
#   check_floors_test.sh CHECK
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME FILE=INCLUDE... : a tree of empty sources, each including one header
tree() {
  local dir=$work/$1; shift
  mkdir -p "$dir"
  local entry file inc
  for entry in "$@"; do
    file=${entry%%=*}; inc=${entry#*=}
    mkdir -p "$dir/$(dirname "$file")"
    touch "$dir/$file"
    [ "$inc" != "$entry" ] && [ -n "$inc" ] && echo "#include \"$inc\"" >>"$dir/$file"
  done
  echo "$dir"
}

# expect pass|fail TEXT TREE: the check's outcome, and TEXT in its output
expect() {
  local want=$1 text=$2 dir=$3 out rc
  out=$("$check" "$dir" 2>&1); rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -ne 1 ]; }; then
    echo "FAIL $(basename "$dir"): expected $want, exit $rc"; echo "$out"; failures=$((failures + 1)); return
  fi
  if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $(basename "$dir"): no \"$text\" in"; echo "$out"; failures=$((failures + 1)); return
  fi
  echo "ok   $(basename "$dir")"
}

# Downward, own-folder and outside includes pass.
expect pass "" "$(tree down \
  korvexa/model/a.h=QString \
  korvexa/forms/b.h=korvexa/model/a.h \
  korvexa/forms/b.cpp=korvexa/forms/b.h \
  korvexa/live/c.cpp=korvexa/pages/graphs/d.h \
  korvexa/pages/graphs/d.h=platform/runtime/forms.h \
  korvexa/shell/e.cpp=korvexa/live/c.h \
  korvexa/main.cpp=korvexa/shell/e.h \
  quorin/services/f.cpp=quorin/link/g.h \
  quorin/link/g.h=common/codes.h)"

# An include one floor up fails, and the include is named with its line.
expect fail "korvexa/model/a.cpp:1: korvexa/model (floor 1) includes korvexa/forms/b.h (floor 2)" "$(tree up \
  korvexa/model/a.cpp=korvexa/forms/b.h \
  korvexa/forms/b.h=korvexa/model/a.h)"

# A back-reference fails before it closes a cycle: the graph pages reaching
# into the live loops, which nothing on the way back includes yet.
expect fail "korvexa/pages/graphs/a.cpp:1: korvexa/pages/graphs (floor 5) includes korvexa/live/b.h (floor 8): a floor above" \
  "$(tree early korvexa/pages/graphs/a.cpp=korvexa/live/b.h korvexa/live/b.h=)"

# Folders of one floor do not include each other.
expect fail "folders on one floor" "$(tree sideways \
  korvexa/editing/a.cpp=korvexa/live/b.h korvexa/live/b.h=)"

# The Quorin chain: link includes nothing of params.
expect fail "quorin/link/a.cpp:1: quorin/link (floor 1) includes quorin/params/r.h (floor 2)" "$(tree quorin \
  quorin/link/a.cpp=quorin/params/r.h quorin/params/r.h=quorin/link/a.h)"

# A folder of no floor fails until it is placed.
expect fail "folder korvexa/extra stands on no floor" "$(tree unplaced korvexa/extra/a.cpp=korvexa/model/b.h)"

# The program never includes the control.
expect fail "the two deliverables meet only through the dispatch interface" "$(tree across \
  korvexa/shell/a.cpp=quorin/shell/b.h quorin/shell/b.h=)"

# The floors below the deliverables: the platform layers, common/ and the
# tools, each on the floor the guide gives it.
expect pass "" "$(tree lower \
  platform/serial/a.cpp=platform/serial/a.h \
  common/c.h=platform/automation/d.h \
  platform/runtime/e.cpp=common/c.h \
  platform/controls/f.cpp=platform/runtime/e.h \
  tools/kxsim/g.cpp=platform/serial/a.h \
  tools/regsvr/h.cpp=platform/automation/d.h \
  quorin/link/i.cpp=platform/controls/f.h \
  korvexa/model/j.cpp=common/c.h)"

# Upwards and sideways there too, and out of the tree into the tests.
expect fail "common/a.h:1: common (floor 2) includes platform/runtime/b.h (floor 3): a floor above" \
  "$(tree common_up common/a.h=platform/runtime/b.h platform/runtime/b.h=)"
expect fail "platform/runtime/a.cpp:1: platform/runtime (floor 1) includes platform/controls/b.h (floor 2): a floor above" \
  "$(tree runtime_up platform/runtime/a.cpp=platform/controls/b.h platform/controls/b.h=platform/runtime/a.h)"
expect fail "platform/serial/a.cpp:1: platform/serial (floor 1) includes platform/automation/b.h (floor 1): folders on one floor" \
  "$(tree serial_sideways platform/serial/a.cpp=platform/automation/b.h platform/automation/b.h=)"
expect fail "platform/automation/a.cpp:1: platform/automation (floor 1) includes korvexa/model/b.h (floor 5): a floor above" \
  "$(tree automation_up platform/automation/a.cpp=korvexa/model/b.h korvexa/model/b.h=)"
expect fail "tools/kxsim/a.cpp:1: tools/kxsim (floor 4) includes quorin/link/b.h (floor 4): folders on one floor" \
  "$(tree tools_quorin tools/kxsim/a.cpp=quorin/link/b.h quorin/link/b.h=)"
expect fail "korvexa/live/a.cpp:1: korvexa/live (floor 5) includes tests/support/b.h (floor 6): a floor above" \
  "$(tree into_tests korvexa/live/a.cpp=tests/support/b.h)"
expect fail "folder platform/extra stands on no floor" "$(tree platform_unplaced platform/extra/a.cpp=common/b.h)"

# Every offending include is printed, not only the first.
out=$("$check" "$(tree several korvexa/model/a.cpp=korvexa/forms/b.h korvexa/layout/c.cpp=korvexa/live/d.h)" 2>&1)
if grep -q "korvexa/model/a.cpp:1:" <<<"$out" && grep -q "korvexa/layout/c.cpp:1:" <<<"$out" \
   && grep -q "2 include(s)" <<<"$out"; then echo "ok   several"; else echo "FAIL several:"; echo "$out"; failures=$((failures + 1)); fi

[ $failures -eq 0 ]
