// Convergence tester: the history checks, the tail fit, the result and
// history reports and the accessors that stand in for parsing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

// Test-only access to the history, the tail and the check count.
class KxConvergenceTesterProbe {
 public:
  // Hands out references to the stored arrays, so a test can plant a history or a tail directly.
  // Such writes do not touch fStatsCurrent, so the tester does not notice them.
  explicit KxConvergenceTesterProbe(KxConvergenceTester& t) : t(t) {}
  std::vector<int>& grid() { return t.fGridEvents; }
  std::vector<double>& mean() { return t.fHistMean; }
  std::vector<double>& r() { return t.fHistR; }
  std::vector<double>& vov() { return t.fHistVOV; }
  std::vector<double>& fom() { return t.fHistFOM; }
  std::vector<double>& tailX() { return t.fTailX; }
  std::vector<double>& tailDensity() { return t.fTailDensity; }
  int& checksPassed() { return t.fChecksPassed; }
  double slope() const { return t.fSlope; }
  bool current() const { return t.fStatsCurrent; }
  bool hasMinimizer() const { return t.fMinimizer != nullptr; }

 private:
  KxConvergenceTester& t;
};

namespace {

using Probe = KxConvergenceTesterProbe;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// What slope_fitting_function returns when a is not positive or k is 0, and what it adds per bin
// outside the support of the density.
const double kPenalty = 3.402823466e+38;
const char* const kNotice = "Number of non zero history too small to calculate SLOPE\n";

// getline yields no extra element for a final newline, so an empty last string in an expected list
// stands for a blank line at the end of the text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How the stream prints a value, so that expected lines use its formatting.
template <class V>
std::string Str(V v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

using kxtest::Uniform;

// Generalised Pareto quantile, scale 1 and shape k, at upper probability u.
double ParetoQuantile(double k, double u) {
  // Solves (1 + k x)^(-1/k) = u for x, so u must be above 0 and k not 0. For k = 0.5 and u = 0.25
  // it gives (2 - 1) / 0.5 = 2. Far out the density falls with the power 1 + 1/k of x, which is
  // the slope the fit reports, up to 10.
  return (std::pow(u, -k) - 1.0) / k;
}

// Passing check lines of check_stat_history and ShowResult.
const std::set<std::string> kPassLines = {
    "MEAN distribution is  RANDOM",   "r follows 1/std::sqrt(N)",
    "r is monotonically decrease ",   "VOV follows 1/std::sqrt(N)",
    "VOV is monotonically decrease ", "FOM distribution is RANDOM",
    "SLOPE is large enough"};

// The r line ends in a value and is matched by its start; the other texts must match whole. The
// failing r line already differs within that start, so it is not counted.
int CountPassLines(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines)
    if (kPassLines.count(l) || l.rfind("r is less than 0.1. r = ", 0) == 0) ++n;
  return n;
}

}  // namespace

TEST(ConvergenceChecks, PearsonCorrelation) {
  KxConvergenceTester t;
  const struct {
    const char* name;
    int n;
    std::vector<double> x, y;
    double rho;
  } cases[] = {
      {"proportional", 3, {1, 2, 3}, {2, 4, 6}, 1.0},
      {"reversed", 3, {1, 2, 3}, {3, 2, 1}, -1.0},
      {"0.8", 4, {1, 2, 3, 4}, {1, 3, 2, 4}, 0.8},  // cov 4, sxx = syy = 5
      {"first n pairs only", 3, {1, 2, 3, 100}, {2, 4, 6, -5}, 1.0},
      {"n = 0", 0, {1, 2}, {3, 4}, kNaN},
      {"constant y", 3, {1, 2, 3}, {5, 5, 5}, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double rho = t.calc_Pearson_r(c.n, c.x, c.y);
    // NaN is unequal to itself, so the 0 / 0 cases (no pairs, or no spread in y) need their own
    // test.
    if (std::isnan(c.rho))
      EXPECT_TRUE(std::isnan(rho)) << rho;
    else
      EXPECT_NEAR(rho, c.rho, 4 * eps);
  }
}

TEST(ConvergenceChecks, NonIncreasingTestCountsOnlyItsPasses) {
  KxConvergenceTester t;
  Probe p(t);
  const struct {
    std::vector<double> v;
    bool expected;
  } cases[] = {
      {{3, 2, 2, 1}, true}, {{3, 2, 2.5}, false}, {{7}, true},
      {{1, 2}, false},      {{2, kNaN, 3}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.v));
    // Starting at 5 shows that a pass adds one to the counter and a failure leaves it alone. The
    // NaN row passes because both neighbour comparisons with NaN are false, and the rise from 2 to
    // 3 across it goes unseen.
    p.checksPassed() = 5;
    EXPECT_EQ(t.is_monotonically_decrease(c.v), c.expected);
    EXPECT_EQ(p.checksPassed(), c.expected ? 6 : 5);
  }
}

