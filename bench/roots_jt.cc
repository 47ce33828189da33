// Time per solve and accuracy of the checked Jenkins–Traub solver, beside
// GSL's companion-matrix solver and Eigen's PolynomialSolver when they are
// found.
//
// Three sets per degree, fixed seeds:
// - set 0, known roots: conjugate pairs spread over the circle, one per sector
//   of angle 2 pi / n, moduli in [0.99, 1.01], expanded in double (a well-
//   conditioned set, so the error measures the solver, not the problem); the
//   counter max_err is the largest distance of a computed zero from its known
//   zero (matched one to one, nearest first).
// - set 1, random coefficients, uniform in [-1, 1].
// - set 2, x^n - 1 (exact coefficients, the n-th roots of unity as zeros).
// - set 3, Wilkinson's polynomial (x - 1)(x - 2) ... (x - n), n = 20.
// - set 4, Mignotte-like x^n - 2 (10 x - 1)^2, n = 20 (two zeros 1e-13 apart
//   near 0.1).
// - set 5, clusters (x - 1)^5 (x + 2)^3 (x - 3)^2, degree 10 (exact
//   coefficients, multiple zeros).
// Every set reports max_bwd, the largest |p(z)| / sum |a_i| |z|^(n-i) over the
// computed zeros in units of eps (backward error), and excess, the largest
// bwd(z) - 2 bwd(z*) in eps, where z* is z refined by Newton's method in long
// double on the same coefficients and rounded to double (the rounding floor:
// goal excess <= 4). The known sets also report max_err. For FindRoots, discs_ok is the fraction of
// inclusion discs that hold their known zero, and isolated the fraction of isolated discs. A
// counter "found" below the degree means the solver gave up on some zeros.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "KxJTPolynomialSolver.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>
#endif
#ifdef KX_HAVE_EIGEN
#include <unsupported/Eigen/Polynomials>
#endif

