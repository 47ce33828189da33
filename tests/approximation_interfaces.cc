// Chebyshev series as C++17 users write them: any callable gives the plain
// function's coefficients and call order; series move.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "KxCallablePaths.hh"
#include "KxChebyshevApproximation.hh"
#include "KxTestSupport.hh"

namespace {

std::vector<double> Coefficients(const KxChebyshevApproximation& s) {
  std::vector<double> c;
  for (int i = 0; i < s.GetNumber(); ++i) c.push_back(s.GetChebyshevCof(i));
  return c;
}

}  // namespace

TEST(ChebyshevIntegrands, EveryKindOfCallableGivesThePlainFunctionsCoefficientsAndCallOrder) {
  // The three constructors in turn, each on its own integrand.
  kxtest::ExpectSameCallPath([](KxCallable f) {
    return Coefficients(KxChebyshevApproximation(std::move(f), 12, 0.0, 2.0));
  });
  kxtest::ExpectSameCallPath([](KxCallable f) {
    return Coefficients(KxChebyshevApproximation(std::move(f), 12, 2, -1.0, 1.5));
  });
  kxtest::ExpectSameCallPath([](KxCallable f) {
    return Coefficients(KxChebyshevApproximation(std::move(f), 0.0, 2.0, 12));
  });
}

TEST(ChebyshevIntegrands, TheCallableIsNotKeptPastConstruction) {
  // The lambda and what it refers to are gone before the series is used.
  std::unique_ptr<KxChebyshevApproximation> series;
  {
    std::vector<double> scale = {3.0};
    series = std::make_unique<KxChebyshevApproximation>(
        [&scale](double x) { return scale[0] * x * x; }, 6, 0.0, 1.0);
  }
  EXPECT_NEAR(series->ChebyshevEvaluation(0.5), 0.75, 16 * kxtest::eps);
}

TEST(ChebyshevMoves, MovedToSeriesAnswersAsTheOriginalAndMovedFromIsEmpty) {
  auto exp = [](double x) { return std::exp(x); };
  KxChebyshevApproximation twin(exp, 12, 0.0, 1.0);
  KxChebyshevApproximation original(exp, 12, 0.0, 1.0);
  KxChebyshevApproximation moved(std::move(original));
  EXPECT_TRUE(kxtest::SameBits(Coefficients(moved), Coefficients(twin)));
  EXPECT_EQ(moved.ChebyshevEvaluation(0.3), twin.ChebyshevEvaluation(0.3));

  // Empty on the same interval: 0 inside without a report, the usual report
  // outside; the coefficient operations report too few coefficients.
  kxtest::ReportRecorder reports;
  EXPECT_EQ(original.GetNumber(), 0);  // NOLINT: the moved-from state is documented
  EXPECT_EQ(original.ChebyshevEvaluation(0.3), 0.0);
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(original.ChebyshevEvaluation(2.0), 0.0);
  double cof[1] = {7.0};
  original.DerivativeChebyshevCof(cof);
  EXPECT_EQ(cof[0], 7.0);
  EXPECT_EQ(reports.count("KxChebyshevApproximation::ChebyshevEvaluation()", "InvalidCall",
                          "Invalid argument !"),
            1u);
  EXPECT_EQ(reports.count("KxChebyshevApproximation::DerivativeChebyshevCof()", "InvalidCall",
                          "Too few coefficients !"),
            1u);
  EXPECT_EQ(reports.size(), 2u);

  KxChebyshevApproximation target(exp, 0.0, 1.0, 5);
  target = std::move(moved);
  EXPECT_TRUE(kxtest::SameBits(Coefficients(target), Coefficients(twin)));
  EXPECT_EQ(moved.GetNumber(), 0);  // NOLINT
}
