// Statistics: a weighted accumulator of a Monte Carlo tally, and the
// convergence tester fed one score per event.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "KxConvergenceTester.hh"
#include "KxIos.hh"
#include "KxStatDouble.hh"

namespace {

// Uniform numbers in [0, 1) from a 64-bit linear congruential generator.
std::uint64_t gState = 2026;
double Uniform() {
  gState = gState * 6364136223846793005u + 1442695040888963407u;
  return double(gState >> 11) * 0x1.0p-53;
}

}  // namespace

int main() {
  // Hit or miss: a point of the unit square scores 1 inside the quarter disc.
  const int events = 100000;
  KxStatDouble tally;
  KxConvergenceTester tester;
  for (int i = 0; i < events; ++i) {
    const double x = Uniform();
    const double y = Uniform();
    const double score = x * x + y * y < 1.0 ? 1.0 : 0.0;
    tally.fill(score, 1.0);
    tester.AddScore(score);
  }
  tally.scale(4.0);  // the fraction of hits estimates pi / 4
  std::printf("pi from %d points: %.5f +- %.5f (exact %.5f)\n", events, tally.mean(), tally.rms(),
              M_PI);
  std::printf("  rms is the spread of the scores over sqrt(n - 1): the error of the mean\n");

  // A non-positive weight is accumulated all the same, with a notice.
  std::printf("a zero weight is counted and noted on Kxcout:\n  ");
  std::fflush(stdout);
  tally.fill(1.0, 0.0);

  // calStat computes the tester's figures (mean, r, VOV, FOM, SHIFT and the
  // effect of the largest score) from all scores so far; below 500 non-zero
  // scores it notes that the tail of the score distribution cannot be fitted.
  tester.calStat();
  KxConvergenceTester few;
  for (int i = 0; i < 10; ++i) few.AddScore(i % 2 ? 1.0 : 0.0);
  std::printf("a tester with 5 non-zero scores:\n  ");
  std::fflush(stdout);
  few.calStat();
  return 0;
}
