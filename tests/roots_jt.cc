// Jenkins–Traub solver: closed forms and refusals, zeros of polynomials built
// from known zeros (reference zeros and condition numbers computed at 80 digits
// by tools/make_roots_jt_data.py), multiple zeros, reuse, bounded time on
// hostile input, and the stage operations on prepared states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "KxJTPolynomialSolver.hh"
#include "KxTestSupport.hh"

using kxtest::eps;
using Complex = std::complex<double>;

namespace {

constexpr double kSentinel = -12345.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Solution {
  int result = 0;
  std::vector<double> re;
  std::vector<double> im;
  std::vector<Complex> Roots() const {
    std::vector<Complex> z;
    for (int i = 0; i < result; ++i) z.emplace_back(re[i], im[i]);
    return z;
  }
};

// Solves with output arrays pre-filled with a sentinel, so unwritten places show.
Solution Solve(KxJTPolynomialSolver& solver, std::vector<double> cf, int degree) {
  Solution s;
  const std::size_t size = degree > 0 ? std::size_t(degree) : 1;
  s.re.assign(size, kSentinel);
  s.im.assign(size, kSentinel);
  s.result = solver.FindRoots(cf.data(), degree, s.re.data(), s.im.data());
  return s;
}

Solution Solve(const std::vector<double>& cf) {
  KxJTPolynomialSolver solver;
  return Solve(solver, cf, int(cf.size()) - 1);
}

// Sum |a_i| |z|^(n-i): the scale of p(z) under relative coefficient changes.
double Modulus(const std::vector<double>& cf, Complex z) {
  double m = 0.0;
  for (double a : cf) m = m * std::abs(z) + std::fabs(a);
  return m;
}

// |p(z)| / Modulus, evaluated in extended precision: the relative backward
// error of z as a zero of cf.
double BackwardError(const std::vector<double>& cf, Complex z) {
  std::complex<long double> p = 0.0L;
  const std::complex<long double> zz(z.real(), z.imag());
  for (double a : cf) p = p * zz + (long double)a;
  return double(std::abs(p)) / Modulus(cf, z);
}

// The solver accepts a zero at a backward error of 40 eps (20 (are + mre))
// relative to the rounding bound of the current quotient; over at most n
// deflations these add up to 40 n eps relative to the input coefficients.
double BackwardBound(int n) {
  return 40 * n * eps;
}

// Error bound of a simple zero z of cf: the backward bound times the zero's
// condition sum|a_i||z|^(n-i) / |p'(z)|, plus one rounding of z.
double ZeroTolerance(const std::vector<double>& cf, Complex z) {
  const int n = int(cf.size()) - 1;
  Complex dp = 0.0;
  for (int i = 0; i < n; ++i) dp = dp * z + double(n - i) * cf[i];
  return BackwardBound(n) * Modulus(cf, z) / std::abs(dp) + eps * std::abs(z);
}

// For each computed zero, the index of the nearest expected zero not taken yet.
std::vector<std::size_t> MatchNearest(const std::vector<Complex>& got,
                                      const std::vector<Complex>& expected) {
  std::vector<bool> used(expected.size(), false);
  std::vector<std::size_t> match;
  for (const Complex& z : got) {
    std::size_t best = expected.size();
    for (std::size_t k = 0; k < expected.size(); ++k)
      if (!used[k] &&
          (best == expected.size() || std::abs(z - expected[k]) < std::abs(z - expected[best])))
        best = k;
    used[best] = true;
    match.push_back(best);
  }
  return match;
}

// Each computed zero within the tolerance of its expected simple zero.
void ExpectZerosWithinCondition(const std::vector<double>& cf, const std::vector<Complex>& got,
                                const std::vector<Complex>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  const std::vector<std::size_t> match = MatchNearest(got, expected);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Complex& want = expected[match[i]];
    EXPECT_LE(std::abs(got[i] - want), ZeroTolerance(cf, want))
        << "got " << got[i] << ", expected " << want;
  }
}

// Complex zeros must come as conjugate pairs in adjacent places, the one with
// positive imaginary part first.
void ExpectConjugatePairsAdjacent(const Solution& s) {
  for (int i = 0; i < s.result; ++i) {
    if (s.im[i] == 0.0) continue;
    ASSERT_LT(i + 1, s.result) << "unpaired complex zero at " << i;
    EXPECT_GT(s.im[i], 0.0) << "place " << i;
    EXPECT_EQ(s.re[i + 1], s.re[i]) << "place " << i;
    EXPECT_EQ(s.im[i + 1], -s.im[i]) << "place " << i;
    ++i;
  }
}

struct KnownCase {
  std::string name;
  std::vector<double> cf;
  std::vector<Complex> zeros;
  std::vector<double> kappa;
};

std::vector<KnownCase> ReadKnownCases() {
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/roots_jt_known.txt");
  std::vector<KnownCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) != 0) continue;
    std::istringstream head(line.substr(5));
    KnownCase c;
    int n = 0;
    head >> c.name >> n;
    c.cf.resize(n + 1);
    for (double& a : c.cf) in >> a;
    for (int i = 0; i < n; ++i) {
      double re = 0, im = 0, k = 0;
      in >> re >> im >> k;
      c.zeros.emplace_back(re, im);
      c.kappa.push_back(k);
    }
    cases.push_back(c);
  }
  return cases;
}

// Runs f on its own thread; a run longer than `seconds` ends the program with a
// failure instead of hanging it.
template <class F>
void RunBounded(const char* what, double seconds, F f) {
  std::packaged_task<void()> task(f);
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not end within " << seconds << " s";
    std::fflush(stdout);
    std::_Exit(1);
  }
  worker.join();
}

}  // namespace

TEST(JenkinsTraub, ClassConstants) {
  EXPECT_EQ(KxJTPolynomialSolver::base, 2.0);
  EXPECT_EQ(KxJTPolynomialSolver::eta, std::ldexp(1.0, -52));
  EXPECT_EQ(KxJTPolynomialSolver::infin, std::numeric_limits<double>::max());
  EXPECT_EQ(KxJTPolynomialSolver::smalno, std::ldexp(1.0, -1022));
  EXPECT_EQ(KxJTPolynomialSolver::are, KxJTPolynomialSolver::eta);
  EXPECT_EQ(KxJTPolynomialSolver::mre, KxJTPolynomialSolver::eta);
  EXPECT_EQ(KxJTPolynomialSolver::lo, std::ldexp(1.0, -970));
}

