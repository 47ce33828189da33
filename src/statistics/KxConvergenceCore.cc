/*
 * Turns plain sums into figures, a history into ten pass or fail checks, a list of top scores into
 * a tail histogram with its misfit to a Pareto density, and the results into report text. These
 * are free functions without state between calls: the caller owns the arrays and keeps them alive
 * while a view points at them. Divisions are left unguarded, so an empty or constant run travels
 * on as NaN or infinity instead of stopping the calculation. One table of texts fixes the check
 * numbers that evaluation and printing share.
 */
#include "KxConvergenceCore.hh"

#include <cmath>
#include <limits>
#include <ostream>

namespace kxcore {

namespace {

// Limits on the Student t of a history correlation: below the first the
// figure counts as uncorrelated with the event count, above the second as
// following the expected fall.
constexpr double kRandomLimit = 0.429318;
constexpr double kFollowLimit = 1.090546;

struct CheckText {
  const char* name;
  const char* yes;
  const char* no;
};
// Names and report lines of the checks, in report order.
constexpr CheckText kText[kChecks] = {
    {"mean_random", "MEAN distribution is  RANDOM", "MEAN distribution is not RANDOM"},
    {"r_inverse_sqrt", "r follows 1/std::sqrt(N)", "r does not follow 1/std::sqrt(N)"},
    {"r_decreasing", "r is monotonically decrease ", "r is NOT monotonically decrease "},
    {"r_small", "r is less than 0.1. r = ", "r is NOT less than 0.1. r = "},
    {"vov_inverse", "VOV follows 1/std::sqrt(N)", "VOV does not follow 1/std::sqrt(N)"},
    {"vov_decreasing", "VOV is monotonically decrease ", "VOV is NOT monotonically decrease "},
    {"fom_random", "FOM distribution is RANDOM", "FOM distribution is not RANDOM"},
    {"slope", "SLOPE is large enough", "SLOPE is not large enough"},
    {"vov_small", "", ""},
    {"fom_constant", "", ""},
};

// The index i also selects the name and is not tested, so it must lie in 0 ... kChecks - 1.
KxConvergenceCheck Check(int i, bool passed, double value, double threshold) {
  KxConvergenceCheck c;
  c.passed = passed;
  c.value = value;
  c.threshold = threshold;
  c.name = kText[i].name;
  return c;
}

}  // namespace

Figures FiguresOf(const Sums& s) {
  Figures f;
  // Example: the scores 1, 0, 0, 0 have mean 0.25, d2 = 0.75 and d4 = 0.328125, which gives VOV =
  // 0.328125 / 0.5625 - 0.25 = 0.333, variance 0.25 and r = (0.5 / 0.25) / 2 = 1.
  const double n = s.n;
  f.efficiency = s.nonZero / n;
  f.mean = s.mean;
  f.vov = s.d4 / (s.d2 * s.d2) - 1.0 / n;
  f.variance = s.d2 / (n - 1.0);
  f.sd = std::sqrt(f.variance);
  f.relError = (f.sd / s.mean) / std::sqrt(n);
  f.r2Eff = (1.0 - f.efficiency) / (f.efficiency * n);
  // With k equal non-zero scores both terms are 1 / k and the intrinsic part vanishes, leaving
  // r2Eff as the whole spread.
  f.r2Int = s.sumSq / (s.sum * s.sum) - 1.0 / (n * f.efficiency);
  f.shift = s.d3 / (2.0 * f.variance * n);
  f.fom = 1.0 / (f.relError * f.relError) / s.time;
  return f;
}

Figures AffectedFiguresOf(const Sums& withLargest, double runR, double time) {
  Figures f = FiguresOf(withLargest);
  f.fom = 1.0 / (runR * runR) / time;
  return f;
}

void HistoryGrid(double n, int points, std::int64_t* grid) {
  // Taking off 0.1 before truncation turns a count into the index of its last event: for n = 100
  // and 16 points, i = 1 gives int(6.15) = 6 and i = 16 gives int(99.9) = 99.
  for (int i = 1; i <= points; ++i) grid[i - 1] = std::int64_t(n / points * i - 0.1);
}

double PearsonR(int n, const double* x, const double* y) {
  if (n <= 0) return std::numeric_limits<double>::quiet_NaN();
  double xbar = 0.0;
  double ybar = 0.0;
  for (int j = 0; j < n; ++j) {
    xbar += x[j];
    ybar += y[j];
  }
  xbar /= n;
  ybar /= n;
  double cov = 0.0;
  double sxx = 0.0;
  double syy = 0.0;
  for (int j = 0; j < n; ++j) {
    const double dx = x[j] - xbar;
    const double dy = y[j] - ybar;
    cov += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  return cov / std::sqrt(syy * sxx);
}

// Example: 5, 3, 4, 1, 3 fails with steps up of 1 and 2, and the reported rise is 2.
bool NonIncreasing(std::size_t n, const double* v, double* rise) {
  bool passed = true;
  double largest = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    if (v[i] > v[i - 1]) {
      passed = false;
      const double step = v[i] - v[i - 1];
      if (step > largest) largest = step;
    }
  }
  if (rise != nullptr) *rise = largest;
  return passed;
}

Checks EvaluateChecks(const HistoryView& h, double slope, double runVOV) {
  Checks c;
  // An odd number of points leaves the last one out of the correlations: 17 points give H = 8 and
  // the indices 8 to 15, while u and vovEnd below still read index 16.
  const int H = h.points / 2;
  std::vector<double> X(std::size_t(H > 0 ? H : 0));
  std::vector<double> Y(X.size());
  // Student t of the correlation of X and Y, H - 2 degrees of freedom.
  const auto tValue = [&] {
    const double rho = PearsonR(H, X.data(), Y.data());
    // Example: H = 8 and rho = 0.5 give 0.5 * sqrt(6 / 0.75) = 1.414, which is above kFollowLimit.
    return rho * std::sqrt((H - 2) / (1.0 - rho * rho));
  };
  // Fills the shared X and Y. tValue and rising read whatever was taken last, so they must follow
  // the take of their own column.
  const auto take = [&](int column, double (*x)(double)) {
    for (int j = 0; j < H; ++j) {
      X[std::size_t(j)] = x(double(h.grid[H + j]));
      Y[std::size_t(j)] = h.column(column)[H + j];
    }
  };
  const auto rising = [&](int i, double limit) {
    double rise = 0.0;
    const bool passed = NonIncreasing(Y.size(), Y.data(), &rise);
    c[std::size_t(i)] = Check(i, passed, rise, limit);
  };
  double (*const same)(double) = [](double g) { return g; };

  take(kMean, same);
  double t = tValue();
  c[0] = Check(0, t < kRandomLimit, t, kRandomLimit);

  take(kR, [](double g) { return 1.0 / std::sqrt(g); });
  t = tValue();
  c[1] = Check(1, t > kFollowLimit, t, kFollowLimit);
  rising(2, 0.0);

  const double u =
      h.points > 0 ? h.column(kR)[h.points - 1] : std::numeric_limits<double>::quiet_NaN();
  c[3] = Check(3, u < 0.1, u, 0.1);

  take(kVOV, [](double g) { return 1.0 / g; });
  t = tValue();
  c[4] = Check(4, t > kFollowLimit, t, kFollowLimit);
  rising(5, 0.0);

  take(kFOM, same);
  t = tValue();
  c[6] = Check(6, t < kRandomLimit, t, kRandomLimit);

  // Largest relative deviation of the second-half FOMs from their mean,
  // against two relative standard deviations of the final FOM.
  double mean = 0.0;
  // One NaN entry makes this mean NaN and with it the deviations below, so check 9 fails.
  for (double y : Y) mean += y;
  mean /= double(Y.size());
  // Without a second half, NaN makes the comparison with the band false; a start of 0 could pass
  // on no data.
  double deviation = H > 0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
  for (double y : Y) {
    const double d = std::fabs(y / mean - 1.0);
    if (!(d <= deviation)) deviation = d;  // a NaN is kept
  }
  const double vovEnd = h.points > 0 ? h.column(kVOV)[h.points - 1] : deviation;
  // Example: VOV = 0.01 and r = 0.05 give 2 * sqrt(0.01 + 0.01) = 0.283.
  const double band = 2.0 * std::sqrt(vovEnd + 4.0 * u * u);
  c[9] = Check(9, deviation < band, deviation, band);

  // A slope of 3 corresponds to a fitted shape of 0.5, since the slope is 1 / k + 1.
  c[7] = Check(7, slope >= 3.0, slope, 3.0);
  c[8] = Check(8, runVOV < 0.1, runVOV, 0.1);
  return c;
}

KxConvergenceCheck OutOfRangeCheck() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KxConvergenceCheck bad;
  bad.value = nan;
  bad.threshold = nan;
  bad.name = "out_of_range";
  return bad;
}

