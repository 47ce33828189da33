// Simple and adaptive integration as C++17 users write it: any callable gives
// the plain function's bits and call order; the object moves.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "KxCallablePaths.hh"
#include "KxSimpleIntegration.hh"
#include "KxTestSupport.hh"

using kxtest::PlainTrace;
using kxtest::PlainTraced;

namespace {

// Every rule of one object, in one list of results.
std::vector<double> EveryRule(KxSimpleIntegration& in) {
  double sum = 0.25;
  int count = 3;
  in.AdaptGauss(0.0, 2.0, sum, count);
  return {in.Trapezoidal(0.0, 2.0, 7),
          in.MidPoint(-1.0, 2.0, 5),
          in.Simpson(0.0, 2.0, 6),
          in.Gauss(0.0, 2.0, 4),
          in.Gauss(-1.0, 1.5),
          in.AdaptGaussIntegration(0.0, 4.0),
          sum,
          static_cast<double>(count)};
}

}  // namespace

TEST(IntegrationIntegrands, EveryKindOfCallableGivesThePlainFunctionsBitsAndCallOrder) {
  kxtest::ExpectSameCallPath([](KxCallable f) {
    KxSimpleIntegration in(std::move(f), 1e-9);
    return EveryRule(in);
  });
}

TEST(IntegrationIntegrands, ACapturedParameterReplacesAGlobal) {
  // Integrals of e^(-k x) over [0, 1] for several k, one object each; the
  // tolerance holds per piece, so the total is checked to 1e-9.
  for (double k : {0.5, 1.0, 4.0}) {
    KxSimpleIntegration in([k](double x) { return std::exp(-k * x); }, 1e-12);
    EXPECT_NEAR(in.AdaptGaussIntegration(0.0, 1.0), (1.0 - std::exp(-k)) / k, 1e-9) << k;
  }
}

TEST(IntegrationMoves, MovedToObjectAnswersAsTheOriginalAndMovedFromHasNoIntegrand) {
  KxSimpleIntegration twin(&PlainTraced, 1e-9);
  const std::vector<double> expected = EveryRule(twin);

  KxSimpleIntegration original(&PlainTraced, 1e-9);
  KxSimpleIntegration moved(std::move(original));
  EXPECT_TRUE(kxtest::SameBits(EveryRule(moved), expected));

  // No integrand: every rule yields 0, AdaptGauss leaves sum and count.
  PlainTrace().clear();
  EXPECT_TRUE(kxtest::SameBits(EveryRule(original), {0, 0, 0, 0, 0, 0, 0.25, 3}));  // NOLINT
  EXPECT_TRUE(PlainTrace().empty());

  // Assignment takes the tolerance with the integrand.
  KxSimpleIntegration target([](double x) { return x; }, 0.5);
  target = std::move(moved);
  EXPECT_TRUE(kxtest::SameBits(EveryRule(target), expected));
}