namespace {

using Complex = std::complex<double>;

struct Problem {
  std::vector<double> cf;      // highest power first
  std::vector<Complex> known;  // empty for the random-coefficient set
};

Problem KnownRoots(int n) {
  std::mt19937_64 rng(1000 + n);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Problem p;
  const int pairs = n / 2;
  for (int k = 0; k < pairs; ++k) {
    // One zero in each of n/2 equal sectors of the upper half plane, at a
    // random place in the middle half of the sector, modulus within 1 %.
    const double theta = M_PI * (k + 0.25 + 0.5 * unit(rng)) / pairs;
    const Complex z = std::polar(0.99 + 0.02 * unit(rng), theta);
    p.known.push_back(z);
    p.known.push_back(std::conj(z));
  }
  if (n % 2 == 1) p.known.push_back(0.99 + 0.02 * unit(rng));
  // Expand the product in complex arithmetic (the imaginary parts cancel),
  // taking the sectors in a stride order so that every partial product has its
  // zeros spread over the circle and small coefficients: the rounding of the
  // expansion then moves the zeros by a few eps only.
  std::size_t stride = std::max<std::size_t>(1, std::size_t(0.618 * p.known.size()));
  while (std::gcd(stride, p.known.size()) != 1) ++stride;
  std::vector<Complex> c{1.0};
  for (std::size_t j = 0; j < p.known.size(); ++j) {
    const Complex z = p.known[(j * stride) % p.known.size()];
    c.push_back(0.0);
    for (std::size_t i = c.size() - 1; i > 0; --i) c[i] -= z * c[i - 1];
  }
  for (const Complex& a : c) p.cf.push_back(a.real());
  return p;
}

Problem RandomCoefficients(int n) {
  std::mt19937_64 rng(2000 + n);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Problem p;
  p.cf.resize(n + 1);
  for (double& a : p.cf) a = uniform(rng);
  return p;
}

double MaxError(const std::vector<Complex>& zeros, const std::vector<Complex>& known) {
  std::vector<bool> used(known.size(), false);
  double worst = 0.0;
  for (const Complex& z : zeros) {
    std::size_t best = known.size();
    for (std::size_t k = 0; k < known.size(); ++k)
      if (!used[k] && (best == known.size() || std::abs(z - known[k]) < std::abs(z - known[best])))
        best = k;
    if (best == known.size()) break;
    used[best] = true;
    worst = std::max(worst, std::abs(z - known[best]));
  }
  return worst;
}

using LComplex = std::complex<long double>;

// |p(z)| / sum |a_i| |z|^(n-i), evaluated in long double.
double Backward(const Complex& z, const std::vector<double>& cf) {
  LComplex p = 0.0L;
  const LComplex zz(z.real(), z.imag());
  long double m = 0.0L;
  for (double a : cf) {
    p = p * zz + (long double)a;
    m = m * std::abs(zz) + std::fabs((long double)a);
  }
  return double(std::abs(p) / m);
}

double MaxBackward(const std::vector<Complex>& zeros, const std::vector<double>& cf) {
  double worst = 0.0;
  for (const Complex& z : zeros) worst = std::max(worst, Backward(z, cf));
  return worst;
}

// z refined by Newton's method in long double on cf (at most 60 steps, ended
// when the step stops shrinking), rounded to double.
Complex Refined(const Complex& z0, const std::vector<double>& cf) {
  LComplex z(z0.real(), z0.imag());
  long double last = HUGE_VALL;
  for (int it = 0; it < 60; ++it) {
    LComplex p = 0.0L, d = 0.0L;
    for (double a : cf) {
      d = d * z + p;
      p = p * z + (long double)a;
    }
    if (d == LComplex(0.0L)) break;
    const LComplex step = p / d;
    if (!(std::abs(step) < last)) break;
    last = std::abs(step);
    z -= step;
  }
  return Complex(double(z.real()), double(z.imag()));
}

double MaxExcess(const std::vector<Complex>& zeros, const std::vector<double>& cf) {
  double worst = 0.0;
  for (const Complex& z : zeros)
    worst = std::max(worst, Backward(z, cf) - 2.0 * Backward(Refined(z, cf), cf));
  return worst;
}

void Report(benchmark::State& state, const Problem& p, const std::vector<Complex>& zeros) {
  constexpr double eps = 2.220446049250313e-16;
  state.counters["found"] = double(zeros.size());
  if (!p.known.empty()) state.counters["max_err"] = MaxError(zeros, p.known);
  state.counters["max_bwd"] = MaxBackward(zeros, p.cf) / eps;
  state.counters["excess"] = MaxExcess(zeros, p.cf) / eps;
}

Problem RootsOfUnity(int n) {
  Problem p;
  p.cf.assign(std::size_t(n) + 1, 0.0);
  p.cf[0] = 1.0;
  p.cf[std::size_t(n)] = -1.0;
  for (int k = 0; k < n; ++k) p.known.push_back(std::polar(1.0, 2 * M_PI * k / n));
  return p;
}

// prod (x - r)^m over the given (r, m), expanded exactly for small integers.
Problem Product(const std::vector<std::pair<double, int>>& factors) {
  Problem p;
  p.cf = {1.0};
  for (const auto& f : factors)
    for (int k = 0; k < f.second; ++k) {
      p.known.push_back(f.first);
      p.cf.push_back(0.0);
      for (std::size_t i = p.cf.size() - 1; i > 0; --i) p.cf[i] -= f.first * p.cf[i - 1];
    }
  return p;
}

Problem Wilkinson(int n) {
  std::vector<std::pair<double, int>> f;
  for (int k = 1; k <= n; ++k) f.emplace_back(double(k), 1);
  return Product(f);
}

Problem Mignotte(int n) {
  Problem p;  // x^n - 2 (100 x^2 - 20 x + 1)
  p.cf.assign(std::size_t(n) + 1, 0.0);
  p.cf[0] = 1.0;
  p.cf[std::size_t(n) - 2] = -200.0;
  p.cf[std::size_t(n) - 1] = 40.0;
  p.cf[std::size_t(n)] = -2.0;
  return p;
}

Problem Make(const benchmark::State& state) {
  const int n = int(state.range(0));
  switch (state.range(1)) {
    case 0:
      return KnownRoots(n);
    case 1:
      return RandomCoefficients(n);
    case 2:
      return RootsOfUnity(n);
    case 3:
      return Wilkinson(n);
    case 4:
      return Mignotte(n);
    default:
      return Product({{1.0, 5}, {-2.0, 3}, {3.0, 2}});
  }
}

void BM_KxJT(benchmark::State& state) {
  const Problem p = Make(state);
  const int n = int(p.cf.size()) - 1;
  std::vector<double> cf = p.cf, re(n), im(n);
  KxJTPolynomialSolver solver;
  int found = 0;
  for (auto _ : state) {
    found = solver.FindRoots(cf.data(), n, re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
    benchmark::ClobberMemory();
  }
  std::vector<Complex> zeros;
  for (int i = 0; i < found; ++i) zeros.emplace_back(re[i], im[i]);
  Report(state, p, zeros);
  if (!p.known.empty() && found > 0) {
    int inside = 0;
    int isolated = 0;
    std::vector<bool> used(p.known.size(), false);
    for (int i = 0; i < found; ++i) {
      double nearest = HUGE_VAL;
      for (const Complex& k : p.known) nearest = std::min(nearest, std::abs(zeros[i] - k));
      inside += nearest <= solver.GetRootRadius(i);
      isolated += solver.IsRootIsolated(i);
    }
    state.counters["discs_ok"] = double(inside) / found;
    state.counters["isolated"] = double(isolated) / found;
  }
}

#ifdef KX_HAVE_GSL
void BM_GSL(benchmark::State& state) {
  const Problem p = Make(state);
  const int n = int(p.cf.size()) - 1;
  std::vector<double> a(p.cf.rbegin(), p.cf.rend());  // lowest power first
  std::vector<double> z(2 * n);
  gsl_set_error_handler_off();
  gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(n + 1);
  int status = 0;
  for (auto _ : state) {
    status = gsl_poly_complex_solve(a.data(), n + 1, w, z.data());
    benchmark::DoNotOptimize(z.data());
    benchmark::ClobberMemory();
  }
  gsl_poly_complex_workspace_free(w);
  std::vector<Complex> zeros;
  if (status == GSL_SUCCESS)
    for (int i = 0; i < n; ++i) zeros.emplace_back(z[2 * i], z[2 * i + 1]);
  Report(state, p, zeros);
}
#endif

#ifdef KX_HAVE_EIGEN
void BM_Eigen(benchmark::State& state) {
  const Problem p = Make(state);
  const int n = int(p.cf.size()) - 1;
  Eigen::VectorXd a(n + 1);
  for (int i = 0; i <= n; ++i) a[i] = p.cf[n - i];  // lowest power first
  Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
  for (auto _ : state) {
    solver.compute(a);
    benchmark::DoNotOptimize(solver.roots().data());
  }
  std::vector<Complex> zeros;
  for (int i = 0; i < n; ++i) zeros.push_back(solver.roots()[i]);
  Report(state, p, zeros);
}
#endif

void Degrees(benchmark::internal::Benchmark* b) {
  b->ArgNames({"degree", "set"});
  for (int set : {0, 1, 2})
    for (int n : {4, 10, 20, 30, 40, 50, 100, 200, 500, 1000}) b->Args({n, set});
  b->Args({20, 3});
  b->Args({20, 4});
  b->Args({10, 5});
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_KxJT)->Apply(Degrees);
#ifdef KX_HAVE_GSL
BENCHMARK(BM_GSL)->Apply(Degrees);
#endif
#ifdef KX_HAVE_EIGEN
BENCHMARK(BM_Eigen)->Apply(Degrees);
#endif

BENCHMARK_MAIN();