TEST(JenkinsTraub, LowDegreesAndZerosAtOrigin) {
  // Closed forms that are exact in double.
  struct Case {
    const char* name;
    std::vector<double> cf;
    std::vector<Complex> zeros;  // in the order expected
  };
  const Case cases[] = {
      {"linear", {2, 3}, {-1.5}},
      {"double zero", {1, 2, 1}, {-1.0, -1.0}},
      {"imaginary pair", {1, 0, 1}, {{0, 1}, {0, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solution s = Solve(c.cf);
    ASSERT_EQ(s.result, int(c.zeros.size()));
    for (int i = 0; i < s.result; ++i)
      EXPECT_EQ(Complex(s.re[i], s.im[i]), c.zeros[i]) << "place " << i;
  }

  // x^5 + 2x^2: the two zeros at the origin first, then the cube roots of -2,
  // zeros of x^3 + 2, in the order found.
  const double c2 = std::cbrt(2.0);
  const std::vector<Complex> cubeRoots{
      -c2, {0.5 * c2, 0.5 * std::sqrt(3.0) * c2}, {0.5 * c2, -0.5 * std::sqrt(3.0) * c2}};
  const Solution s = Solve({1, 0, 0, 2, 0, 0});
  ASSERT_EQ(s.result, 5);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Complex(s.re[i], s.im[i]), 0.0) << "place " << i;
  ExpectConjugatePairsAdjacent(s);
  const std::vector<Complex> zeros = s.Roots();
  ExpectZerosWithinCondition({1, 0, 0, 2}, {zeros.begin() + 2, zeros.end()}, cubeRoots);

  // Distinct real zeros 1, 2, 3, 4.
  const std::vector<double> cf{1, -10, 35, -50, 24};
  const Solution t = Solve(cf);
  ASSERT_EQ(t.result, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.im[i], 0.0) << "place " << i;
  ExpectZerosWithinCondition(cf, t.Roots(), {1.0, 2.0, 3.0, 4.0});
}

TEST(JenkinsTraub, RefusedInputWritesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> cf;
    int degree;
  };
  const Case cases[] = {
      {"leading zero", {0, 1, 2}, 2},
      {"degree zero", {5}, 0},
      {"negative degree", {1, 2}, -1},
      {"NaN leading", {nan, 1, 2, 3}, 3},
      {"NaN inside", {1, nan, 2, 3}, 3},
      {"NaN constant", {1, 2, 3, nan}, 3},
      {"infinite inside", {1, 2, -inf, 3}, 3},
      {"infinite constant of degree 5", {1, 2, 3, 4, 5, inf}, 5},
      {"infinite with zero roots", {1, inf, 0, 0}, 3},
  };
  // Without the check a non-finite coefficient would make the lower-bound
  // search run forever.
  RunBounded("refused input", 30, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      KxJTPolynomialSolver solver;
      const Solution s = Solve(solver, c.cf, c.degree);
      EXPECT_EQ(s.result, -1);
      for (std::size_t i = 0; i < s.re.size(); ++i) {
        EXPECT_EQ(s.re[i], kSentinel) << "place " << i;
        EXPECT_EQ(s.im[i], kSentinel) << "place " << i;
      }
    }
  });

  // Nothing but zeros at the origin: they are stored and the result is still -1.
  const Solution s = Solve({1, 0, 0, 0});
  EXPECT_EQ(s.result, -1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.re[i], 0.0) << "place " << i;
    EXPECT_EQ(s.im[i], 0.0) << "place " << i;
  }
}

TEST(JenkinsTraub, KnownZerosWithinTheirCondition) {
  const std::vector<KnownCase> cases = ReadKnownCases();
  ASSERT_FALSE(cases.empty()) << "no data in " << KX_TEST_DATA_DIR;
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.cf.size()) - 1;
    KxJTPolynomialSolver solver;
    const Solution s = Solve(solver, c.cf, n);
    ASSERT_EQ(s.result, n);
    ExpectConjugatePairsAdjacent(s);
    const std::vector<Complex> zeros = s.Roots();
    const std::vector<std::size_t> match = MatchNearest(zeros, c.zeros);
    // Every disc holds a reference zero; when all discs are isolated, each
    // holds exactly one.
    bool allIsolated = true;
    for (int i = 0; i < n; ++i) allIsolated = allIsolated && solver.IsRootIsolated(i);
    for (int i = 0; i < n; ++i) {
      const double r = solver.GetRootRadius(i);
      int inside = 0;
      for (const Complex& ref : c.zeros) {
        if (std::abs(zeros[std::size_t(i)] - ref) <= r) ++inside;
      }
      EXPECT_GE(inside, 1) << "disc " << zeros[std::size_t(i)] << " radius " << r;
      if (allIsolated) {
        EXPECT_EQ(inside, 1) << "disc " << zeros[std::size_t(i)] << " radius " << r;
      }
    }
    double worst = 0.0;
    double worstBackward = 0.0;
    for (std::size_t i = 0; i < zeros.size(); ++i) {
      const Complex& z = zeros[i];
      const std::size_t best = match[i];
      const double err = std::abs(z - c.zeros[best]);
      // The backward bound times the zero's condition (computed at 80 digits),
      // plus the rounding of the reference zero to double.
      const double backwardBound = BackwardBound(n);
      const double tol = backwardBound * c.kappa[best] + eps * std::abs(c.zeros[best]);
      EXPECT_LE(err, tol) << "got " << z << ", reference " << c.zeros[best] << ", kappa "
                          << c.kappa[best];
      const double bw = BackwardError(c.cf, z);
      EXPECT_LE(bw, backwardBound) << "residual of " << z;
      worst = std::max(worst, err / std::max(1.0, std::abs(c.zeros[best])));
      worstBackward = std::max(worstBackward, bw);
    }
    RecordProperty(c.name + "_max_error", std::to_string(worst));
    std::printf("%-24s degree %2d  max error (relative above 1) %.2e  max backward error %.2e\n",
                c.name.c_str(), n, worst, worstBackward);
  }
}

TEST(JenkinsTraub, WilkinsonTwentyNearTheIntegers) {
  // (x - 1) ... (x - 20) with its coefficients rounded to double: the rounding
  // of coefficients up to 20! moves the zeros off the integers (condition
  // numbers up to 7.6e14). KnownZerosWithinTheirCondition checks the solver
  // against the zeros of the rounded coefficients; here the distances to the
  // integers are recorded, the solver's beside the exact ones.
  const std::vector<KnownCase> cases = ReadKnownCases();
  const auto it = std::find_if(cases.begin(), cases.end(),
                               [](const KnownCase& c) { return c.name == "wilkinson_20"; });
  ASSERT_NE(it, cases.end());
  const std::vector<double>& cf = it->cf;
  ASSERT_EQ(cf.size(), 21u);
  // Exact in double: the sum of the zeros and 20! = 2^18 * 9280784638125.
  EXPECT_EQ(cf[1], -210.0);
  EXPECT_EQ(cf[20], 2432902008176640000.0);

  const Solution s = Solve(cf);
  ASSERT_EQ(s.result, 20);
  double solver = 0.0;
  double exact = 0.0;
  for (const Complex& z : s.Roots()) solver = std::max(solver, std::abs(z - std::round(z.real())));
  for (const Complex& z : it->zeros) exact = std::max(exact, std::abs(z - std::round(z.real())));
  std::printf(
      "Wilkinson 20: max distance to the integers %.3e (zeros of the rounded "
      "coefficients: %.3e)\n",
      solver, exact);
  RecordProperty("wilkinson_distance_solver", std::to_string(solver));
  RecordProperty("wilkinson_distance_exact", std::to_string(exact));
}

TEST(JenkinsTraub, TripleZero) {
  // p = (x - 1)^3 (x + 2) = x^4 - x^3 - 3x^2 + 5x - 2, with the backward bound
  // e = 40 n eps. A relative perturbation e of the
  // coefficients moves
  // - the triple zero by about (e sum|a_i| / |p'''(1)/3!|)^(1/3) = (e 12 / 3)^(1/3);
  // - the sum of the three, -(1/2) d^2/dx^2 [dp / (x + 2)] at 1 to first order,
  //   by at most (1/2)(24/3 + 2 * 18/9 + 12 * 2/27) e = 6.45 e, from the bounds
  //   12 e, 18 e, 24 e of dp and its derivatives at 1: their centroid by 2.15 e;
  // - the simple zero -2 by e sum|a_i| 2^(4-i) / |p'(-2)| = e 48 / 27.
  const std::vector<double> cf{1, -1, -3, 5, -2};
  const double e = BackwardBound(4);
  const Solution s = Solve(cf);
  ASSERT_EQ(s.result, 4);
  ExpectConjugatePairsAdjacent(s);
  Complex centroid = 0.0;
  int near = 0;
  bool sawMinusTwo = false;
  for (const Complex& z : s.Roots()) {
    if (std::abs(z + 2.0) < 0.1) {
      sawMinusTwo = true;
      EXPECT_LE(std::abs(z + 2.0), e * 48.0 / 27.0 + 2 * eps) << z;
      continue;
    }
    EXPECT_LE(std::abs(z - 1.0), std::cbrt(e * 12.0 / 3.0)) << z;
    centroid += z;
    ++near;
  }
  EXPECT_TRUE(sawMinusTwo);
  ASSERT_EQ(near, 3);
  EXPECT_LE(std::abs(centroid / 3.0 - 1.0), 2.15 * e) << "centroid " << centroid / 3.0;
}

