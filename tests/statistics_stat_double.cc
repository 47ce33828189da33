// Weighted statistics accumulator: means, spread, scale factor and the warning
// on non-positive weights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "KxStatDouble.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

using Samples = std::vector<std::pair<double, double>>;  // (value, weight)

// Fills in list order. Weights of zero or less go through too, and each prints a warning.
void Fill(KxStatDouble& s, const Samples& samples) {
  for (const auto& [x, w] : samples) s.fill(x, w);
}

// The text up to the weight. The accumulator prints the weight itself and a newline after it.
const char* const kWarning = "[KxStatDouble::fill] WARNING: weight<=0. ";

}  // namespace

TEST(StatDouble, FreshAndResetObjectsAnswerZeroMeanAndMinusOne) {
  kxtest::CoutCapture cout;
  KxStatDouble s;
  EXPECT_EQ(s.mean(), 0.0);
  EXPECT_EQ(s.mean(10.0), 0.0);
  EXPECT_EQ(s.rms(), -1.0);

  Fill(s, {{1, 1}, {3, 1}});
  s.scale(3.0);
  s.reset();
  EXPECT_EQ(s.mean(), 0.0);
  // If the scale of 3 had survived the reset, the answer would be -3.
  EXPECT_EQ(s.rms(), -1.0) << "reset brings the scale back to 1";
  EXPECT_EQ(cout.str(), "");
}