int CountPassed(const Checks& c, int count) {
  int passed = 0;
  for (int i = 0; i < count && i < kChecks; ++i)
    if (c[std::size_t(i)].passed) ++passed;
  return passed;
}

void PrintCheck(std::ostream& out, int i, const KxConvergenceCheck& c) {
  out << (c.passed ? kText[i].yes : kText[i].no);
  // Both texts of check 3 end in "r = " and need the value to complete the line.
  if (i == 3) out << c.value;  // the r judged
  out << std::endl;
}

int PrintResult(std::ostream& out, const ResultView& r) {
  // The pointers in r are followed without a test, so the caller must set run, affected and
  // checks.
  const Figures& f = *r.run;
  const Figures& a = *r.affected;
  out << "EFFICIENCY = " << f.efficiency << std::endl;
  out << "MEAN = " << f.mean << std::endl;
  out << "VAR = " << f.variance << std::endl;
  out << "SD = " << f.sd << std::endl;
  out << "R = " << f.relError << std::endl;
  out << "SHIFT = " << f.shift << std::endl;
  out << "VOV = " << f.vov << std::endl;
  out << "FOM = " << f.fom << std::endl;
  out << "THE LARGEST SCORE = " << r.largestScore << " and it happend at " << r.largestScoreEvent
      << "th event" << std::endl;
  const struct {
    const char* label;
    double affected;
    double run;
  } affected[] = {
      {"Affected Mean = ", a.mean, f.mean},      {"Affected VAR = ", a.variance, f.variance},
      {"Affected R = ", a.relError, f.relError}, {"Affected SHIFT = ", a.shift, f.shift},
      {"Affected FOM = ", a.fom, f.fom},
  };
  for (const auto& x : affected)
    out << x.label << x.affected << " and its ratio to orignal is " << x.affected / x.run
        << std::endl;
  for (int i = 0; i < kReportChecks; ++i) PrintCheck(out, i, (*r.checks)[std::size_t(i)]);
  // The pass count covers kReportChecks whatever r.total says; the total is merely printed.
  const int passed = CountPassed(*r.checks, kReportChecks);
  out << "This result passes " << passed << " / " << r.total << " Convergence Test." << std::endl;
  out << std::endl;
  return passed;
}

