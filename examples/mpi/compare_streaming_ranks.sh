#!/bin/sh
# Runs the streaming MPI example on 1, 4 and 8 ranks and requires the three
# reports to be identical, byte for byte (the EventCount clock makes every
# line reproducible). Exits 77 (skipped) when mpirun cannot start here.
mpirun="$1"
example="$2"
flags="--allow-run-as-root --oversubscribe --bind-to none"
export OMPI_MCA_btl="self,vader"
export OMPI_MCA_btl_vader_single_copy_mechanism=none
export OMPI_MCA_rmaps_base_oversubscribe=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT

if ! "$mpirun" $flags -np 1 /bin/true >"$dir/probe" 2>&1; then
  echo "mpirun cannot start a process here; skipping:"
  cat "$dir/probe"
  exit 77
fi
for np in 1 4 8; do
  "$mpirun" $flags -np $np "$example" >"$dir/$np" 2>"$dir/$np.err" || {
    echo "the $np-rank run failed:"
    cat "$dir/$np.err"
    exit 1
  }
done
cat "$dir/8.err" "$dir/8"
grep -q "SLOPE" "$dir/1" || { echo "no report from the 1-rank run"; exit 1; }
for np in 4 8; do
  cmp -s "$dir/1" "$dir/$np" || { diff "$dir/1" "$dir/$np"; echo "$np ranks and 1 rank differ"; exit 1; }
done
echo "1, 4 and 8 ranks print the same report, byte for byte"
