/*
 * Collects one score per event and judges whether the estimated mean has settled. AddScore stores
 * a cumulative CPU time for each event but records only non-zero scores; zero scores enter the
 * statistics later through their count alone. New data marks the figures stale, and
 * UpdateStatistics then runs calStat once, which computes the run's figures, the same figures with
 * the largest score repeated, the slope of the score tail and a history at grid events. The
 * convergence checks read those results, so they must run after it. Merge joins the raw data of
 * two testers, while Pack and Unpack carry that data plus the fitted slope.
 */
#include "KxConvergenceTester.hh"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "KxIos.hh"
#include "KxPackedBytes.hh"

// An empty tester starts with its statistics marked current, so asking for results before the
// first event does not run calStat, which would divide by an event count of zero.
KxConvergenceTester::KxConvergenceTester()
    : fEventCount(0),
      fScoreSum(0.0),
      fTimeOffset(0.0),
      fHistPoints(16),
      fSlope(0.0),
      fTailBins(10),
      fChecksTotal(8),
      fStatsCurrent(true) {
  // The extra slot is needed because InsertTopScore inserts first and trims afterwards, so the
  // list briefly holds one entry more than its limit.
  fTopScores.reserve(fMaxTopScores + 1);  // insertion never allocates
  fTopScores.push_back(0.0);              // the placeholder
  ClearFigures();
  fTimer = std::make_unique<KxTimer>();
  fTimer->Start();
  fCpuTimes.push_back(0.0);
}

// Resets computed results only: scores, times, the top list and fSlope stay. Unpack relies on
// this, since it assigns fSlope just before calling here. The history columns are sized here too,
// so this must run before calc_stat_history writes to them by index.
void KxConvergenceTester::ClearFigures() {
  for (double* f : {&fMean, &fVariance, &fSD, &fRelError, &fEfficiency, &fR2Eff, &fR2Int, &fShift,
                    &fVOV, &fFOM, &fLargestScore, &fAffMean, &fAffVariance, &fAffSD, &fAffRelError,
                    &fAffShift, &fAffVOV, &fAffFOM})
    *f = 0.0;
  fLargestScoreEvent = 0;
  fChecksPassed = 0;
  fGridEvents.assign(std::size_t(fHistPoints), 0);
  for (std::vector<double>* h : HistoryColumns()) h->assign(std::size_t(fHistPoints), 0.0);
  fTailX.clear();
  fTailDensity.clear();
  fMinimizer.reset();
}

KxConvergenceTester::~KxConvergenceTester() = default;

// fCpuTimes starts with a 0.0 entry and gains one entry per event, zero scores included, so event
// e took fCpuTimes[e + 1] - fCpuTimes[e]. The event number is the count before the increment and
// therefore starts at 0.
void KxConvergenceTester::AddScore(double x) {
  fTimer->Stop();
  const double system = fTimer->GetSystemElapsed();
  const double user = fTimer->GetUserElapsed();
  fCpuTimes.push_back(fTimeOffset + (user + system));

  if (x != 0.0) RecordScore(fEventCount, x);  // NaN is recorded too
  fEventCount += 1;
  fStatsCurrent = false;
}

// Shared by AddScore and Merge, so it leaves the event count and the stale flag to the caller.
// Events must arrive in ascending order, because calc_stat_history and Unpack depend on that
// order. The top list is never empty, which keeps back() valid; as its entries start from 0.0 and
// only larger values enter, negative scores stay out.
void KxConvergenceTester::RecordScore(std::int32_t event, double x) {
  fScoresByEvent.push_back(event, x);
  // Only a score above the last entry enters; NaN never does.
  if (x > fTopScores.back()) InsertTopScore(x);
  fScoreSum += x;
}