void PrintHistory(std::ostream& out, const HistoryView& h) {
  out << "i/" << h.points << " till_ith  mean  var  sd  r  vov  fom  shift  e  r2eff  r2int"
      << std::endl;
  for (int i = 1; i <= h.points; ++i) {
    const std::size_t j = std::size_t(i - 1);
    out << i << " " << h.grid[j];
    for (const double* c : h.columns) out << " " << c[j];
    out << " " << std::endl;
  }
}

Tail ClassifyTail(const std::vector<double>& top, std::size_t* entries) {
  std::size_t m = top.size();
  // Leave out the placeholder; without a positive entry there is no tail.
  if (m > 0 && top[m - 1] == 0.0) m -= 1;
  *entries = m;
  if (m == 0) return Tail::kNone;
  // A single entry, or equal ends, counts as flat here. In TailHistogram it would produce bins of
  // zero width and a division by zero.
  return top[m - 1] > 0.99 * top[0] ? Tail::kFlat : Tail::kFit;
}

void TailHistogram(const std::vector<double>& top, std::size_t entries, double n, int bins,
                   std::vector<double>& x, std::vector<double>& density) {
  const int B = bins;
  const double largest = top[0];
  const double smallest = top[entries - 1];
  std::vector<double> e(std::size_t(B) + 1);
  // Both end edges are copied from the scores instead of going through log10 and pow, so rounding
  // cannot push the smallest score below the last edge and out of the histogram.
  e[0] = largest;
  e[std::size_t(B)] = smallest;
  const double w = (std::log10(largest) - std::log10(smallest)) / (-10.0);
  for (int i = 1; i < B; ++i) e[std::size_t(i)] = std::pow(10.0, std::log10(largest) + i * w);

  std::vector<double> p(std::size_t(B), 0.0);
  for (std::size_t l = 0; l < entries; ++l) {
    const double s = top[l];
    // The edges fall with j, so the first edge not above s closes its bin. With 10 bins from 1000
    // down to 1 the inner edges start at 501.2 and 251.2; a score of 300 lands in the second bin
    // and adds 1 / 250 / n.
    for (std::size_t j = 1; j <= std::size_t(B); ++j) {
      if (s >= e[j]) {
        p[j - 1] += 1.0 / (e[j - 1] - e[j]) / n;
        break;
      }
    }
  }

  x.resize(std::size_t(B));
  density.resize(std::size_t(B));
  for (std::size_t i = 0; i < std::size_t(B); ++i) {
    x[i] = (e[i] + e[i + 1]) * 0.5;
    density[i] = p[i];
  }
}

