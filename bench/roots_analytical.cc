// Time per closed-form solve, beside GSL's quadratic and cubic solvers (the
// complex and the real-root forms) and its companion-matrix solver for the
// quartic. Each iteration solves the next of a few polynomials with real,
// multiple and complex roots; p is copied first, since the solver normalises
// it in place.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>

#include "KxAnalyticalPolSolver.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>
#endif

namespace {

constexpr int kCases = 4;
const double kQuad[kCases][3] = {{1, -3, 2}, {2, 0, 2}, {1, -2, 1}, {1, -1000.001, 1}};
const double kCubic[kCases][4] = {
    {1, -6, 11, -6}, {1, 0, 0, -1}, {1, -4, 5, -2}, {1, -1000.5, 500.5, -0.5}};
const double kQuartic[kCases][5] = {
    {1, -11, 41, -61, 30}, {1, 0, -5, 0, 4}, {1, -2, 3, -2, 1}, {1, 0, 0, 0, 1}};

template <int N>
void Load(double* p, const double (&src)[N]) {
  for (int i = 0; i < N; ++i) p[i] = src[i];
}

// Runs solve(i) once per iteration on the cases i = 0, 1, ..., kCases - 1 in
// turn.
template <class Solve>
void Cycle(benchmark::State& state, Solve solve) {
  int i = 0;
  for (auto _ : state) {
    solve(i);
    i = (i + 1) % kCases;
  }
}

// One solver call per iteration, method(solver, p, r), on a fresh copy p of
// the next row of `cases`.
template <int N, class Method>
void SolveCases(benchmark::State& state, const double (&cases)[kCases][N], Method method) {
  KxAnalyticalPolSolver solver;
  double p[5];
  double r[3][5];
  Cycle(state, [&](int i) {
    Load(p, cases[i]);
    benchmark::DoNotOptimize(method(solver, p, r));
    benchmark::DoNotOptimize(r);
  });
}

void BM_QuadRoots(benchmark::State& state) {
  SolveCases(state, kQuad,
             [](KxAnalyticalPolSolver& s, double* p, double(*r)[5]) { return s.QuadRoots(p, r); });
}
BENCHMARK(BM_QuadRoots);

// The same quadratics times 3: no monic shortcut (two divisions by p[0]).
const double kQuad3[kCases][3] = {{3, -9, 6}, {6, 0, 6}, {3, -6, 3}, {3, -3000.003, 3}};

void BM_QuadRootsNonMonic(benchmark::State& state) {
  SolveCases(state, kQuad3,
             [](KxAnalyticalPolSolver& s, double* p, double(*r)[5]) { return s.QuadRoots(p, r); });
}
BENCHMARK(BM_QuadRootsNonMonic);

void BM_CubicRoots(benchmark::State& state) {
  SolveCases(state, kCubic,
             [](KxAnalyticalPolSolver& s, double* p, double(*r)[5]) { return s.CubicRoots(p, r); });
}
BENCHMARK(BM_CubicRoots);

void BM_BiquadRoots(benchmark::State& state) {
  SolveCases(state, kQuartic, [](KxAnalyticalPolSolver& s, double* p, double(*r)[5]) {
    return s.BiquadRoots(p, r);
  });
}
BENCHMARK(BM_BiquadRoots);

void BM_QuarticRoots(benchmark::State& state) {
  SolveCases(state, kQuartic, [](KxAnalyticalPolSolver& s, double* p, double(*r)[5]) {
    return s.QuarticRoots(p, r);
  });
}
BENCHMARK(BM_QuarticRoots);

// Accuracy on random polynomials with real roots spread over six decades
// (x_k = u 10^(3 v), u, v uniform in [-1, 1]; coefficients expanded in long
// double and rounded): worst_err is the largest |z - w| / (eps |w|) over the
// roots z of relative condition S(|w|) / (|w| |q'(w)|) below 1e3, w being z
// refined by Newton's method in long double on the same double coefficients;
// worst_bwd the largest backward error |q(z)| / S(|z|) in eps. Argument:
// 3 for CubicRoots, 4 for QuarticRoots, 5 for BiquadRoots.
using Wide = std::complex<long double>;

Wide RefineWide(const long double* a, int n, Wide z) {
  for (int it = 0; it < 30; ++it) {
    Wide p = 1, d = 0;
    for (int i = 0; i < n; ++i) d = d * z + p, p = p * z + a[i];
    if (d == Wide(0)) break;
    const Wide dz = p / d;
    z -= dz;
    if (std::abs(dz) <= 1e-22L * std::abs(z)) break;
  }
  return z;
}

void BM_SpreadRootsAccuracy(benchmark::State& state) {
  const int method = int(state.range(0));
  const int n = method == 3 ? 3 : 4;
  const long double eps = 2.220446049250313e-16L;
  double worstErr = 0, worstBwd = 0;
  for (auto _ : state) {
    std::mt19937_64 gen(43);
    std::uniform_real_distribution<double> u(-1, 1);
    KxAnalyticalPolSolver solver;
    for (int t = 0; t < 200000; ++t) {
      long double c[5] = {1, 0, 0, 0, 0};
      for (int i = 0; i < n; ++i) {
        const double x = u(gen) * std::pow(10.0, 3 * u(gen));
        for (int j = i + 1; j > 0; --j) c[j] -= x * c[j - 1];
      }
      double p[5];
      long double a[4];
      for (int i = 0; i <= n; ++i) p[i] = double(c[i]);
      for (int i = 1; i <= n; ++i) a[i - 1] = p[i];
      double r[3][5];
      if (method == 3) solver.CubicRoots(p, r);
      if (method == 4) solver.QuarticRoots(p, r);
      if (method == 5) solver.BiquadRoots(p, r);
      for (int k = 1; k <= n; ++k) {
        const Wide z(r[1][k], r[2][k]);
        const Wide w = RefineWide(a, n, z);
        Wide pz = 1, pw = 1, dw = 0;
        long double sz = 1, sw = 1;
        for (int i = 0; i < n; ++i) {
          pz = pz * z + a[i];
          dw = dw * w + pw, pw = pw * w + a[i];
          sz = sz * std::abs(z) + std::fabs(a[i]);
          sw = sw * std::abs(w) + std::fabs(a[i]);
        }
        worstBwd = std::fmax(worstBwd, double(std::abs(pz) / sz / eps));
        if (sw < 1e3L * std::abs(w) * std::abs(dw))
          worstErr = std::fmax(worstErr, double(std::abs(z - w) / (eps * std::abs(w))));
      }
    }
  }
  state.counters["worst_err"] = worstErr;
  state.counters["worst_bwd"] = worstBwd;
}
BENCHMARK(BM_SpreadRootsAccuracy)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#ifdef KX_HAVE_GSL
void BM_GslQuadratic(benchmark::State& state) {
  gsl_complex z[2];
  Cycle(state, [&](int i) {
    const double* q = kQuad[i];
    benchmark::DoNotOptimize(gsl_poly_complex_solve_quadratic(q[0], q[1], q[2], &z[0], &z[1]));
    benchmark::DoNotOptimize(z);
  });
}
BENCHMARK(BM_GslQuadratic);

void BM_GslCubic(benchmark::State& state) {
  gsl_complex z[3];
  Cycle(state, [&](int i) {
    const double* c = kCubic[i];  // monic: GSL takes x^3 + a x^2 + b x + c
    benchmark::DoNotOptimize(
        gsl_poly_complex_solve_cubic(c[1] / c[0], c[2] / c[0], c[3] / c[0], &z[0], &z[1], &z[2]));
    benchmark::DoNotOptimize(z);
  });
}
BENCHMARK(BM_GslCubic);

// The real-root solvers: the speed goal of QuadRoots and CubicRoots.
void BM_GslQuadraticReal(benchmark::State& state) {
  double x[2];
  Cycle(state, [&](int i) {
    const double* q = kQuad[i];
    benchmark::DoNotOptimize(gsl_poly_solve_quadratic(q[0], q[1], q[2], &x[0], &x[1]));
    benchmark::DoNotOptimize(x);
  });
}
BENCHMARK(BM_GslQuadraticReal);

void BM_GslQuadraticRealNonMonic(benchmark::State& state) {
  double x[2];
  Cycle(state, [&](int i) {
    const double* q = kQuad3[i];
    benchmark::DoNotOptimize(gsl_poly_solve_quadratic(q[0], q[1], q[2], &x[0], &x[1]));
    benchmark::DoNotOptimize(x);
  });
}
BENCHMARK(BM_GslQuadraticRealNonMonic);

void BM_GslCubicReal(benchmark::State& state) {
  double x[3];
  Cycle(state, [&](int i) {
    const double* c = kCubic[i];
    benchmark::DoNotOptimize(
        gsl_poly_solve_cubic(c[1] / c[0], c[2] / c[0], c[3] / c[0], &x[0], &x[1], &x[2]));
    benchmark::DoNotOptimize(x);
  });
}
BENCHMARK(BM_GslCubicReal);

void BM_GslQuarticCompanion(benchmark::State& state) {
  gsl_set_error_handler_off();  // a failed QR iteration is returned, not aborted on
  gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(5);
  double a[5];
  double z[8];
  Cycle(state, [&](int i) {
    for (int k = 0; k < 5; ++k) a[k] = kQuartic[i][4 - k];  // GSL: constant term first
    benchmark::DoNotOptimize(gsl_poly_complex_solve(a, 5, w, z));
    benchmark::DoNotOptimize(z);
  });
  gsl_poly_complex_workspace_free(w);
}
BENCHMARK(BM_GslQuarticCompanion);
#endif

}  // namespace

BENCHMARK_MAIN();