// The order must match the heading printed by ShowHistory, which walks this array to write its
// columns. ClearFigures uses the same array to size them, so a new column has to be added here and
// the array length raised.
std::array<std::vector<double>*, 10> KxConvergenceTester::HistoryColumns() {
  return {&fHistMean, &fHistVar,   &fHistSD,         &fHistR,     &fHistVOV,
          &fHistFOM,  &fHistShift, &fHistEfficiency, &fHistR2Eff, &fHistR2Int};
}

// Keeps the list in descending order. With 5, 3, 3, 0 a new 3 goes in front of the 0, and once the
// limit is exceeded the smallest entry, at first the placeholder, drops off the end.
void KxConvergenceTester::InsertTopScore(double x) {
  // First entry smaller than x, i.e. after all entries equal to it.
  const auto at = std::upper_bound(fTopScores.begin(), fTopScores.end(), x, std::greater<double>());
  fTopScores.insert(at, x);
  if (fTopScores.size() > fMaxTopScores) fTopScores.pop_back();
}

// Reserving both columns in full lets a block take kBlock entries without reallocating.
void KxConvergenceTester::ScoreTable::AddBlock() {
  fBlocks.emplace_back();
  fBlocks.back().fEvent.reserve(kBlock);
  fBlocks.back().fScore.reserve(kBlock);
}

// Deviations need the final mean, so the scores are walked again after S is known. Example: scores
// 0, 2, 0, 2 give n = 4, k = 2, S = 4, mean 1 and z = 2; D2 is 2 from the stored scores plus 2
// from the zeros, so the variance is 4/3. A single event gives 0/0 there, hence NaN.
void KxConvergenceTester::calStat() {
  const std::size_t nonZero = fScoresByEvent.size();
  const double n = double(fEventCount);
  const double k = double(nonZero);
  const double S = fScoreSum;
  const double T = fCpuTimes.back();
  const double z = n - k;

  // Figures of the run.
  fEfficiency = k / n;
  fMean = S / n;
  const double m = fMean;

  double Q = 0.0;
  double D2 = 0.0;
  double D3 = 0.0;
  double D4 = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t, double x) {
    const double d = x - m;
    const double d3 = d * (d * d);
    Q += x * x;
    D2 += d * d;
    D3 += d3;
    D4 += d * d3;
  });
  // Each zero score deviates by -m.
  D2 += z * m * m;
  // The cube of -m is negative, so the zeros lower the third moment, while they raise the second
  // and fourth.
  D3 -= z * m * m * m;
  D4 += m * (z * m * m * m);

  fVOV = D4 / (D2 * D2) - 1.0 / n;
  fVariance = D2 / (n - 1.0);
  fSD = std::sqrt(fVariance);
  fRelError = (fSD / m) / std::sqrt(n);
  // The next two figures split the squared relative error into a part due to zero scores and a
  // part due to the spread of the non-zero ones. Their sum is Q / S^2 - 1 / n, which is fRelError
  // squared times (n - 1) / n. For scores 0, 2, 0, 2 they are 0.25 and 0, against a squared
  // relative error of 1/3.
  fR2Eff = (1.0 - fEfficiency) / (fEfficiency * n);
  fR2Int = Q / (S * S) - 1.0 / (n * fEfficiency);
  fShift = D3 / (2.0 * fVariance * n);
  fFOM = 1.0 / (fRelError * fRelError) / T;

  // Largest score: strict comparison, so the earliest of equal scores wins.
  fLargestScore = 0.0;
  // The search starts from 0, so a run without a positive score reports largest score 0 at event
  // 0.
  fLargestScoreEvent = 0;
  double t = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    if (x > fLargestScore) {
      fLargestScore = x;
      fLargestScoreEvent = e;
      t = fCpuTimes[std::size_t(e) + 1] - fCpuTimes[std::size_t(e)];
    }
  });
  const double L = fLargestScore;

  // Figures with one more event of score L.
  const double n1 = n + 1.0;
  // The repeated event changes the mean, so all deviations are summed afresh around ma instead of
  // being adjusted. For scores 0, 2, 0, 2 with L = 2, ma is 6 / 5 = 1.2 and E2 is 4.8. The
  // variance divisor is n because one less than n + 1 events is n, giving 1.2.
  const double ma = (S + L) / n1;
  fAffMean = ma;
  double E2 = 0.0;
  double E3 = 0.0;
  double E4 = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t, double x) {
    const double d = x - ma;
    const double d3 = d * (d * d);
    E2 += d * d;
    E3 += d3;
    E4 += d * d3;
  });
  const double dL = L - ma;
  const double dL3 = dL * (dL * dL);
  E2 = E2 + dL * dL + z * ma * ma;
  E3 = E3 + dL3 - z * ma * ma * ma;
  E4 = E4 + dL * dL3 + z * ma * ma * ma * ma;

  fAffVOV = E4 / (E2 * E2) - 1.0 / n1;
  fAffVariance = E2 / n;
  fAffSD = std::sqrt(fAffVariance);
  fAffRelError = (fAffSD / ma) / std::sqrt(n1);
  fAffShift = E3 / (2.0 * fAffVariance * n1);
  fAffFOM = 1.0 / (fRelError * fRelError) / (t + T);

  // Tail of the score distribution.
  if (nonZero < 500) {
    KxcoutLine("Number of non zero history too small to calculate SLOPE");
  } else {
    // The fit uses the largest 5 % of the non-zero scores, as far as the list reaches: 1000 of
    // them keep 50 entries. At least 500 scores are present here, so keep is 25 or more and the
    // list cannot become empty. With fewer than 500, fSlope keeps its previous value.
    const std::size_t keep = std::size_t(0.05 * k);
    if (fTopScores.size() > keep) fTopScores.resize(keep);
    calc_slope_fit(fTopScores);
  }

  // The grid must be set first, since the history is evaluated at its events.
  calc_grid_point_of_history();
  calc_stat_history();
  fStatsCurrent = true;
}