TEST(JenkinsTraub, ReuseAcrossDegreesMatchesFreshObjects) {
  const std::vector<std::vector<double>> polys = {
      {1, -10, 35, -50, 24},
      {3, 0.5, -7, 2, 1, -4, 9, 0.25},
      {1, 2, 1},
      {1, 0, 0, 2, 0, 0},
      {2, -3, 0.5, 11, -6, 1, 7, -2, 5, 1, 3, -1},
  };
  KxJTPolynomialSolver reused;
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<double>& cf : polys) {
      SCOPED_TRACE(cf.size() - 1);
      const Solution again = Solve(reused, cf, int(cf.size()) - 1);
      const Solution fresh = Solve(cf);
      ASSERT_EQ(again.result, fresh.result);
      EXPECT_EQ(again.re, fresh.re);
      EXPECT_EQ(again.im, fresh.im);
    }
  }
}

TEST(JenkinsTraub, ScalingLeavesCoefficientsAndZerosAlone) {
  // Coefficients far below lo (scaled up) and far above 10 (scaled down): the
  // zeros are those of x^3 - 6x^2 + 11x - 6 and the caller's array is unchanged.
  for (double scale : {1e-300, 1e-250, 1e250, 1e300}) {
    SCOPED_TRACE(scale);
    const std::vector<double> cf{scale, -6 * scale, 11 * scale, -6 * scale};
    std::vector<double> given = cf;
    double re[3], im[3];
    KxJTPolynomialSolver solver;
    ASSERT_EQ(solver.FindRoots(given.data(), 3, re, im), 3);
    EXPECT_EQ(given, cf);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(im[i], 0.0) << "place " << i;
    ExpectZerosWithinCondition({1, -6, 11, -6}, {re[0], re[1], re[2]}, {1.0, 2.0, 3.0});
  }
}

TEST(JenkinsTraub, ScalingNearOverflowStaysFinite) {
  // sc = lo / 1e-300 ~ 1e8 rounds to 2^27 > sc; the leading 1.7e300 times 2^27
  // would overflow, after which the lower-bound search would never end. The
  // zeros are -1e-300 and those of 1.7e300 x^2 - 0.7 x + 1.
  std::vector<double> cf{1.7e300, 1.0, 1.0, 1e-300};
  Solution s;
  RunBounded("near-overflow scaling", 30, [&] { s = Solve(cf); });
  ASSERT_EQ(s.result, 3);
  EXPECT_EQ(s.im[0], 0.0);
  ExpectConjugatePairsAdjacent(s);
  const Complex z(0.7 / 3.4e300, std::sqrt(1.7e300 - 0.49 / 4) / 1.7e300);
  ExpectZerosWithinCondition(cf, s.Roots(), {-1e-300, z, std::conj(z)});
}

TEST(JenkinsTraub, HostileFiniteInputEndsAndReportsHonestly) {
  // Magnitudes across the whole double range, denormals, zeros inside and the
  // largest doubles, and degree 1000 with random coefficients. Every call must
  // end; the result is a count in 0 ... degree (-1 when only zeros at the
  // origin remain), and no place beyond the count is written.
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  const double big = std::numeric_limits<double>::max();
  const double denorm = std::numeric_limits<double>::denorm_min();
  std::vector<std::pair<std::string, std::vector<double>>> polys;
  for (int trial = 0; trial < 200; ++trial) {
    const int degree = 3 + int(rng() % 30);
    std::vector<double> wide(degree + 1), extremes(degree + 1);
    for (double& a : wide) a = std::ldexp(uniform(rng), exponent(rng));
    for (double& a : extremes) {
      const int pick = int(rng() % 4);
      a = pick == 0 ? big * uniform(rng) : pick == 1 ? denorm : pick == 2 ? 0.0 : uniform(rng);
    }
    wide[0] = wide[0] == 0.0 ? 1.0 : wide[0];
    extremes[0] = extremes[0] == 0.0 ? big : extremes[0];
    polys.emplace_back("wide exponents", wide);
    polys.emplace_back("extremes", extremes);
  }
  for (int trial = 0; trial < 3; ++trial) {
    std::vector<double> random(1001);
    for (double& a : random) a = uniform(rng);
    polys.emplace_back("degree 1000", random);
  }
  polys.emplace_back("largest", std::vector<double>(12, big));
  polys.emplace_back("smallest", std::vector<double>(12, denorm));

  KxJTPolynomialSolver solver;
  RunBounded("hostile input", 120, [&] {
    for (const auto& [name, cf] : polys) {
      SCOPED_TRACE(name);
      const int n = int(cf.size()) - 1;
      const Solution s = Solve(solver, cf, n);
      const bool onlyZeroRoots =
          std::all_of(cf.begin() + 1, cf.end(), [](double a) { return a == 0.0; });
      if (onlyZeroRoots) {
        EXPECT_EQ(s.result, -1);
        continue;
      }
      EXPECT_GE(s.result, 0);
      EXPECT_LE(s.result, n);
      for (int i = s.result; i < n; ++i) {
        EXPECT_EQ(s.re[i], kSentinel) << "place " << i << " written beyond the count";
      }
    }
  });
}

TEST(JenkinsTraub, FallbackFindsWhatTheFastPathGivesUp) {
  // Coefficients spread over 170 decades: the three-stage method finds the
  // smallest zero, -a6/a5, and then fails on the quotient of degree 5. The
  // simultaneous iteration on the caller's polynomial finds all six, each
  // within its rounding bound, in exact conjugate pairs.
  const std::vector<double> cf{-1.7668470647783843e+72, -2.2085588309729804e+71,
                               4.1359030627651384e-25,  -2.9356782284672915e+107,
                               -1.8268770466636286e+47, 6.0260176659712135e+59,
                               2.3336307291979281e-61};
  KxJTPolynomialSolver solver;
  const Solution s = Solve(solver, cf, 6);
  ASSERT_EQ(s.result, 6);
  ExpectConjugatePairsAdjacent(s);
  bool sawSmallest = false;
  for (const Complex& z : s.Roots()) {
    EXPECT_LE(BackwardError(cf, z), 4 * eps) << z;
    sawSmallest = sawSmallest || std::abs(z - (-cf[6] / cf[5])) <= ZeroTolerance(cf, z);
  }
  EXPECT_TRUE(sawSmallest);
}

TEST(JenkinsTraub, DriftingDeflationIsCaught) {
  // x^n - 1 and random coefficients of degree 500, where the deflated
  // quotients of the fast path drift: every zero stored passes the check on
  // the caller's polynomial, and each disc holds a true zero of x^n - 1.
  for (int n : {50, 200, 1000}) {
    SCOPED_TRACE(n);
    std::vector<double> cf(std::size_t(n) + 1, 0.0);
    cf[0] = 1.0;
    cf[std::size_t(n)] = -1.0;
    KxJTPolynomialSolver solver;
    const Solution s = Solve(solver, cf, n);
    ASSERT_EQ(s.result, n);
    ExpectConjugatePairsAdjacent(s);
    for (int i = 0; i < n; ++i) {
      const Complex z(s.re[std::size_t(i)], s.im[std::size_t(i)]);
      // Nearest n-th root of unity, from the argument of z.
      const double k = std::round(std::arg(z) * n / (2 * M_PI));
      const Complex root = std::polar(1.0, 2 * M_PI * k / n);
      // |p(z)| is about n |z - root|, against sum |a_k| |z|^k = 2.
      EXPECT_LE(BackwardError(cf, z), 2 * n * eps) << z;
      EXPECT_LE(std::abs(z - root), 4 * eps) << z;
      EXPECT_LE(std::abs(z - root), solver.GetRootRadius(i)) << z;
      EXPECT_TRUE(solver.IsRootIsolated(i)) << z;
    }
  }
  std::mt19937_64 rng(500);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> cf(501);
  for (double& a : cf) a = uniform(rng);
  const Solution s = Solve(cf);
  ASSERT_EQ(s.result, 500);
  ExpectConjugatePairsAdjacent(s);
  double worst = 0.0;
  for (const Complex& z : s.Roots()) worst = std::max(worst, BackwardError(cf, z));
  EXPECT_LE(worst, 16 * eps);
}

