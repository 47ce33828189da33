// Distinct objects of every class used from several threads at once: each
// thread must get bit-for-bit the results of a single-threaded run, every
// report must reach the one installed handler, and every notice must arrive
// on Kxcout as a whole line. Run under ThreadSanitizer in the tsan preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KxAnalyticalPolSolver.hh"
#include "KxChebyshevApproximation.hh"
#include "KxConvergenceTester.hh"
#include "KxDataInterpolation.hh"
#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"
#include "KxJTPolynomialSolver.hh"
#include "KxSimpleIntegration.hh"
#include "KxSimplexDownhill.hh"
#include "KxStatDouble.hh"
#include "KxTestSupport.hh"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3;

double Smooth(double x) {
  return std::exp(-x) * std::cos(3.0 * x);
}
double Cusp(double x) {
  return std::sqrt(std::fabs(x - 0.3));
}

struct Bowl {
  double slope_fitting_function(std::vector<double> p) {
    return (p[0] - 3.0) * (p[0] - 3.0) + (p[1] + 1.0) * (p[1] + 1.0) + 1.0;
  }
};

// One pass over every class; appends every result to `out`.
void UseEveryClass(std::vector<double>& out) {
  {
    KxGaussLegendreQ q(&Smooth, 20);
    out.push_back(q.Integral(0.0, 2.0));
    out.push_back(q.QuickIntegral(0.0, 2.0));
    out.push_back(q.AccurateIntegral(0.0, 2.0));
    KxGaussLegendreQ odd(&Smooth, 7);  // reported: odd order
    out.push_back(odd.Integral(0.0, 1.0));
  }
  out.push_back(KxGaussChebyshevQ(&Smooth, 16).Integral(-1.0, 1.0));
  out.push_back(KxGaussHermiteQ(&Smooth, 30).Integral());
  out.push_back(KxGaussHermiteQ(&Smooth, 195).Integral());  // reported: slow root
  out.push_back(KxGaussLaguerreQ(&Smooth, 0.5, 24).Integral());
  out.push_back(KxGaussJacobiQ(&Smooth, 0.5, -0.25, 24).Integral());
  out.push_back(KxGaussJacobiQ(&Smooth, -2.0, 0.0, 8).Integral());  // reported: alpha
  {
    KxSimpleIntegration s(&Cusp);
    out.push_back(s.Simpson(0.0, 1.0, 50));
    out.push_back(s.AdaptGaussIntegration(0.0, 1.0));
    KxSimpleIntegration exact(&Cusp, 0.0);  // reported: too many subdivisions
    out.push_back(exact.AdaptGaussIntegration(0.0, 1.0));
  }
  {
    double x[] = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5};
    double y[6];
    for (int i = 0; i < 6; ++i) y[i] = Smooth(x[i]);
    KxDataInterpolation spline(x, y, 6, 0.0, 1e30);
    double error = 0.0;
    out.push_back(spline.PolynomInterpolation(1.2, error));
    out.push_back(spline.RationalPolInterpolation(1.2, error));
    out.push_back(spline.CubicSplineInterpolation(1.2));
    out.push_back(spline.FastCubicSpline(1.2, spline.LocateArgument(1.2)));
    double same[] = {1.0, 1.0, 2.0};
    KxDataInterpolation coincident(same, y, 3);  // reported: coincident nodes
    out.push_back(coincident.PolynomInterpolation(1.5, error));
  }
  {
    KxChebyshevApproximation c(&Smooth, 12, 0.0, 1.0);
    out.push_back(c.ChebyshevEvaluation(0.4));
    out.push_back(c.ChebyshevEvaluation(2.0));  // reported: outside [a, b]
    out.push_back(KxChebyshevApproximation(&Smooth, 0.0, 1.0, 12).ChebyshevEvaluation(0.4));
    out.push_back(KxChebyshevApproximation(&Smooth, 12, 1, 0.0, 1.0).ChebyshevEvaluation(0.4));
  }
  {
    double p[] = {1.0, -10.0, 35.0, -50.0, 24.0};
    double r[3][5] = {};
    KxAnalyticalPolSolver().BiquadRoots(p, r);
    for (int k = 1; k <= 4; ++k) out.push_back(r[1][k]);
    double cf[] = {1.0, -1.0, 2.0, -3.0, 5.0, -8.0, 13.0};
    double re[6], im[6];
    KxJTPolynomialSolver jt;
    out.push_back(jt.FindRoots(cf, 6, re, im));
    out.insert(out.end(), re, re + 6);
    out.insert(out.end(), im, im + 6);
  }
  {
    KxStatDouble s;
    for (int i = 0; i < 100; ++i) s.fill(0.01 * i, i % 10 == 0 ? 0.0 : 1.0);  // 10 notices
    out.push_back(s.mean());
    out.push_back(s.rms());
  }
  {
    // A run long enough for the tail fit, and a short one that gives the
    // notice; the reports go to per-thread streams.
    for (int events : {2400, 40}) {
      KxConvergenceTester t;
      for (int i = 0; i < events; ++i)
        t.AddScore(i % 2 == 0 ? 0.0 : 1.0 / (1.0 + (i * 37 % 101) * 0.01));
      std::ostringstream report;
      t.ShowResult(report);
      t.ShowHistory(report);
      for (double f : {t.GetMean(), t.GetVariance(), t.GetR(), t.GetVOV(), t.GetShift(),
                       t.GetLargestScore(), t.GetSlope()})
        out.push_back(f);
      // The figures printed depend on CPU time, the layout does not.
      const std::string text = report.str();
      out.push_back(double(std::count(text.begin(), text.end(), '\n')));
    }
  }
  {
    Bowl bowl;
    KxSimplexDownhill<Bowl> simplex(&bowl, 2);
    out.push_back(simplex.GetMinimum());
    const std::vector<double> best = simplex.GetMinimumPoint();
    out.insert(out.end(), best.begin(), best.end());
  }
}