namespace {

// The penalty of a parameter point the model cannot take.
constexpr double kPenalty = 3.402823466e+38;
// Limits on the Student t of a history correlation: below the first the
// figure counts as uncorrelated with the event count, above the second as
// following the expected fall.
constexpr double kRandomLimit = 0.429318;
constexpr double kFollowLimit = 1.090546;

}  // namespace

// Histograms the top scores in logarithmic bins and fits a generalised Pareto density to them; the
// slope follows from the fitted shape. L must be in descending order, as its ends are taken as the
// largest and smallest score.
void KxConvergenceTester::calc_slope_fit(std::vector<double> L) {
  std::size_t m = L.size();
  // Leave out the placeholder; without a positive entry there is no tail.
  if (m > 0 && L[m - 1] == 0.0) m -= 1;
  if (m == 0) {
    fSlope = 0.0;
    return;
  }
  const double largest = L[0];
  const double smallest = L[m - 1];
  // The scores are too close together to spread over bins, for example 99.5 and 100, so the tail
  // counts as steepest and gets the upper limit 10 without a fit.
  if (smallest > 0.99 * largest) {
    fSlope = 10.0;
    return;
  }

  const int B = fTailBins;
  std::vector<double> e(std::size_t(B) + 1);
  // Both outer edges are assigned exactly rather than through pow, so rounding cannot push the
  // smallest score below the last edge and leave it without a bin.
  e[0] = largest;
  e[B] = smallest;
  // The step is negative because the edges descend. Scores from 1000 to 10 give w = -0.2 and edges
  // 1000, 631, 398 and so on to 10. The literal 10 has to agree with fTailBins; changing one
  // requires changing the other.
  const double w = (std::log10(largest) - std::log10(smallest)) / (-10.0);
  for (int i = 1; i < B; ++i) e[i] = std::pow(10.0, std::log10(largest) + i * w);

  const double n = double(fEventCount);
  std::vector<double> p(std::size_t(B), 0.0);
  for (std::size_t l = 0; l < m; ++l) {
    const double s = L[l];
    for (int j = 1; j <= B; ++j) {
      if (s >= e[j]) {
        // Dividing by the bin width and by the number of all events, zeros included, turns the
        // count into a density. A score equal to an inner edge belongs to the bin above that edge.
        p[j - 1] += 1.0 / (e[j - 1] - e[j]) / n;
        break;
      }
    }
  }

  fTailX.resize(std::size_t(B));
  fTailDensity.resize(std::size_t(B));
  for (int i = 0; i < B; ++i) {
    fTailX[i] = (e[i] + e[i + 1]) * 0.5;
    fTailDensity[i] = p[i];
  }

  // The minimiser works on this object with two parameters, so fTailX and fTailDensity must be
  // filled before it is built. Index 1 of its result is the shape k, in the order
  // slope_fitting_function reads them.
  fMinimizer.reset();
  fMinimizer = std::make_unique<KxSimplexDownhill<KxConvergenceTester>>(this, 2);
  const double k = fMinimizer->GetMinimumPoint()[1];

  // A shape of 0.5 gives slope 3, and 1/9 gives the limit 10. The test on k is separate because a
  // negative k would yield a slope below 1 and escape the cap, and k = 0 would divide by zero.
  fSlope = 1.0 / k + 1.0;
  if (k < 0.1111111111111111) {
    fSlope = 10.0;
  } else if (fSlope > 10.0) {
    fSlope = 10.0;
  }
}