TEST(JenkinsTraub, RadiiAndIsolationOfClustersAndOrigin) {
  // (x - 1)^2 (x - 3) x: the double zero is found as one, its two members
  // sharing a disc that meets no other; the simple zeros' discs are isolated,
  // the origin's radius is 0; outside the stored zeros the radius is NaN,
  // nothing is isolated and the multiplicity is 0.
  KxJTPolynomialSolver solver;
  const Solution s = Solve(solver, {1, -5, 7, -3, 0}, 4);
  ASSERT_EQ(s.result, 4);
  EXPECT_EQ(solver.GetRootRadius(0), 0.0);
  EXPECT_TRUE(solver.IsRootIsolated(0));
  for (int i = 1; i < 4; ++i) {
    const Complex z(s.re[std::size_t(i)], s.im[std::size_t(i)]);
    const double r = solver.GetRootRadius(i);
    const bool nearOne = std::abs(z - 1.0) < 0.1;
    EXPECT_LE(std::abs(z - (nearOne ? 1.0 : 3.0)), r) << z;
    EXPECT_TRUE(solver.IsRootIsolated(i)) << z;
    EXPECT_EQ(solver.GetRootMultiplicity(i), nearOne ? 2 : 1) << z;
  }
  for (int i : {-1, 4, 1000}) {
    EXPECT_TRUE(std::isnan(solver.GetRootRadius(i)));
    EXPECT_FALSE(solver.IsRootIsolated(i));
    EXPECT_EQ(solver.GetRootMultiplicity(i), 0);
  }
  // Refused input leaves no radii behind.
  const Solution refused = Solve(solver, {0, 1}, 1);
  EXPECT_EQ(refused.result, -1);
  EXPECT_TRUE(std::isnan(solver.GetRootRadius(0)));
}

namespace {

// A zero of cf (exact in its double coefficients) reached by Newton's method
// in long double from z: wider range and precision than the solver's, so it
// stands for the exact zero nearest z where z is close to a simple one.
std::complex<long double> NewtonLong(const std::vector<double>& cf, Complex z) {
  std::complex<long double> x(z.real(), z.imag());
  for (int it = 0; it < 60; ++it) {
    std::complex<long double> p = 0.0L, dp = 0.0L;
    for (double a : cf) {
      dp = dp * x + p;
      p = p * x + (long double)a;
    }
    if (p == 0.0L) break;
    x -= p / dp;
  }
  return x;
}

// Every stored zero's disc holds the exact zero Newton reaches from it, and the
// radius is not 0 unless the zero is exact.
void ExpectDiscsHoldZeros(const KxJTPolynomialSolver& solver, const std::vector<double>& cf,
                          const Solution& s) {
  for (int i = 0; i < s.result; ++i) {
    const Complex z(s.re[std::size_t(i)], s.im[std::size_t(i)]);
    const std::complex<long double> exact = NewtonLong(cf, z);
    const std::complex<long double> zl(z.real(), z.imag());
    const long double miss = std::abs(zl - exact);
    const double r = solver.GetRootRadius(i);
    EXPECT_LE(miss, (long double)r) << "zero " << i << " " << z << ", radius " << r;
    if (miss != 0.0L) {
      EXPECT_GT(r, 0.0) << "zero " << i << " " << z;
    }
  }
}

}  // namespace

