// Construction and evaluation cost of the Chebyshev approximation, beside GSL's
// gsl_cheb_init / gsl_cheb_eval on the same function and the same degree. The
// argument is the degree (GSL's order): GSL then holds order + 1 coefficients,
// and so does the KxChebyshevApproximation built here with n = order + 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KxChebyshevApproximation.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_chebyshev.h>
#endif

namespace {

const double kA = 0.0;
const double kB = 2.0;

double Smooth(double x) {
  return std::exp(-x) * std::cos(x);
}

// Largest deviation from the function over 1001 points of [a, b], reported
// beside the evaluation time.
template <class Series>
double MaxError(Series series) {
  double e = 0.0;
  for (int i = 0; i <= 1000; ++i) {
    const double x = kA + (kB - kA) * i / 1000.0;
    e = std::fmax(e, std::fabs(series(x) - Smooth(x)));
  }
  return e;
}

// Evaluation points spread over [a, b], cycled through by the loops.
std::vector<double> Points() {
  std::vector<double> x(64);
  for (size_t i = 0; i < x.size(); ++i) x[i] = kA + (kB - kA) * (i + 0.5) / x.size();
  return x;
}

void BM_KxConstruct(benchmark::State& state) {
  const int n = int(state.range(0)) + 1;
  for (auto _ : state) {
    KxChebyshevApproximation s(&Smooth, n, kA, kB);
    benchmark::DoNotOptimize(s.GetChebyshevCof(0));
  }
}

void BM_KxEvaluate(benchmark::State& state) {
  KxChebyshevApproximation s(&Smooth, int(state.range(0)) + 1, kA, kB);
  const std::vector<double> x = Points();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.ChebyshevEvaluation(x[i]));
    i = (i + 1) & 63;
  }
  state.counters["max_error"] = MaxError([&s](double t) { return s.ChebyshevEvaluation(t); });
}

#ifdef KX_HAVE_GSL
double GslSmooth(double x, void*) {
  return Smooth(x);
}

void BM_GslConstruct(benchmark::State& state) {
  gsl_cheb_series* cs = gsl_cheb_alloc(size_t(state.range(0)));
  gsl_function f = {&GslSmooth, nullptr};
  for (auto _ : state) {
    gsl_cheb_init(cs, &f, kA, kB);
    benchmark::DoNotOptimize(cs->c[0]);
  }
  gsl_cheb_free(cs);
}

// Allocation included, as the Kx constructor allocates its arrays.
void BM_GslAllocConstruct(benchmark::State& state) {
  gsl_function f = {&GslSmooth, nullptr};
  for (auto _ : state) {
    gsl_cheb_series* cs = gsl_cheb_alloc(size_t(state.range(0)));
    gsl_cheb_init(cs, &f, kA, kB);
    benchmark::DoNotOptimize(cs->c[0]);
    gsl_cheb_free(cs);
  }
}

void BM_GslEvaluate(benchmark::State& state) {
  gsl_cheb_series* cs = gsl_cheb_alloc(size_t(state.range(0)));
  gsl_function f = {&GslSmooth, nullptr};
  gsl_cheb_init(cs, &f, kA, kB);
  const std::vector<double> x = Points();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gsl_cheb_eval(cs, x[i]));
    i = (i + 1) & 63;
  }
  state.counters["max_error"] = MaxError([cs](double t) { return gsl_cheb_eval(cs, t); });
  gsl_cheb_free(cs);
}
#endif

}  // namespace

BENCHMARK(BM_KxConstruct)->Arg(12)->Arg(50);
#ifdef KX_HAVE_GSL
BENCHMARK(BM_GslConstruct)->Arg(12)->Arg(50);
BENCHMARK(BM_GslAllocConstruct)->Arg(12)->Arg(50);
#endif
BENCHMARK(BM_KxEvaluate)->Arg(12)->Arg(50);
#ifdef KX_HAVE_GSL
BENCHMARK(BM_GslEvaluate)->Arg(12)->Arg(50);
#endif

BENCHMARK_MAIN();