// Sum of squared differences between the binned density and the model, with q[0] the scale and
// q[1] the shape. For a = 2, k = 0.5 and x = 4, z is 2 and the density is 0.5 * 2^-3 = 0.0625.
double KxConvergenceTester::slope_fitting_function(std::vector<double> q) {
  const double a = q[0];
  const double k = q[1];
  if (a <= 0.0 || k == 0.0) return kPenalty;
  double sum = 0.0;
  for (std::size_t i = 0; i < fTailDensity.size(); ++i) {
    const double x = fTailX[i];
    const double y = fTailDensity[i];
    const double z = k * x / a + 1.0;
    // A negative base with a fractional exponent would make pow return NaN and spoil the
    // comparison of points. The penalty is added per bin, so a point with more unusable bins
    // scores worse.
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

void KxConvergenceTester::calc_grid_point_of_history() {
  const int P = fHistPoints;
  const double n = double(fEventCount);
  // Gives the index of the last event in each of P equal parts. With 1000 events and 16 points the
  // first is int(62.4) = 62 and the last int(999.9) = 999. The 0.1 turns a count into an index
  // when the division is exact: 160 events give 9, not 10. Runs shorter than P repeat some
  // indices.
  for (int i = 1; i <= P; ++i) fGridEvents[i - 1] = int(n / P * i - 0.1);
}

void KxConvergenceTester::calc_stat_history() {
  const std::size_t P = std::size_t(std::max(fHistPoints, 0));
  // Number and running sum of the non-zero scores up to each grid event (the
  // grid does not decrease).
  std::vector<std::size_t> count(P, 0);
  std::vector<double> sum(P, 0.0);
  std::size_t point = 0;
  std::size_t nz = 0;
  double s = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    // Points are closed before the current score is added, so a score at the grid event itself
    // still counts. With grid events 62 and 124 and non-zero scores at 10, 62 and 63, the first
    // point gets count 2. The loop can close several points at once when no score falls between
    // them or indices repeat.
    for (; point < P && e > fGridEvents[point]; ++point) {
      count[point] = nz;
      sum[point] = s;
    }
    nz += 1;
    s += x;
  });
  for (; point < P; ++point) {
    count[point] = nz;
    sum[point] = s;
  }

  for (std::size_t i = 0; i < P; ++i) {
    const int g = fGridEvents[i];
    // Events are numbered from 0, so grid event g means g + 1 events so far; g is then the
    // variance divisor.
    const double m = double(g) + 1.0;
    const double mean = sum[i] / m;
    fHistMean[i] = mean;
    double q = 0.0;
    double D2 = 0.0;
    double D3 = 0.0;
    double D4 = 0.0;
    // Each point has its own mean, so the deviations cannot be carried over from the previous
    // point. Only the first count[i] stored scores are visited, and the zeros up to there are
    // added in closed form below.
    fScoresByEvent.ForEachOfFirst(count[i], [&](std::int32_t, double x) {
      const double d = x - mean;
      const double d3 = (d * d) * d;
      q += x * x;
      D2 += d * d;
      D3 += d3;
      D4 += d * d3;
    });
    const double z = m - double(count[i]);
    const double mean2 = mean * mean;
    D2 += z * mean2;
    D4 += z * (mean2 * mean2);
    D3 -= z * (mean2 * mean);

    fHistVOV[i] = D4 / (D2 * D2) - 1.0 / m;
    fHistVar[i] = D2 / double(g);
    fHistSD[i] = std::sqrt(fHistVar[i]);
    fHistR[i] = (fHistSD[i] / mean) / std::sqrt(m);
    fHistFOM[i] = 1.0 / (fHistR[i] * fHistR[i]) / fCpuTimes[std::size_t(g)];
    fHistShift[i] = D3 / (2.0 * fHistVar[i] * m);
    const double eff = double(count[i]) / m;
    fHistEfficiency[i] = eff;
    fHistR2Eff[i] = (1.0 - eff) / (eff * m);
    fHistR2Int[i] = q / ((m * mean) * (m * mean)) - 1.0 / (m * eff);
  }
}

