// The general minimisers against their peers: KxNelderMead beside GSL's
// nmsimplex2 on the Moré–Garbow–Hillstrom battery, and KxBrentMinimum beside
// GSL's Brent minimiser and Boost's brent_find_minima on 20 unimodal
// functions with closed-form minimisers.
//
//   bench_minimiser --battery      tables of bench/README.md
//   bench_minimiser [benchmark flags]   time per minimisation
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KxBrentMinimum.hh"
#include "KxException.hh"
#include "KxNelderMead.hh"
#include "minimiser_battery.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_min.h>
#include <gsl/gsl_multimin.h>
#endif
#ifdef KX_HAVE_BOOST
#include <boost/math/tools/minima.hpp>
#endif

namespace {

// Compares the Kx minimisers with GSL and Boost, by tables of accuracy and call counts or by
// timings. Small wrappers run one problem with one library and reduce its answer to Run or Run1D,
// so that the battery functions can tally and print the libraries alike; a library that is not
// built in is replaced by NaN results. The one-dimensional GSL and Boost runs pass their function
// and count through two globals set at the start of each run, so such runs must not overlap. The
// error handlers are silenced in main before any of this starts.
const int kMaxCalls = 100000;

// Result of one run of any minimiser: best value, calls, whether it stopped on
// its own test (not on the call limit).
struct Run {
  double value;
  int calls;
  // False gives the "(limit)" mark in the table. For GSL it is also true when an iteration reports
  // an error, since that run too ended before the limit.
  bool stopped;
};

// First steps: a tenth of each start coordinate, 0.1 where it is 0.
mgh::Vec Steps(const mgh::Problem& p) {
  mgh::Vec step(static_cast<std::size_t>(p.n));
  // A start of -1.2 gives the step -0.12 and a start of 0 gives 0.1. A zero step would leave the
  // starting simplex flat in that coordinate.
  for (std::size_t j = 0; j < step.size(); ++j) step[j] = p.start[j] != 0 ? 0.1 * p.start[j] : 0.1;
  return step;
}

// Ours with size tolerance t and value tolerance t^2.
Run Ours(const mgh::Problem& p, double t) {
  // Near a smooth minimum the value changes with the square of the distance, so a size of 1e-8
  // goes with a value difference of 1e-16.
  const KxMinimum r = KxNelderMead(t, t * t, kMaxCalls).Minimize(p.f, p.start, Steps(p));
  return {r.value, r.calls, r.status == KxMinimumStatus::Converged};
}

#ifdef KX_HAVE_GSL
// GSL passes its objective a single pointer, so the problem and the call counter travel together.
struct GslObjective {
  const mgh::Problem* p;
  int calls;
};

double GslF(const gsl_vector* x, void* params) {
  auto* o = static_cast<GslObjective*>(params);
  ++o->calls;
  // Hands over the vector's storage as a plain array, which is right only while its elements are
  // contiguous (stride 1).
  return o->p->f(gsl_vector_const_ptr(x, 0), o->p->n);
}

// nmsimplex2 until its simplex size (mean vertex distance from the centre)
// is below t, or the call limit.
Run Gsl(const mgh::Problem& p, double t) {
  const std::size_t n = static_cast<std::size_t>(p.n);
  // fn and the minimiser keep pointers to this local, so it must outlive the iterations.
  GslObjective o{&p, 0};
  gsl_multimin_function fn{&GslF, n, &o};
  gsl_vector* x = gsl_vector_alloc(n);
  gsl_vector* step = gsl_vector_alloc(n);
  const mgh::Vec s = Steps(p);
  for (std::size_t j = 0; j < n; ++j) {
    gsl_vector_set(x, j, p.start[j]);
    gsl_vector_set(step, j, s[j]);
  }
  gsl_multimin_fminimizer* m = gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, n);
  // Setting up evaluates the vertices of the first simplex, so calls are counted before the loop
  // begins: three for n = 2.
  gsl_multimin_fminimizer_set(m, &fn, x, step);
  bool stopped = false;
  // Tested between iterations only. One that starts at 99999 calls still runs to its end, so the
  // final count can pass the limit a little.
  while (o.calls < kMaxCalls) {
    if (gsl_multimin_fminimizer_iterate(m) != GSL_SUCCESS) {
      stopped = true;
      break;
    }
    // The test returns GSL_SUCCESS once the size is below t and GSL_CONTINUE until then.
    if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(m), t) == GSL_SUCCESS) {
      stopped = true;
      break;
    }
  }
  // Value and count are copied out first, because the minimum is held by the minimiser freed next.
  const Run r{gsl_multimin_fminimizer_minimum(m), o.calls, stopped};
  gsl_multimin_fminimizer_free(m);
  gsl_vector_free(step);
  gsl_vector_free(x);
  return r;
}
#endif

