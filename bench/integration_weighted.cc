// The weighted forms of KxAdaptiveIntegration against GSL's QAWO, QAWF, QAWC
// and QAWS on the kinds of problems QUADPACK's own tests use, with the mpmath
// references of tests/data/weighted_reference.txt (tools/weighted_reference.py).
//
//   bench_integration_weighted --battery   tables of bench/README.md
//   bench_integration_weighted [benchmark flags]   time per integration
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "KxAdaptiveIntegration.hh"
#include "KxException.hh"
#include "integration_common.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#endif

namespace {

// Integrates a fixed list of weighted integrals with Kx and, where GSL is built in, with its
// matching routine, and sets value, error estimate and call count against references. Battery
// builds the cases and attaches the references, Kx and Gsl turn one case into a Run, and
// RunBattery tallies and prints those runs, while the BM functions time five of the cases. Calls
// are counted through one shared counter: the integrands raise it and both runners zero it just
// before integrating. A run must therefore finish, and its count be read, before the next one
// starts.
long gCalls = 0;
using Fn = double (*)(double);

// The unary plus turns the captureless lambda into a plain function pointer, which is what Fn
// holds. The counter needs no capture because it has namespace scope. The expression must name its
// variable x, and a comma outside parentheses would split it into two macro arguments.
#define KX_F(expr)          \
  +[](double x) -> double { \
    ++gCalls;               \
    return (expr);          \
  }
const double kPi = M_PI;

// The values index kFormNames, kFormKeys and the four FormFigures of RunBattery, so a new form or
// a new order has to be carried through all of them.
enum Form { Oscillatory, Fourier, Cauchy, AlgebraicLog };
const char* const kFormNames[] = {"oscillatory (QAWO)", "Fourier (QAWF)", "Cauchy (QAWC)",
                                  "algebraic-log (QAWS)"};
// First half of the key in the reference file, as in "osc|log x sin(10 pi x)"; a changed spelling
// here makes the lookup in Battery fail.
const char* const kFormKeys[] = {"osc", "fourier", "cauchy", "alglog"};

// Filled by position in Battery, so the order of the fields matters; trailing fields left out keep
// their defaults. f is the integrand without its weight, which follows from form and the
// parameters below.
struct Case {
  Form form;
  std::string name;
  Fn f;
  double a, b;       // b unused by Fourier
  double omega = 0;  // Oscillatory, Fourier; c of Cauchy
  bool sine = false;
  // Exponents and log powers of the weight (x-a)^alpha (b-x)^beta log^mu(x-a) log^nu(b-x). The
  // exponents must stay above -1 for the integral to exist, and mu and nu are 0 or 1.
  double alpha = 0, beta = 0;
  int mu = 0, nu = 0;
  double exact = 0;
};

// Maps "form|name" to the reference value. A file that cannot be opened gives an empty map, which
// Battery then reports at its first case.
std::map<std::string, double> References() {
  std::map<std::string, double> t;
  std::ifstream in(KX_WEIGHTED_REFERENCE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Split at the last bar, because the key holds one itself: "osc|f|1.5" gives the key "osc|f"
    // and the value 1.5.
    const size_t bar = line.rfind('|');
    t[line.substr(0, bar)] = std::stod(line.substr(bar + 1));
  }
  return t;
}

std::vector<Case> Battery() {
  std::vector<Case> c;
  auto osc = [&c](const std::string& name, Fn f, double a, double b, double w, bool sine) {
    c.push_back({Oscillatory, name, f, a, b, w, sine});
  };
  osc("log x sin(10 pi x)", KX_F(std::log(x)), 0, 1, 10 * kPi, true);
  for (double w : {10.0, 100.0, 1000.0, 1e4, 1e5, 1e6}) {
    char name[64];
    // %g fixes the spelling of the name: 1e5 becomes "100000" but 1e6 becomes "1e+06". The
    // reference file and kTimed must use the same form.
    std::snprintf(name, sizeof name, "log x cos(%gx)", w);
    osc(name, KX_F(std::log(x)), 0, 1, w, false);
  }
  osc("e^-x cos(50x) [0,2]", KX_F(std::exp(-x)), 0, 2, 50, false);
  osc("x^2 sin(200x) [-1,3]", KX_F(x * x), -1, 3, 200, true);
  osc("1/(1+x^2) cos(3x) [0,1]", KX_F(1.0 / (1.0 + x * x)), 0, 1, 3, false);
  osc("sqrt x sin(1000x) [0,1]", KX_F(std::sqrt(x)), 0, 1, 1000, true);
  auto fourier = [&c](const char* name, Fn f, double a, double w, bool sine) {
    // The upper limit is infinite, so b is stored as a 0 that neither runner reads for this form.
    c.push_back({Fourier, name, f, a, 0, w, sine});
  };
  fourier("e^-x cos 2x", KX_F(std::exp(-x)), 0, 2, false);
  // The factor 1/x is infinite at the lower limit 0; only its product with the sine stays finite
  // there.
  fourier("sin x / x", KX_F(1.0 / x), 0, 1, true);
  fourier("cos x/(1+x^2)", KX_F(1.0 / (1.0 + x * x)), 0, 1, false);
  fourier("x^-1/2 cos x", KX_F(1.0 / std::sqrt(x)), 0, 1, false);
  fourier("e^-x sin(10x) [1,inf)", KX_F(std::exp(-x)), 1, 10, true);
  fourier("cos(pi x/2)/(1+x)^2 [0,inf)", KX_F(1.0 / ((1.0 + x) * (1.0 + x))), 0, kPi / 2, false);
  auto cauchy = [&c](const char* name, Fn f, double a, double b, double at) {
    // The singular point goes into the sixth field, omega, from which both runners take it.
    c.push_back({Cauchy, name, f, a, b, at});
  };
  cauchy("1/(5x^3+6) c=0 [-1,5]", KX_F(1.0 / (5.0 * x * x * x + 6.0)), -1, 5, 0);
  cauchy("e^x c=0.5 [0,1]", KX_F(std::exp(x)), 0, 1, 0.5);
  cauchy("peak c=0.5 [0,1]", KX_F(1.0 / ((x - 0.6) * (x - 0.6) + 1e-3)), 0, 1, 0.5);
  cauchy("cos x c=0.001 [0,1]", KX_F(std::cos(x)), 0, 1, 0.001);
  // Poles almost on the lower limit make the value large: the principal value of 1/(x-c) over
  // [0,1] is log((1-c)/c), about 27.6 for c = 1e-12 and 69.1 for c = 1e-30.
  cauchy("e^x c=1e-12 [0,1]", KX_F(std::exp(x)), 0, 1, 1e-12);
  cauchy("e^x c=1e-30 [0,1]", KX_F(std::exp(x)), 0, 1, 1e-30);
  cauchy("x^2 c=2.9999 [1,3]", KX_F(x * x), 1, 3, 2.9999);
  const std::pair<const char*, Fn> fs[] = {{"1/(1+x)", KX_F(1.0 / (1.0 + x))},
                                           {"cos 3x", KX_F(std::cos(3.0 * x))}};
  // Two functions, five exponent pairs and four log choices give 40 cases. The pair -0.9, -0.9
  // lies close to the limit -1 of integrability.
  const double exponents[][2] = {{-0.9, -0.9}, {-0.5, 0}, {0, 5}, {1.5, -0.5}, {5, 5}};
  for (const auto& f : fs)
    for (const auto& e : exponents)
      for (int mu = 0; mu < 2; ++mu)
        for (int nu = 0; nu < 2; ++nu) {
          char name[64];
          std::snprintf(name, sizeof name, "%s %g %g %d %d", f.first, e[0], e[1], mu, nu);
          c.push_back({AlgebraicLog, name, f.second, 0, 1, 0, false, e[0], e[1], mu, nu});
        }
  c.push_back({AlgebraicLog, "1/(1+x) on [1,3] -0.5 -0.5 1 1", KX_F(1.0 / (1.0 + x)), 1, 3, 0,
               false, -0.5, -0.5, 1, 1});
  const std::map<std::string, double> refs = References();
  for (Case& k : c) {
    // Looked up only once the list is complete, so a case added above needs no code here, just its
    // line in the reference file.
    const auto it = refs.find(std::string(kFormKeys[k.form]) + "|" + k.name);
    if (it == refs.end()) {
      std::fprintf(stderr, "no reference for %s: run tools/weighted_reference.py\n",
                   k.name.c_str());
      // Stopping here keeps a case from being scored against the default exact value 0.
      std::exit(1);
    }
    k.exact = it->second;
  }
  return c;
}

using kxbench::Run;

constexpr int kMaxCalls = 100000;
// GSL's limit counts subintervals, not calls, and may not exceed the size of the workspace, so Gsl
// uses this one constant for both.
constexpr size_t kPieces = 2000;

// Absolute tolerances: QAWF takes no other, and a value of order 1/omega
// cannot be had relative to itself once the phase omega x rounds.
Run Kx(const Case& c, double tol) {
  const KxAdaptiveIntegration integration(tol, 0.0, kMaxCalls);
  const KxOscillation which = c.sine ? KxOscillation::Sine : KxOscillation::Cosine;
  gCalls = 0;
  KxIntegrationResult r{};
  switch (c.form) {
    case Oscillatory:
      r = integration.IntegrateOscillatory(c.f, c.a, c.b, c.omega, which);
      break;
    case Fourier:
      r = integration.IntegrateFourier(c.f, c.a, c.omega, which);
      break;
    case Cauchy:
      r = integration.IntegrateCauchy(c.f, c.a, c.b, c.omega);
      break;
    case AlgebraicLog:
      r = integration.IntegrateAlgebraicLog(c.f, c.a, c.b, c.alpha, c.beta, c.mu, c.nu);
      break;
  }
  // The count comes from gCalls and not from the result, so both libraries are measured by the
  // same counter.
  return {r.value, r.error, gCalls, r.status == KxIntegrationStatus::Converged};
}

#ifdef KX_HAVE_GSL
// GSL hands back a void*, and a function pointer does not portably convert to one; the parameter
// is therefore the address of an Fn.
double GslAdapter(double x, void* f) {
  return (*static_cast<Fn*>(f))(x);
}

Run Gsl(const Case& c, double tol) {
  // Allocated at the first call and kept for the life of the program, so repeated timings do not
  // pay for them. QAWF needs the second one for its separate cycles.
  static gsl_integration_workspace* w = gsl_integration_workspace_alloc(kPieces);
  static gsl_integration_workspace* cycles = gsl_integration_workspace_alloc(kPieces);
  // A local, non-const copy whose address converts to void*; it has to live until the integration
  // returns.
  Fn f = c.f;
  gsl_function F{&GslAdapter, &f};
  double value = 0.0, error = 0.0;
  int status = 0;
  const gsl_integration_qawo_enum which = c.sine ? GSL_INTEG_SINE : GSL_INTEG_COSINE;
  gCalls = 0;
  switch (c.form) {
    case Oscillatory: {
      gsl_integration_qawo_table* t =
          gsl_integration_qawo_table_alloc(c.omega, c.b - c.a, which, 50);
      status = gsl_integration_qawo(&F, c.a, tol, 0.0, kPieces, w, t, &value, &error);
      gsl_integration_qawo_table_free(t);
      break;
    }
    case Fourier: {
      // The length 1.0 is only a starting value, since QAWF sets the length of its cycles itself.
      gsl_integration_qawo_table* t = gsl_integration_qawo_table_alloc(c.omega, 1.0, which, 50);
      status = gsl_integration_qawf(&F, c.a, tol, kPieces, w, cycles, t, &value, &error);
      gsl_integration_qawo_table_free(t);
      break;
    }
    case Cauchy:
      status = gsl_integration_qawc(&F, c.a, c.b, c.omega, tol, 0.0, kPieces, w, &value, &error);
      break;
    case AlgebraicLog: {
      gsl_integration_qaws_table* t = gsl_integration_qaws_table_alloc(c.alpha, c.beta, c.mu, c.nu);
      status = gsl_integration_qaws(&F, c.a, c.b, t, tol, 0.0, kPieces, w, &value, &error);
      gsl_integration_qaws_table_free(t);
      break;
    }
  }
  return {value, error, gCalls, status == GSL_SUCCESS};
}
#endif

const double kTolerances[] = {1e-6, 1e-10};

// Converged and honest: true error <= estimate <= tolerance.
bool Honest(const Run& r, const Case& c, double tol) {
  // At tolerance 1e-10, a true error of 3e-11 with an estimate of 8e-11 passes, while an estimate
  // of 2e-11 fails. A NaN value fails too, as its comparison is false.
  return r.converged && std::fabs(r.value - c.exact) <= r.error && r.error <= tol;
}

// Runs that did not converge count in pairs alone. Honest implies a true error within tol, so
// honest <= withinTol <= converged <= pairs.
struct Tally {
  int pairs = 0, converged = 0, honest = 0, withinTol = 0;
  void Add(const Run& r, const Case& c, double tol) {
    ++pairs;
    if (!r.converged) return;
    ++converged;
    honest += Honest(r, c, tol);
    withinTol += std::fabs(r.value - c.exact) <= tol;
  }
};

using kxbench::Median;

// Returns three table columns in one string, with the bars between them, so its format must agree
// with the header in RunBattery. The star marks a run that did not converge.
std::string Cell(const Run& r, const Case& c) {
  char s[96];
  std::snprintf(s, sizeof s, "%ld%s | %.1e | %.1e", r.calls, r.converged ? "" : "*",
                std::fabs(r.value - c.exact), r.error);
  return s;
}

struct FormFigures {
  Tally kx, gsl;
  std::vector<double> ratio;  // Kx calls / GSL calls, both converged
  // Summed over the same pairs as ratio, so the quotient of totals compares equal work; costly
  // cases weigh more in it than in the median.
  long kxCalls = 0, gslCalls = 0;
  std::string worst;
  double worstRatio = 0.0;
};

void RunBattery() {
  const std::vector<Case> cases = Battery();
  int reports = 0;
  // The handler counts reports instead of letting them break into the table. It refers to the
  // local counter, so the previous handler must be back before this function returns.
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
#ifdef KX_HAVE_GSL
  // GSL's default handler aborts the program on an error; switched off, errors arrive as the
  // status that Gsl tests.
  gsl_set_error_handler_off();
#endif
  FormFigures fig[4];
  std::vector<std::string> dishonest;
  std::printf(
      "| form | integrand | tol | Kx calls | Kx true err | Kx estimate | GSL calls | GSL true err "
      "| GSL estimate |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const Case& c : cases)
    for (double tol : kTolerances) {
      FormFigures& k = fig[c.form];
      const Run r = Kx(c, tol);
      k.kx.Add(r, c, tol);
      if (r.converged && !Honest(r, c, tol)) dishonest.push_back("Kx " + c.name + " " + Cell(r, c));
      // Without GSL these values stay, and the row keeps its columns with nan and a star.
      Run g{NAN, NAN, 0, false};
#ifdef KX_HAVE_GSL
      g = Gsl(c, tol);
      k.gsl.Add(g, c, tol);
      if (g.converged && !Honest(g, c, tol))
        dishonest.push_back("GSL " + c.name + " " + Cell(g, c));
      // A run that gave up says nothing about the cost of an answer, so only pairs solved by both
      // enter the ratios. With 300 calls against 600, q is 0.5 and Kx is the cheaper.
      if (r.converged && g.converged) {
        const double q = double(r.calls) / double(g.calls);
        k.ratio.push_back(q);
        k.kxCalls += r.calls;
        k.gslCalls += g.calls;
        if (q > k.worstRatio) {
          k.worstRatio = q;
          char at[32];
          std::snprintf(at, sizeof at, " at %.0e", tol);
          k.worst = c.name + at;
        }
      }
#endif
      std::printf("| %s | %s | %.0e | %s | %s |\n", kFormKeys[c.form], c.name.c_str(), tol,
                  Cell(r, c).c_str(), Cell(g, c).c_str());
    }
  KxSetExceptionHandler(previous);
  std::printf(
      "\n(* not converged)\n\n| form | pairs | Kx converged / honest / value within tol | GSL "
      "converged / honest / within tol | calls Kx / GSL: median, total, worst |\n"
      "|---|---|---|---|---|\n");
  for (int i = 0; i < 4; ++i) {
    const FormFigures& k = fig[i];
    std::printf("| %s | %d | %d / %d / %d | %d / %d / %d | %.3f, %.3f, %.2f (%s) |\n",
                kFormNames[i], k.kx.pairs, k.kx.converged, k.kx.honest, k.kx.withinTol,
                k.gsl.converged, k.gsl.honest, k.gsl.withinTol, Median(k.ratio),
                k.gslCalls ? double(k.kxCalls) / double(k.gslCalls) : NAN, k.worstRatio,
                k.worst.c_str());
  }
  std::printf("\nKx reports: %d\n", reports);
  for (const std::string& s : dishonest) std::printf("not honest: %s\n", s.c_str());

  // Cost against omega: the integral of cos(omega x) log x over [0, 1].
  std::printf(
      "\n| omega | Kx calls at 1e-10 | / calls at omega = 10 | GSL QAWO calls |\n"
      "|---|---|---|---|\n");
  // Taken from the first matching case, which is omega = 10 because Battery adds the frequencies
  // in rising order. If that took 500 calls, a later run of 1000 prints 2.00.
  long base = 0;
  for (const Case& c : cases) {
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    if (c.name.rfind("log x cos(", 0) != 0) continue;
    const Run r = Kx(c, 1e-10);
    if (base == 0) base = r.calls;
    Run g{NAN, NAN, 0, false};
#ifdef KX_HAVE_GSL
    g = Gsl(c, 1e-10);
#endif
    std::printf("| %g | %ld%s | %.2f | %ld%s |\n", c.omega, r.calls, r.converged ? "" : "*",
                double(r.calls) / double(base), g.calls, g.converged ? "" : "*");
  }
}

// Time per integration at 1e-10, one problem per form.
const char* const kTimed[] = {"log x sin(10 pi x)", "log x cos(1e+06x)", "sin x / x",
                              "peak c=0.5 [0,1]", "cos 3x -0.5 0 1 1"};

const Case& Timed(const benchmark::State& state) {
  // Built once and kept, so the returned reference stays valid and reading the file is not timed.
  static const std::vector<Case> cases = Battery();
  for (const Case& c : cases)
    if (c.name == kTimed[state.range(0)]) return c;
  // Reached when a name in kTimed matches no case, for instance after a case was renamed.
  std::abort();
}

void BM_Kx(benchmark::State& state) {
  const Case& c = Timed(state);
  KxSetExceptionHandler([](const char*, const char*, KxExceptionSeverity, const char*) {});
  long calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Kx(c, 1e-10).value);
    // Each run zeroes the counter first, so it now holds this run's calls alone; the sum gives the
    // mean per iteration below.
    calls += gCalls;
  }
  state.SetLabel(c.name);
  state.counters["calls"] = double(calls) / double(state.iterations());
}
// The range covers the indices of kTimed and has to grow with it.
BENCHMARK(BM_Kx)->DenseRange(0, 4);

#ifdef KX_HAVE_GSL
void BM_Gsl(benchmark::State& state) {
  const Case& c = Timed(state);
  gsl_set_error_handler_off();
  long calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Gsl(c, 1e-10).value);
    calls += gCalls;
  }
  state.SetLabel(c.name);
  state.counters["calls"] = double(calls) / double(state.iterations());
}
BENCHMARK(BM_Gsl)->DenseRange(0, 4);
#endif

}  // namespace

int main(int argc, char** argv) {
  // Recognised only as the first argument, and before the benchmark library reads the command
  // line.
  if (argc >= 2 && std::string(argv[1]) == "--battery") {
    RunBattery();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
