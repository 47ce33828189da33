// Gauss–Lobatto and Gauss–Radau rules: closed forms, the exact degree and the
// first degree missed, high-precision reference nodes and weights, the call
// pattern at the ends, and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KxGaussLobattoQ.hh"
#include "KxGaussRadauQ.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

// The report test matches these two origins and the texts below by content, so a reworded report
// in a constructor needs the same change here.
const char* const kLobattoOrigin = "KxGaussLobattoQ::KxGaussLobattoQ()";
const char* const kRadauOrigin = "KxGaussRadauQ::KxGaussRadauQ()";
// The limit is 2^20 nodes, so (1 << 20) + 1 is the smallest order expected to be refused with this
// text.
const char* const kTooLarge = "Order too large: at most 1048576 nodes";

double One(double) {
  return 1.0;
}

// The integrand is a plain function with no room for a parameter, so the exponent travels through
// this global. It is read at the time of the Integral call, which lets one rule object serve many
// powers.
int gPower = 0;
double Power(double x) {
  return std::pow(x, gPower);
}

// Arguments accumulate across calls and tests, so clear this before an Integral call whose
// arguments are to be checked.
std::vector<double> gCalls;
double Recorded(double x) {
  gCalls.push_back(x);
  return 1.0;
}

// Parallel arrays in index order: w[i] belongs to x[i].
struct Rule {
  std::vector<double> x, w;
};

// Copies through the accessors, so the result outlives the rule and a temporary can be passed.
template <class R>
Rule Stored(const R& rule) {
  Rule r;
  for (int i = 0; i < rule.GetNumber(); ++i) {
    r.x.push_back(rule.GetAbscissa(i));
    r.w.push_back(rule.GetWeight(i));
  }
  return r;
}

// The tolerance is absolute for nodes, which may be 0, and relative for weights, so wanted weights
// must be positive. A size mismatch returns from this helper only; the calling test goes on.
void ExpectRule(const Rule& got, const Rule& want, double tol) {
  ASSERT_EQ(got.x.size(), want.x.size());
  for (size_t i = 0; i < want.x.size(); ++i) {
    EXPECT_NEAR(got.x[i], want.x[i], tol) << "node " << i;
    EXPECT_NEAR(got.w[i], want.w[i], tol * want.w[i]) << "weight " << i;
  }
}

}  // namespace