// Takes a copy, so sorting leaves the caller's list in its order. An even count averages the
// middle two: 10, 20, 40, 50 gives 30. An empty list gives NaN, which prints as nan.
double Median(std::vector<int> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

void NelderMeadBattery() {
  const std::vector<mgh::Problem> battery = mgh::Battery();
  const double tolerances[] = {1e-6, 1e-8, 1e-10, 1e-12};
  std::printf(
      "Nelder-Mead, MGH battery (%zu problems), reached = within 1e-8 of a listed minimum\n",
      battery.size());
  std::printf(
      "| problem | n | t | ours value | calls | GSL value | calls "
      "|\n|---|---|---|---|---|---|---|\n");
  // calls holds the runs that reached a minimum, per library. A method that reaches only easy
  // problems would look cheap by that median, so bothCalls keeps just the problems reached by
  // both.
  struct Tally {
    int reached = 0;
    std::vector<int> calls, bothCalls;
  };
  for (double t : tolerances) {
    // Fresh for each tolerance, so every summary line stands for one pass over the battery.
    Tally ours, gsl;
    for (const mgh::Problem& p : battery) {
      const Run a = Ours(p, t);
      const bool ra = mgh::Reached(p, a.value);
#ifdef KX_HAVE_GSL
      const Run b = Gsl(p, t);
      const bool rb = mgh::Reached(p, b.value);
#else
      // The NaN value prints as missed, and with rb false nothing enters the GSL lists.
      const Run b{NAN, 0, false};
      const bool rb = false;
#endif
      if (ra) ours.reached++, ours.calls.push_back(a.calls);
      if (rb) gsl.reached++, gsl.calls.push_back(b.calls);
      // Both lists grow together, so the size printed for ours holds for GSL's as well.
      if (ra && rb) ours.bothCalls.push_back(a.calls), gsl.bothCalls.push_back(b.calls);
      // Exact comparison works because t is a copy of the same literal in the list. The other
      // tolerances print only their summary line.
      if (t == 1e-8)
        std::printf("| %s | %d | %g | %.10g%s | %d%s | %.10g%s | %d%s |\n", p.name.c_str(), p.n, t,
                    a.value, ra ? "" : " (missed)", a.calls, a.stopped ? "" : " (limit)", b.value,
                    rb ? "" : " (missed)", b.calls, b.stopped ? "" : " (limit)");
    }
    std::printf(
        "t = %g: ours reached %d, median calls %.1f (%.1f on the %zu both reached); "
        "GSL reached %d, median calls %.1f (%.1f on those)\n",
        t, ours.reached, Median(ours.calls), Median(ours.bothCalls), ours.bothCalls.size(),
        gsl.reached, Median(gsl.calls), Median(gsl.bothCalls));
  }
}

// ---- one dimension ----------------------------------------------------------

struct Case1D {
  const char* name;
  double (*f)(double);
  // The search interval and the exact minimiser. The minimum must lie inside (a, b) with no other
  // there, or the error would measure the choice of minimum and not the precision.
  double a, b, xmin;
};

const double kGammaMin = 1.4616321449683623;  // minimiser of Gamma on (0, inf)

// The positions solve f' = 0: x^2 + 1/x gives 2x^3 = 1, so x = 0.7937, and x^6 - 3x gives 2x^5 =
// 1, so x = 0.8706. The printed texts say 20, so a change in the number of entries must reach them
// too.
const Case1D kCases1D[] = {
    {"(x-1)^2", [](double x) { return (x - 1) * (x - 1); }, -3, 4, 1},
    {"cos x", [](double x) { return std::cos(x); }, 2, 5, M_PI},
    {"e^x - 2x", [](double x) { return std::exp(x) - 2 * x; }, -3, 4, M_LN2},
    {"(x-2)^4", [](double x) { return std::pow(x - 2, 4); }, 0, 5, 2},
    {"|x - 0.3|", [](double x) { return std::fabs(x - 0.3); }, -1, 1, 0.3},
    {"x log x", [](double x) { return x * std::log(x); }, 0.1, 1.2, 1 / M_E},
    {"-sin x", [](double x) { return -std::sin(x); }, 0, 3, M_PI / 2},
    {"x^2 + 1/x", [](double x) { return x * x + 1 / x; }, 0.2, 3, 0.7937005259840998},
    {"cosh(x - 1.5)", [](double x) { return std::cosh(x - 1.5); }, -2, 4, 1.5},
    {"(x - 1000)^2", [](double x) { return (x - 1000) * (x - 1000); }, 0, 3000, 1000},
    {"-x e^-x", [](double x) { return -x * std::exp(-x); }, 0, 5, 1},
    {"x - log x", [](double x) { return x - std::log(x); }, 0.1, 5, 1},
    {"-1/(1 + (x-0.7)^2)", [](double x) { return -1 / (1 + (x - 0.7) * (x - 0.7)); }, -2, 3, 0.7},
    {"e^(x^2)", [](double x) { return std::exp(x * x); }, -1, 2, 0},
    {"x^6 - 3x", [](double x) { return std::pow(x, 6) - 3 * x; }, 0, 2, 0.8705505632961241},
    {"-log(x)/x", [](double x) { return -std::log(x) / x; }, 1, 10, M_E},
    {"sqrt(1 + (x-3)^2)", [](double x) { return std::sqrt(1 + (x - 3) * (x - 3)); }, 0, 10, 3},
    {"-x/(1 + x^2)", [](double x) { return -x / (1 + x * x); }, 0, 4, 1},
    {"Gamma(x)", [](double x) { return std::tgamma(x); }, 1, 2, kGammaMin},
    {"tan x - 2x", [](double x) { return std::tan(x) - 2 * x; }, 0, 1.2, M_PI / 4},
};

// Rounding limits how well function values can place a smooth minimum, to about sqrt(2.2e-16) =
// 1.5e-8 relative, so this is near the finest useful tolerance.
const double kTol1D = 1e-8;
int gCalls1D = 0;
// Function that Counted forwards to; null until a GSL or Boost run sets it, which must come before
// the first evaluation.
double (*gF1D)(double) = nullptr;
double Counted(double x) {
  ++gCalls1D;
  return gF1D(x);
}

struct Run1D {
  double x;
  int calls;
};

Run1D Ours1D(const Case1D& c) {
  // Takes the count from the result and calls c.f directly, leaving the two globals untouched.
  const KxMinimum1D r = KxBrentMinimum(kTol1D).Minimize(c.f, c.a, c.b);
  return {r.x, r.calls};
}

#ifdef KX_HAVE_GSL
double GslF1D(double x, void*) {
  return Counted(x);
}

// Brent with its interval test |b - a| < tol + tol min(|a|, |b|), started
// from the golden-section point (its set-up needs f there below both ends).
Run1D Gsl1D(const Case1D& c, double tol) {
  gF1D = c.f;
  gCalls1D = 0;
  gsl_function fn{&GslF1D, nullptr};
  gsl_min_fminimizer* m = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
  // For cos x on [2, 5] this is 2 + 0.382 * 3 = 3.146.
  const double guess = c.a + 0.3819660112501051 * (c.b - c.a);
  // Refused when f at the guess is not below both ends. The NaN position then fails the accuracy
  // test, while the calls already spent still count.
  if (gsl_min_fminimizer_set(m, &fn, guess, c.a, c.b) != GSL_SUCCESS) {
    gsl_min_fminimizer_free(m);
    return {NAN, gCalls1D};
  }
  for (int i = 0; i < 1000; ++i) {
    // An error ends the loop but not the run: the best point so far is returned and judged by its
    // true error.
    if (gsl_min_fminimizer_iterate(m) != GSL_SUCCESS) break;
    // For the minimum at 1000 the interval must shrink below about 1e-8 + 1e-8 * 1000 = 1.001e-5;
    // around 0 the first term alone decides.
    if (gsl_min_test_interval(gsl_min_fminimizer_x_lower(m), gsl_min_fminimizer_x_upper(m), tol,
                              tol) == GSL_SUCCESS)
      break;
  }
  const Run1D r{gsl_min_fminimizer_x_minimum(m), gCalls1D};
  gsl_min_fminimizer_free(m);
  return r;
}
#endif

#ifdef KX_HAVE_BOOST
// bits = 29: Boost's tolerance 2^-28 gives the same bound 1e-8 (|x| + 1).
Run1D Boost1D(const Case1D& c, int bits) {
  gF1D = c.f;
  gCalls1D = 0;
  // Boost reads the limit from this variable and writes back the iterations used, so it is set
  // anew for each run.
  std::uintmax_t iterations = 1000;
  const auto r = boost::math::tools::brent_find_minima(&Counted, c.a, c.b, bits, iterations);
  // first is the position, second would be the function value.
  return {r.first, gCalls1D};
}
#endif

void BrentBattery() {
  std::printf(
      "\nBrent, 20 unimodal functions, tolerance 1e-8: error |x - x*| / (|x*| + 1) and calls\n");
  std::printf(
      "| function | ours error | calls | GSL 1e-8 error | calls | GSL 1e-7 error | calls | Boost "
      "(29 bits) error | calls |\n|---|---|---|---|---|---|---|---|---|\n");
  std::vector<int> ours, gsl, gsl7, boost;
  int oursWithin = 0, gslWithin = 0, boostWithin = 0, notMore = 0, notMore7 = 0;
  for (const Case1D& c : kCases1D) {
    // Relative for large minimisers and absolute near 0: a miss of 1e-6 at x* = 1000 counts as
    // 1e-9, at x* = 0 as 1e-6.
    auto err = [&c](double x) { return std::fabs(x - c.xmin) / (std::fabs(c.xmin) + 1); };
    const Run1D a = Ours1D(c);
#ifdef KX_HAVE_GSL
    const Run1D g = Gsl1D(c, kTol1D);
    // GSL's test bounds the width of the bracket, not the error of its best point, so the run at
    // ten times the tolerance shows what the looser demand costs and still achieves.
    const Run1D g7 = Gsl1D(c, 10 * kTol1D);
#else
    // NaN errors fail the accuracy tests, and 0 calls can never be matched by ours, so the "not
    // more" counts stay 0 without GSL.
    const Run1D g{NAN, 0}, g7{NAN, 0};
#endif
#ifdef KX_HAVE_BOOST
    const Run1D b = Boost1D(c, 29);
#else
    const Run1D b{NAN, 0};
#endif
    ours.push_back(a.calls), gsl.push_back(g.calls), gsl7.push_back(g7.calls);
    boost.push_back(b.calls);
    oursWithin += err(a.x) <= kTol1D;
    gslWithin += err(g.x) <= kTol1D;
    boostWithin += err(b.x) <= kTol1D;
    // Ours has to need no more calls than either peer; ties count in its favour. The comparison
    // looks at calls alone, whatever the errors were.
    notMore += a.calls <= g.calls && a.calls <= b.calls;
    notMore7 += a.calls <= g7.calls && a.calls <= b.calls;
    std::printf("| %s | %.1e | %d | %.1e | %d | %.1e | %d | %.1e | %d |\n", c.name, err(a.x),
                a.calls, err(g.x), g.calls, err(g7.x), g7.calls, err(b.x), b.calls);
  }
  auto total = [](const std::vector<int>& v) {
    long t = 0;
    for (int k : v) t += k;
    return t;
  };
  std::printf(
      "within 1e-8 (|x*| + 1): ours %d, GSL %d, Boost %d of 20; total calls ours %ld, GSL %ld "
      "(%ld at 1e-7), Boost %ld; median ours %.1f, GSL %.1f (%.1f at 1e-7), Boost %.1f; ours <= "
      "GSL and Boost on %d of 20 (%d with GSL at 1e-7)\n",
      oursWithin, gslWithin, boostWithin, total(ours), total(gsl), total(gsl7), total(boost),
      Median(ours), Median(gsl), Median(gsl7), Median(boost), notMore, notMore7);
}

// ---- timings ------------------------------------------------------------------

void BM_NelderMead(benchmark::State& state) {
  // Copied out because the battery is a temporary that ends with this statement. The index is not
  // checked, so the arguments registered below must stay within the battery.
  const mgh::Problem p = mgh::Battery()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(p.name);
  for (auto _ : state) benchmark::DoNotOptimize(Ours(p, 1e-8));
}
BENCHMARK(BM_NelderMead)->Arg(0)->Arg(13)->Arg(19);

#ifdef KX_HAVE_GSL
void BM_GslNmsimplex2(benchmark::State& state) {
  const mgh::Problem p = mgh::Battery()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(p.name);
  // Each iteration includes allocating and freeing GSL's vectors and minimiser.
  for (auto _ : state) benchmark::DoNotOptimize(Gsl(p, 1e-8));
}
// The same indices as for BM_NelderMead, so the timings pair up problem by problem.
BENCHMARK(BM_GslNmsimplex2)->Arg(0)->Arg(13)->Arg(19);
#endif

void BM_Brent(benchmark::State& state) {
  // One iteration minimises the whole list, so the reported time is for 20 problems together.
  for (auto _ : state)
    for (const Case1D& c : kCases1D) benchmark::DoNotOptimize(Ours1D(c));
}
BENCHMARK(BM_Brent);

#ifdef KX_HAVE_GSL
void BM_GslBrent(benchmark::State& state) {
  for (auto _ : state)
    for (const Case1D& c : kCases1D) benchmark::DoNotOptimize(Gsl1D(c, kTol1D));
}
BENCHMARK(BM_GslBrent);
#endif

#ifdef KX_HAVE_BOOST
void BM_BoostBrent(benchmark::State& state) {
  // Evaluations go through Counted, so its counter and extra indirect call are part of the time.
  for (auto _ : state)
    for (const Case1D& c : kCases1D) benchmark::DoNotOptimize(Boost1D(c, 29));
}
BENCHMARK(BM_BoostBrent);
#endif

}  // namespace

int main(int argc, char** argv) {
  // Call-limit reports of the battery are expected; keep the tables readable.
  KxSetExceptionHandler([](const char*, const char*, KxExceptionSeverity, const char*) {});
#ifdef KX_HAVE_GSL
  // Gsl1D relies on this: a refused starting point has to come back as a status, where the default
  // handler would abort the program.
  gsl_set_error_handler_off();
#endif
  // Must be the first argument; it is tested before the benchmark library parses the command line.
  if (argc >= 2 && std::strcmp(argv[1], "--battery") == 0) {
    NelderMeadBattery();
    BrentBattery();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
