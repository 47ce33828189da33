// Integrand calls and time of the adaptive two-point Gauss integration on a
// few integrands and tolerances, beside GSL's QAGS when it is available.
#include <benchmark/benchmark.h>

#include <cmath>

#include "KxException.hh"
#include "KxSimpleIntegration.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#endif

namespace {

// Each integrand adds one per call. The library may run a benchmark function several times while
// it settles the iteration count, so the count is zeroed just before each timed loop.
long gCalls = 0;

double Smooth(double x) {
  ++gCalls;
  return std::exp(x);
}
// The peak at 0.3 has height 10000 and half-width 0.01. Its integral follows from the distances to
// the ends in half-widths: 0.7 / 0.01 = 70 and 0.3 / 0.01 = 30, the two arctangent arguments in
// the table.
double Peaked(double x) {
  ++gCalls;
  const double u = x - 0.3;
  return 1.0 / (u * u + 1e-4);
}
double Oscillating(double x) {
  ++gCalls;
  return std::cos(40.0 * x);
}
// The slope is infinite at 0, the lower end of the range.
double Kink(double x) {
  ++gCalls;
  return std::sqrt(x);
}

struct Integrand {
  const char* name;
  KxFunction f;
  double exact;  // over [0, 1]
};

// The first benchmark argument indexes this table, so the bound 4 in Arguments must follow its
// length.
const Integrand kIntegrands[] = {
    {"exp", &Smooth, std::exp(1.0) - 1.0},
    {"peak", &Peaked, 100.0 * (std::atan(70.0) + std::atan(30.0))},
    {"cos40", &Oscillating, std::sin(40.0) / 40.0},
    {"sqrt", &Kink, 2.0 / 3.0},
};

// Integrand index and tolerance exponent from the benchmark arguments.
const Integrand& Pick(const benchmark::State& state) {
  return kIntegrands[state.range(0)];
}
double Tolerance(const benchmark::State& state) {
  return std::pow(10.0, -double(state.range(1)));
}

// Must run after the timed loop, when iterations() is final: the total divided by it is the calls
// per integration. The error is that of the last value only.
void Record(benchmark::State& state, long calls, double value, const Integrand& in) {
  state.SetLabel(in.name);
  state.counters["calls"] = double(calls) / double(state.iterations());
  state.counters["abs_error"] = std::fabs(value - in.exact);
}

void BM_AdaptGauss(benchmark::State& state) {
  const Integrand& in = Pick(state);
  int reports = 0;
  // The handler counts reports through a reference to a local variable, so the previous one must
  // be put back before this function returns.
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
  KxSimpleIntegration integration(in.f, Tolerance(state));
  double value = 0.0;
  gCalls = 0;
  for (auto _ : state) {
    value = integration.AdaptGaussIntegration(0.0, 1.0);
    benchmark::DoNotOptimize(value);
  }
  Record(state, gCalls, value, in);
  state.counters["reports"] = double(reports) / double(state.iterations());
  KxSetExceptionHandler(previous);
}

#ifdef KX_HAVE_GSL
double GslAdapter(double x, void* f) {
  return (*static_cast<KxFunction*>(f))(x);
}

void BM_GslQags(benchmark::State& state) {
  const Integrand& in = Pick(state);
  // GSL's default handler aborts the program on an error; with it off, a failure comes back as the
  // status shown in the counters.
  gsl_set_error_handler_off();
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
  KxFunction f = in.f;
  gsl_function F{&GslAdapter, &f};
  double value = 0.0;
  double estimate = 0.0;
  int status = 0;
  gCalls = 0;
  for (auto _ : state) {
    // The tolerance is passed as the absolute one and the relative one is 0; the limit of 1000
    // intervals must not exceed the workspace size.
    status = gsl_integration_qags(&F, 0.0, 1.0, Tolerance(state), 0.0, 1000, w, &value, &estimate);
    benchmark::DoNotOptimize(value);
  }
  Record(state, gCalls, value, in);
  state.counters["status"] = status;
  gsl_integration_workspace_free(w);
}
#endif

void Arguments(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < 4; ++i)
    for (int e : {6, 10}) b->Args({i, e});
}

}  // namespace

BENCHMARK(BM_AdaptGauss)->Apply(Arguments);
#ifdef KX_HAVE_GSL
BENCHMARK(BM_GslQags)->Apply(Arguments);
#endif

BENCHMARK_MAIN();
