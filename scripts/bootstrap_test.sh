#!/usr/bin/env bash
# Runs scripts/bootstrap against stand-ins for dpkg-query, id, sudo and apt-get, and checks what
# it would have run: nothing when every package is there, the lists updated and only the missing
# packages installed otherwise, through sudo when not root, and a clear failure without either.
set -uo pipefail
bootstrap="$(cd "$(dirname "$0")" && pwd)/bootstrap"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin" "$work/sudo"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
package=${!#}
for m in $MISSING; do [ "$m" = "$package" ] && { echo -n not-installed; exit 0; }; done
echo -n installed
STUB
printf '#!/bin/bash\necho "$FAKE_UID"\n' >"$work/bin/id"
printf '#!/bin/bash\necho "apt-get $*" >>"$LOG"\n' >"$work/bin/apt-get"
printf '#!/bin/bash\necho -n "sudo " >>"$LOG"\nexec "$@"\n' >"$work/sudo/sudo"
ln -s "$(command -v env)" "$work/bin/env"
chmod +x "$work/bin/"* "$work/sudo/sudo"

failures=0
# name | uid | sudo on the path | missing packages | exit status | commands run, ';'-separated
cases=(
  "all there|0|no||0|"
  "root installs the missing|0|no|libcli11-dev help2man|0|apt-get update -q;apt-get install -y -q libcli11-dev help2man"
  "user through sudo|1000|yes|nlohmann-json3-dev|0|sudo apt-get update -q;sudo apt-get install -y -q nlohmann-json3-dev"
  "user without sudo|1000|no|valgrind|1|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name uid sudo missing want_status want_log <<<"$entry"
  path="$work/bin"
  [ "$sudo" = yes ] && path="$work/sudo:$path"
  : >"$work/log"
  PATH="$path" FAKE_UID="$uid" MISSING="$missing" LOG="$work/log" \
    /bin/bash "$bootstrap" >/dev/null 2>"$work/stderr"
  status=$?
  log=$(paste -sd';' "$work/log")
  if [ "$status" != "$want_status" ] || [ "$log" != "$want_log" ]; then
    echo "FAIL $name: status $status (want $want_status), ran '$log' (want '$want_log')"
    cat "$work/stderr"
    failures=$((failures + 1))
  fi
done
if [ $failures -eq 0 ]; then echo "bootstrap: all cases as expected"; fi
exit $((failures > 0))
