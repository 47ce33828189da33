// The Gaussian rules as C++17 users write them: integrands given as plain
// functions, capturing lambdas and function objects follow the same path to
// the same bits; rules own their integrand and move.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KxCallablePaths.hh"
#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"
#include "KxGaussLobattoQ.hh"
#include "KxGaussRadauQ.hh"
#include "KxTestSupport.hh"

using kxtest::PlainTrace;
using kxtest::PlainTraced;

namespace {

bool SameBits(double a, double b) {
  return kxtest::SameBits({a}, {b});
}

struct RuleCase {
  const char* name;
  std::function<double(KxCallable)> integrate;
};

std::vector<RuleCase> Rules() {
  return {
      {"Legendre",
       [](KxCallable f) { return KxGaussLegendreQ(std::move(f), 12).Integral(-0.5, 2.0); }},
      {"Legendre quick",
       [](KxCallable f) { return KxGaussLegendreQ(std::move(f)).QuickIntegral(-0.5, 2.0); }},
      {"Legendre accurate",
       [](KxCallable f) { return KxGaussLegendreQ(std::move(f)).AccurateIntegral(0.0, 3.0); }},
      {"Chebyshev",
       [](KxCallable f) { return KxGaussChebyshevQ(std::move(f), 9).Integral(0.0, 1.0); }},
      {"Hermite (odd order)",
       [](KxCallable f) { return KxGaussHermiteQ(std::move(f), 11).Integral(); }},
      {"Laguerre", [](KxCallable f) { return KxGaussLaguerreQ(std::move(f), 0.5, 10).Integral(); }},
      {"Jacobi",
       [](KxCallable f) { return KxGaussJacobiQ(std::move(f), 0.5, -0.5, 8).Integral(); }},
      {"Lobatto",
       [](KxCallable f) { return KxGaussLobattoQ(std::move(f), 9).Integral(-0.5, 2.0); }},
      {"Radau", [](KxCallable f) { return KxGaussRadauQ(std::move(f), 8).Integral(0.0, 3.0); }},
  };
}

}  // namespace

TEST(RuleIntegrands, EveryKindOfCallableGivesThePlainFunctionsBitsAndCallOrder) {
  for (const RuleCase& rule : Rules()) {
    SCOPED_TRACE(rule.name);
    kxtest::ExpectSameCallPath(
        [&rule](KxCallable f) { return std::vector<double>{rule.integrate(std::move(f))}; });
  }
}

TEST(RuleIntegrands, TheRuleOwnsItsCopyOfTheCallable) {
  // The lambda and the table it captures are gone before the rule is used; a
  // dangling reference would show under the address sanitizer.
  std::unique_ptr<KxGaussLegendreQ> rule;
  {
    std::vector<double> c = {1.0, -2.0, 3.0, 0.5};  // 1 - 2x + 3x^2 + x^3/2
    auto cubic = [c](double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; };
    rule = std::make_unique<KxGaussLegendreQ>(cubic, 4);
  }
  // Integral over [0, 2]: 2 - 4 + 8 + 2 (the order-4 weights carry 2e-12).
  EXPECT_NEAR(rule->Integral(0.0, 2.0), 8.0, 1e-10);
}