// Uses the first n entries, which both vectors must hold. If either series is constant the result
// is 0/0, a NaN, and the comparisons in check_stat_history then count as not passed.
double KxConvergenceTester::calc_Pearson_r(int n, std::vector<double> x, std::vector<double> y) {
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

// Equal neighbours are accepted, so 0.3, 0.2, 0.2 passes. The function also counts the pass
// itself, so its callers must not count it again.
bool KxConvergenceTester::is_monotonically_decrease(std::vector<double> v) {
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i] > v[i - 1]) return false;
  fChecksPassed += 1;
  return true;
}

// Runs seven of the eight checks and starts the count from zero, so it has to come before the
// slope check in RunChecks. Only the second half of the history is examined, points 9 to 16 of 16,
// so that early fluctuations do not weigh in.
void KxConvergenceTester::check_stat_history(std::ostream& out) {
  fChecksPassed = 0;
  const int H = int(fHistMean.size()) / 2;
  std::vector<double> X(static_cast<std::size_t>(H));
  std::vector<double> Y(static_cast<std::size_t>(H));
  // Student t of the correlation of X and Y, H - 2 degrees of freedom.
  const auto tValue = [&] {
    const double rho = calc_Pearson_r(H, X, Y);
    // With H = 8 a correlation of 0.5 gives 0.5 * sqrt(6 / 0.75) = 1.41, which exceeds
    // kFollowLimit, while 0.4 gives 1.07 and does not.
    return rho * std::sqrt((H - 2) / (1.0 - rho * rho));
  };
  const auto pass = [&](bool passed, const char* yes, const char* no) {
    if (passed) fChecksPassed += 1;
    out << (passed ? yes : no);
  };

  for (int j = 0; j < H; ++j) {
    X[j] = double(fGridEvents[H + j]);
    Y[j] = fHistMean[H + j];
  }
  pass(tValue() < kRandomLimit, "MEAN distribution is  RANDOM", "MEAN distribution is not RANDOM");
  out << std::endl;

  for (int j = 0; j < H; ++j) {
    X[j] = 1.0 / std::sqrt(double(fGridEvents[H + j]));
    Y[j] = fHistR[H + j];
  }
  pass(tValue() > kFollowLimit, "r follows 1/std::sqrt(N)", "r does not follow 1/std::sqrt(N)");
  out << std::endl;

  // Y still holds the relative errors from the block above; refilling it earlier would test
  // another column.
  out << (is_monotonically_decrease(Y) ? "r is monotonically decrease "
                                       : "r is NOT monotonically decrease ")
      << std::endl;

  const double u = fHistR.back();
  pass(u < 0.1, "r is less than 0.1. r = ", "r is NOT less than 0.1. r = ");
  out << u << std::endl;

  for (int j = 0; j < H; ++j) {
    X[j] = 1.0 / double(fGridEvents[H + j]);
    Y[j] = fHistVOV[H + j];
  }
  pass(tValue() > kFollowLimit, "VOV follows 1/std::sqrt(N)", "VOV does not follow 1/std::sqrt(N)");
  out << std::endl;

  out << (is_monotonically_decrease(Y) ? "VOV is monotonically decrease "
                                       : "VOV is NOT monotonically decrease ")
      << std::endl;

  for (int j = 0; j < H; ++j) {
    X[j] = double(fGridEvents[H + j]);
    Y[j] = fHistFOM[H + j];
  }
  pass(tValue() < kRandomLimit, "FOM distribution is RANDOM", "FOM distribution is not RANDOM");
  out << std::endl;
}

