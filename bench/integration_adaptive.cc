// The adaptive Gauss-Kronrod integrator against GSL's QAGS family (QAGIU,
// QAGIL, QAGI on infinite ranges, QAGP with break points) and Boost's
// gauss_kronrod, on a battery of integrands with known values.
//
//   bench_integration_adaptive --battery      tables of bench/README.md
//   bench_integration_adaptive --plot FILE    calls against achieved error (docs/)
//   bench_integration_adaptive [benchmark flags]   time per integrand call
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include <boost/math/quadrature/gauss_kronrod.hpp>
#endif

namespace {

// Runs integrands with known integrals through the Kx adaptive integrator and, where they are
// built in, GSL and Boost, and sets calls spent against error achieved. Battery() makes the table;
// Kx, Gsl and Boost each integrate one case and return a Run; Score folds Runs into a Tally; main
// chooses between printed tables, plot data and timing loops. The integrands count their own calls
// in gCalls, one plain global for the whole file, so it is zeroed just before an integration and
// read just after, on a single thread.
long gCalls = 0;
using Fn = double (*)(double);

// The sech peaks case reaches 1000 * (0 - 0.6) = -600, where cosh is about 1.9e260 and still
// finite; the sixth power of the inverse then underflows to zero.
double Sech(double x) {
  return 1.0 / std::cosh(x);
}

// One integrand with its range. The name is also a key: FillReferences, Plot and Timed find a case
// by comparing it with strcmp, so renaming a case means changing those places too. Infinite a or b
// selects the infinite-range routines in Gsl.
struct Case {
  const char* name;
  Fn f;
  double a;
  double b;
  // Kept in ascending order strictly between a and b, because Gsl puts the two ends around them
  // and hands the list to QAGP as it stands.
  std::vector<double> points;  // where it is not smooth (used only by the break-point table)
  double exact;
};

// The unary plus turns the captureless lambda into a plain function pointer, which is what Fn
// holds. The expression must call its variable x, and a comma outside parentheses would split it
// into two macro arguments.
#define KX_F(expr)          \
  +[](double x) -> double { \
    ++gCalls;               \
    return (expr);          \
  }
const double kPi = M_PI;
const double kInf = INFINITY;

// Builds a new table at each call, so a caller that hands out references has to keep its own copy.
// The overload taking a bool is the one that runs and prints the table. Rows with an empty points
// list take part only in the run without break points.
std::vector<Case> Battery() {
  std::vector<Case> c = {
      {"exp", KX_F(std::exp(x)), 0, 1, {}, 0},
      {"step0.3", KX_F(x >= 0.3 ? 1.0 : 0.0), 0, 1, {0.3}, 0},
      {"sqrt", KX_F(std::sqrt(x)), 0, 1, {}, 0},
      {"cosh-cos", KX_F(23.0 / 25.0 * std::cosh(x) - std::cos(x)), -1, 1, {}, 0},
      {"quartic", KX_F(1.0 / (x * x * x * x + x * x + 0.9)), -1, 1, {}, 0},
      {"x^1.5", KX_F(std::sqrt(x * x * x)), 0, 1, {}, 0},
      {"x^-0.5", KX_F(1.0 / std::sqrt(x)), 0, 1, {}, 0},
      {"1/(1+x^4)", KX_F(1.0 / (1.0 + x * x * x * x)), 0, 1, {}, 0},
      {"2/(2+sin)", KX_F(2.0 / (2.0 + std::sin(10.0 * kPi * x))), 0, 1, {}, 0},
      {"1/(1+x)", KX_F(1.0 / (1.0 + x)), 0, 1, {}, 0},
      {"1/(1+e^x)", KX_F(1.0 / (1.0 + std::exp(x))), 0, 1, {}, 0},
      {"x/(e^x-1)", KX_F(x / std::expm1(x)), 0, 1, {}, 0},
      {"sin100", KX_F(std::sin(100.0 * kPi * x) / (kPi * x)), 0.1, 1, {}, 0},
      {"gauss50", KX_F(std::sqrt(50.0) * std::exp(-50.0 * kPi * x * x)), 0, 10, {}, 0},
      {"25e^-25x", KX_F(25.0 * std::exp(-25.0 * x)), 0, 10, {}, 0},
      {"lorentz50", KX_F(50.0 / (kPi * (2500.0 * x * x + 1.0))), 0, 10, {}, 0},
      {"sinc^2",
       KX_F(50.0 * std::pow(std::sin(50.0 * kPi * x) / (50.0 * kPi * x), 2)),
       0.01,
       1,
       {},
       0},
      {"cos(trig)",
       KX_F(std::cos(std::cos(x) + 3 * std::sin(x) + 2 * std::cos(2 * x) + 3 * std::sin(2 * x) +
                     3 * std::cos(3 * x))),
       0,
       kPi,
       {},
       0},
      {"log", KX_F(std::log(x)), 0, 1, {}, 0},
      {"1/(x^2+1.005)", KX_F(1.0 / (x * x + 1.005)), -1, 1, {}, 0},
      {"sech peaks",
       KX_F(std::pow(Sech(10 * (x - 0.2)), 2) + std::pow(Sech(100 * (x - 0.4)), 4) +
            std::pow(Sech(1000 * (x - 0.6)), 6)),
       0,
       1,
       {0.2, 0.4, 0.6},
       0},
      {"kink", KX_F(std::fabs(x - 1.0 / kPi)), -1, 1, {1.0 / kPi}, 0},
      {"jump e^x", KX_F(x < 1.0 / M_E ? 0.0 : std::exp(x)), 0, 1, {1.0 / M_E}, 0},
      {"gauss200", KX_F(std::exp(-200.0 * (x - 0.4) * (x - 0.4))), 0, 1, {0.4}, 0},
      {"lorentz230",
       KX_F(1.0 / (1.0 + (230.0 * x - 30.0) * (230.0 * x - 30.0))),
       0,
       1,
       {30.0 / 230.0},
       0},
      {"x^-0.9 log(1/x)", KX_F(std::pow(x, -0.9) * std::log(1.0 / x)), 0, 1, {}, 0},
      {"x^-0.5 log(1/x)", KX_F(std::log(1.0 / x) / std::sqrt(x)), 0, 1, {}, 0},
      {"x^0.5 log(1/x)", KX_F(std::sqrt(x) * std::log(1.0 / x)), 0, 1, {}, 0},
      {"x^2 log(1/x)", KX_F(x * x * std::log(1.0 / x)), 0, 1, {}, 0},
      {"peak 4^-0", KX_F(1.0 / ((x - kPi / 4) * (x - kPi / 4) + 1.0)), 0, 1, {kPi / 4}, 0},
      {"peak 4^-2",
       KX_F(1.0 / 16.0 / ((x - kPi / 4) * (x - kPi / 4) + 1.0 / 256.0)),
       0,
       1,
       {kPi / 4},
       0},
      {"peak 4^-5",
       KX_F(std::pow(4.0, -5) / ((x - kPi / 4) * (x - kPi / 4) + std::pow(16.0, -5))),
       0,
       1,
       {kPi / 4},
       0},
      {"cos(2^0 sin x)", KX_F(std::cos(std::sin(x))), 0, kPi, {kPi / 2}, 0},
      {"cos(2^3 sin x)", KX_F(std::cos(8.0 * std::sin(x))), 0, kPi, {kPi / 2}, 0},
      {"cos(2^6 sin x)", KX_F(std::cos(64.0 * std::sin(x))), 0, kPi, {kPi / 2}, 0},
      {"abs(x-1/3)^-0.5", KX_F(1.0 / std::sqrt(std::fabs(x - 1.0 / 3.0))), 0, 1, {1.0 / 3.0}, 0},
      {"e^-x [0,inf)", KX_F(std::exp(-x)), 0, kInf, {}, 0},
      {"log/(1+100x^2) [0,inf)", KX_F(std::log(x) / (1.0 + 100.0 * x * x)), 0, kInf, {0.1}, 0},
      {"1/(sqrt x (1+x)) [0,inf)", KX_F(1.0 / (std::sqrt(x) * (1.0 + x))), 0, kInf, {1.0}, 0},
      {"e^-x^2 (-inf,inf)", KX_F(std::exp(-x * x)), -kInf, kInf, {0.0}, 0},
      {"1/(1+x^2) (-inf,inf)", KX_F(1.0 / (1.0 + x * x)), -kInf, kInf, {0.0}, 0},
      {"1/x^2 [1,inf)", KX_F(1.0 / (x * x)), 1, kInf, {}, 0},
      {"e^x (-inf,0]", KX_F(std::exp(x)), -kInf, 0, {}, 0},
      {"x^2 e^-x [0,inf)", KX_F(x * x * std::exp(-x)), 0, kInf, {}, 0},
      {"e^-x cos x [0,inf)", KX_F(std::exp(-x) * std::cos(x)), 0, kInf, {}, 0},
  };
  // Overwrites exact in each row with the reference of the same name, and ends the program if a
  // name has none, so a new row needs its reference first.
  kxbench::FillReferences(c, kBatteryReferences);
  return c;
}

using kxbench::Run;

constexpr int kMaxCalls = 100000;

// Integrates one case with the Kx integrator, giving 0.0 and tol in the order GSL takes its
// absolute and relative tolerances. With breaks set, the overload taking c.points is used;
// Battery(bool) has by then skipped the cases without points.
Run Kx(const Case& c, double tol, bool breaks, KxKronrodRule rule = KxKronrodRule::GK15) {
  KxAdaptiveIntegration integration(0.0, tol, kMaxCalls, rule);
  gCalls = 0;
  const KxIntegrationResult r = breaks ? integration.Integrate(c.f, c.a, c.b, c.points)
                                       : integration.Integrate(c.f, c.a, c.b);
  // The count comes from the integrand itself and not from the integrator's result, so Kx, GSL and
  // Boost are measured in the same way.
  return {r.value, r.error, gCalls, r.status == KxIntegrationStatus::Converged};
}

#ifdef KX_HAVE_GSL
// The void pointer carries the address of a Fn variable, not the function pointer itself, since
// converting a function pointer to void* is only conditionally supported in C++.
double GslAdapter(double x, void* f) {
  return (*static_cast<Fn*>(f))(x);
}

// QAGS on finite ranges (QAGP given break points), QAGIU / QAGIL / QAGI on infinite ones,
// with at most 2000 pieces (about the calls of kMaxCalls).
Run Gsl(const Case& c, double tol, bool breaks) {
  // Allocated on the first call and reused by later ones. The limit of 2000 passed below may not
  // exceed this size. Each bisection evaluates two new pieces, so 2000 pieces take at most 3999
  // applications of the 21-point rule, about 84000 calls.
  static gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
  // A local copy is needed because c is const and its member's address would not convert to void*.
  // F keeps the address of f, so f has to live until the integration returns.
  Fn f = c.f;
  gsl_function F{&GslAdapter, &f};
  double value = 0.0, error = 0.0;
  int status = 0;
  gCalls = 0;
  // The infinite ranges are tested before breaks, so break points play no part there: e^-x^2 with
  // its point 0 goes to QAGI in both tables.
  if (std::isinf(c.a) && std::isinf(c.b)) {
    status = gsl_integration_qagi(&F, 0.0, tol, 2000, w, &value, &error);
  } else if (std::isinf(c.b)) {
    status = gsl_integration_qagiu(&F, c.a, 0.0, tol, 2000, w, &value, &error);
  } else if (std::isinf(c.a)) {
    status = gsl_integration_qagil(&F, c.b, 0.0, tol, 2000, w, &value, &error);
  } else if (breaks) {
    // QAGP expects the ends of the range in the list and in the count. The sech peaks case gives
    // 0, 0.2, 0.4, 0.6, 1: five points, hence four starting pieces.
    std::vector<double> pts{c.a};
    pts.insert(pts.end(), c.points.begin(), c.points.end());
    pts.push_back(c.b);
    status = gsl_integration_qagp(&F, pts.data(), pts.size(), 0.0, tol, 2000, w, &value, &error);
  } else {
    status = gsl_integration_qags(&F, c.a, c.b, 0.0, tol, 2000, w, &value, &error);
  }
  // A failed status only clears the converged flag; value and error are kept, so the table can
  // still show how close the run came.
  return {value, error, gCalls, status == GSL_SUCCESS};
}
#endif

#ifdef KX_HAVE_BOOST
// Boost's adaptive 15-point Gauss-Kronrod with its default depth; it has no
// status, so "converged" is its own test, error <= tol * L1.
Run Boost(const Case& c, double tol) {
  double error = 0.0, l1 = 0.0;
  gCalls = 0;
  double value = NAN;
  try {
    value = boost::math::quadrature::gauss_kronrod<double, 15>::integrate(c.f, c.a, c.b, 15, tol,
                                                                          &error, &l1);
  } catch (...) {
    // An exception turns into a run that did not converge, with the calls made so far, and the
    // battery goes on with the next pair.
    return {NAN, NAN, gCalls, false};
  }
  // L1 is the integral of |f|, so where f changes sign this test is looser than the tol * |value|
  // that Score asks for. Such a run can count as converged and still not as honest.
  return {value, error, gCalls, std::isfinite(value) && error <= tol * l1};
}
#endif

// Relative tolerances. QAGS refuses a relative tolerance below 50 machine epsilons, about 1.1e-14,
// when the absolute one is zero; 1e-13 stays above that.
const double kTolerances[] = {1e-3, 1e-6, 1e-10, 1e-13};

// Counts for one method, where a pair is one case at one tolerance. Score keeps honest <=
// converged <= pairs, and dishonest holds one line for each converged run that was not honest.
struct Tally {
  int pairs = 0, converged = 0, honest = 0, underestimated10 = 0;
  std::vector<std::string> dishonest;
};

// Converged and honest: true error <= estimate <= requested tolerance.
void Score(Tally& t, const Run& r, const Case& c, double tol) {
  ++t.pairs;
  // A run that admits failure counts as a pair and nothing more; honesty is judged only on runs
  // that claim success.
  if (!r.converged) return;
  ++t.converged;
  const double trueError = std::fabs(r.value - c.exact);
  // With tol 1e-6, value 2 and estimate 1e-6, a true error of 3e-7 is honest, as 3e-7 <= 1e-6 <=
  // 2e-6. A true error of 2e-6 is not, and one of 1.2e-5 also adds to underestimated10. A NaN
  // fails the comparisons and lands in the else branch.
  if (trueError <= r.error && r.error <= tol * std::fabs(r.value)) {
    ++t.honest;
  } else {
    char line[200];
    std::snprintf(line, sizeof line, "%s at %.0e: true %.2e, estimate %.2e", c.name, tol, trueError,
                  r.error);
    t.dishonest.push_back(line);
  }
  if (trueError > 10.0 * r.error) ++t.underestimated10;
}

// The percentage is taken of the converged runs, not of all pairs, and is printed as 0 when none
// converged.
void PrintTally(const char* who, const Tally& t) {
  std::printf("| %s | %d | %d | %d (%.1f %%) | %d |\n", who, t.pairs, t.converged, t.honest,
              t.converged ? 100.0 * t.honest / t.converged : 0.0, t.underestimated10);
}

using kxbench::Median;

// Runs each case at each tolerance, prints a row per pair, then the tallies and call ratios. With
// breaks set it keeps to the cases that have points and leaves Boost out.
void Battery(bool breaks) {
  const std::vector<Case> cases = Battery();
  int reports = 0;
  // The handler holds a reference to the local counter, so the previous handler must be put back
  // before this function returns.
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
#ifdef KX_HAVE_GSL
  // GSL's default handler aborts the program on an error; with it off, the routines return a
  // status that Gsl can turn into the converged flag.
  gsl_set_error_handler_off();
#endif
  Tally kx, kx21, gsl, boost;
  std::vector<double> ratio, ratioBoost;
  double worst = 0.0;
  std::string worstName;
  std::printf(
      "| integrand | tol | Kx calls | Kx true err | Kx estimate | QAGS calls | QAGS true err "
      "| Boost calls | Boost true err |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    if (breaks && c.points.empty()) continue;
    for (double tol : kTolerances) {
      const Run r = Kx(c, tol, breaks);
      Score(kx, r, c, tol);
      // The 10/21 rule is only tallied: it has no column in the rows and no part in the ratios.
      Score(kx21, Kx(c, tol, breaks, KxKronrodRule::GK21), c, tol);
      char gs[64] = "-", bs[64] = "-";
#ifdef KX_HAVE_GSL
      const Run g = Gsl(c, tol, breaks);
      Score(gsl, g, c, tol);
      // Fills two table cells at once, calls and true error; the bar inside the format is the
      // border between them.
      std::snprintf(gs, sizeof gs, "%ld%s | %.1e", g.calls, g.converged ? "" : "*",
                    std::fabs(g.value - c.exact));
      // Ratios use only pairs where both converged, since the calls of a run that gave up say
      // nothing about the cost of an answer. 315 Kx calls against 420 for GSL give 0.75, so values
      // below 1 favour Kx.
      if (r.converged && g.converged) {
        const double q = double(r.calls) / double(g.calls);
        ratio.push_back(q);
        if (q > worst) {
          worst = q;
          char at[32];
          std::snprintf(at, sizeof at, " at %.0e", tol);
          worstName = std::string(c.name) + at;
        }
      }
#endif
#ifdef KX_HAVE_BOOST
      // The Boost call used here takes no break points, so it would only repeat the figures of the
      // first table.
      if (!breaks) {
        const Run o = Boost(c, tol);
        Score(boost, o, c, tol);
        std::snprintf(bs, sizeof bs, "%ld%s | %.1e", o.calls, o.converged ? "" : "*",
                      std::fabs(o.value - c.exact));
        if (r.converged && o.converged) ratioBoost.push_back(double(r.calls) / double(o.calls));
      }
#endif
      std::printf("| %s | %.0e | %ld%s | %.1e | %.1e | %s | %s |\n", c.name, tol, r.calls,
                  r.converged ? "" : "*", std::fabs(r.value - c.exact), r.error, gs, bs);
    }
  }
  KxSetExceptionHandler(previous);
  std::printf(
      "\n(* not converged)\n\n| method | pairs | converged | honest | true error > 10x "
      "estimate |\n|---|---|---|---|---|\n");
  PrintTally("Kx 7/15", kx);
  PrintTally("Kx 10/21", kx21);
#ifdef KX_HAVE_GSL
  PrintTally(breaks ? "GSL QAGP/QAGI*" : "GSL QAGS/QAGI*", gsl);
#endif
#ifdef KX_HAVE_BOOST
  if (!breaks) PrintTally("Boost gauss_kronrod 15", boost);
#endif
  std::printf("\nKx reports: %d\n", reports);
  std::printf("Call ratio Kx / GSL on %zu pairs both converged: median %.3f, worst %.2f (%s)\n",
              ratio.size(), Median(ratio), worst, worstName.c_str());
  {
    // Comparing with 1.0 exactly is sound: two equal counts divide to exactly 1. The pairs that
    // needed more calls are what remains after the other two groups.
    size_t fewer = 0, same = 0;
    for (double q : ratio) {
      fewer += q < 1.0;
      same += q == 1.0;
    }
    std::printf("  pairs with fewer calls than GSL: %zu, as many: %zu, more: %zu\n", fewer, same,
                ratio.size() - fewer - same);
  }
  if (!ratioBoost.empty())
    std::printf("Call ratio Kx / Boost on %zu pairs both converged: median %.3f\n",
                ratioBoost.size(), Median(ratioBoost));
  for (const std::string& s : kx.dishonest) std::printf("Kx not honest: %s\n", s.c_str());
  for (const std::string& s : kx21.dishonest) std::printf("Kx 10/21 not honest: %s\n", s.c_str());
  for (const std::string& s : gsl.dishonest) std::printf("GSL not honest: %s\n", s.c_str());
}

// Calls against achieved error over a sweep of tolerances, for the picture.
void Plot(const char* file) {
  // Opened before any integration, so a bad path ends the program at once.
  std::FILE* out = std::fopen(file, "w");
  if (!out) {
    std::perror(file);
    std::exit(1);
  }
  KxExceptionHandler previous =
      KxSetExceptionHandler([](const char*, const char*, KxExceptionSeverity, const char*) {});
#ifdef KX_HAVE_GSL
  gsl_set_error_handler_off();
#endif
  // Each name has to be spelled as in Battery(), because the case found by the search is used
  // straight away.
  const char* names[] = {"x^-0.5 log(1/x)", "peak 4^-5", "cos(2^6 sin x)", "sech peaks"};
  const std::vector<Case> cases = Battery();
  for (const char* name : names) {
    const Case* c = nullptr;
    for (const Case& k : cases)
      if (std::strcmp(k.name, name) == 0) c = &k;
    std::fprintf(out,
                 "# %s\n# tol  Kx_calls Kx_err  QAGS_calls QAGS_err  Boost_calls Boost_err  "
                 "KxDE_calls KxDE_err\n",
                 name);
    for (int e = 1; e <= 14; ++e) {
      const double tol = std::pow(10.0, -e);
      const Run r = Kx(*c, tol, false);
      // A library that is not built in leaves these values, so its columns show nan errors and
      // zero calls and the column layout stays the same.
      Run g{NAN, NAN, 0, false}, o{NAN, NAN, 0, false};
#ifdef KX_HAVE_GSL
      g = Gsl(*c, tol, false);
#endif
#ifdef KX_HAVE_BOOST
      o = Boost(*c, tol);
#endif
      auto err = [c](const Run& run) {
        // The floor keeps an exact hit off zero, so it can be drawn on a logarithmic axis: with an
        // exact value of 4 it is 4e-17. The order of the arguments matters, as std::max returns
        // its first one when that is NaN, and a missing run therefore stays nan.
        return std::max(std::fabs(run.value - c->exact), 1e-17 * std::fabs(c->exact));
      };
      const KxDoubleExponentialIntegration de(0.0, tol, kMaxCalls);
      gCalls = 0;
      const KxIntegrationResult dr = de.Integrate(c->f, c->a, c->b);
      const Run d{dr.value, dr.error, gCalls, dr.status == KxIntegrationStatus::Converged};
      std::fprintf(out, "%.0e %ld %.3e %ld %.3e %ld %.3e %ld %.3e\n", tol, r.calls, err(r), g.calls,
                   err(g), o.calls, err(o), d.calls, err(d));
    }
    // Two blank lines end a block, the separator by which gnuplot tells data sets in one file
    // apart.
    std::fprintf(out, "\n\n");
  }
  KxSetExceptionHandler(previous);
  std::fclose(out);
}

// Time per call on cheap integrands, at 1e-10.
const char* const kTimed[] = {"sqrt", "peak 4^-2", "cos(2^3 sin x)", "x^-0.5 log(1/x)"};

// Finds the case for the benchmark argument, an index into kTimed. The registrations run from 0 to
// 3 for its four names, so the list and the ranges have to change together.
const Case& Timed(const benchmark::State& state) {
  // Static, because the returned reference points into this vector and must outlive the call.
  static const std::vector<Case> cases = Battery();
  for (const Case& c : cases)
    if (std::strcmp(c.name, kTimed[state.range(0)]) == 0) return c;
  std::abort();
}

// Takes the calls summed over all iterations. The rate flag divides them by the elapsed time and
// the invert flag turns that over: 1000 iterations of 315 calls in 3.15 ms show 315 calls and 10
// ns per call.
void PerCall(benchmark::State& state, long calls, const Case& c) {
  state.SetLabel(c.name);
  state.counters["calls"] = double(calls) / double(state.iterations());
  state.counters["time_per_call"] =
      benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Kx(benchmark::State& state, KxKronrodRule rule) {
  const Case& c = Timed(state);
  // Built outside the loop, so only the integration is timed.
  KxAdaptiveIntegration integration(0.0, 1e-10, kMaxCalls, rule);
  long calls = 0;
  for (auto _ : state) {
    gCalls = 0;
    benchmark::DoNotOptimize(integration.Integrate(c.f, c.a, c.b));
    calls += gCalls;
  }
  PerCall(state, calls, c);
}
// The second argument is only turned into text for the benchmark's name, so 7 / 15 is a label and
// not a division.
BENCHMARK_CAPTURE(BM_Kx, 7 / 15, KxKronrodRule::GK15)->DenseRange(0, 3);
BENCHMARK_CAPTURE(BM_Kx, 10 / 21, KxKronrodRule::GK21)->DenseRange(0, 3);

#ifdef KX_HAVE_GSL
void BM_Qags(benchmark::State& state) {
  const Case& c = Timed(state);
  gsl_set_error_handler_off();
  // Allocated before and freed after the loop, so that the timing covers QAGS alone.
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
  Fn f = c.f;
  gsl_function F{&GslAdapter, &f};
  long calls = 0;
  double value = 0.0, error = 0.0;
  for (auto _ : state) {
    gCalls = 0;
    gsl_integration_qags(&F, c.a, c.b, 0.0, 1e-10, 2000, w, &value, &error);
    benchmark::DoNotOptimize(value);
    calls += gCalls;
  }
  gsl_integration_workspace_free(w);
  PerCall(state, calls, c);
}
BENCHMARK(BM_Qags)->DenseRange(0, 3);
#endif

}  // namespace

int main(int argc, char** argv) {
  // The two own modes are handled before the benchmark library looks at the arguments, and they
  // return without running a timing. The plot mode needs a third argument, the output file.
  if (argc >= 2 && std::strcmp(argv[1], "--battery") == 0) {
    std::printf("## Without break points\n\n");
    Battery(false);
    std::printf("\n## With break points (Kx break-point form, GSL QAGP)\n\n");
    Battery(true);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--plot") == 0) {
    Plot(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