TEST(JenkinsTraub, DiscsHoldBeyondTheNormalRange) {
  // Zeros whose powers underflow or whose terms overflow: the discs are still
  // a proof, and the zeros come out to a few eps (2^s scaling of the variable).
  struct Case {
    const char* name;
    std::vector<double> cf;
    double relative;  // accuracy expected of every zero
  };
  const Case cases[] = {
      {"x^5 - 1e-320", {1, 0, 0, 0, 0, -1e-320}, 1e-13},
      {"x^2 - 3e-160 x + 2e-320", {1, -3e-160, 2e-320}, 1e-3},
      {"x^2 - 1e-310", {1, 0, -1e-310}, 1e-13},
      {"x^3 - 3e-320", {1, 0, 0, -3e-320}, 1e-13},
      {"x^4 - 1e-315", {1, 0, 0, 0, -1e-315}, 1e-13},
      {"x^7 - 1e-310", {1, 0, 0, 0, 0, 0, 0, -1e-310}, 1e-13},
      {"x^3 + 1e308 x^2 + 1e308 x + 1", {1, 1e308, 1e308, 1}, 1e-13},
      // Zeros above 2^512, whose squares overflow.
      {"x^2 + 1e308 x + 1", {1, 1e308, 1}, 1e-13},
      {"x^3 + 1e200 x^2 + 1e200 x + 1", {1, 1e200, 1e200, 1}, 1e-13},
      // A huge zero beside a tiny pair: |z_i - z_j|^2 overflows in the
      // iteration's sums.
      {"(x - 1e200)(x^2 + 1e-200)", {1, -1e200, 1e-200, -1.0}, 1e-13},
      {"(x - 1e300)(x^2 + 1e-300)", {1, -1e300, 1e-300, -1.0}, 1e-13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxJTPolynomialSolver solver;
    const Solution s = Solve(solver, c.cf, int(c.cf.size()) - 1);
    ASSERT_EQ(s.result, int(c.cf.size()) - 1);
    ExpectDiscsHoldZeros(solver, c.cf, s);
    for (int i = 0; i < s.result; ++i) {
      const Complex z(s.re[std::size_t(i)], s.im[std::size_t(i)]);
      const std::complex<long double> exact = NewtonLong(c.cf, z);
      EXPECT_LE(std::abs(std::complex<long double>(z.real(), z.imag()) - exact),
                c.relative * std::abs(exact))
          << z;
    }
  }
  // Those of a single term and a constant: all found, each isolated.
  for (const Case& c : cases) {
    if (c.cf[1] != 0.0) continue;
    SCOPED_TRACE(c.name);
    KxJTPolynomialSolver solver;
    const Solution s = Solve(solver, c.cf, int(c.cf.size()) - 1);
    EXPECT_EQ(s.result, int(c.cf.size()) - 1);
    for (int i = 0; i < s.result; ++i) EXPECT_TRUE(solver.IsRootIsolated(i)) << i;
  }
}

TEST(JenkinsTraub, ZerosBeyondTheLargestDoubleAreNotCounted) {
  // A leading coefficient of 1e-320 puts a zero near -1e320 (or 1e320 ...),
  // which no double holds: the others are found on the whole polynomial and
  // counted, that one is not.
  struct Case {
    const char* name;
    std::vector<double> cf;
    int found;
  };
  const Case cases[] = {
      {"1e-320 x^2 + x + 1", {1e-320, 1, 1}, 1},
      {"1e-320 x^3 + x^2 + 1", {1e-320, 1, 0, 1}, 2},
      {"1e-320 x^3 - x^2 + 3x - 2, zero at the origin", {1e-320, -1, 3, -2, 0}, 3},
      {"1e-320 x + 1", {1e-320, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxJTPolynomialSolver solver;
    const Solution s = Solve(solver, c.cf, int(c.cf.size()) - 1);
    ASSERT_EQ(s.result, c.found);
    ExpectDiscsHoldZeros(solver, c.cf, s);
    ExpectConjugatePairsAdjacent(s);
    for (int i = 0; i < s.result; ++i) {
      EXPECT_LT(std::hypot(s.re[std::size_t(i)], s.im[std::size_t(i)]), 10.0) << i;
      EXPECT_TRUE(solver.IsRootIsolated(i)) << i;
    }
    for (std::size_t i = std::size_t(s.result); i < s.re.size(); ++i)
      EXPECT_EQ(s.re[i], kSentinel) << "written past the count at " << i;
  }
}

namespace {

// Coefficients of prod (x - z), exact in double for the small integers used.
std::vector<double> FromZeros(const std::vector<double>& zeros) {
  std::vector<double> cf{1};
  for (double z : zeros) {
    cf.push_back(0);
    for (std::size_t i = cf.size() - 1; i > 0; --i) cf[i] -= z * cf[i - 1];
  }
  return cf;
}

}  // namespace

TEST(JenkinsTraub, SeparatedZerosToTheLastBits) {
  // Exactly representable, well-separated real zeros: each within 2 ulp (the
  // fast path's zeros are finished by a compensated Newton step).
  const std::vector<std::vector<double>> cases = {
      {2, 5, 7, 11}, {0, -1, 3, 6},        {1, 2, 3, 4},          {-3, 0.5, 4, 9},
      {2, 5, 7},     {8.75, 9, 9.25, 9.5}, {1, 2, 3, 4, 5, 6, 7}, {-4, -2, -1, 0.5, 3, 8},
  };
  for (const std::vector<double>& zeros : cases) {
    SCOPED_TRACE(::testing::PrintToString(zeros));
    const std::vector<double> cf = FromZeros(zeros);
    const Solution s = Solve(cf);
    ASSERT_EQ(s.result, int(zeros.size()));
    for (int i = 0; i < s.result; ++i) {
      const double z = s.re[std::size_t(i)];
      double want = zeros[0];
      for (double w : zeros)
        if (std::fabs(w - z) < std::fabs(want - z)) want = w;
      EXPECT_EQ(s.im[std::size_t(i)], 0.0) << z;
      const double ulp = want == 0 ? 0.0 : std::ldexp(eps, std::ilogb(want));
      EXPECT_LE(std::fabs(z - want), 2 * ulp) << z << " for " << want;
    }
  }
}

TEST(JenkinsTraub, MultipleZerosComeOutWhole) {
  // Each member of an m-fold zero holds the same value, within 4 ulp of the
  // exact one, with multiplicity m and one disc that holds the m zeros.
  struct Case {
    const char* name;
    std::vector<double> zeros;  // with repetition
  };
  const Case cases[] = {
      {"(x-3)^2 (x+5)", {3, 3, -5}},
      {"(x+4) (x-9)^2", {-4, 9, 9}},
      {"(x-2)^2 (x+1) (x-5)", {2, 2, -1, 5}},
      {"(x-1)^3 (x+2)", {1, 1, 1, -2}},
      {"(x+6)^3 (x+8)^2 (x+7)(x-5)(x-2)", {-6, -6, -6, -8, -8, -7, 5, 2}},
      {"(x-0.75)^4 (x+3)", {0.75, 0.75, 0.75, 0.75, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> cf = FromZeros(c.zeros);
    const int n = int(c.zeros.size());
    KxJTPolynomialSolver solver;
    const Solution s = Solve(solver, cf, n);
    ASSERT_EQ(s.result, n);
    for (int i = 0; i < n; ++i) {
      const double z = s.re[std::size_t(i)];
      double want = c.zeros[0];
      for (double w : c.zeros)
        if (std::fabs(w - z) < std::fabs(want - z)) want = w;
      const int m = int(std::count(c.zeros.begin(), c.zeros.end(), want));
      EXPECT_EQ(s.im[std::size_t(i)], 0.0) << i;
      EXPECT_LE(std::fabs(z - want), 4 * std::ldexp(eps, std::ilogb(want))) << z << " for " << want;
      EXPECT_EQ(solver.GetRootMultiplicity(i), m) << z;
      EXPECT_LE(std::fabs(z - want), solver.GetRootRadius(i)) << z;
      EXPECT_TRUE(solver.IsRootIsolated(i)) << z;
    }
  }
  // A complex double pair: (x^2 + 1)^2.
  KxJTPolynomialSolver solver;
  const Solution s = Solve(solver, {1, 0, 2, 0, 1}, 4);
  ASSERT_EQ(s.result, 4);
  ExpectConjugatePairsAdjacent(s);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(
        std::abs(Complex(s.re[std::size_t(i)], std::fabs(s.im[std::size_t(i)])) - Complex(0, 1)),
        4 * eps);
    EXPECT_EQ(solver.GetRootMultiplicity(i), 2) << i;
  }
}

TEST(JenkinsTraub, CloseButDistinctZerosStaySimple) {
  // (x - 1)(x - 1 - 2^-20): p at the zero of p' is 2^-42, far above its
  // rounding, so the pair is not taken for a double zero; both come out
  // within their condition and each disc holds its own.
  const double b = 1 + std::ldexp(1.0, -20);
  const std::vector<double> cf = {1, -(1 + b), b};
  KxJTPolynomialSolver solver;
  const Solution s = Solve(solver, cf, 2);
  ASSERT_EQ(s.result, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(solver.GetRootMultiplicity(i), 1);
  ExpectZerosWithinCondition(cf, s.Roots(), {1.0, b});
  ExpectDiscsHoldZeros(solver, cf, s);
}

TEST(JenkinsTraub, MultipleZerosAreAllStored) {
  // (x + 7)(x - 5)(x + 6)^3 (x - 2)(x + 8)^2, exact in double: the fast
  // path's double zero fails the check, and the fallback must keep all three
  // members of the triple zero (a member held still, or a pair member made
  // real, once lost one). Each disc holds a true zero.
  const std::vector<double> roots{-7, 5, -6, -6, -6, 2, -8, -8};
  std::vector<double> cf{1};
  for (double z : roots) {
    cf.push_back(0);
    for (std::size_t i = cf.size() - 1; i > 0; --i) cf[i] -= z * cf[i - 1];
  }
  KxJTPolynomialSolver solver;
  const Solution s = Solve(solver, cf, 8);
  ASSERT_EQ(s.result, 8);
  ExpectConjugatePairsAdjacent(s);
  for (int i = 0; i < 8; ++i) {
    const Complex z(s.re[std::size_t(i)], s.im[std::size_t(i)]);
    double nearest = HUGE_VAL;
    for (double r : roots) nearest = std::min(nearest, std::abs(z - r));
    EXPECT_LE(nearest, solver.GetRootRadius(i)) << z;
    // A relative change e = 320 eps of the coefficients moves the triple zero
    // by (e S(6) / |q(-6)|)^(1/3) = 4.3e-3 (S(6) = sum |a_k| 6^k, q = p / (x + 6)^3).
    EXPECT_LE(nearest, 4.3e-3) << z;
  }
}

TEST(JenkinsTraub, TripleZeroBesideRootsOfUnityAboveTheFastPath) {
  // (x - 1/2)^3 (x^120 - 1), exact in double, degree 123: the iteration runs
  // alone. The 120 isolated zeros converge first and stop moving; the three
  // members of the triple zero must still be found, each within its cluster
  // bound: a relative change e = 4 n eps of the coefficients moves it by
  // (e S(1/2) / |q(1/2)|)^(1/3) = 4.1e-5 (S(1/2) = sum |a_k| 2^-k = 0.625 (1 +
  // 2^-120), q = x^120 - 1). The roots of unity come out within 1e-14.
  std::vector<double> cf(124, 0.0);
  const double cubic[4] = {1, -1.5, 0.75, -0.125};
  for (int k = 0; k < 4; ++k) {
    cf[std::size_t(k)] += cubic[k];
    cf[std::size_t(k + 120)] -= cubic[k];
  }
  KxJTPolynomialSolver solver;
  const Solution s = Solve(solver, cf, 123);
  ASSERT_EQ(s.result, 123);
  ExpectConjugatePairsAdjacent(s);
  int nearHalf = 0;
  for (int i = 0; i < 123; ++i) {
    const Complex z(s.re[std::size_t(i)], s.im[std::size_t(i)]);
    const double toHalf = std::abs(z - 0.5);
    const double toCircle = std::fabs(std::abs(z) - 1.0);
    if (toHalf < 0.1) {
      ++nearHalf;
      EXPECT_LE(toHalf, 4.1e-5) << z;
      EXPECT_LE(toHalf, solver.GetRootRadius(i)) << z;
    } else {
      // On the circle, at an angle that is a multiple of 2 pi / 120.
      const double turns = std::arg(z) / (2 * M_PI) * 120.0;
      EXPECT_LE(toCircle, 1e-14) << z;
      EXPECT_LE(std::fabs(turns - std::round(turns)) * 2 * M_PI / 120.0, 1e-14) << z;
    }
  }
  EXPECT_EQ(nearHalf, 3);
}

TEST(JenkinsTraub, VectorFormGivesTheSameBits) {
  // Where the raw form solves (leading coefficient non-zero, a zero away from
  // the origin), the vector form gives its zeros, count and radii bit for bit.
  const std::vector<std::vector<double>> polys{
      {1, 0, 0, 2, 0, 0},
      {1, -5, 7, -3, 0},
      {2, 3},
      {1e-320, 1, 1},
      {-1.7668470647783843e+72, -2.2085588309729804e+71, 4.1359030627651384e-25,
       -2.9356782284672915e+107, -1.8268770466636286e+47, 6.0260176659712135e+59,
       2.3336307291979281e-61}};
  for (const std::vector<double>& cf : polys) {
    SCOPED_TRACE(::testing::PrintToString(cf));
    KxJTPolynomialSolver raw, vec;
    const int n = int(cf.size()) - 1;
    const Solution s = Solve(raw, cf, n);
    const KxJTPolynomialSolver::Roots r = vec.FindRoots(cf);
    EXPECT_EQ(r.found, s.result);
    EXPECT_EQ(r.degree, n);
    ASSERT_EQ(r.zeros.size(), std::size_t(std::max(s.result, 0)));
    for (std::size_t i = 0; i < r.zeros.size(); ++i) {
      EXPECT_EQ(r.zeros[i], Complex(s.re[i], s.im[i])) << i;
      EXPECT_EQ(r.radius[i], raw.GetRootRadius(int(i))) << i;
      EXPECT_EQ(r.radius[i], vec.GetRootRadius(int(i))) << i;
    }
  }
}

TEST(JenkinsTraub, VectorFormsFollowThePeersConventions) {
  // Leading zeros lower the degree; zeros only at the origin are all found;
  // a constant has none. The same for complex coefficients.
  struct Case {
    const char* name;
    std::vector<double> cf;
    int degree, found;
    std::vector<Complex> zeros;
  };
  const Case cases[] = {
      {"0 x^2 + x + 2", {0, 1, 2}, 1, 1, {-2.0}},
      {"0 0 x^2 - 3x + 2", {0, 0, 1, -3, 2}, 2, 2, {1.0, 2.0}},
      {"x", {1, 0}, 1, 1, {0.0}},
      {"x^3", {1, 0, 0, 0}, 3, 3, {0.0, 0.0, 0.0}},
      {"0 2 x^2", {0, 2, 0, 0}, 2, 2, {0.0, 0.0}},
      {"constant 3", {3}, 0, 0, {}},
      {"0 x + 5", {0, 5}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Complex> ccf(c.cf.begin(), c.cf.end());
    KxJTPolynomialSolver solver;
    for (const KxJTPolynomialSolver::Roots& r : {solver.FindRoots(c.cf), solver.FindRoots(ccf)}) {
      EXPECT_EQ(r.degree, c.degree);
      EXPECT_EQ(r.found, c.found);
      ASSERT_EQ(r.zeros.size(), c.zeros.size());
      for (std::size_t i = 0; i < c.zeros.size(); ++i) {
        double best = kInf;
        for (const Complex& w : c.zeros) best = std::min(best, std::abs(r.zeros[i] - w));
        EXPECT_LE(best, 4 * eps) << r.zeros[i];
      }
    }
    if (c.zeros.size() > 1 && c.zeros[0] == 0.0) {
      for (int i = 0; i < c.found; ++i) EXPECT_EQ(solver.GetRootMultiplicity(i), c.found);
    }
  }
}

TEST(JenkinsTraub, VectorFormsReportBadInputOnce) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> cf;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "Empty coefficient vector !"},
      {"only zeros", {0, 0, 0}, "All coefficients zero !"},
      {"NaN", {1, nan, 2}, "NaN or infinite coefficient !"},
      {"infinite", {1, 2, -kInf}, "NaN or infinite coefficient !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Complex> ccf(c.cf.begin(), c.cf.end());
    if (c.cf.size() == 3 && c.cf[0] == 1) ccf[1] = Complex(0, c.cf[1]);  // bad imaginary part
    KxJTPolynomialSolver solver;
    solver.FindRoots(std::vector<double>{1, -1});  // leaves a zero behind
    kxtest::ReportRecorder rec;
    const KxJTPolynomialSolver::Roots real = solver.FindRoots(c.cf);
    EXPECT_TRUE(std::isnan(solver.GetRootRadius(0)));
    const KxJTPolynomialSolver::Roots cplx = solver.FindRoots(ccf);
    EXPECT_TRUE(std::isnan(solver.GetRootRadius(0)));
    for (const KxJTPolynomialSolver::Roots& r : {real, cplx}) {
      EXPECT_EQ(r.found, -1);
      EXPECT_TRUE(r.zeros.empty());
      EXPECT_TRUE(r.radius.empty());
    }
    EXPECT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec.count("KxJTPolynomialSolver::FindRoots()", "InvalidCall", c.message), 2u);
  }
}

namespace {

// Coefficients of prod (x - z) for complex z, highest first.
std::vector<Complex> ComplexFromZeros(const std::vector<Complex>& zeros) {
  std::vector<Complex> cf{1.0};
  for (const Complex& z : zeros) {
    cf.push_back(0.0);
    for (std::size_t i = cf.size() - 1; i > 0; --i) cf[i] -= z * cf[i - 1];
  }
  return cf;
}

// Relative backward error of z for complex coefficients, in long double.
double ComplexBackwardError(const std::vector<Complex>& cf, Complex z) {
  using CL = std::complex<long double>;
  CL p = 0.0L;
  const CL zz(z.real(), z.imag());
  long double m = 0.0L;
  for (const Complex& a : cf) {
    p = p * zz + CL(a.real(), a.imag());
    m = m * std::abs(zz) + std::abs(CL(a.real(), a.imag()));
  }
  return double(std::abs(p) / m);
}

}  // namespace

TEST(JenkinsTraub, ComplexCoefficients) {
  // Known zeros (Gaussian integers and halves, so the coefficients are exact):
  // each zero found within its disc, the disc holding the known zero, all
  // isolated. Random coefficients up to degree 300: every zero found, each a
  // zero of a polynomial within a few eps of cf, each disc isolated.
  const Complex i(0, 1);
  const std::vector<std::vector<Complex>> known = {
      {1.0 + 2.0 * i, 3.0, -i},
      {2.0, -2.0, 0.5 * i, 4.0 - 1.5 * i, -3.0 + 3.0 * i},
      {1.0, i, -1.0, -i, 0.0},  // x^5 - x
      {10.0 * i, 0.25, -7.0 + i, 2.0 - 2.0 * i},
  };
  for (const std::vector<Complex>& zeros : known) {
    SCOPED_TRACE(::testing::PrintToString(zeros));
    const std::vector<Complex> cf = ComplexFromZeros(zeros);
    KxJTPolynomialSolver solver;
    const KxJTPolynomialSolver::Roots r = solver.FindRoots(cf);
    ASSERT_EQ(r.found, int(zeros.size()));
    for (int k = 0; k < r.found; ++k) {
      const Complex z = r.zeros[std::size_t(k)];
      double best = kInf;
      for (const Complex& w : zeros) best = std::min(best, std::abs(z - w));
      EXPECT_LE(best, r.radius[std::size_t(k)]) << z;
      EXPECT_LE(best, 4 * eps * std::max(1.0, std::abs(z))) << z;
      EXPECT_TRUE(solver.IsRootIsolated(k)) << z;
    }
  }
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int n : {4, 17, 60, 300}) {
    SCOPED_TRACE(n);
    std::vector<Complex> cf(std::size_t(n) + 1);
    for (Complex& c : cf) c = Complex(unit(rng), unit(rng));
    KxJTPolynomialSolver solver;
    const KxJTPolynomialSolver::Roots r = solver.FindRoots(cf);
    ASSERT_EQ(r.found, n);
    for (int k = 0; k < n; ++k) {
      EXPECT_LE(ComplexBackwardError(cf, r.zeros[std::size_t(k)]), 8 * eps) << k;
      EXPECT_TRUE(solver.IsRootIsolated(k)) << k;
    }
  }
  // Real coefficients given as complex: each disc meets one of the real
  // form's.
  const std::vector<double> real = {1, -5, 7, 3, -2};
  KxJTPolynomialSolver a, b;
  const KxJTPolynomialSolver::Roots rr = a.FindRoots(real);
  const KxJTPolynomialSolver::Roots rc =
      b.FindRoots(std::vector<Complex>(real.begin(), real.end()));
  ASSERT_EQ(rc.found, rr.found);
  for (std::size_t j = 0; j < rc.zeros.size(); ++j) {
    double best = kInf;  // gap between this disc and the nearest real-form disc
    for (std::size_t k = 0; k < rr.zeros.size(); ++k)
      best = std::min(best, std::abs(rc.zeros[j] - rr.zeros[k]) - rr.radius[k] - rc.radius[j]);
    EXPECT_LE(best, 0.0) << rc.zeros[j];
  }
}

// Finite parts whose modulus overflows (1.5 2^1023 (1 + i)) are finite
// coefficients: solved with no report, each zero within its disc and a few
// eps of the exact one.
TEST(JenkinsTraub, ComplexCoefficientsNearTheLargestDouble) {
  const double big = 0x1.8p1023;
  const Complex up(big, big), down(big, -big);
  struct Case {
    std::vector<Complex> cf;
    std::vector<Complex> zeros;
  };
  const Case cases[] = {
      {{up, down}, {Complex(0, 1)}},
      {{down, up}, {Complex(0, -1)}},
      {{up, 0.0, -0.25 * up}, {0.5, -0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.zeros));
    kxtest::ReportRecorder rec;
    KxJTPolynomialSolver solver;
    const KxJTPolynomialSolver::Roots r = solver.FindRoots(c.cf);
    EXPECT_EQ(rec.size(), 0u);
    ASSERT_EQ(r.found, int(c.zeros.size()));
    for (std::size_t k = 0; k < c.zeros.size(); ++k) {
      double best = kInf;
      for (const Complex& w : c.zeros) best = std::min(best, std::abs(r.zeros[k] - w));
      EXPECT_LE(best, r.radius[k]) << r.zeros[k];
      EXPECT_LE(best, 4 * eps) << r.zeros[k];
    }
  }
}

static_assert(std::is_nothrow_move_constructible<KxJTPolynomialSolver>::value &&
                  std::is_nothrow_move_assignable<KxJTPolynomialSolver>::value,
              "moves are noexcept");

TEST(JenkinsTraub, PointerAndArrayFormsGiveTheSameBits) {
  const std::array<double, 5> cf{0, 1, -5, 7, 3};
  const std::array<Complex, 4> ccf{Complex(1, 1), 2.0, Complex(0, -3), 0.0};
  KxJTPolynomialSolver a, b, c;
  const KxJTPolynomialSolver::Roots v = a.FindRoots(std::vector<double>(cf.begin(), cf.end()));
  const KxJTPolynomialSolver::Roots p = b.FindRoots(cf.data(), cf.size());
  const KxJTPolynomialSolver::Roots r = c.FindRoots(cf);
  for (const KxJTPolynomialSolver::Roots* x : {&p, &r}) {
    EXPECT_EQ(x->found, v.found);
    EXPECT_EQ(x->degree, v.degree);
    EXPECT_EQ(x->zeros, v.zeros);
    EXPECT_EQ(x->radius, v.radius);
  }
  const KxJTPolynomialSolver::Roots cv = a.FindRoots(std::vector<Complex>(ccf.begin(), ccf.end()));
  const KxJTPolynomialSolver::Roots cp = b.FindRoots(ccf.data(), ccf.size());
  const KxJTPolynomialSolver::Roots cr = c.FindRoots(ccf);
  ASSERT_EQ(cv.found, 3);
  for (const KxJTPolynomialSolver::Roots* x : {&cp, &cr}) {
    EXPECT_EQ(x->found, cv.found);
    EXPECT_EQ(x->zeros, cv.zeros);
    EXPECT_EQ(x->radius, cv.radius);
  }
  // A degree no int holds: one report each, cf not read beyond its first
  // element (the count is checked first), nothing stored.
  const std::size_t huge = std::size_t(std::numeric_limits<int>::max()) + 2;
  kxtest::ReportRecorder rec;
  EXPECT_EQ(a.FindRoots(cf.data(), huge).found, -1);
  EXPECT_EQ(a.FindRoots(ccf.data(), huge).found, -1);
  EXPECT_EQ(a.FindRoots(static_cast<const double*>(nullptr), 3).found, -1);
  EXPECT_EQ(rec.count("KxJTPolynomialSolver::FindRoots()", "InvalidCall", "Degree above INT_MAX !"),
            2u);
  EXPECT_EQ(
      rec.count("KxJTPolynomialSolver::FindRoots()", "InvalidCall", "Empty coefficient vector !"),
      1u);
  EXPECT_EQ(rec.size(), 3u);
  EXPECT_TRUE(std::isnan(a.GetRootRadius(0)));
}

TEST(JenkinsTraub, MovedSolverAnswersAsTheOriginal) {
  const std::vector<double> cf{1, -5, 7, -3, 0};
  KxJTPolynomialSolver original;
  const KxJTPolynomialSolver::Roots before = original.FindRoots(cf);
  KxJTPolynomialSolver moved(std::move(original));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(moved.GetRootRadius(i), before.radius[std::size_t(i)]);
  // The source is as new: no zeros stored, and it solves as a fresh object.
  EXPECT_TRUE(std::isnan(original.GetRootRadius(0)));  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(original.IsRootIsolated(0));
  const KxJTPolynomialSolver::Roots again = original.FindRoots(cf);
  EXPECT_EQ(again.zeros, before.zeros);
  KxJTPolynomialSolver assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.FindRoots(cf).zeros, before.zeros);
  EXPECT_TRUE(std::isnan(moved.GetRootRadius(0)));  // NOLINT(bugprone-use-after-move)
}

TEST(JenkinsTraubQuadratic, CarefulFormula) {
  // No case cancels in E, so each root comes through at most four roundings of
  // eps / 2: within 2 eps, relative.
  struct Case {
    const char* name;
    double a, b, c;
    Complex first, second;
  };
  const Case cases[] = {
      {"complex pair", 1, -2, 5, {1, 2}, {1, -2}},
      {"real, smaller first", 1, -3, 2, 1.0, 2.0},
      {"cancellation in the small root", 1, 1e8, 1, -1e-8, -1e8},
      {"b^2 would overflow", 1, 1e200, 1, -1e-200, -1e200},
      {"equal magnitudes, ac would overflow", 1e200, 0, -1e200, 1.0, -1.0},
      {"linear", 0, 2, -3, 1.5, 0.0},
      {"constant only", 0, 0, 4, 0.0, 0.0},
      {"zero constant", 2, 3, 0, 0.0, -1.5},
  };
  KxJTPolynomialSolver solver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double sr, si, lr, li;
    solver.Quadratic(c.a, c.b, c.c, &sr, &si, &lr, &li);
    EXPECT_LE(std::abs(Complex(sr, si) - c.first), 2 * eps * std::abs(c.first))
        << "first " << Complex(sr, si) << ", expected " << c.first;
    EXPECT_LE(std::abs(Complex(lr, li) - c.second), 2 * eps * std::abs(c.second))
        << "second " << Complex(lr, li) << ", expected " << c.second;
  }
}

