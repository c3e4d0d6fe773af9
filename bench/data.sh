# Sourced by the benchmark scripts: makes sure the benchmark data files exist
# in $BENCH_DATA (default /tmp/bench-data), generating them when missing with
# gen-data.sh from the shared folder beside the repository (../shared/bench,
# from this checkout or, for a git worktree, from the main checkout).
#   bench_data FILE...   the names the benchmark needs
bench_data() {
  data=${BENCH_DATA:-/tmp/bench-data}
  local f missing=0
  for f in "$@"; do [ -f "$data/$f" ] || missing=1; done
  [ $missing = 0 ] && return 0
  local top common gen=
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  common=$(git -C "$top" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  for gen in "$top/../shared/bench/gen-data.sh" "${common:+$(dirname "$common")/../shared/bench/gen-data.sh}"; do
    [ -n "$gen" ] && [ -f "$gen" ] && break
    gen=
  done
  if [ -z "$gen" ]; then
    echo "benchmark data missing in $data: put gen-data.sh of the shared folder at ../shared/bench/" >&2
    echo "beside the repository and run it as: bash ../shared/bench/gen-data.sh $data" >&2
    exit 1
  fi
  bash "$gen" "$data"
}
