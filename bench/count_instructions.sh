#!/usr/bin/env bash
# Counts the instructions of the library's hot works with callgrind, on a Release build, and
# prints them per call, with the allocations the library asks for per call; beside the PCF works,
# protobuf and msgpack-c++ on the same content (when both are found), and beside execute the raw
# exchange of the same lengths.
#
#   bench/count_instructions.sh [build-dir]     (default: build-callgrind at the top)
#
# Each work runs n1 and n2 times in a function of its own that callgrind alone collects; the
# figures are the differences divided by n2 - n1, so set-up, first-call binding and loop entry
# drop out. Allocations are the calls that libzai (or the internal driver, or libprotobuf and
# the inlined msgpack code) makes into the common services' memory or the C heap.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-callgrind}
n1=${N1:-1000}
n2=${N2:-11000}

command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAI_BUILD_TESTS=OFF \
  -DZAI_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j 5 --target instr_exported instr_internal >/dev/null
baselines=
if grep -q '/instr_baselines\.dir$' "$build/CMakeFiles/TargetDirectories.txt"; then
  cmake --build "$build" -j 5 --target instr_baselines >/dev/null
  baselines=yes
else
  echo "protobuf or msgpack-c++ not found: their lines are left out" >&2
fi
drivers=$build/bench/instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unset ZAI_TRACE

# Prints "instructions allocations" of one callgrind run. Execute is counted in the command
# server's thread as well, in its serving loop (which mostly waits for the next command), and the
# raw exchange in its echoing thread.
measure() {
  local driver=$1 work=$2 n=$3 file=$out/$2.$3 fn=${2%_10k}
  case $fn in read_mixed) fn=buffer_to_bag ;; esac
  local toggles=(--toggle-collect="*::work_$fn(*")
  [[ $work == execute ]] && toggles+=(--toggle-collect="*::serve(zaiSERVER*, *")
  [[ $work == raw_exchange ]] && toggles+=(--toggle-collect="*::RawExchange::echo(*")
  LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$file" --compress-strings=no \
    --collect-atstart=no "${toggles[@]}" "$drivers/$driver" "$work" "$n" \
    >/dev/null 2>&1
  awk -v driver="$driver" '
    function lib(o) { return o ~ /libzai\.so/ || o ~ /libprotobuf\.so/ || o ~ ("/" driver "$") }
    function alloc(f) {
      return f ~ /^(xcsGetMemFn|xcsReallocMemFn|malloc|calloc|realloc|aligned_alloc|posix_memalign)$/ ||
             f ~ /^operator new/
    }
    /^summary:/ { ir = $2 }
    /^ob=/ { ob = substr($0, 4) }
    /^fn=/ { fn = substr($0, 4); fob = ob }
    /^cob=/ { cob = substr($0, 5) }
    /^cfn=/ { cfn = substr($0, 5) }
    /^calls=/ { split(substr($0, 7), c, " "); if (lib(fob) && alloc(cfn)) allocs += c[1] }
    END { printf "%d %d\n", ir, allocs }' "$file"
}

# Prints the per-call figures of one work: per_call driver work label [n1 n2 [items]], the
# figures divided by items as well when given (per item of a call).
per_call() {
  local driver=$1 work=$2 label=$3 m1=${4:-$n1} m2=${5:-$n2} items=${6:-1}
  read -r ir1 al1 < <(measure "$driver" "$work" "$m1")
  read -r ir2 al2 < <(measure "$driver" "$work" "$m2")
  awk -v l="$label" -v i="$((ir2 - ir1))" -v a="$((al2 - al1))" -v n="$(((m2 - m1) * items))" \
    'BEGIN { printf "%-56s %10.0f %8.2f\n", l, i / n, a / n }'
}

# A line of the protobuf and msgpack driver, when it is built.
baseline() {
  [[ -z $baselines ]] || per_call instr_baselines "$@"
}

printf "%-56s %10s %8s\n" "work (per call, trace off)" "instr" "allocs"
per_call instr_exported inquire "zaiVXInquireInteger (10-item bag)"
per_call instr_internal inquire_internal "  its internal call zaiInquireInteger"
per_call instr_exported add_delete "zaiVXAddInteger + zaiVXDeleteItem"
per_call instr_exported create_delete "zaiVXCreateBag (options 0) + zaiVXDeleteBag"
per_call instr_exported add_string "zaiVXAddString (16 bytes, one selector)"
per_call instr_exported inquire_string "zaiVXInquireString (16 bytes)"
per_call instr_exported clear_new "zaiVXClearBag (system items only)"
per_call instr_exported clear_refill "30 x zaiVXAddInteger + zaiVXClearBag"
per_call instr_exported buffer_to_bag "zaiVXBufferToBag (30 integers, into a 30-item bag)"
per_call instr_exported bag_to_buffer "zaiVXBagToBuffer (30 items, list form)"
per_call instr_exported admin_to_buffer "zaiVXBagToBuffer (admin bag, 30 items and a group)"
per_call instr_exported read_mixed "zaiVXBufferToBag (30 mixed items, bag of the last read)"
baseline parse "  protobuf ParseFromArray, same content"
baseline unpack "  msgpack unpack, same content"
per_call instr_exported read_mixed_10k "  the same, 10,000 items, per item" 2 12 10000
baseline parse_10k "  protobuf ParseFromArray, same content, per item" 2 12 10000
baseline unpack_10k "  msgpack unpack, same content, per item" 2 12 10000
per_call instr_exported write_mixed "zaiVXBagToBuffer (30 mixed items)"
baseline serialize "  protobuf SerializeToArray, same content"
baseline pack "  msgpack pack, same content"
per_call instr_exported write_mixed_10k "  the same, 10,000 items, per item" 2 12 10000
baseline serialize_10k "  protobuf SerializeToArray, same content, per item" 2 12 10000
baseline pack_10k "  msgpack pack, same content, per item" 2 12 10000
per_call instr_exported execute "zaiVXExecute, one reply (client and server)" 100 1100
per_call instr_exported raw_exchange "  raw VXPUT/VXGET exchange, same lengths (both sides)" 100 1100