// Exposes the working state so that one stage can be run on a prepared state.
class Probe : public KxJTPolynomialSolver {
 public:
  using KxJTPolynomialSolver::ComputeNewEstimate;
  using KxJTPolynomialSolver::ComputeNextPolynomial;
  using KxJTPolynomialSolver::ComputeScalarFactors;
  using KxJTPolynomialSolver::QuadraticPolynomialIteration;
  using KxJTPolynomialSolver::QuadraticSyntheticDivision;
  using KxJTPolynomialSolver::RealPolynomialIteration;
  // P = p (degree n = p.size() - 1), all other arrays zero of the same size.
  void Prepare(const std::vector<double>& p) {
    fDegree = int(p.size()) - 1;
    fPoly = p;
    fPolyQuotient.assign(p.size(), 0.0);
    fShiftPoly.assign(p.size(), 0.0);
    fShiftQuotient.assign(p.size(), 0.0);
    fShiftSaved.assign(p.size(), 0.0);
  }
  std::vector<double>& P() { return fPoly; }
  std::vector<double>& Q() { return fPolyQuotient; }
  std::vector<double>& K() { return fShiftPoly; }
  std::vector<double>& R() { return fShiftQuotient; }
  void SetFactor(double u, double v) {
    fFactorU = u;
    fFactorV = v;
  }
  Complex Root1() const { return {fRoot1Re, fRoot1Im}; }
  Complex Root2() const { return {fRoot2Re, fRoot2Im}; }
};

