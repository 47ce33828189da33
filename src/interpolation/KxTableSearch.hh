// Search of a non-decreasing abscissa table, shared by the tabulated
// functions: the index of the last entry at or below x, found by hunting out
// from a hint and, for far queries, by a branch-free bisection.
#ifndef KxTableSearch_hh
#define KxTableSearch_hh

namespace kxinterp {

/// Largest j with X[j] <= x over the whole table, -1 if none (x not NaN). The
/// bracket start is chosen by a conditional move, and beyond the caches each
/// step prefetches both probes of the next one.
inline int BisectUpper(const double* X, int n, double x) {
  const double* base = X;
  int length = n;
  if (n > (1 << 15)) {
    while (length > 1) {
      const int half = length / 2;
      __builtin_prefetch(base + half / 2);
      __builtin_prefetch(base + half + half / 2);
      base = (base[half] <= x) ? base + half : base;
      length -= half;
    }
  } else {
    while (length > 1) {
      const int half = length / 2;
      base = (base[half] <= x) ? base + half : base;
      length -= half;
    }
  }
  return static_cast<int>(base - X) - (base[0] <= x ? 0 : 1);
}

/// The same index within a bracket: lo == -1 or X[lo] <= x, hi == n or
/// X[hi] > x, lo < hi; plain bisection of it.
inline int BisectBracket(const double* X, double x, int lo, int hi) {
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (X[mid] <= x) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

/// The same index, hunting out from `hint` (any value): O(1) for a query in
/// the hint's interval or the next, O(log d) for one d entries away; a query
/// beyond a short hunt bisects the whole table. x must not be NaN.
inline int HuntUpper(const double* X, int n, double x, int hint) {
  constexpr int kReach = 8;
  if (hint < 0 || hint >= n) return BisectUpper(X, n, x);
  // Invariant: lo == -1 or X[lo] <= x; hi == n or X[hi] > x.
  int lo, hi;
  if (X[hint] <= x) {
    lo = hint;
    hi = hint + 1;
    for (int inc = 1; hi < n && X[hi] <= x; inc += inc) {
      if (inc > kReach) return BisectUpper(X, n, x);
      lo = hi;
      hi = lo + inc + 1 < n ? lo + inc + 1 : n;
    }
  } else {
    hi = hint;
    lo = hint - 1;
    for (int inc = 1; lo >= 0 && X[lo] > x; inc += inc) {
      if (inc > kReach) return BisectUpper(X, n, x);
      hi = lo;
      lo = hi - inc - 1 >= -1 ? hi - inc - 1 : -1;
    }
  }
  return BisectBracket(X, x, lo, hi);
}

/// The same index for x at or beyond X[lo] (0 <= lo < n, X[lo] <= x): an
/// unbounded exponential search forward from lo, then bisection of the last
/// bracket, O(log d) for a result d entries on. For sorted batches.
inline int GallopUpper(const double* X, int n, double x, int lo) {
  int hi = lo + 1;
  for (int inc = 1; hi < n && X[hi] <= x; inc += inc) {
    lo = hi;
    hi = lo + inc < n ? lo + inc : n;
  }
  return BisectBracket(X, x, lo, hi);
}

}  // namespace kxinterp

#endif