double ParetoObjective(double a, double k, const std::vector<double>& x,
                       const std::vector<double>& density) {
  if (a <= 0.0 || k == 0.0) return kPenalty;
  double sum = 0.0;
  for (std::size_t i = 0; i < density.size(); ++i) {
    const double y = density[i];
    const double z = k * x[i] / a + 1.0;
    // For positive x this happens with a negative k, beyond the end of the density. A power of a
    // negative base would generally be NaN and spoil the sum, so the bin costs a penalty instead.
    if (z < 0.0) {
      sum += kPenalty;
      continue;
    }
    // Generalised Pareto density of scale a and shape k at x.
    const double f = (1.0 / a) * std::pow(z, -1.0 / k - 1.0);
    sum += (y - f) * (y - f);
  }
  return sum;
}

double SlopeOfShape(double k) {
  // Example: k = 0.25 gives 5. k = 0.05 would give 21 and is cut to 10, and a negative k, whose
  // formula falls below 1, is also sent to 10 by the first test.
  double slope = 1.0 / k + 1.0;
  if (k < 0.1111111111111111) {
    slope = 10.0;
  } else if (slope > 10.0) {
    slope = 10.0;
  }
  return slope;
}

// ---------------------------------------------------------------------------
// Groups of events held as central sums.

Sums SumsOfScoringGroup(const CentralSums& s, double n, double time) {
  Sums out;
  out.n = n;
  out.nonZero = s.n;
  out.sum = s.n * s.mean;
  // Recovers the raw squares from the central sum: scores 1 and 3 have mean 2 and d2 = 2, so 2 + 2
  // * 4 = 10.
  out.sumSq = s.d2 + s.n * s.mean * s.mean;
  out.time = time;
  // AddGroup returns at once for a count of 0 and would leave the values of s in place, so the
  // undefined figures are set to NaN here.
  if (n == 0.0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    out.mean = out.d2 = out.d3 = out.d4 = nan;
    return out;
  }
  CentralSums all = s;
  // Example: scores 1 and 3 joined by two zeros move the mean from 2 to 1 and d2 from 2 to 2 + 4 *
  // 2 * 0.5 = 6.
  AddGroup(all, n - s.n, 0.0, 0.0, 0.0, 0.0);
  out.mean = all.mean;
  out.d2 = all.d2;
  out.d3 = all.d3;
  out.d4 = all.d4;
  return out;
}

}  // namespace kxcore
