// The 1-D table of the interpolation benchmarks: sin on a slightly irregular
// increasing grid over [0, 10], and three fixed sequences of kQueries queries
// over it (monotone: a third of an interval per step; jumps: a random walk of
// 2 to 8 intervals; random: uniform), seeded so every program sees the same.
#ifndef KxInterpolationTable_hh
#define KxInterpolationTable_hh

#include <cmath>
#include <random>
#include <vector>

namespace kxbench {

constexpr int kQueries = 1 << 14;
enum Pattern { kMonotone = 0, kJumps = 1, kRandom = 2 };

struct SineTable {
  std::vector<double> x, y;
  std::vector<double> queries[3];  ///< indexed by Pattern
};

/// Fills t (empty) with the table of n >= 2 points and its queries.
inline void FillSineTable(int n, SineTable& t) {
  const double h = 10.0 / (n - 1);
  for (int i = 0; i < n; ++i) {
    const double xi = (i == 0 || i == n - 1) ? i * h : (i + 0.3 * std::sin(7.0 * i)) * h;
    t.x.push_back(xi);
    t.y.push_back(std::sin(xi));
  }
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> step(2, 8);
  const double lo = t.x.front();
  const double hi = t.x.back();
  double m = lo;
  double w = 0.5 * (lo + hi);
  for (int q = 0; q < kQueries; ++q) {
    m += h / 3.0;
    if (m >= hi) m = lo;
    t.queries[kMonotone].push_back(m);
    w += (unit(rng) < 0.5 ? -1 : 1) * step(rng) * h;
    if (w < lo || w >= hi) w = 0.5 * (lo + hi);
    t.queries[kJumps].push_back(w);
    t.queries[kRandom].push_back(lo + (hi - lo) * unit(rng));
  }
}

}  // namespace kxbench

#endif