TEST(ConvergenceChecks, TesterWithoutScoresPassesThree) {
  KxConvergenceTester t;
  // With a history of zeros the correlations are 0 / 0, and a NaN satisfies neither the RANDOM nor
  // the follows checks. Zeros are non-increasing and r = 0 is below 0.1, which makes three passes.
  const std::vector<std::string> expected = {
      "MEAN distribution is not RANDOM",  // NaN correlation
      "r does not follow 1/std::sqrt(N)", "r is monotonically decrease ",
      "r is less than 0.1. r = 0",        "VOV does not follow 1/std::sqrt(N)",
      "VOV is monotonically decrease ",   "FOM distribution is not RANDOM",
  };
  // The second run must give 3 again, not 6: check_stat_history starts its count afresh.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::ostringstream out;
    t.check_stat_history(out);
    EXPECT_EQ(Lines(out.str()), expected);
    EXPECT_EQ(Probe(t).checksPassed(), 3);
  }
}

TEST(ConvergenceChecks, EachCheckOnCraftedHistories) {
  // Second-half grid 900, 1000, ..., 1600: X of checks 1 and 7 is linear in j.
  // u = (0, 1, 1, 0, 0, 1, 1, 0) is uncorrelated with j.
  const double u[8] = {0, 1, 1, 0, 0, 1, 1, 0};
  struct History {
    double mean[8], r[8], vov[8], fom[8];
  };
  // Entries 0 to 7 of the histories stay 0. A monotone check that read them would see r rise from
  // 0 to 2 / 30 and fail the converging case, so that case also shows that the second half is what
  // gets checked.
  const auto fill = [&](KxConvergenceTester& t, const History& h) {
    Probe p(t);
    for (int i = 0; i < 16; ++i) p.grid()[i] = 100 * (i + 1);
    for (int j = 0; j < 8; ++j) {
      p.mean()[8 + j] = h.mean[j];
      p.r()[8 + j] = h.r[j];
      p.vov()[8 + j] = h.vov[j];
      p.fom()[8 + j] = h.fom[j];
    }
  };
  History converging{}, diverging{}, band{};
  // Converging: mean and FOM wobble with u, so their correlation with the grid is 0, while r and
  // VOV are multiples of 1 / sqrt(g) and 1 / g. Diverging: the four figures climb with j. Band:
  // one raised value in eight gives a weak correlation, and its step up also breaks the monotone
  // checks.
  for (int j = 0; j < 8; ++j) {
    const double g = 100.0 * (9 + j);
    converging.mean[j] = 2.0 + 0.01 * u[j];
    converging.r[j] = 2.0 / std::sqrt(g);
    converging.vov[j] = 3.0 / g;
    converging.fom[j] = 50.0 + u[j];
    diverging.mean[j] = 2.0 + j;
    diverging.r[j] = 0.03 + 0.01 * j;  // ends at 0.1 exactly: not less
    diverging.vov[j] = 0.1 * j;
    diverging.fom[j] = 50.0 + j;
    band.mean[j] = j == 5;  // t = 0.6255: between the two limits
    band.r[j] = 0.05 + 0.01 * (j == 2);
    band.vov[j] = 0.05 + 0.01 * (j == 2);
    // Here rho^2 = 42 / 50 = 0.84, so t = -0.9165 * sqrt(6 / 0.16), about -5.6. A check on the
    // magnitude of t would call that not random; the one-sided check lets a falling FOM pass.
    band.fom[j] = 7.0 - j + 2.0 * u[j];  // rho = -0.92: one-sided, random
  }
  // 0.03 + 0.07 is a rounded sum and may land beside 0.1. The literal puts r exactly on the limit,
  // where the strict comparison must fail.
  diverging.r[7] = 0.1;

  const struct {
    const char* name;
    const History& h;
    std::vector<std::string> lines;
    int passes;
  } cases[] = {
      {"converging",
       converging,
       {"MEAN distribution is  RANDOM", "r follows 1/std::sqrt(N)", "r is monotonically decrease ",
        "r is less than 0.1. r = " + Str(converging.r[7]), "VOV follows 1/std::sqrt(N)",
        "VOV is monotonically decrease ", "FOM distribution is RANDOM"},
       7},
      {"diverging",
       diverging,
       {"MEAN distribution is not RANDOM", "r does not follow 1/std::sqrt(N)",
        "r is NOT monotonically decrease ", "r is NOT less than 0.1. r = 0.1",
        "VOV does not follow 1/std::sqrt(N)", "VOV is NOT monotonically decrease ",
        "FOM distribution is not RANDOM"},
       0},
      {"between the limits",
       band,
       {"MEAN distribution is not RANDOM", "r does not follow 1/std::sqrt(N)",
        "r is NOT monotonically decrease ", "r is less than 0.1. r = 0.05",
        "VOV does not follow 1/std::sqrt(N)", "VOV is NOT monotonically decrease ",
        "FOM distribution is RANDOM"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KxConvergenceTester t;
    fill(t, c.h);
    std::ostringstream out;
    t.check_stat_history(out);
    EXPECT_EQ(Lines(out.str()), c.lines);
    EXPECT_EQ(Probe(t).checksPassed(), c.passes);
  }

  // The band fixture lies between the limits 0.429318 and 1.090546 for
  // checks 1, 2 and 5, so a check against the wrong limit would pass it.
  KxConvergenceTester t;
  // Student's t of a correlation over 8 pairs, with 6 degrees of freedom. For band.mean the
  // products of deviations sum to 1.5 and the squares to 42 and 7/8, so rho = 0.2474 and t =
  // 0.6255.
  const auto tValue = [&](const std::vector<double>& x, const double* y) {
    const double rho = t.calc_Pearson_r(8, x, std::vector<double>(y, y + 8));
    return rho * std::sqrt(6.0 / (1.0 - rho * rho));
  };
  std::vector<double> grid, invSqrt, inv;
  for (int j = 0; j < 8; ++j) {
    grid.push_back(100.0 * (9 + j));
    invSqrt.push_back(1.0 / std::sqrt(grid[j]));
    inv.push_back(1.0 / grid[j]);
  }
  // Values in this gap are too large for the mean to count as random and too small for r and VOV
  // to count as following their laws. With the limits exchanged, those results would turn round.
  for (double tv : {tValue(grid, band.mean), tValue(invSqrt, band.r), tValue(inv, band.vov)}) {
    EXPECT_GT(tv, 0.429318);
    EXPECT_LT(tv, 1.090546);
  }
}

TEST(ConvergenceTailFit, BinsAreLogarithmicAndInnerEdgesCountUpward) {
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  for (int i = 0; i < 1000; ++i) t.AddScore(0.0);
  // The zeros supply the event count by which densities are divided. No fit happens yet, so the
  // minimizer found at the end comes from the direct call below.
  t.calStat();  // n = 1000, no fit
  // Largest 100, smallest 1: edges 10^(2 - 0.2 i). A score equal to the
  // computed edge e[3] counts in bin 2.
  const double e3 = std::pow(10.0, std::log10(100.0) + 3 * ((std::log10(100.0) - 0.0) / -10.0));
  t.calc_slope_fit({100.0, 50.0, e3, 5.0, 1.0, 0.0});
  Probe p(t);
  ASSERT_EQ(p.tailX().size(), 10u);
  ASSERT_EQ(p.tailDensity().size(), 10u);
  // The edges are about 100, 63.1, 39.8, 25.1, 15.8, 10, 6.31, 3.98, 2.51, 1.58 and 1. So 50 falls
  // in bin 1 and 5 in bin 6, while the smallest score, 1, lies on the last edge and still counts
  // in bin 9. The 0 that ends the list is left out.
  const auto edge = [](int i) { return std::pow(10.0, 2.0 - 0.2 * i); };
  const int counts[10] = {1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
  // Edges to a few ulps; a bin width loses at most a factor 1/(1 - 10^-0.2)
  // = 2.7 of that in the subtraction.
  for (int b = 0; b < 10; ++b) {
    SCOPED_TRACE(b);
    const double centre = 0.5 * (edge(b) + edge(b + 1));
    EXPECT_NEAR(p.tailX()[b], centre, 8 * eps * centre);
    const double density = counts[b] / (edge(b) - edge(b + 1)) / 1000.0;
    // In an empty bin the tolerance is 0, so the density has to be exactly 0.
    EXPECT_NEAR(p.tailDensity()[b], density, 32 * eps * density);
  }
  EXPECT_TRUE(p.hasMinimizer());
}

TEST(ConvergenceTailFit, FlatTailsAndEmptyListsNeedNoFit) {
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  for (int i = 0; i < 1000; ++i) t.AddScore(0.0);
  t.calStat();
  Probe p(t);

  // The positive entries lie above 0.99 of the largest, so there is no spread to fit: the slope
  // becomes 10 and no bins or minimizer are made. In the next list 99.2 is just above the limit of
  // 99.
  t.calc_slope_fit({4.0, 4.0, 4.0, 0.0});
  EXPECT_EQ(p.slope(), 10.0) << "all equal";
  EXPECT_FALSE(p.hasMinimizer());
  EXPECT_TRUE(p.tailX().empty());
  t.calc_slope_fit({100.0, 99.5, 99.2});
  EXPECT_EQ(p.slope(), 10.0) << "within 1 %";
  EXPECT_FALSE(p.hasMinimizer());

  // Without a positive entry the fit does not run and the slope is 0.
  for (const std::vector<double>& list : {std::vector<double>{0.0}, std::vector<double>{}}) {
    // Moves the slope to 10 first, so the 0 below must come from the next call and is not left
    // over.
    t.calc_slope_fit({4.0});
    ASSERT_EQ(p.slope(), 10.0);
    t.calc_slope_fit(list);
    EXPECT_EQ(p.slope(), 0.0) << list.size() << " entries";
    EXPECT_FALSE(p.hasMinimizer());
  }

  // Exactly 0.99 of the largest: the test is strict, the fit runs.
  ASSERT_EQ(0.99 * 100.0, 99.0);
  t.calc_slope_fit({100.0, 99.5, 99.0});
  EXPECT_TRUE(p.hasMinimizer());
  EXPECT_EQ(p.tailX().size(), 10u);
}

TEST(ConvergenceTailFit, NoPositiveScoreGivesSlopeZeroWithoutReadingBeforeTheList) {
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  // Negative scores open the gate by their number but leave just the placeholder in the list, so
  // there is no positive entry to fit. In the report, index 21 comes after 14 lines of figures and
  // 7 history checks.
  for (int i = 0; i < 500; ++i) t.AddScore(-1.0 - i);
  std::ostringstream out;
  t.ShowResult(out);
  EXPECT_EQ(cout.str(), "") << "500 non-zero scores: the tail gate opens";
  EXPECT_EQ(Probe(t).slope(), 0.0);
  EXPECT_FALSE(Probe(t).hasMinimizer());
  EXPECT_EQ(Lines(out.str()).at(21), "SLOPE is not large enough");
}

TEST(ConvergenceTailFit, ObjectivePricesTheParetoDensity) {
  KxConvergenceTester t;
  Probe p(t);
  p.tailX() = {1.0, 2.0, 3.0};
  p.tailDensity() = {0.5, 0.1, 0.05};
  const struct {
    const char* name;
    std::vector<double> q;
    double expected;
  } cases[] = {
      // a = 1, k = 1: f(x) = (1 + x)^-2.
      {"a = 1, k = 1",
       {1.0, 1.0},
       std::pow(0.5 - 0.25, 2) + std::pow(0.1 - 1.0 / 9, 2) + std::pow(0.05 - 1.0 / 16, 2)},
      {"a = 0", {0.0, 1.0}, kPenalty},
      {"a < 0", {-2.0, 0.5}, kPenalty},
      {"k = 0", {1.0, 0.0}, kPenalty},
      // k = -0.6: 1 - 0.6 x < 0 at x = 2 and 3, one penalty each.
      {"two bins outside the support", {1.0, -0.6}, 2 * kPenalty},
  };
  // For k = -0.6 the base 1 + k x is 0.4, -0.2 and -0.8 at the three bins. The one valid bin adds
  // less than 1, which vanishes beside two penalties of order 1e38. A bad a, or k = 0, is charged
  // once for the whole call, not once per bin.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(t.slope_fitting_function(c.q), c.expected, 4 * eps * c.expected);
  }
  EXPECT_TRUE(std::isnan(t.slope_fitting_function({kNaN, 1.0})))
      << "NaN a is priced, not penalised";
}

TEST(ConvergenceTailFit, RecoversTheShapeOfParetoQuantiles) {
  // Top scores at the generalised Pareto quantiles of (i + 1/2) / n: the
  // density histogram is the model's, averaged over bins a tenth of the log
  // range wide, which biases the fitted slope by about 1 %.
  kxtest::CoutCapture cout;
  const int n = 100000;
  const struct {
    double k;
    double slope;
  } cases[] = {{0.5, 3.0}, {0.25, 5.0}, {1.0, 2.0}, {0.05, 10.0} /* below 1/9 */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    KxConvergenceTester t;
    // The zeros set n to 100000, so the 201 quantiles stand for the top 0.2 % of a run of that
    // size.
    for (int i = 0; i < n; ++i) t.AddScore(0.0);
    t.calStat();
    std::vector<double> top;
    // u grows with i, so the quantiles come out in descending order, like a real top list. For k =
    // 0.05 the exponent 1 + 1/k would be 21, but the slope is held at 10.
    for (int i = 0; i < 201; ++i) top.push_back(ParetoQuantile(c.k, (i + 0.5) / n));
    t.calc_slope_fit(top);
    EXPECT_NEAR(Probe(t).slope(), c.slope, 0.02 * c.slope);
  }
}

TEST(ConvergenceTailFit, HeavyTailsFitNearThreeAndLightTailsTen) {
  kxtest::ScriptedClock clock(1e-6, 0.0);
  kxtest::CoutCapture cout;
  const int n = 100000;
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Uniform u1(seed), u2(seed), u3(seed);
    KxConvergenceTester heavy;    // Pareto, shape 0.5: slope 3
    KxConvergenceTester light;    // half-normal: shape below 1/9
    KxConvergenceTester bounded;  // uniform on [1, 2]: the top lies within 1 %
    for (int i = 0; i < n; ++i) {
      heavy.AddScore(ParetoQuantile(0.5, u1()));
      // Box-Muller: radius and angle give a normal value, and fabs folds it onto the positive
      // half. Drawing the two numbers in separate statements fixes their order and so the
      // sequence.
      const double radius = std::sqrt(-2.0 * std::log(u2()));
      light.AddScore(radius * std::fabs(std::cos(2.0 * M_PI * u2())));
      bounded.AddScore(1.0 + u3());
    }
    const double s = heavy.GetSlope();
    EXPECT_TRUE(s > 2.5 && s < 3.5) << "heavy: " << s;
    EXPECT_EQ(light.GetSlope(), 10.0);
    EXPECT_TRUE(Probe(light).hasMinimizer()) << "fitted";
    // The 201 largest of 100000 uniform values reach down to about 1.998, well above 0.99 * 2 =
    // 1.98, so the flat-tail rule answers without a fit.
    EXPECT_EQ(bounded.GetSlope(), 10.0);
    EXPECT_FALSE(Probe(bounded).hasMinimizer()) << "not fitted";
  }
  EXPECT_EQ(cout.str(), "");
}

TEST(ConvergenceReport, ResultWithoutScoresPrintsZerosAndPassesThree) {
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  // volatile keeps the division at run time. A quotient worked out at compile time can carry the
  // other sign bit and print as nan where the report prints -nan.
  volatile double zero = 0.0;
  const std::string nan = Str(zero / zero);  // the stream's spelling of 0/0
  const std::string ratio = " and its ratio to orignal is " + nan;
  const std::vector<std::string> expected = {
      "EFFICIENCY = 0",
      "MEAN = 0",
      "VAR = 0",
      "SD = 0",
      "R = 0",
      "SHIFT = 0",
      "VOV = 0",
      "FOM = 0",
      "THE LARGEST SCORE = 0 and it happend at 0th event",
      "Affected Mean = 0" + ratio,
      "Affected VAR = 0" + ratio,
      "Affected R = 0" + ratio,
      "Affected SHIFT = 0" + ratio,
      "Affected FOM = 0" + ratio,
      "MEAN distribution is not RANDOM",
      "r does not follow 1/std::sqrt(N)",
      "r is monotonically decrease ",
      "r is less than 0.1. r = 0",
      "VOV does not follow 1/std::sqrt(N)",
      "VOV is monotonically decrease ",
      "FOM distribution is not RANDOM",
      "SLOPE is not large enough",
      "This result passes 3 / 8 Convergence Test.",
      "",
  };
  // A new tester counts as current, so nothing is computed; calStat would turn several of these
  // zeros into NaN. The second pass shows that the check count starts over.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::ostringstream out;
    t.ShowResult(out);
    EXPECT_EQ(Lines(out.str()), expected);
    EXPECT_EQ(out.str().back(), '\n');
  }
  EXPECT_EQ(t.GetChecksPassed(), 3);
  EXPECT_EQ(cout.str(), "") << "no calStat without scores";
}