TEST(JenkinsTraubStages, QuadraticSyntheticDivision) {
  struct Case {
    const char* name;
    std::vector<double> a;
    double u, v;
    std::vector<double> quotient;
    double prev, last;
  };
  const Case cases[] = {
      {"exact factor", {1, -6, 11, -6}, -3, 2, {1, -3, 0, 0}, 0, 0},
      {"by x^2", {1, 0, 1}, 0, 0, {1, 0, 1}, 0, 1},
      // (x^2 + x + 1)(2x - 1) + 3x + 4: remainder prev (x + u) + last.
      {"with remainder", {2, 1, 4, 3}, 1, 1, {2, -1, 3, 1}, 3, 1},
  };
  Probe solver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a = c.a;
    std::vector<double> b(a.size(), kSentinel);
    double u = c.u, v = c.v, last = kSentinel, prev = kSentinel;
    solver.QuadraticSyntheticDivision(int(a.size()) - 1, &u, &v, a, b, &last, &prev);
    EXPECT_EQ(b, c.quotient);
    EXPECT_EQ(prev, c.prev);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(a, c.a);
  }
}

TEST(JenkinsTraubStages, ExactlyDivisibleShiftPolynomial) {
  // K = (x^2 - 3x + 2)(x + 5) is divisible by the factor: type 3, and the next
  // K is the quotient moved down two places.
  Probe probe;
  probe.Prepare({1, 0, 0, 0, 1});  // n = 4, K of degree 3
  probe.K() = {1, 2, -13, 10, 0};
  probe.SetFactor(-3, 2);
  int type = 0;
  probe.ComputeScalarFactors(&type);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(probe.R()[0], 1.0);
  EXPECT_EQ(probe.R()[1], 5.0);
  probe.ComputeNextPolynomial(&type);
  EXPECT_EQ(probe.K()[0], 0.0);
  EXPECT_EQ(probe.K()[1], 0.0);
  EXPECT_EQ(probe.K()[2], 1.0);
  EXPECT_EQ(probe.K()[3], 5.0);

  double u = kSentinel, v = kSentinel;
  probe.ComputeNewEstimate(3, &u, &v);
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, 0.0);
}

