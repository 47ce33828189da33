// Double-exponential integration against Boost's tanh_sinh / exp_sinh /
// sinh_sinh and GSL's QAGS / QAGIU / QAGIL / QAGI (with KxAdaptiveIntegration
// alongside), on the integrands of the adaptive battery with known values.
//
//   bench_integration_double_exponential --battery   tables of bench/README.md
//   bench_integration_double_exponential [benchmark flags]   time per integration
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KxAdaptiveIntegration.hh"
#include "KxDoubleExponentialIntegration.hh"
#include "KxException.hh"
#include "integration_battery.hh"
#include "integration_common.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#endif
#ifdef KX_HAVE_BOOST
#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/sinh_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#endif

namespace {

// Measures Kx's double-exponential integrator against Boost's, GSL's and Kx's own adaptive one, on
// integrands with known integrals sorted into four classes. RunBattery passes each case and
// tolerance to the wrappers KxDe, KxAdaptive, BoostDe and Gsl, which return a Run, and gathers
// tallies and call ratios per class; the BM_ functions instead time six chosen cases. The
// integrands add to the global gCalls, which has to be zeroed before each integration and read
// after it, with no second thread integrating meanwhile.
long gCalls = 0;
using Fn = double (*)(double);

double Sech(double x) {
  return 1.0 / std::cosh(x);
}

// Classes of the goals; Other is run for the honesty tally only.
enum Kind { Endpoint, LogSingular, Infinite, Other };
// Indexed by Kind, so the order must follow the enum.
const char* const kKindNames[] = {"endpoint-singular", "log-singular", "infinite range", "other"};

// One integrand with its range and class. FillReferences and Timed look a case up by its name,
// compared with strcmp, so the spelling has to agree in those places.
struct Case {
  const char* name;
  Fn f;
  double a;
  double b;
  // Selects the entry of fig in RunBattery that the results of this case go to.
  Kind kind;
  double exact;
};

// The plus sign converts the lambda to a function pointer for Fn, which works only while it
// captures nothing; gCalls and kPi are reachable because they live at namespace scope. The
// expression has to use x as its variable.
#define KX_F(expr)          \
  +[](double x) -> double { \
    ++gCalls;               \
    return (expr);          \
  }
const double kPi = M_PI;
const double kInf = INFINITY;

// Builds the table anew at each call. The singular classes are for trouble at an end of a finite
// range: abs(x-1/3)^-0.5, singular inside, is Other. Cases with an infinite end are Infinite even
// if they are also singular at 0, as 1/(sqrt x (1+x)) is.
std::vector<Case> Battery() {
  std::vector<Case> c = {
      {"exp", KX_F(std::exp(x)), 0, 1, Other, 0},
      {"step0.3", KX_F(x >= 0.3 ? 1.0 : 0.0), 0, 1, Other, 0},
      {"sqrt", KX_F(std::sqrt(x)), 0, 1, Endpoint, 0},
      {"cosh-cos", KX_F(23.0 / 25.0 * std::cosh(x) - std::cos(x)), -1, 1, Other, 0},
      {"quartic", KX_F(1.0 / (x * x * x * x + x * x + 0.9)), -1, 1, Other, 0},
      {"x^1.5", KX_F(std::sqrt(x * x * x)), 0, 1, Endpoint, 0},
      {"x^-0.5", KX_F(1.0 / std::sqrt(x)), 0, 1, Endpoint, 0},
      {"1/(1+x^4)", KX_F(1.0 / (1.0 + x * x * x * x)), 0, 1, Other, 0},
      {"2/(2+sin)", KX_F(2.0 / (2.0 + std::sin(10.0 * kPi * x))), 0, 1, Other, 0},
      {"1/(1+x)", KX_F(1.0 / (1.0 + x)), 0, 1, Other, 0},
      {"1/(1+e^x)", KX_F(1.0 / (1.0 + std::exp(x))), 0, 1, Other, 0},
      {"x/(e^x-1)", KX_F(x / std::expm1(x)), 0, 1, Other, 0},
      {"sin100", KX_F(std::sin(100.0 * kPi * x) / (kPi * x)), 0.1, 1, Other, 0},
      {"gauss50", KX_F(std::sqrt(50.0) * std::exp(-50.0 * kPi * x * x)), 0, 10, Other, 0},
      {"25e^-25x", KX_F(25.0 * std::exp(-25.0 * x)), 0, 10, Other, 0},
      {"lorentz50", KX_F(50.0 / (kPi * (2500.0 * x * x + 1.0))), 0, 10, Other, 0},
      {"sinc^2", KX_F(50.0 * std::pow(std::sin(50.0 * kPi * x) / (50.0 * kPi * x), 2)), 0.01, 1,
       Other, 0},
      {"cos(trig)",
       KX_F(std::cos(std::cos(x) + 3 * std::sin(x) + 2 * std::cos(2 * x) + 3 * std::sin(2 * x) +
                     3 * std::cos(3 * x))),
       0, kPi, Other, 0},
      {"log", KX_F(std::log(x)), 0, 1, LogSingular, 0},
      {"1/(x^2+1.005)", KX_F(1.0 / (x * x + 1.005)), -1, 1, Other, 0},
      {"sech peaks",
       KX_F(std::pow(Sech(10 * (x - 0.2)), 2) + std::pow(Sech(100 * (x - 0.4)), 4) +
            std::pow(Sech(1000 * (x - 0.6)), 6)),
       0, 1, Other, 0},
      {"kink", KX_F(std::fabs(x - 1.0 / kPi)), -1, 1, Other, 0},
      {"jump e^x", KX_F(x < 1.0 / M_E ? 0.0 : std::exp(x)), 0, 1, Other, 0},
      {"gauss200", KX_F(std::exp(-200.0 * (x - 0.4) * (x - 0.4))), 0, 1, Other, 0},
      {"lorentz230", KX_F(1.0 / (1.0 + (230.0 * x - 30.0) * (230.0 * x - 30.0))), 0, 1, Other, 0},
      {"x^-0.9 log(1/x)", KX_F(std::pow(x, -0.9) * std::log(1.0 / x)), 0, 1, LogSingular, 0},
      {"x^-0.5 log(1/x)", KX_F(std::log(1.0 / x) / std::sqrt(x)), 0, 1, LogSingular, 0},
      {"x^0.5 log(1/x)", KX_F(std::sqrt(x) * std::log(1.0 / x)), 0, 1, LogSingular, 0},
      {"x^2 log(1/x)", KX_F(x * x * std::log(1.0 / x)), 0, 1, LogSingular, 0},
      {"peak 4^-0", KX_F(1.0 / ((x - kPi / 4) * (x - kPi / 4) + 1.0)), 0, 1, Other, 0},
      {"peak 4^-2", KX_F(1.0 / 16.0 / ((x - kPi / 4) * (x - kPi / 4) + 1.0 / 256.0)), 0, 1, Other,
       0},
      {"peak 4^-5", KX_F(std::pow(4.0, -5) / ((x - kPi / 4) * (x - kPi / 4) + std::pow(16.0, -5))),
       0, 1, Other, 0},
      {"cos(2^0 sin x)", KX_F(std::cos(std::sin(x))), 0, kPi, Other, 0},
      {"cos(2^3 sin x)", KX_F(std::cos(8.0 * std::sin(x))), 0, kPi, Other, 0},
      {"cos(2^6 sin x)", KX_F(std::cos(64.0 * std::sin(x))), 0, kPi, Other, 0},
      {"abs(x-1/3)^-0.5", KX_F(1.0 / std::sqrt(std::fabs(x - 1.0 / 3.0))), 0, 1, Other, 0},
      {"e^-x [0,inf)", KX_F(std::exp(-x)), 0, kInf, Infinite, 0},
      {"log/(1+100x^2) [0,inf)", KX_F(std::log(x) / (1.0 + 100.0 * x * x)), 0, kInf, Infinite, 0},
      {"1/(sqrt x (1+x)) [0,inf)", KX_F(1.0 / (std::sqrt(x) * (1.0 + x))), 0, kInf, Infinite, 0},
      {"e^-x^2 (-inf,inf)", KX_F(std::exp(-x * x)), -kInf, kInf, Infinite, 0},
      {"1/(1+x^2) (-inf,inf)", KX_F(1.0 / (1.0 + x * x)), -kInf, kInf, Infinite, 0},
      {"1/x^2 [1,inf)", KX_F(1.0 / (x * x)), 1, kInf, Infinite, 0},
      {"e^x (-inf,0]", KX_F(std::exp(x)), -kInf, 0, Infinite, 0},
      {"x^2 e^-x [0,inf)", KX_F(x * x * std::exp(-x)), 0, kInf, Infinite, 0},
      {"e^-x cos x [0,inf)", KX_F(std::exp(-x) * std::cos(x)), 0, kInf, Infinite, 0},
  };
  // Puts the reference value into exact for each row by name; a row without a reference ends the
  // program.
  kxbench::FillReferences(c, kBatteryReferences);
  return c;
}

using kxbench::Run;

// Call limit for both Kx integrators; GSL is bounded by its number of pieces and Boost by its own
// refinement limits.
constexpr int kMaxCalls = 100000;
const double kTolerances[] = {1e-3, 1e-6, 1e-10, 1e-13};

// Keeps one integrator per tolerance, so its construction is not repeated for each case. Comparing
// doubles with == works because the tolerances come unchanged from kTolerances. Adding an object
// can move the others, so a returned reference is good only until a call with a new tolerance.
const KxDoubleExponentialIntegration& De(double tol) {
  static std::vector<std::pair<double, KxDoubleExponentialIntegration>> objects;
  for (const auto& o : objects)
    if (o.first == tol) return o.second;
  objects.emplace_back(tol, KxDoubleExponentialIntegration(0.0, tol, kMaxCalls));
  return objects.back().second;
}

// Uses the reference from De at once, before another tolerance can be added. The calls are taken
// from gCalls, as for the other methods, and not from the integrator's result.
Run KxDe(const Case& c, double tol) {
  const KxDoubleExponentialIntegration& integration = De(tol);
  gCalls = 0;
  const KxIntegrationResult r = integration.Integrate(c.f, c.a, c.b);
  return {r.value, r.error, gCalls, r.status == KxIntegrationStatus::Converged};
}

// Same tolerance and call limit as KxDe, with the integrator's default rule.
Run KxAdaptive(const Case& c, double tol) {
  KxAdaptiveIntegration integration(0.0, tol, kMaxCalls);
  gCalls = 0;
  const KxIntegrationResult r = integration.Integrate(c.f, c.a, c.b);
  return {r.value, r.error, gCalls, r.status == KxIntegrationStatus::Converged};
}

#ifdef KX_HAVE_GSL
// The void pointer leads to a Fn variable and not to the function, because C++ does not guarantee
// that a function pointer fits in a void*.
double GslAdapter(double x, void* f) {
  return (*static_cast<Fn*>(f))(x);
}

// QAGS on finite ranges, QAGIU / QAGIL / QAGI on infinite ones, 2000 pieces.
Run Gsl(const Case& c, double tol) {
  // Created on the first call and reused. The limit handed to the routines must not be larger than
  // the size given here.
  static gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
  // F stores the address of this copy, so it must stay alive during the integration. The member of
  // the const case cannot be used directly, as its address does not convert to void*.
  Fn f = c.f;
  gsl_function F{&GslAdapter, &f};
  double value = 0.0, error = 0.0;
  int status = 0;
  gCalls = 0;
  // Both ends are tested first; otherwise a range infinite on both sides would be taken by the
  // half-infinite branch.
  if (std::isinf(c.a) && std::isinf(c.b)) {
    status = gsl_integration_qagi(&F, 0.0, tol, 2000, w, &value, &error);
  } else if (std::isinf(c.b)) {
    status = gsl_integration_qagiu(&F, c.a, 0.0, tol, 2000, w, &value, &error);
  } else if (std::isinf(c.a)) {
    status = gsl_integration_qagil(&F, c.b, 0.0, tol, 2000, w, &value, &error);
  } else {
    status = gsl_integration_qags(&F, c.a, c.b, 0.0, tol, 2000, w, &value, &error);
  }
  // The value is kept even on a failed status, so that its true error can still be printed beside
  // the asterisk.
  return {value, error, gCalls, status == GSL_SUCCESS};
}
#endif

#ifdef KX_HAVE_BOOST
// Boost's double-exponential rules with their default refinement limits; no
// status, so "converged" is their own stopping test, error <= tol * L1. (Their
// integrate members are not const in Boost 1.74.)
Run BoostDe(const Case& c, double tol) {
  // Static, so the abscissas and weights these objects hold are prepared once and serve later
  // integrations too.
  static boost::math::quadrature::tanh_sinh<double> th;
  static boost::math::quadrature::exp_sinh<double> es;
  static boost::math::quadrature::sinh_sinh<double> ss;
  double error = 0.0, l1 = 0.0;
  double value = NAN;
  gCalls = 0;
  try {
    // sinh_sinh covers the whole line and takes no limits, exp_sinh takes a half-infinite range
    // with its limits, and tanh_sinh a finite one.
    if (std::isinf(c.a) && std::isinf(c.b))
      value = ss.integrate(c.f, tol, &error, &l1);
    else if (std::isinf(c.a) || std::isinf(c.b))
      value = es.integrate(c.f, c.a, c.b, tol, &error, &l1);
    else
      value = th.integrate(c.f, c.a, c.b, tol, &error, &l1);
  } catch (...) {
    // An exception is recorded as a run that did not converge, with the calls spent up to then, so
    // one case cannot stop the battery.
    return {NAN, NAN, gCalls, false};
  }
  // The test is relative to the integral of |f|, which exceeds |value| when f changes sign. A run
  // may therefore pass here and fail in Honest, which uses |value|.
  return {value, error, gCalls, std::isfinite(value) && error <= tol * l1};
}
#endif

// Converged and honest: true error <= estimate <= tolerance |value|.
bool Honest(const Run& r, const Case& c, double tol) {
  const double trueError = std::fabs(r.value - c.exact);
  // A run that did not converge is not honest, however close its value is. NaN in the value or the
  // estimate makes a comparison false and gives the same answer.
  return r.converged && trueError <= r.error && r.error <= tol * std::fabs(r.value);
}

// Counts for one method in one class. Add keeps honest <= converged <= pairs and stores a line of
// text for each converged run that fails Honest.
struct Tally {
  int pairs = 0, converged = 0, honest = 0;
  std::vector<std::string> dishonest;
  void Add(const Run& r, const Case& c, double tol) {
    ++pairs;
    if (!r.converged) return;
    ++converged;
    if (Honest(r, c, tol)) {
      ++honest;
      return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s at %.0e: true %.2e, estimate %.2e", c.name, tol,
                  std::fabs(r.value - c.exact), r.error);
    dishonest.push_back(line);
  }
};

using kxbench::Median;

// Formats the call count, with an asterisk when the run did not converge: 315 becomes "315*".
std::string Cell(const Run& r) {
  char s[64];
  std::snprintf(s, sizeof s, "%ld%s", r.calls, r.converged ? "" : "*");
  return s;
}

struct ClassFigures {
  Tally de, adaptive, boost, gsl;
  std::vector<double> ratioBest;  // Kx DE calls / fewest calls of a peer honest on the pair
  // Sums over the same pairs as ratioBest, which let costly pairs weigh more. With 50 against 100
  // calls and 900 against 600, the ratios 0.5 and 1.5 have median 1, while the total is 950 / 700
  // = 1.357.
  long deCalls = 0, bestCalls = 0;
  int noPeer = 0;
};

// Runs the four methods on each case and tolerance, prints a row per pair while filling the class
// figures, and then prints a summary row per class and the dishonest runs of the DE methods and
// GSL.
void RunBattery() {
  const std::vector<Case> cases = Battery();
  int reports = 0;
  // The handler writes to a local variable through a reference, so it has to be replaced by the
  // previous one before this function ends.
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
#ifdef KX_HAVE_GSL
  // Without this GSL's default handler would abort at the first error instead of letting the
  // status come back to Gsl.
  gsl_set_error_handler_off();
#endif
  // One entry per value of Kind, indexed by c.kind.
  ClassFigures fig[4];
  std::printf(
      "| integrand | class | tol | Kx DE calls | Kx DE true err | Kx DE estimate | Kx adaptive "
      "calls | Boost DE calls | Boost true err | GSL calls | GSL true err |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    ClassFigures& k = fig[c.kind];
    for (double tol : kTolerances) {
      const Run d = KxDe(c, tol);
      const Run ad = KxAdaptive(c, tol);
      k.de.Add(d, c, tol);
      k.adaptive.Add(ad, c, tol);
      // Values for a library that is not built in. They are marked as not converged, so Honest
      // rejects them and they cannot become the best peer.
      Run o{NAN, NAN, 0, false}, g{NAN, NAN, 0, false};
#ifdef KX_HAVE_BOOST
      o = BoostDe(c, tol);
      k.boost.Add(o, c, tol);
#endif
#ifdef KX_HAVE_GSL
      g = Gsl(c, tol);
      k.gsl.Add(g, c, tol);
#endif
      // Zero means that no peer was honest. If Boost needs 180 calls and GSL 231, both honest,
      // best is 180, and 150 Kx DE calls give 0.833; with Boost not honest, best is 231 and the
      // ratio 0.649. The adaptive Kx run is not a peer here.
      long best = 0;
      for (const Run* p : {&o, &g})
        if (Honest(*p, c, tol) && (best == 0 || p->calls < best)) best = p->calls;
      // Calls are compared only where both sides gave an honest answer, so a cheap but wrong
      // result earns no credit.
      if (best > 0 && Honest(d, c, tol)) {
        k.ratioBest.push_back(double(d.calls) / double(best));
        k.deCalls += d.calls;
        k.bestCalls += best;
      } else if (best == 0) {
        ++k.noPeer;
      }
      std::printf("| %s | %s | %.0e | %s | %.1e | %.1e | %s | %s | %.1e | %s | %.1e |\n", c.name,
                  kKindNames[c.kind], tol, Cell(d).c_str(), std::fabs(d.value - c.exact), d.error,
                  Cell(ad).c_str(), Cell(o).c_str(), std::fabs(o.value - c.exact), Cell(g).c_str(),
                  std::fabs(g.value - c.exact));
    }
  }
  KxSetExceptionHandler(previous);
  std::printf(
      "\n(* not converged)\n\n| class | pairs | Kx DE converged / honest | Kx adaptive converged "
      "/ honest | Boost DE converged / honest | GSL converged / honest | Kx DE calls / best "
      "peer's: median, worst, total, pairs above 1 |\n|---|---|---|---|---|---|---|\n");
  for (int i = 0; i < 4; ++i) {
    const ClassFigures& k = fig[i];
    // The empty case is handled first because max_element would then return the end iterator,
    // which must not be dereferenced. Median gives NaN for an empty sample as well.
    const double worst =
        k.ratioBest.empty() ? NAN : *std::max_element(k.ratioBest.begin(), k.ratioBest.end());
    std::printf(
        "| %s | %d | %d / %d | %d / %d | %d / %d | %d / %d | %.3f, %.2f, %.3f, %ld of %zu |\n",
        kKindNames[i], k.de.pairs, k.de.converged, k.de.honest, k.adaptive.converged,
        k.adaptive.honest, k.boost.converged, k.boost.honest, k.gsl.converged, k.gsl.honest,
        Median(k.ratioBest), worst, k.bestCalls ? double(k.deCalls) / double(k.bestCalls) : NAN,
        long(std::count_if(k.ratioBest.begin(), k.ratioBest.end(),
                           [](double r) { return r > 1.0; })),
        k.ratioBest.size());
  }
  std::printf("\nKx reports: %d\n", reports);
  for (const ClassFigures& k : fig) {
    for (const std::string& s : k.de.dishonest) std::printf("Kx DE not honest: %s\n", s.c_str());
    for (const std::string& s : k.boost.dishonest)
      std::printf("Boost DE not honest: %s\n", s.c_str());
    for (const std::string& s : k.gsl.dishonest) std::printf("GSL not honest: %s\n", s.c_str());
  }
}

// Time per integration at 1e-10, one integrand per class of the goals.
const char* const kTimed[] = {"x^-0.5", "sqrt",         "x^-0.5 log(1/x)",
                              "log",    "e^-x [0,inf)", "1/(1+x^2) (-inf,inf)"};
// Shared by the Kx, Boost and GSL timings, so that they work to the same requested tolerance.
constexpr double kTimedTol = 1e-10;

// Maps the benchmark argument to a case through kTimed. Its six names go with the argument range 0
// to 5 in the registrations, and a name that is not in Battery() aborts.
const Case& Timed(const benchmark::State& state) {
  // Static, so the table is built once and the reference returned stays valid.
  static const std::vector<Case> cases = Battery();
  for (const Case& c : cases)
    if (std::strcmp(c.name, kTimed[state.range(0)]) == 0) return c;
  std::abort();
}

// Divides the calls of all iterations by their number, which gives the calls of one integration.
void Label(benchmark::State& state, long calls, const Case& c) {
  state.SetLabel(c.name);
  state.counters["calls"] = double(calls) / double(state.iterations());
}

void BM_KxDe(benchmark::State& state) {
  const Case& c = Timed(state);
  // Constructed before the loop, so the time is that of Integrate alone.
  const KxDoubleExponentialIntegration integration(0.0, kTimedTol, kMaxCalls);
  long calls = 0;
  for (auto _ : state) {
    gCalls = 0;
    benchmark::DoNotOptimize(integration.Integrate(c.f, c.a, c.b));
    calls += gCalls;
  }
  Label(state, calls, c);
}
BENCHMARK(BM_KxDe)->DenseRange(0, 5);

#ifdef KX_HAVE_BOOST
void BM_BoostDe(benchmark::State& state) {
  const Case& c = Timed(state);
  long calls = 0;
  for (auto _ : state) {
    gCalls = 0;
    benchmark::DoNotOptimize(BoostDe(c, kTimedTol).value);
    calls += gCalls;
  }
  Label(state, calls, c);
}
BENCHMARK(BM_BoostDe)->DenseRange(0, 5);
#endif

#ifdef KX_HAVE_GSL
void BM_Gsl(benchmark::State& state) {
  const Case& c = Timed(state);
  // Needed here too, because the timing mode does not go through RunBattery.
  gsl_set_error_handler_off();
  long calls = 0;
  for (auto _ : state) {
    gCalls = 0;
    benchmark::DoNotOptimize(Gsl(c, kTimedTol).value);
    calls += gCalls;
  }
  Label(state, calls, c);
}
BENCHMARK(BM_Gsl)->DenseRange(0, 5);
#endif

}  // namespace

int main(int argc, char** argv) {
  // The battery option is checked before the benchmark library reads the arguments; anything else
  // is left to the library.
  if (argc >= 2 && std::strcmp(argv[1], "--battery") == 0) {
    RunBattery();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