TEST(ConvergenceReport, HistoryWithoutScoresIsSixteenRowsOfZeros) {
  KxConvergenceTester t;
  std::ostringstream out;
  t.ShowHistory(out);
  std::string expected = "i/16 till_ith  mean  var  sd  r  vov  fom  shift  e  r2eff  r2int\n";
  // Each of the twelve columns is followed by a blank, so a row ends in a space before its
  // newline. Without calStat the grid column is 0 too.
  for (int i = 1; i <= 16; ++i) expected += std::to_string(i) + " 0 0 0 0 0 0 0 0 0 0 0 \n";
  EXPECT_EQ(out.str(), expected);
}

TEST(ConvergenceReport, FewNonZeroScoresNoteTheSlopeOnceAndRepeatTheReport) {
  kxtest::ScriptedClock clock(0.5, 0.0);
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  for (int i = 0; i < 20; ++i) t.AddScore(i % 2 ? 1.0 + i : 0.0);
  std::ostringstream first;
  std::ostringstream second;
  t.ShowResult(first);
  EXPECT_EQ(cout.str(), kNotice);
  // The figures are current, so this call repeats the checks without calStat. Equal text also
  // shows that the pass count did not add up over the two calls.
  t.ShowResult(second);
  EXPECT_EQ(cout.str(), kNotice) << "no recomputation without new scores";
  EXPECT_EQ(second.str(), first.str());
  const std::vector<std::string> lines = Lines(first.str());
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[21], "SLOPE is not large enough");
  EXPECT_EQ(lines[8], "THE LARGEST SCORE = 20 and it happend at 19th event");
}