TEST(StatDouble, MeanAndSpreadOfKnownSamples) {
  struct Case {
    const char* name;
    Samples samples;
    double mean;
    double rms;
    // Zero asks for the exact value, which suits the cases whose sums, quotients and roots involve
    // no rounding difference.
    double tol;  // relative, on rms
  };
  // rms^2 = (sum(w x^2)/sum(w) - mean^2) / (n - 1), with no factor n.
  const Case cases[] = {
      {"one fill", {{5, 2}}, 5.0, -1.0, 0},
      {"two unit fills", {{1, 1}, {3, 1}}, 2.0, 1.0, 0},
      {"three unit fills", {{1, 1}, {2, 1}, {3, 1}}, 2.0, std::sqrt(1.0 / 3.0), 8 * eps},
      {"unequal weights", {{1, 2}, {4, 1}}, 2.0, std::sqrt(2.0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxStatDouble s;
    Fill(s, c.samples);
    EXPECT_EQ(s.mean(), c.mean);
    EXPECT_NEAR(s.rms(), c.rms, c.tol * std::fabs(c.rms));
  }
}

TEST(StatDouble, ScaleCompoundsOnMeansAndSpread) {
  KxStatDouble s;
  s.fill(7.0, 1.0);
  s.scale(2.0);
  EXPECT_EQ(s.rms(), -2.0) << "below two fills the answer is -1 times the scale";
  EXPECT_EQ(s.mean(), 14.0);

  s.reset();
  Fill(s, {{1, 1}, {3, 1}});
  s.scale(2.0);
  EXPECT_EQ(s.mean(), 4.0);
  EXPECT_EQ(s.rms(), 2.0);
  // Here 4 / 8 * 2 = 1: the scale applies with an outside N as well.
  EXPECT_EQ(s.mean(8.0), 1.0) << "sum(w x) / N times the scale";
  // Multiplies the scale already set, giving 4 in all, so the mean of 2 becomes 8.
  s.scale(2.0);
  EXPECT_EQ(s.mean(), 8.0);
  EXPECT_EQ(s.rms(), 4.0);
}

TEST(StatDouble, OutsideNormalisation) {
  KxStatDouble s;
  Fill(s, {{1, 1}, {3, 1}});  // sum(w) = 2, sum(w x) = 4
  EXPECT_EQ(s.mean(4.0), 1.0) << "N = 2 sum(w) halves the mean";
  EXPECT_EQ(s.mean(1.0), 4.0);
  // An N that is not above zero gives 0 and no division. NaN belongs here although it fails every
  // ordered comparison, so a test for N <= 0 alone would let it through.
  for (double N : {0.0, -1.0, -0.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(N);
    EXPECT_EQ(s.mean(N), 0.0);
  }
}

TEST(StatDouble, SpreadOfGivenSums) {
  kxtest::ReportRecorder reports;
  KxStatDouble s;
  Fill(s, {{1, 1}, {3, 1}});  // sum(w x) = 4, sum(w x^2) = 10
  // v = (10/4 - (4/4)^2) / 3 = 1/2
  EXPECT_NEAR(s.rms(4.0, 4), std::sqrt(0.5), 2 * eps);
  // Fewer than two entries leave no n - 1 to divide by, so the answer is -1 whatever the sums.
  EXPECT_EQ(s.rms(4.0, 1), -1.0);
  EXPECT_EQ(s.rms(1.0, 2.0, 4.0, 0), -1.0);
  EXPECT_EQ(s.rms(1.0, 2.0, 4.0, -5), -1.0);
  // (2/1 - 1) / 1
  EXPECT_EQ(s.rms(1.0, 2.0, 1.0, 2), 1.0);
  // No guard on a zero sum of weights: inf - inf.
  EXPECT_TRUE(std::isnan(s.rms(0.0, 5))) << s.rms(0.0, 5);
  EXPECT_TRUE(std::isnan(s.rms(0.0, 0.0, 0.0, 3)));
  EXPECT_EQ(reports.size(), 0u);
}

TEST(StatDouble, ConstantSamplesGiveZeroNeverNaN) {
  // Values whose rounded variance comes out slightly negative.
  struct Case {
    double x;
    int n;
  };
  const Case cases[] = {{0.1, 3}, {0.7, 10}, {2.3, 100}, {3.7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    KxStatDouble s;
    for (int i = 0; i < c.n; ++i) s.fill(c.x, 1.0);
    // Rounding can push the variance just below zero, where a square root would give NaN, so such
    // a value has to count as zero spread.
    EXPECT_EQ(s.rms(), 0.0);
    s.scale(5.0);
    EXPECT_EQ(s.rms(), 0.0);
  }
}

TEST(StatDouble, NonPositiveWeightsAreAccumulatedAndWarned) {
  kxtest::CoutCapture cout;
  KxStatDouble s;
  s.fill(1.0, 1.0);
  EXPECT_EQ(cout.str(), "");
  s.fill(5.0, 0.0);
  // The count grew (spread defined now), the weighted sums did not.
  EXPECT_EQ(s.mean(), 1.0);
  // Two fills count now, so the spread is (1/1 - 1) / 1 = 0 and no longer the -1 of a single fill.
  EXPECT_EQ(s.rms(), 0.0);
  EXPECT_EQ(cout.str(), std::string(kWarning) + "0\n");

  s.fill(3.0, 1.0);
  s.fill(5.0, -1.0);  // sum(w) = 1, sum(w x) = 1 + 3 - 5
  EXPECT_EQ(s.mean(), -1.0);
  // Negative zero compares as <= 0, so it is warned about, and its sign appears in the printed
  // weight.
  s.fill(2.0, -0.0);
  s.fill(2.0, std::numeric_limits<double>::quiet_NaN());  // accumulated, not warned
  // Uses an outside N so that the NaN is seen in the weighted sum of the values itself.
  EXPECT_TRUE(std::isnan(s.mean(1.0)));
  EXPECT_EQ(cout.str(), std::string(kWarning) + "0\n" + kWarning + "-1\n" + kWarning + "-0\n");
}

TEST(StatDouble, SumsCountAndEffectiveEntriesOnAConstObject) {
  kxtest::CoutCapture cout;
  KxStatDouble s;
  EXPECT_EQ(static_cast<const KxStatDouble&>(s).effectiveEntries(), 0.0);
  // Weights 1, 2, 3, 4 (dyadic sums, exact): (sum w)^2 / sum w^2 = 100 / 30.
  for (int i = 1; i <= 4; ++i) s.fill(double(i), double(i));
  // Affects the mean and the spread. The count, the sums of weights and the effective entries
  // below stay unscaled.
  s.scale(2.0);
  const KxStatDouble& c = s;
  EXPECT_EQ(c.count(), 4);
  EXPECT_EQ(c.sumW(), 10.0);
  EXPECT_EQ(c.sumW2(), 30.0);
  EXPECT_EQ(c.effectiveEntries(), 100.0 / 30.0);
  // Weighted mean 30 / 10 = 3 and variance of the mean (100/10 - 9) / 3,
  // both scaled by 2.
  EXPECT_EQ(c.mean(), 6.0);
  EXPECT_NEAR(c.rms(), 2.0 * std::sqrt(1.0 / 3.0), 4 * eps);
  // Giving the object's own sum of weights and count must lead to the same result as the call
  // without arguments.
  EXPECT_EQ(c.rms(10.0, 4), c.rms());
  KxStatDouble equal;
  for (int i = 0; i < 7; ++i) equal.fill(double(i), 0.5);
  // Equal weights count in full: 3.5^2 / (7 * 0.25) = 7, the number of fills.
  EXPECT_EQ(equal.effectiveEntries(), 7.0);
  KxStatDouble zero;
  zero.fill(1.0, 0.0);
  // One fill, yet both weight sums are zero, so the answer is 0 and not the NaN of 0 / 0.
  EXPECT_EQ(zero.effectiveEntries(), 0.0);
}