void KxConvergenceTester::UpdateStatistics() {
  if (!fStatsCurrent) calStat();
}

// Expects current statistics. A tester that has never had enough scores for a fit has slope 0 and
// does not pass the last check.
void KxConvergenceTester::RunChecks(std::ostream& out) {
  check_stat_history(out);
  const bool slope = fSlope >= 3.0;
  if (slope) fChecksPassed += 1;
  out << (slope ? "SLOPE is large enough" : "SLOPE is not large enough") << std::endl;
}

void KxConvergenceTester::ShowResult(std::ostream& out) {
  UpdateStatistics();
  out << "EFFICIENCY = " << fEfficiency << std::endl;
  out << "MEAN = " << fMean << std::endl;
  out << "VAR = " << fVariance << std::endl;
  out << "SD = " << fSD << std::endl;
  out << "R = " << fRelError << std::endl;
  out << "SHIFT = " << fShift << std::endl;
  out << "VOV = " << fVOV << std::endl;
  out << "FOM = " << fFOM << std::endl;
  out << "THE LARGEST SCORE = " << fLargestScore << " and it happend at " << fLargestScoreEvent
      << "th event" << std::endl;
  const struct {
    const char* label;
    double affected;
    double run;
  } affected[] = {
      {"Affected Mean = ", fAffMean, fMean},      {"Affected VAR = ", fAffVariance, fVariance},
      {"Affected R = ", fAffRelError, fRelError}, {"Affected SHIFT = ", fAffShift, fShift},
      {"Affected FOM = ", fAffFOM, fFOM},
  };
  for (const auto& a : affected)
    out << a.label << a.affected << " and its ratio to orignal is " << a.affected / a.run
        << std::endl;
  RunChecks(out);
  out << "This result passes " << fChecksPassed << " / " << fChecksTotal << " Convergence Test."
      << std::endl;
  out << std::endl;
}

void KxConvergenceTester::ShowHistory(std::ostream& out) {
  out << "i/" << fHistPoints << " till_ith  mean  var  sd  r  vov  fom  shift  e  r2eff  r2int"
      << std::endl;
  for (int i = 1; i <= fHistPoints; ++i) {
    const std::size_t j = std::size_t(i - 1);
    out << i << " " << fGridEvents[j];
    for (const std::vector<double>* h : HistoryColumns()) out << " " << (*h)[j];
    out << " " << std::endl;
  }
}