TEST(ConvergenceReport, FullReportAgreesWithTheAccessorsLineByLine) {
  kxtest::ScriptedClock clock(1e-4, 1e-5);
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  Uniform uniform(11);
  for (int i = 0; i < 40000; ++i)
    t.AddScore(uniform() < 0.4 ? ParetoQuantile(0.2, uniform()) : 0.0);
  ASSERT_FALSE(Probe(t).current());
  std::ostringstream out;
  // With 17 digits, different doubles print differently, so equal text means equal values; the
  // default six digits would hide small deviations.
  out.precision(17);
  t.ShowResult(out);
  EXPECT_EQ(cout.str(), "");

  // The accessors see the figures ShowResult printed (no recomputation).
  const auto fixed = [](double v) {
    std::ostringstream os;
    os.precision(17);
    os << v;
    return os.str();
  };
  const auto withRatio = [&](double affected, double run) {
    return fixed(affected) + " and its ratio to orignal is " + fixed(affected / run);
  };
  const std::vector<std::string> figures = {
      "EFFICIENCY = " + fixed(t.GetEfficiency()),
      "MEAN = " + fixed(t.GetMean()),
      "VAR = " + fixed(t.GetVariance()),
      "SD = " + fixed(t.GetSD()),
      "R = " + fixed(t.GetR()),
      "SHIFT = " + fixed(t.GetShift()),
      "VOV = " + fixed(t.GetVOV()),
      "FOM = " + fixed(t.GetFOM()),
      "THE LARGEST SCORE = " + fixed(t.GetLargestScore()) + " and it happend at " +
          Str(t.GetLargestScoreEvent()) + "th event",
      "Affected Mean = " + withRatio(t.GetAffectedMean(), t.GetMean()),
      "Affected VAR = " + withRatio(t.GetAffectedVariance(), t.GetVariance()),
      "Affected R = " + withRatio(t.GetAffectedR(), t.GetR()),
      "Affected SHIFT = " + withRatio(t.GetAffectedShift(), t.GetShift()),
      "Affected FOM = " + withRatio(t.GetAffectedFOM(), t.GetFOM()),
  };
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 24u) << out.str();
  for (std::size_t i = 0; i < figures.size(); ++i) EXPECT_EQ(lines[i], figures[i]);

  // The check lines come in order, one of the two texts each; the pass line
  // counts the passing ones, and so does the accessor.
  const char* const checks[8][2] = {
      {"MEAN distribution is  RANDOM", "MEAN distribution is not RANDOM"},
      {"r follows 1/std::sqrt(N)", "r does not follow 1/std::sqrt(N)"},
      {"r is monotonically decrease ", "r is NOT monotonically decrease "},
      {"r is less than 0.1. r = ", "r is NOT less than 0.1. r = "},
      {"VOV follows 1/std::sqrt(N)", "VOV does not follow 1/std::sqrt(N)"},
      {"VOV is monotonically decrease ", "VOV is NOT monotonically decrease "},
      {"FOM distribution is RANDOM", "FOM distribution is not RANDOM"},
      {"SLOPE is large enough", "SLOPE is not large enough"},
  };
  for (int c = 0; c < 8; ++c) {
    const std::string& l = lines[14 + c];
    const bool ok = c == 3 ? (l.rfind(checks[c][0], 0) == 0 || l.rfind(checks[c][1], 0) == 0)
                           : (l == checks[c][0] || l == checks[c][1]);
    EXPECT_TRUE(ok) << "check " << c + 1 << ": " << l;
  }
  EXPECT_EQ(lines[17].substr(lines[17].find("r = ") + 4), fixed(t.GetR()));
  EXPECT_EQ(lines[21] == "SLOPE is large enough", t.GetSlope() >= 3.0) << t.GetSlope();
  // Counted from the printed lines, not taken from the tester, so the total line and the accessor
  // are both checked against separate evidence.
  const int passes = CountPassLines(lines);
  EXPECT_EQ(lines[22], "This result passes " + Str(passes) + " / 8 Convergence Test.");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(t.GetChecksPassed(), passes);
  EXPECT_EQ(cout.str(), "");
}

