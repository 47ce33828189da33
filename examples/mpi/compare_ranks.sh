#!/bin/sh
# Runs an MPI example on 1 rank and on each rank count of the third argument
# (default 4) and compares the reports byte for byte: the testers count
# events, not CPU time, so every line agrees, the FOM included (only the rank
# count in the first line differs, by design).
# Exits 77 (skipped) when mpirun cannot start even /bin/true here.
mpirun="$1"
example="$2"
counts="${3:-4}"
marker="${4:-SLOPE}"  # a line every complete report holds
flags="--allow-run-as-root --oversubscribe --bind-to none"
export OMPI_MCA_btl="self,vader"
export OMPI_MCA_btl_vader_single_copy_mechanism=none
export OMPI_MCA_rmaps_base_oversubscribe=1
# Open MPI does not free its own allocations at exit; in a sanitizer build only
# the leak check is switched off.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT

if ! "$mpirun" $flags -np 1 /bin/true >"$dir/probe" 2>&1; then
  echo "mpirun cannot start a process here; skipping:"
  cat "$dir/probe"
  exit 77
fi
"$mpirun" $flags -np 1 "$example" >"$dir/one" 2>"$dir/one.err" || {
  echo "the 1-rank run failed:"
  cat "$dir/one.err"
  exit 1
}
timeless() {
  sed -e 1d "$1"
}
timeless "$dir/one" >"$dir/one.t"
for np in $counts; do
  "$mpirun" $flags -np "$np" "$example" >"$dir/$np" 2>"$dir/$np.err" || {
    echo "the $np-rank run failed:"
    cat "$dir/$np.err"
    exit 1
  }
  cat "$dir/$np"
  timeless "$dir/$np" >"$dir/$np.t"
  if ! grep -q "$marker" "$dir/$np.t"; then
    echo "no report from the $np-rank run"
    exit 1
  fi
  diff "$dir/one.t" "$dir/$np.t" || { echo "$np ranks and 1 rank differ"; exit 1; }
  echo "$np ranks and 1 rank agree on every line of the report"
done