double KxConvergenceTester::GetEfficiency() {
  return Updated(fEfficiency);
}
double KxConvergenceTester::GetMean() {
  return Updated(fMean);
}
double KxConvergenceTester::GetVariance() {
  return Updated(fVariance);
}
double KxConvergenceTester::GetSD() {
  return Updated(fSD);
}
double KxConvergenceTester::GetR() {
  return Updated(fRelError);
}
double KxConvergenceTester::GetShift() {
  return Updated(fShift);
}
double KxConvergenceTester::GetVOV() {
  return Updated(fVOV);
}
double KxConvergenceTester::GetFOM() {
  return Updated(fFOM);
}
double KxConvergenceTester::GetLargestScore() {
  return Updated(fLargestScore);
}
int KxConvergenceTester::GetLargestScoreEvent() {
  return Updated(fLargestScoreEvent);
}
double KxConvergenceTester::GetAffectedMean() {
  return Updated(fAffMean);
}
double KxConvergenceTester::GetAffectedVariance() {
  return Updated(fAffVariance);
}
double KxConvergenceTester::GetAffectedR() {
  return Updated(fAffRelError);
}
double KxConvergenceTester::GetAffectedShift() {
  return Updated(fAffShift);
}
double KxConvergenceTester::GetAffectedFOM() {
  return Updated(fAffFOM);
}
double KxConvergenceTester::GetSlope() {
  return Updated(fSlope);
}

// The count is not among the figures calStat computes, so the checks are repeated here with their
// text discarded.
int KxConvergenceTester::GetChecksPassed() {
  UpdateStatistics();
  std::ostream sink(nullptr);  // no buffer: every write is dropped
  RunChecks(sink);
  return fChecksPassed;
}

namespace {
constexpr char kMagic[5] = "KXCT";
constexpr std::uint32_t kVersion = 1;
// Four-byte magic, version and three counts, then the eight-byte slope: 28 bytes in all.
constexpr std::size_t kHeaderSize = 5 * 4 + 8;
constexpr std::uint32_t kMaxEvents = std::uint32_t(std::numeric_limits<std::int32_t>::max());

using kxpacked::Refuse;
}  // namespace

// Appends other's events after this tester's own, as if they had been run in sequence. Both
// refusals come before any change. Merging into itself is excluded because the loops would read
// containers they are appending to.
void KxConvergenceTester::Merge(const KxConvergenceTester& other) {
  const char* origin = "KxConvergenceTester::Merge";
  if (&other == this) {
    Refuse(origin, "Cannot merge a tester into itself !");
    return;
  }
  if (other.fEventCount > std::numeric_limits<int>::max() - fEventCount) {
    Refuse(origin, "Event count overflow !");
    return;
  }
  // Other's times run from its own origin; ours continue from our last one.
  const double T = fCpuTimes.back();
  fCpuTimes.reserve(fCpuTimes.size() + std::size_t(other.fEventCount));
  // Entry 0 is the origin and is skipped. If ours ends at 5 and other holds 0, 1, 3, the appended
  // times are 6 and 8, and the offset grows by 3 so that later events continue from there.
  for (std::size_t i = 1; i < other.fCpuTimes.size(); ++i)
    fCpuTimes.push_back(T + other.fCpuTimes[i]);
  fTimeOffset += other.fCpuTimes.back();

  // Other's table holds every non-zero score, also those its own list dropped.
  const std::int32_t base = fEventCount;
  other.fScoresByEvent.ForEach([&](std::int32_t e, double x) { RecordScore(base + e, x); });
  fEventCount += other.fEventCount;
  if (other.fEventCount > 0) fStatsCurrent = false;
}