// Bitwise equality, so that NaNs compare equal to themselves.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

size_t CountLines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  size_t n = 0;
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

}  // namespace

TEST(Concurrency, DistinctObjectsInSeveralThreadsMatchOneThread) {
  kxtest::ReportRecorder recorder;
  kxtest::CoutCapture cout;

  std::vector<double> reference;
  UseEveryClass(reference);
  const size_t reportsPerPass = recorder.size();
  const std::string noticesPerPass = cout.str();
  ASSERT_GT(reportsPerPass, 0u);
  ASSERT_EQ(CountLines(noticesPerPass, "[KxStatDouble::fill] WARNING: weight<=0. 0"), 10u)
      << noticesPerPass;
  ASSERT_EQ(CountLines(noticesPerPass, "Number of non zero history too small to calculate SLOPE"),
            1u)
      << noticesPerPass;

  std::vector<std::vector<double>> results(kThreads * kRounds);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&results, t] {
      for (int round = 0; round < kRounds; ++round) UseEveryClass(results[t * kRounds + round]);
    });
  for (std::thread& th : threads) th.join();

  for (size_t i = 0; i < results.size(); ++i)
    EXPECT_TRUE(SameBits(results[i], reference)) << "thread pass " << i;
  const size_t passes = 1 + kThreads * kRounds;
  EXPECT_EQ(recorder.size(), passes * reportsPerPass);
  // Each distinct report arrives passes times as often as in one pass.
  const std::vector<kxtest::Report> all = recorder.reports();
  std::map<std::string, size_t> once, total;
  for (size_t i = 0; i < all.size(); ++i) {
    const kxtest::Report& r = all[i];
    EXPECT_EQ(r.severity, 0) << r;
    const std::string key = r.origin + " | " + r.code + " | " + r.description;
    ++total[key];
    if (i < reportsPerPass) ++once[key];
  }
  EXPECT_EQ(total.size(), once.size());
  for (const auto& [key, n] : once) EXPECT_EQ(total[key], passes * n) << key;
  // Every notice line arrives whole: only the expected lines, as often as expected.
  const std::string text = cout.str();
  std::istringstream in(noticesPerPass);
  for (std::string line; std::getline(in, line);)
    EXPECT_EQ(CountLines(text, line), passes * CountLines(noticesPerPass, line)) << line;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            long(passes) * std::count(noticesPerPass.begin(), noticesPerPass.end(), '\n'));
}