TEST(GaussLobatto, SmallOrdersMatchClosedForms) {
  const double r5 = 1.0 / std::sqrt(5.0), r37 = std::sqrt(3.0 / 7.0);
  struct Case {
    int n;
    Rule rule;
  };
  // Both ends are nodes, hence n starts at 2. The weights add up to 2, the length of [-1, 1]: for
  // n = 5, 0.2 + 98/90 + 32/45 = 2.
  const Case cases[] = {
      {2, {{-1, 1}, {1, 1}}},
      {3, {{-1, 0, 1}, {1.0 / 3, 4.0 / 3, 1.0 / 3}}},
      {4, {{-1, -r5, r5, 1}, {1.0 / 6, 5.0 / 6, 5.0 / 6, 1.0 / 6}}},
      {5, {{-1, -r37, 0, r37, 1}, {0.1, 49.0 / 90, 32.0 / 45, 49.0 / 90, 0.1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The recorder has to exist before the rule, because reports are raised during construction.
    kxtest::ReportRecorder reports;
    KxGaussLobattoQ rule(&One, c.n);
    EXPECT_EQ(reports.size(), 0u);
    EXPECT_TRUE(rule.IsSound());
    ExpectRule(Stored(rule), c.rule, 2 * eps);
    // The ends must be exact, which the 2 eps allowed by ExpectRule would not show.
    EXPECT_EQ(rule.GetAbscissa(0), -1.0);
    EXPECT_EQ(rule.GetAbscissa(c.n - 1), 1.0);
  }
}

TEST(GaussRadau, SmallOrdersMatchClosedForms) {
  const double s6 = std::sqrt(6.0);
  struct Case {
    int n;
    Rule rule;
  };
  // Only -1 is a fixed node, so order 1 is valid here. The weights again add up to 2: for n = 3,
  // 2/9 + 32/18.
  const Case cases[] = {
      {1, {{-1}, {2}}},
      {2, {{-1, 1.0 / 3}, {0.5, 1.5}}},
      {3, {{-1, (1 - s6) / 5, (1 + s6) / 5}, {2.0 / 9, (16 + s6) / 18, (16 - s6) / 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    kxtest::ReportRecorder reports;
    KxGaussRadauQ rule(&One, c.n);
    EXPECT_EQ(reports.size(), 0u);
    EXPECT_TRUE(rule.IsSound());
    ExpectRule(Stored(rule), c.rule, 2 * eps);
    EXPECT_EQ(rule.GetAbscissa(0), -1.0);
  }
}

// Exact through degree 2n - 3 (Lobatto) and 2n - 2 (Radau) over [0, 1]; the
// next degree is missed by far more than rounding (n <= 6), which shows that these
// are the optimal rules and not merely exact ones.
TEST(GaussEndpointRules, ExactThroughTheirDegreeAndNotBeyond) {
  for (int n : {2, 3, 6, 17, 40, 101, 400}) {
    SCOPED_TRACE(n);
    KxGaussLobattoQ lobatto(&Power, n);
    KxGaussRadauQ radau(&Power, n);
    ASSERT_TRUE(lobatto.IsSound());
    ASSERT_TRUE(radau.IsSound());
    // The Radau limit, one degree above Lobatto's, hence the extra test inside the loop. For n = 2
    // Lobatto is checked through x^1 and Radau through x^2; from n = 40 the cap of 60 applies.
    const int top = std::min(2 * n - 2, 60);
    for (gPower = 0; gPower <= top; ++gPower) {
      const double exact = 1.0 / (gPower + 1);
      const double tol = 8 * eps * std::sqrt(double(n));
      if (gPower <= 2 * n - 3) {
        EXPECT_NEAR(lobatto.Integral(0.0, 1.0), exact, tol) << "x^" << gPower;
      }
      EXPECT_NEAR(radau.Integral(0.0, 1.0), exact, tol) << "x^" << gPower;
    }
    // The error at the first missed degree shrinks quickly with n and would drop below the 1e-10
    // threshold at larger orders.
    if (n > 6) continue;
    // x^(2n - 2) with Lobatto and x^(2n - 1) with Radau are not exact.
    gPower = 2 * n - 2;
    // For n = 2 this is the trapezoid rule on x^2: 1/2 against the exact 1/3.
    EXPECT_GT(std::fabs(lobatto.Integral(0.0, 1.0) - 1.0 / (gPower + 1)), 1e-10);
    gPower = 2 * n - 1;
    // For n = 2 the nodes map to 0 and 2/3 with weights 1/4 and 3/4, so x^3 gives 2/9 against the
    // exact 1/4.
    EXPECT_GT(std::fabs(radau.Integral(0.0, 1.0) - 1.0 / (gPower + 1)), 1e-10);
  }
}

TEST(GaussEndpointRules, MatchHighPrecisionReference) {
  // From tools/quadrature_lobatto_radau.py (50 digits, each value the nearest
  // double): nodes within 2 ulp of max(|x|, 1/2), weights within 8 eps.
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/quadrature_lobatto_radau.txt");
  ASSERT_TRUE(in.good());
  std::map<std::pair<std::string, int>, Rule> reference;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    int n, i;
    double x, w;
    fields >> kind >> n >> i >> x >> w;
    ASSERT_FALSE(fields.fail()) << line;
    Rule& r = reference[{kind, n}];
    // Rows of one rule must run from index 0 without gaps or repeats. Rows of different rules may
    // be mixed, as the map keeps them apart.
    ASSERT_EQ(size_t(i), r.x.size()) << line;
    r.x.push_back(x);
    r.w.push_back(w);
  }
  // Counts distinct pairs of kind and order, so a truncated data file cannot pass unnoticed.
  ASSERT_EQ(reference.size(), 8u);
  for (const auto& entry : reference) {
    const std::string& kind = entry.first.first;
    const int n = entry.first.second;
    SCOPED_TRACE(kind + " " + std::to_string(n));
    const Rule got =
        kind == "lobatto" ? Stored(KxGaussLobattoQ(&One, n)) : Stored(KxGaussRadauQ(&One, n));
    ASSERT_EQ(got.x.size(), entry.second.x.size());
    for (size_t i = 0; i < got.x.size(); ++i) {
      const double x = entry.second.x[i], w = entry.second.w[i];
      // The floor of 1/2 keeps the tolerance at eps or more for nodes at or near 0.
      EXPECT_NEAR(got.x[i], x, 2 * eps * std::max(std::fabs(x), 0.5)) << "node " << i;
      EXPECT_NEAR(got.w[i], w, 8 * eps * w) << "weight " << i;
    }
  }
}

TEST(GaussEndpointRules, EndsAreCalledAtTheLimitsInIndexOrder) {
  // [0.1, 0.7]: mid + half * (+-1) is not exactly 0.7 or 0.1 in double.
  struct Case {
    double a, b;
  };
  for (const Case c : {Case{0.1, 0.7}, Case{0.7, 0.1}, Case{-3.3, 1e-3}}) {
    SCOPED_TRACE(c.a);
    gCalls.clear();
    const double lobatto = KxGaussLobattoQ(&Recorded, 7).Integral(c.a, c.b);
    ASSERT_EQ(gCalls.size(), 7u);
    EXPECT_EQ(gCalls.front(), c.a);
    EXPECT_EQ(gCalls.back(), c.b);
    // Arguments must rise when b > a and must not rise when the limits are swapped.
    for (size_t i = 1; i < gCalls.size(); ++i)
      EXPECT_EQ(gCalls[i] > gCalls[i - 1], c.b > c.a) << "call " << i;
    // Recorded returns 1, so the integral is the signed length: -0.6 for the limits 0.7 and 0.1.
    EXPECT_NEAR(lobatto, c.b - c.a, 8 * eps);
    gCalls.clear();
    const double radau = KxGaussRadauQ(&Recorded, 6).Integral(c.a, c.b);
    ASSERT_EQ(gCalls.size(), 6u);
    EXPECT_EQ(gCalls.front(), c.a);
    // The fixed Radau node follows the first limit, even when that is the larger one; the second
    // limit is never an argument.
    for (double x : gCalls) EXPECT_NE(x, c.b);
    EXPECT_NEAR(radau, c.b - c.a, 8 * eps);
  }
  gCalls.clear();
  EXPECT_EQ(KxGaussLobattoQ(&Recorded, 5).Integral(2.0, 2.0), 0.0);
  EXPECT_EQ(KxGaussRadauQ(&Recorded, 5).Integral(2.0, 2.0), 0.0);
}

TEST(GaussEndpointRules, InvalidOrdersAreReported) {
  struct Case {
    const char* name;
    int n;
    bool lobatto;
    const char* origin;
    const char* description;  // nullptr: no report, an empty sound rule
  };
  // Zero and negative orders are a quiet request for no rule. Order 1 is an error for Lobatto
  // alone, which needs both ends.
  const Case cases[] = {
      {"Lobatto 0", 0, true, kLobattoOrigin, nullptr},
      {"Lobatto -5", -5, true, kLobattoOrigin, nullptr},
      {"Lobatto 1", 1, true, kLobattoOrigin, "Invalid order: a Lobatto rule has at least 2 nodes"},
      {"Lobatto 2^20 + 1", (1 << 20) + 1, true, kLobattoOrigin, kTooLarge},
      {"Lobatto INT_MAX", INT_MAX, true, kLobattoOrigin, kTooLarge},
      {"Radau 0", 0, false, kRadauOrigin, nullptr},
      {"Radau INT_MIN", INT_MIN, false, kRadauOrigin, nullptr},
      {"Radau INT_MAX", INT_MAX, false, kRadauOrigin, kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    double value;
    bool sound;
    int number;
    if (c.lobatto) {
      KxGaussLobattoQ rule(&Recorded, c.n);
      value = rule.Integral(0.0, 1.0);
      sound = rule.IsSound();
      number = rule.GetNumber();
    } else {
      KxGaussRadauQ rule(&Recorded, c.n);
      value = rule.Integral(0.0, 1.0);
      sound = rule.IsSound();
      number = rule.GetNumber();
    }
    // Refused or merely empty, the rule holds no nodes, integrates to exactly 0 and leaves the
    // integrand uncalled.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(gCalls.empty());
    if (c.description == nullptr) {
      EXPECT_EQ(reports.size(), 0u);
      EXPECT_TRUE(sound);
    } else {
      // The total and the matching count together show that the expected report came once and
      // nothing else was reported.
      EXPECT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports.count(c.origin, "InvalidCall", c.description), 1u);
      EXPECT_FALSE(sound);
    }
  }
}
