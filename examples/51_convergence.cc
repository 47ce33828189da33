// Convergence testing: a seeded Monte Carlo loop that asks the tester after
// every batch of events whether all eight checks pass, and stops when they do.
// Prints the report, the verdict of every check and the history, and writes
// the history as a data file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "KxConvergenceTester.hh"

namespace {

// Uniform numbers in (0, 1) from a 64-bit linear congruential generator.
std::uint64_t gState = 51;
double Uniform() {
  gState = gState * 6364136223846793005u + 1442695040888963407u;
  return (double(gState >> 11) + 0.5) * 0x1.0p-53;
}

// One event: a particle reaches the detector with probability 0.3 and then
// deposits a half-normal energy (Box-Muller radius times |cos|).
double Event() {
  if (Uniform() >= 0.3) return 0.0;
  const double radius = std::sqrt(-2.0 * std::log(Uniform()));
  return radius * std::fabs(std::cos(2.0 * M_PI * Uniform()));
}

}  // namespace

int main(int argc, char** argv) {
  // The 16-point history also goes to a data file (first argument, or
  // convergence_history.dat here) for docs/plots/convergence_history.gp.
  const char* historyFile = argc > 1 ? argv[1] : "convergence_history.dat";
  const int batch = 20000;
  const int maxEvents = 2000000;
  // EventCount: every event is one unit of time, so the FOM is per event and
  // the run, its stopping point and the data file are the same every time.
  KxConvergenceTester tester(KxTesterClock::EventCount);
  int events = 0;
  int passed = 0;
  while (events < maxEvents) {
    for (int i = 0; i < batch; ++i) tester.AddScore(Event());
    events += batch;
    // Recomputes the statistics, the history and the tail fit, then runs the
    // eight checks without printing them.
    passed = tester.GetChecksPassed();
    std::printf("%7d events: %d / 8 checks, r = %.4f, slope = %g\n", events, passed, tester.GetR(),
                tester.GetSlope());
    if (passed == 8) break;
  }
  std::printf("%s after %d events: mean %.5f +- %.5f\n\n",
              passed == 8 ? "converged" : "not converged", events, tester.GetMean(),
              tester.GetMean() * tester.GetR());
  std::cout.precision(6);
  tester.ShowResult(std::cout);
  // The same verdicts as the report's lines, and two more checks.
  for (int i = 0; i < tester.GetCheckCount(); ++i) {
    const KxConvergenceCheck c = tester.GetCheck(i);
    std::printf("%-15s %s  value %-11.4g threshold %g\n", c.name, c.passed ? "pass" : "FAIL",
                c.value, c.threshold);
  }
  std::printf("\n");
  tester.ShowHistory(std::cout);
  std::ofstream history(historyFile);
  history.precision(6);
  tester.ShowHistory(history);
  std::printf("history written to %s\n", historyFile);
  return history ? 0 : 1;
}
