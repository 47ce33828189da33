// The adaptive Gauss-Kronrod integrator against GSL's QAGS (QAGP given the
// break point) on a random battery: normal peaks, steps, |x - c|^p and
// log|x - c| at random places c on [0, 1], each integrated with and without
// c as a break point, at relative tolerances 1e-4 ... 1e-12. References from
// tools/adaptive_random_battery.py (mpmath closed forms).
//
// "Dishonest": converged with a true error above the reported error;
// "blind": of those, the ones with value 0, a peak that no sample saw.
//
//   bench_integration_random            the tables of bench/README.md
//   bench_integration_random --list     also every dishonest pair
//   bench_integration_random --rule=61  Kx with 30/61 pairs (15, 21, 31, 41,
//                                       51 or 61; default 15)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "KxAdaptiveIntegration.hh"
#include "KxException.hh"
#include "integration_common.hh"
#include "integration_random_battery.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#endif

namespace {

long gCalls = 0;

double Sample(const KxRandomCase& k, double x) {
  ++gCalls;
  switch (k.kind) {
    case KxRandomKind::Peak: {
      const double z = (x - k.c) / k.p;
      return std::exp(-0.5 * z * z) / (k.p * std::sqrt(2.0 * M_PI));
    }
    case KxRandomKind::Step:
      return x >= k.c ? std::exp(x) : 0.0;
    case KxRandomKind::Power:
      return std::pow(std::fabs(x - k.c), k.p);
    case KxRandomKind::Log:
      break;
  }
  return std::log(std::fabs(x - k.c));
}

const char* const kKindNames[] = {"peak", "step", "power", "log"};

using kxbench::Run;

constexpr int kMaxCalls = 100000;
KxKronrodRule gRule = KxKronrodRule::GK15;

Run Kx(const KxRandomCase& k, double tol, bool breaks) {
  KxAdaptiveIntegration integration(0.0, tol, kMaxCalls, gRule);
  auto f = [&k](double x) { return Sample(k, x); };
  gCalls = 0;
  const KxIntegrationResult r =
      breaks ? integration.Integrate(f, 0.0, 1.0, &k.c, 1) : integration.Integrate(f, 0.0, 1.0);
  return {r.value, r.error, gCalls, r.status == KxIntegrationStatus::Converged};
}

#ifdef KX_HAVE_GSL
double GslAdapter(double x, void* k) {
  return Sample(*static_cast<const KxRandomCase*>(k), x);
}

// QAGS, or QAGP given the break point, with at most 2000 pieces.
Run Gsl(const KxRandomCase& k, double tol, bool breaks) {
  static gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
  gsl_function F{&GslAdapter, const_cast<KxRandomCase*>(&k)};
  double value = 0.0, error = 0.0;
  gCalls = 0;
  double pts[3] = {0.0, k.c, 1.0};
  const int status = breaks ? gsl_integration_qagp(&F, pts, 3, 0.0, tol, 2000, w, &value, &error)
                            : gsl_integration_qags(&F, 0.0, 1.0, 0.0, tol, 2000, w, &value, &error);
  return {value, error, gCalls, status == GSL_SUCCESS};
}
#endif

struct Tally {
  int pairs = 0, converged = 0, dishonest = 0;
  int blind = 0;              // of the dishonest, those with value 0: no sample saw the peak
  std::vector<double> calls;  // of the converged pairs
};

// Dishonest: converged with a true error above the reported error.
bool Score(Tally& t, const Run& r, const KxRandomCase& k) {
  ++t.pairs;
  if (!r.converged) return false;
  ++t.converged;
  t.calls.push_back(double(r.calls));
  const bool bad = !(std::fabs(r.value - k.value) <= r.error);
  if (bad) ++t.dishonest;
  if (bad && r.value == 0.0) ++t.blind;
  return bad;
}

using kxbench::Median;

const double kTolerances[] = {1e-4, 1e-6, 1e-8, 1e-10, 1e-12};

struct Row {
  Tally kx, gsl;
  std::vector<double> ratio;  // Kx calls / GSL calls, pairs both converged on
};

void PrintRow(const char* name, const Row& r) {
  std::printf("| %s | %d | %d | %d (%d) | %d | %d (%d) | %.3f | %.0f | %.0f |\n", name, r.kx.pairs,
              r.kx.converged, r.kx.dishonest, r.kx.blind, r.gsl.converged, r.gsl.dishonest,
              r.gsl.blind, Median(r.ratio), Median(r.kx.calls), Median(r.gsl.calls));
}

void RunBattery(bool list) {
  KxExceptionHandler previous =
      KxSetExceptionHandler([](const char*, const char*, KxExceptionSeverity, const char*) {});
#ifdef KX_HAVE_GSL
  gsl_set_error_handler_off();
#endif
  // Rows: by kind and break point, then all.
  Row rows[4][2], all;
  for (const KxRandomCase& k : kRandomCases)
    for (int breaks = 0; breaks < 2; ++breaks)
      for (double tol : kTolerances) {
        Row& row = rows[int(k.kind)][breaks];
        const Run r = Kx(k, tol, breaks != 0);
        const bool bad = Score(row.kx, r, k);
        Score(all.kx, r, k);
        if (bad && list)
          std::printf("Kx dishonest: %s c=%.17g p=%.17g%s tol %.0e: true %.3e estimate %.3e\n",
                      kKindNames[int(k.kind)], k.c, k.p, breaks ? " (break point)" : "", tol,
                      std::fabs(r.value - k.value), r.error);
#ifdef KX_HAVE_GSL
        const Run g = Gsl(k, tol, breaks != 0);
        Score(row.gsl, g, k);
        Score(all.gsl, g, k);
        if (r.converged && g.converged) {
          row.ratio.push_back(double(r.calls) / double(g.calls));
          all.ratio.push_back(double(r.calls) / double(g.calls));
        }
#endif
      }
  KxSetExceptionHandler(previous);
  std::printf(
      "| cases | pairs | Kx converged | Kx dishonest (blind) | GSL converged | GSL dishonest "
      "(blind) | median calls Kx/GSL | Kx median calls | GSL median calls |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int kind = 0; kind < 4; ++kind)
    for (int breaks = 0; breaks < 2; ++breaks) {
      const std::string name =
          std::string(kKindNames[kind]) + (breaks ? ", break point" : ", no break point");
      PrintRow(name.c_str(), rows[kind][breaks]);
    }
  PrintRow("all", all);
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (std::strncmp(argv[i], "--rule=", 7) == 0) {
      const int points = std::atoi(argv[i] + 7);
      const int known[] = {15, 21, 31, 41, 51, 61};
      const int* at = std::find(std::begin(known), std::end(known), points);
      if (at == std::end(known)) {
        std::fprintf(stderr, "unknown rule %s\n", argv[i] + 7);
        return 1;
      }
      gRule = KxKronrodRule(at - known);
    }
  }
  RunBattery(list);
  return 0;
}
