// The statistics core of the convergence testers: one place for the formulas
// that turn a tester's sums into its figures, for the convergence checks on
// its history, for the tail fit's histogram and objective, and for the text
// of the result and history reports. A tester keeps its scores its own way
// (a table of every non-zero score, or running power sums) and hands the core
// plain numbers; so two testers fed the same sums print the same report.
//
// Private to the library: not installed, no stable interface.
#ifndef KxConvergenceCore_hh
#define KxConvergenceCore_hh

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "KxConvergenceCheck.hh"

namespace kxcore {

/// The sums that the figures of a set of events are computed from: the whole
/// run, its first m events (a history point), or the run with one more event
/// of the largest score (the affected figures). All in double precision.
struct Sums {
  double n = 0.0;        ///< number of events, zero scores included
  double nonZero = 0.0;  ///< number of events with a non-zero score
  /// Base of the intrinsic part of r^2, sumSq / (sum * sum): the sum of the
  /// scores (the run) or m * mean (a history point, as the history defines it).
  double sum = 0.0;
  double mean = 0.0;   ///< mean score per event (the centre of d2, d3, d4)
  double sumSq = 0.0;  ///< sum of the squared scores
  /// Sums of the second, third and fourth powers of the deviations from
  /// `mean` over all n events; each zero score deviates by -mean.
  double d2 = 0.0;
  double d3 = 0.0;
  double d4 = 0.0;
  double time = 0.0;  ///< the time T of the FOM
};

/// The figures of one set of events, in the order of the history columns
/// (grid event aside).
struct Figures {
  double mean = 0.0;
  double variance = 0.0;
  double sd = 0.0;
  double relError = 0.0;  ///< r
  double vov = 0.0;
  double fom = 0.0;
  double shift = 0.0;
  double efficiency = 0.0;
  double r2Eff = 0.0;
  double r2Int = 0.0;
};

/// The figures of the sums: efficiency k / n, VOV = d4 / d2^2 - 1 / n,
/// variance d2 / (n - 1), r = (sd / mean) / sqrt(n), r2eff = (1 - eff) /
/// (eff n), r2int = sumSq / sum^2 - 1 / (n eff), SHIFT = d3 / (2 var n),
/// FOM = 1 / r^2 / time. No division is guarded (NaN and infinities pass).
Figures FiguresOf(const Sums& s);

/// The affected figures: FiguresOf(withLargest), the sums of the run with one
/// more event of the largest score, except the FOM = 1 / runR^2 / time, with
/// the run's own r and the run's time plus that event's.
Figures AffectedFiguresOf(const Sums& withLargest, double runR, double time);

/// Event index of the last event of each of `points` equal parts of n
/// events: int(n / points * i - 0.1) for i = 1 ... points (0 for n = 0).
void HistoryGrid(double n, int points, std::int64_t* grid);

/// Number of history columns: mean, var, sd, r, vov, fom, shift, e, r2eff, r2int.
constexpr int kHistoryColumns = 10;

/// A tester's history as the checks and the history report read it: `points`
/// grid events and, per column in table order, `points` figures.
struct HistoryView {
  int points = 0;
  const std::int64_t* grid = nullptr;
  std::array<const double*, kHistoryColumns> columns{};
  const double* column(int c) const { return columns[std::size_t(c)]; }
};
/// Column indices of HistoryView::columns.
enum Column { kMean, kVar, kSD, kR, kVOV, kFOM, kShift, kEfficiency, kR2Eff, kR2Int };

/// Pearson correlation of the first n pairs; NaN for n <= 0 or a constant x or y.
double PearsonR(int n, const double* x, const double* y);
/// True if no entry of v[0, n) exceeds its predecessor; *rise (if given)
/// receives the largest step up (0 when none; NaN neighbours never count).
bool NonIncreasing(std::size_t n, const double* v, double* rise = nullptr);

/// Number of checks of the report (the pass line counts these).
constexpr int kReportChecks = 8;
/// Number of checks offered per check (the report's eight and two more).
constexpr int kChecks = 10;
using Checks = std::array<KxConvergenceCheck, kChecks>;

/// The ten checks, in report order. 0-6 on the second half of the history
/// (points H ... 2H - 1, H = points / 2), each a Student t of a correlation
/// with H - 2 degrees of freedom or a test on the entries:
///   0 mean_random      t(grid, mean) < 0.429318
///   1 r_inverse_sqrt   t(1 / sqrt(grid), r) > 1.090546
///   2 r_decreasing     r never rises (value: largest rise, threshold 0)
///   3 r_small          last r < 0.1
///   4 vov_inverse      t(1 / grid, VOV) > 1.090546
///   5 vov_decreasing   VOV never rises (value: largest rise, threshold 0)
///   6 fom_random       t(grid, FOM) < 0.429318
///   7 slope            slope >= 3
///   8 vov_small        the run's VOV < 0.1
///   9 fom_constant     the largest relative deviation of a second-half FOM
///                      from their mean < 2 sqrt(VOV + 4 r^2), with the VOV
///                      and r of the last point: two relative standard
///                      deviations of the FOM as the scores make it uncertain
///                      (r^2 carries sqrt(VOV), the squared mean 2 r).
/// A NaN figure fails every check but 2 and 5, where a NaN never rises.
Checks EvaluateChecks(const HistoryView& h, double slope, double runVOV);
/// What GetCheck answers for an index outside [0, kChecks): a failed check
/// with NaN value and threshold, named "out_of_range".
KxConvergenceCheck OutOfRangeCheck();
/// Number of the first `count` checks that pass.
int CountPassed(const Checks& c, int count);

/// Writes the report line of check i (0 ... 7) and an end of line.
void PrintCheck(std::ostream& out, int i, const KxConvergenceCheck& c);

/// Everything the result report prints.
struct ResultView {
  const Figures* run = nullptr;
  double largestScore = 0.0;
  std::int64_t largestScoreEvent = 0;
  const Figures* affected = nullptr;
  const Checks* checks = nullptr;
  int total = kReportChecks;  ///< the total of the pass line
};

/// The 24-line result: eight figures, the largest score, five affected
/// figures with their unguarded ratios to the run's, the eight check lines,
/// "This result passes <p> / <total> Convergence Test." and an empty line.
/// Returns the pass count p. Uses the stream's own number formatting.
int PrintResult(std::ostream& out, const ResultView& r);

/// The history table: the header "i/<points> till_ith  mean ..." and one row
/// per point (index, grid event, ten figures, each after a blank, and a
/// closing blank).
void PrintHistory(std::ostream& out, const HistoryView& h);

/// Largest and smallest positive entries of a non-increasing list of top
/// scores (a trailing 0 being the placeholder) and what the tail needs:
/// kNone (no positive entry: slope 0), kFlat (within 1 % of the largest:
/// slope 10) or kFit (build the histogram and fit).
enum class Tail { kNone, kFlat, kFit };
Tail ClassifyTail(const std::vector<double>& top, std::size_t* entries);

/// The tail histogram of the first `entries` top scores: `bins` logarithmic
/// bins from the largest to the smallest; x = bin centres, density = scores
/// per bin / bin width / n (n = all events). A score on an inner edge counts
/// in the upper bin.
void TailHistogram(const std::vector<double>& top, std::size_t entries, double n, int bins,
                   std::vector<double>& x, std::vector<double>& density);

/// Penalty of a parameter point the tail model cannot take.
constexpr double kPenalty = 3.402823466e+38;
/// Sum of squared residuals between density and the generalised Pareto
/// density of scale a and shape k at x; kPenalty for a <= 0 or k = 0, and
/// kPenalty added for every bin where 1 + k x / a < 0.
double ParetoObjective(double a, double k, const std::vector<double>& x,
                       const std::vector<double>& density);
/// The slope of a fitted shape k: 1 + 1/k, 10 for k < 1/9 or above 10 (NaN stays).
double SlopeOfShape(double k);

// ---------------------------------------------------------------------------
// Groups of events held as central sums: the per-bin state of the tally array.

/// A group of events as its count, its mean and the sums of the second, third
/// and fourth powers of the deviations from that mean.
struct CentralSums {
  double n = 0.0;
  double mean = 0.0;
  double d2 = 0.0;
  double d3 = 0.0;
  double d4 = 0.0;
};

/// Adds the group (nb, meanb, d2b, d3b, d4b) to a by the pairwise formulas of
/// the central sums, written in the fractions fa = na / n and fb = nb / n so
/// that no power of a count is formed (no overflow for counts up to 2^63 and
/// deviations up to 2^201). A single event x is the group (1, x, 0, 0, 0).
/// Deterministic: the same operands give the same bits. d2 and d4 are kept
/// non-negative. An empty b leaves a alone; an empty a becomes b, bit for bit
/// (finite operands).
inline void AddGroup(CentralSums& a, double nb, double meanb, double d2b, double d3b, double d4b) {
  if (nb == 0.0) return;
  // An empty a needs no branch: fa = 0 and fb = 1 give b's sums exactly, and a
  // branch on a loaded count would stall a loop over bins on every miss.
  const double na = a.n;
  const double n = na + nb;
  const double fb = nb / n;
  const double fa = na / n;
  const double delta = meanb - a.mean;
  const double dd = delta * delta;
  const double w = na * fb;  // na nb / n
  const double d2 = a.d2 + d2b + dd * w;
  const double d3 = a.d3 + d3b + dd * delta * w * (fa - fb) + 3.0 * delta * (fa * d2b - fb * a.d2);
  const double d4 = a.d4 + d4b + dd * dd * w * (fa * fa - fa * fb + fb * fb) +
                    6.0 * dd * (fa * fa * d2b + fb * fb * a.d2) +
                    4.0 * delta * (fa * d3b - fb * a.d3);
  a.n = n;
  a.mean = fa * a.mean + fb * meanb;  // no cancellation when one group is small
  a.d2 = d2 < 0.0 ? 0.0 : d2;
  a.d3 = d3;
  a.d4 = d4 < 0.0 ? 0.0 : d4;
}

/// Adds one event x to a: AddGroup(a, 1, x, 0, 0, 0) in the one-division form
/// of the single update (dn = (x - mean) / n), as accurate and cheaper.
inline void AddOne(CentralSums& a, double x) {
  const double na = a.n;
  const double n = na + 1.0;
  const double delta = x - a.mean;
  const double dn = delta / n;
  const double dn2 = dn * dn;
  const double term = delta * dn * na;  // delta^2 na / n
  const double d4 =
      a.d4 + term * dn2 * (n * n - 3.0 * n + 3.0) + 6.0 * dn2 * a.d2 - 4.0 * dn * a.d3;
  const double d3 = a.d3 + term * dn * (n - 2.0) - 3.0 * dn * a.d2;
  a.n = n;
  a.mean += dn;
  a.d2 += term;
  a.d3 = d3;
  a.d4 = d4 < 0.0 ? 0.0 : d4;
}

/// The Sums of n events of which the group s scored and the other n - s.n
/// scored zero: the zeros added to s as one group of mean 0 (AddGroup), sum =
/// s.n s.mean, sumSq = s.d2 + s.n s.mean^2. n = 0 gives NaN for the mean and
/// the central sums.
Sums SumsOfScoringGroup(const CentralSums& s, double n, double time);

}  // namespace kxcore

#endif
