// Cost of cubic-spline evaluation on tables of 10^3 and 10^6 points, for three
// query sequences: monotone (a third of an interval per step), jumps (a random
// walk of 2 to 8 intervals per step) and uniformly random points. Beside the
// bisection of CubicSplineInterpolation, the hunt of CorrelatedSearch +
// FastCubicSpline and the one-call CubicSplineInterpolation(x, hint), GSL's
// natural cubic spline is timed without and with its accelerator, on the same
// tables and the same queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KxDataInterpolation.hh"
#include "interpolation_table.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_spline.h>
#endif

namespace {

// The shared table and queries, with a spline through the table.
struct Data : kxbench::SineTable {
  std::unique_ptr<KxDataInterpolation> spline;
};

const Data& Table(int n) {
  static std::map<int, std::unique_ptr<Data>> cache;
  std::unique_ptr<Data>& d = cache[n];
  if (d) return *d;
  d = std::make_unique<Data>();
  kxbench::FillSineTable(n, *d);
  d->spline = std::make_unique<KxDataInterpolation>(d->x.data(), d->y.data(), n, 1e30, 1e30);
  return *d;
}

void CountEvaluations(benchmark::State& state) {
  state.counters["per_eval"] =
      benchmark::Counter(kxbench::kQueries, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

void BM_KxCubicSpline(benchmark::State& state) {
  const Data& d = Table(int(state.range(0)));
  const std::vector<double>& q = d.queries[state.range(1)];
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : q) sum += d.spline->CubicSplineInterpolation(x);
    benchmark::DoNotOptimize(sum);
  }
  CountEvaluations(state);
}

void BM_KxCorrelatedFast(benchmark::State& state) {
  const Data& d = Table(int(state.range(0)));
  const std::vector<double>& q = d.queries[state.range(1)];
  for (auto _ : state) {
    double sum = 0.0;
    // Set back to -1 for each pass, so no pass profits from where the last one ended; within a
    // pass k carries the interval found from one query to the next.
    int k = -1;
    for (double x : q) {
      d.spline->CorrelatedSearch(x, k);
      sum += d.spline->FastCubicSpline(x, k);
    }
    benchmark::DoNotOptimize(sum);
  }
  CountEvaluations(state);
}

void BM_KxSplineHint(benchmark::State& state) {
  const Data& d = Table(int(state.range(0)));
  const std::vector<double>& q = d.queries[state.range(1)];
  for (auto _ : state) {
    double sum = 0.0;
    int k = -1;
    for (double x : q) sum += d.spline->CubicSplineInterpolation(x, k);
    benchmark::DoNotOptimize(sum);
  }
  CountEvaluations(state);
}

#ifdef KX_HAVE_GSL
struct GslSpline {
  explicit GslSpline(const Data& d) : spline(gsl_spline_alloc(gsl_interp_cspline, d.x.size())) {
    gsl_spline_init(spline, d.x.data(), d.y.data(), d.x.size());
  }
  ~GslSpline() { gsl_spline_free(spline); }
  // The struct owns the GSL spline and frees it in the destructor; a copy would free the same
  // pointer twice.
  GslSpline(const GslSpline&) = delete;
  GslSpline& operator=(const GslSpline&) = delete;
  gsl_spline* spline;
};

void RunGsl(benchmark::State& state, bool accelerated) {
  gsl_set_error_handler_off();
  const Data& d = Table(int(state.range(0)));
  const std::vector<double>& q = d.queries[state.range(1)];
  GslSpline g(d);
  gsl_interp_accel* acc = accelerated ? gsl_interp_accel_alloc() : nullptr;
  // Both splines are natural: a sanity check that the same thing is timed.
  const double x0 = q[kxbench::kQueries / 2];
  if (std::fabs(gsl_spline_eval(g.spline, x0, acc) - d.spline->CubicSplineInterpolation(x0)) >
      1e-12) {
    state.SkipWithError("GSL and Kx splines disagree");
  }
  for (auto _ : state) {
    double sum = 0.0;
    if (acc) gsl_interp_accel_reset(acc);
    for (double x : q) sum += gsl_spline_eval(g.spline, x, acc);
    benchmark::DoNotOptimize(sum);
  }
  if (acc) gsl_interp_accel_free(acc);
  CountEvaluations(state);
}

void BM_GslSpline(benchmark::State& state) {
  RunGsl(state, false);
}
void BM_GslSplineAccel(benchmark::State& state) {
  RunGsl(state, true);
}
#endif

// Times the constructor and one evaluation in the first interval, whose result keeps the
// construction from being optimised away.
void BM_KxSplineConstruct(benchmark::State& state) {
  const Data& d = Table(int(state.range(0)));
  std::vector<double> x = d.x;
  std::vector<double> y = d.y;
  for (auto _ : state) {
    KxDataInterpolation s(x.data(), y.data(), int(x.size()), 1e30, 1e30);
    benchmark::DoNotOptimize(s.FastCubicSpline(x[1], 0));
  }
}

}  // namespace

// Registered shape by shape, so that the peers of one shape run side by side.
int main(int argc, char** argv) {
  using Run = void (*)(benchmark::State&);
  struct Method {
    const char* name;
    Run run;
  };
  const Method methods[] = {
      {"KxCubicSpline", BM_KxCubicSpline}, {"KxCorrelatedFast", BM_KxCorrelatedFast},
      {"KxSplineHint", BM_KxSplineHint},
#ifdef KX_HAVE_GSL
      {"GslSpline", BM_GslSpline},         {"GslSplineAccel", BM_GslSplineAccel},
#endif
  };
  const char* const patterns[3] = {"monotone", "jumps", "random"};
  for (int n : {1000, 1000000}) {
    for (int p : {kxbench::kMonotone, kxbench::kJumps, kxbench::kRandom}) {
      for (const Method& m : methods) {
        const std::string name =
            std::string(m.name) + "/n:" + std::to_string(n) + "/" + patterns[p];
        benchmark::RegisterBenchmark(name.c_str(), m.run)->Args({n, p});
      }
    }
  }
  benchmark::RegisterBenchmark("KxSplineConstruct", BM_KxSplineConstruct)->Arg(1000)->Arg(1000000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