// The order of the writes is the format that Unpack reads back. The score sum is left out because
// it can be rebuilt from the table; the slope and the top list are stored since calStat may leave
// the former untouched and shorten the latter. With 1000 events, 600 scores and 30 top entries the
// size is 28 + 8000 + 7200 + 240 = 15468 bytes.
std::vector<unsigned char> KxConvergenceTester::Pack() const {
  const std::size_t n = std::size_t(fEventCount);
  const std::size_t k = fScoresByEvent.size();
  const std::size_t t = fTopScores.size();
  kxpacked::Writer out(kHeaderSize + 8 * n + 12 * k + 8 * t);
  out.Magic(kMagic);
  out.U32(kVersion);
  out.U32(std::uint32_t(n));
  out.U32(std::uint32_t(k));
  out.U32(std::uint32_t(t));
  out.F64(fSlope);
  for (std::size_t i = 1; i <= n; ++i) out.F64(fCpuTimes[i]);
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    out.I32(e);
    out.F64(x);
  });
  for (double x : fTopScores) out.F64(x);
  return out.Take();
}

// Everything is read into local variables and checked first, so a refused buffer leaves the tester
// as it was.
bool KxConvergenceTester::Unpack(const unsigned char* data, std::size_t size) {
  const char* origin = "KxConvergenceTester::Unpack";
  if (data == nullptr || size < kHeaderSize) return Refuse(origin, "Bad buffer size !");
  kxpacked::Reader in(data, size);
  if (!in.Magic(kMagic)) return Refuse(origin, "Bad magic number !");
  if (in.U32() != kVersion) return Refuse(origin, "Unsupported version !");
  const std::uint32_t n = in.U32();
  const std::uint32_t k = in.U32();
  const std::uint32_t t = in.U32();
  if (n > kMaxEvents || k > n || t < 1 || t > fMaxTopScores) return Refuse(origin, "Bad counts !");
  // No overflow: n, k < 2^31 and t <= 201.
  if (size != kHeaderSize + 8 * std::uint64_t(n) + 12 * std::uint64_t(k) + 8 * std::uint64_t(t))
    return Refuse(origin, "Bad buffer size !");
  const double slope = in.F64();

  // The size is now known to hold every entry: the allocations below are
  // bounded by it.
  std::vector<double> times;
  times.reserve(std::size_t(n) + 1);
  times.push_back(0.0);
  for (std::uint32_t i = 0; i < n; ++i) times.push_back(in.F64());

  ScoreTable table;
  double sum = 0.0;
  std::int64_t last = -1;
  for (std::uint32_t i = 0; i < k; ++i) {
    const std::int32_t e = in.I32();
    const double x = in.F64();
    // Events must strictly ascend. As last starts at -1, the first test also rejects negative
    // numbers, which makes the cast in the second one harmless. NaN scores pass, just as AddScore
    // records them.
    if (e <= last || std::uint32_t(e) >= n || x == 0.0) return Refuse(origin, "Bad score table !");
    last = e;
    table.push_back(e, x);
    sum += x;  // in event order, as AddScore adds
  }

  std::vector<double> top;
  // Reserved as in the constructor, so the list moved into place below keeps room for the extra
  // entry during insertion.
  top.reserve(fMaxTopScores + 1);
  for (std::uint32_t i = 0; i < t; ++i) {
    const double x = in.F64();
    const bool last_entry = i + 1 == t;
    const bool ordered = top.empty() || x <= top.back();  // false for NaN
    // Zero is allowed only as the final placeholder: 5, 3, 3, 0 is accepted, but 5, 0, 0 is not.
    if (!ordered || !(x > 0.0 || (last_entry && x == 0.0)))
      return Refuse(origin, "Bad top scores !");
    top.push_back(x);
  }

  fEventCount = std::int32_t(n);
  fScoreSum = sum;
  fScoresByEvent = std::move(table);
  fCpuTimes = std::move(times);
  fTopScores = std::move(top);
  fSlope = slope;
  ClearFigures();
  // The timer starts anew and the offset takes over the last stored time, so further events extend
  // the restored time line.
  fTimer->Start();
  fTimeOffset = fCpuTimes.back();
  fStatsCurrent = n == 0;
  return true;
}