TEST(JenkinsTraubStages, RealIterationAtAnExactZero) {
  Probe probe;
  probe.Prepare({1, -6, 11, -6});
  probe.K() = {1, -4, 3, 0};  // any K: convergence is decided before K is used
  double s = 2.0;
  int nz = -1, flag = -1;
  probe.RealPolynomialIteration(&s, &nz, &flag);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(probe.Root1(), Complex(2.0, 0.0));
  EXPECT_EQ(s, 2.0);
  // The quotient by x - 2 is x^2 - 4x + 3.
  EXPECT_EQ(probe.Q()[0], 1.0);
  EXPECT_EQ(probe.Q()[1], -4.0);
  EXPECT_EQ(probe.Q()[2], 3.0);
}

TEST(JenkinsTraubStages, RealIterationConvergesFromNearby) {
  // From 2.1 on (x - 1)(x - 2)(x - 3) with K = P'/3: Newton-like steps reach 2.
  // They stop once |P(s)| <= 20 (are + mre) ee, with ee = 26 near s = 2 (the
  // bound of the Horner evaluation) and |P'(2)| = 1: |s - 2| <= 1040 eps.
  Probe probe;
  probe.Prepare({1, -6, 11, -6});
  probe.K() = {1, -4, 11.0 / 3.0, 0};
  double s = 2.1;
  int nz = 0, flag = 0;
  probe.RealPolynomialIteration(&s, &nz, &flag);
  ASSERT_EQ(nz, 1);
  EXPECT_NEAR(probe.Root1().real(), 2.0, 1040 * eps);
  EXPECT_EQ(s, 2.1) << "the caller's shift is only written back on a stall";
}

TEST(JenkinsTraubStages, QuadraticIteration) {
  Probe probe;
  probe.Prepare({1, -2, 1, -2});  // (x^2 + 1)(x - 2)
  double u = 0.0, v = 1.0;
  int nz = -1;
  probe.QuadraticPolynomialIteration(&u, &v, &nz);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(probe.Root1(), Complex(0.0, 1.0));
  EXPECT_EQ(probe.Root2(), Complex(0.0, -1.0));
  EXPECT_EQ(probe.Q(), (std::vector<double>{1, -2, 0, 0}));
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, 1.0);

  // Zeros 1 and 2 of x^2 - 3x + 2 differ by more than 1 %: no iteration.
  probe.Prepare({1, -6, 11, -6});
  const std::vector<double> q = probe.Q();
  u = -3.0;
  v = 2.0;
  nz = -1;
  probe.QuadraticPolynomialIteration(&u, &v, &nz);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(probe.Q(), q) << "returned before dividing";
}

TEST(JenkinsTraubStages, QuadraticIterationNeedsBothRealRoots) {
  // P = (x - 1)(x - 2)(x - 3) and the factor (x - 1)(x - 1.005): the smaller
  // root is a zero of P, the other is not, so the pair is not a factor. If the
  // iteration goes on to accept a pair, both roots must be zeros of P.
  Probe probe;
  probe.Prepare({1, -6, 11, -6});
  probe.K() = {1, -4, 11.0 / 3.0, 0};
  double u = -2.005, v = 1.005;
  int nz = -1;
  probe.QuadraticPolynomialIteration(&u, &v, &nz);
  if (nz == 2) {
    for (const Complex& z : {probe.Root1(), probe.Root2()}) {
      const double dist = std::min({std::abs(z - 1.0), std::abs(z - 2.0), std::abs(z - 3.0)});
      EXPECT_LE(dist, 1e-9) << z;
    }
  } else {
    EXPECT_EQ(nz, 0);
  }
}