TEST(RuleMoves, MovedToRuleAnswersAsTheOriginalAndMovedFromIsEmpty) {
  // Each case builds twin rules, moves one (construction, then assignment onto
  // a rule of another order) and compares with the twin.
  auto check = [](auto make, auto integrate) {
    PlainTrace().clear();
    auto twin = make(&PlainTraced, 10);
    const double expected = integrate(twin);
    auto original = make(&PlainTraced, 10);
    auto moved(std::move(original));
    PlainTrace().clear();
    EXPECT_TRUE(SameBits(integrate(moved), expected));
    EXPECT_FALSE(PlainTrace().empty());
    EXPECT_EQ(moved.GetNumber(), twin.GetNumber());
    for (int i = 0; i < twin.GetNumber(); ++i) {
      EXPECT_TRUE(SameBits(moved.GetAbscissa(i), twin.GetAbscissa(i)));
      EXPECT_TRUE(SameBits(moved.GetWeight(i), twin.GetWeight(i)));
    }
    PlainTrace().clear();
    EXPECT_EQ(original.GetNumber(), 0);  // NOLINT: the moved-from state is documented
    EXPECT_EQ(integrate(original), 0.0);
    EXPECT_TRUE(PlainTrace().empty());

    auto target = make(&PlainTraced, 4);
    target = std::move(moved);
    EXPECT_TRUE(SameBits(integrate(target), expected));
    PlainTrace().clear();
    EXPECT_EQ(moved.GetNumber(), 0);  // NOLINT
    EXPECT_EQ(integrate(moved), 0.0);
    EXPECT_TRUE(PlainTrace().empty());
  };
  {
    SCOPED_TRACE("Legendre");
    auto make = [](KxFunction f, int n) { return KxGaussLegendreQ(f, n); };
    check(make, [](const KxGaussLegendreQ& r) { return r.Integral(0.0, 1.0); });
    // The fixed tables need the integrand, which the moved-from rule lacks.
    KxGaussLegendreQ original(&PlainTraced);
    KxGaussLegendreQ moved(std::move(original));
    PlainTrace().clear();
    EXPECT_EQ(original.QuickIntegral(0.0, 1.0), 0.0);     // NOLINT
    EXPECT_EQ(original.AccurateIntegral(0.0, 1.0), 0.0);  // NOLINT
    EXPECT_TRUE(PlainTrace().empty());
    EXPECT_NE(moved.QuickIntegral(0.0, 1.0), 0.0);
  }
  {
    SCOPED_TRACE("Chebyshev");
    auto make = [](KxFunction f, int n) { return KxGaussChebyshevQ(f, n); };
    check(make, [](const KxGaussChebyshevQ& r) { return r.Integral(0.0, 1.0); });
  }
  {
    SCOPED_TRACE("Hermite");
    auto make = [](KxFunction f, int n) { return KxGaussHermiteQ(f, n); };
    check(make, [](const KxGaussHermiteQ& r) { return r.Integral(); });
  }
  {
    SCOPED_TRACE("Laguerre");
    auto make = [](KxFunction f, int n) { return KxGaussLaguerreQ(f, 1.5, n); };
    check(make, [](const KxGaussLaguerreQ& r) { return r.Integral(); });
  }
  {
    SCOPED_TRACE("Jacobi");
    auto make = [](KxFunction f, int n) { return KxGaussJacobiQ(f, 0.5, 1.0, n); };
    check(make, [](const KxGaussJacobiQ& r) { return r.Integral(); });
  }
  {
    SCOPED_TRACE("Lobatto");
    auto make = [](KxFunction f, int n) { return KxGaussLobattoQ(f, n); };
    check(make, [](const KxGaussLobattoQ& r) { return r.Integral(0.0, 1.0); });
  }
  {
    SCOPED_TRACE("Radau");
    auto make = [](KxFunction f, int n) { return KxGaussRadauQ(f, n); };
    check(make, [](const KxGaussRadauQ& r) { return r.Integral(0.0, 1.0); });
  }
}

TEST(RuleMoves, TheSoundnessFlagMovesWithTheRule) {
  kxtest::ReportRecorder reports;
  KxGaussLaguerreQ unsound(&PlainTraced, -2.0, 10);  // alpha <= -1: reported
  ASSERT_FALSE(unsound.IsSound());
  KxGaussLaguerreQ moved(std::move(unsound));
  EXPECT_FALSE(moved.IsSound());
  EXPECT_TRUE(unsound.IsSound());  // NOLINT: empty, as a rule of order 0
  KxGaussLaguerreQ target(&PlainTraced, 0.5, 4);
  target = std::move(moved);
  EXPECT_FALSE(target.IsSound());
  EXPECT_TRUE(moved.IsSound());  // NOLINT
}

TEST(RuleMoves, RulesLiveInAVector) {
  // One rule per exponent, each integrand with its own captured scale; the
  // vector moves the rules as it grows.
  std::vector<KxGaussLaguerreQ> rules;
  for (int k = 0; k < 6; ++k) {
    const double alpha = 0.5 * k;
    const double scale = k + 1.0;
    rules.emplace_back([scale](double x) { return scale * x * x; }, alpha, 6);
  }
  // x^alpha e^-x (k + 1) x^2 integrates to (k + 1) Gamma(3 + alpha).
  for (int k = 0; k < 6; ++k) {
    const double exact = (k + 1.0) * std::tgamma(3.0 + 0.5 * k);
    EXPECT_NEAR(rules[static_cast<size_t>(k)].Integral() / exact, 1.0, 1e-8) << "k = " << k;
  }
}