TEST(ConvergenceReport, HistoryShowsTheLastComputationOnly) {
  kxtest::ScriptedClock clock(0.25, 0.0);
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  for (int i = 0; i < 32; ++i) t.AddScore(i % 4 ? 2.0 : 0.0);
  std::ostringstream before;
  t.ShowHistory(before);
  EXPECT_EQ(Lines(before.str()).at(1), "1 0 0 0 0 0 0 0 0 0 0 0 ") << "not computed yet";

  t.calStat();
  std::ostringstream computed;
  t.ShowHistory(computed);
  // Point 2 ends at event 3: scores 0, 2, 2, 2, mean 1.5, variance 1,
  // r = (1 / 1.5) / 2, FOM = 1 / r^2 / (3 * 0.25), shift = (3 * 0.125 -
  // 3.375) / 8, efficiency 0.75, r2eff = 0.25 / 3, r2int = 12 / 36 - 1 / 3.
  std::ostringstream row;
  // The vov is 5.25 / 9 - 1/4, or 1/3 up to rounding. With 1 / r^2 = 9 the FOM prints as 12; its
  // time is that of 3 events, although the point covers 4 scores.
  const double r = (1.0 / 1.5) / 2.0;
  const double vov = (3 * 0.0625 + 5.0625) / 9.0 - 0.25;
  row << "2 3 1.5 1 1 " << r << " " << vov << " " << 1.0 / (r * r) / 0.75 << " " << -0.375
      << " 0.75 " << 0.25 / 3.0 << " " << 0.0 << " ";
  const std::vector<std::string> lines = Lines(computed.str());
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[2], row.str());

  t.AddScore(100.0);  // stale figures: the history is not recomputed
  std::ostringstream stale;
  t.ShowHistory(stale);
  EXPECT_EQ(stale.str(), computed.str());
  EXPECT_FALSE(Probe(t).current());
}

TEST(ConvergenceReport, AccessorsBringTheFiguresUpToDate) {
  kxtest::ScriptedClock clock(0.5, 0.25);
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  for (double x : {1.0, 0.0, 3.0}) t.AddScore(x);
  EXPECT_EQ(t.GetMean(), 4.0 / 3.0);
  EXPECT_TRUE(Probe(t).current());
  EXPECT_EQ(cout.str(), kNotice);
  t.AddScore(8.0);
  // This accessor finds the figures stale and runs calStat; the two after it use that result, so
  // one more notice appears, not three. The new mean is 12 / 4.
  EXPECT_EQ(t.GetLargestScore(), 8.0);
  EXPECT_EQ(t.GetLargestScoreEvent(), 3);
  EXPECT_EQ(t.GetMean(), 3.0);
  EXPECT_EQ(cout.str(), std::string(kNotice) + kNotice) << "one calStat per batch of scores";
  EXPECT_EQ(t.GetSlope(), 0.0) << "no fit below 500 non-zero scores";
}
