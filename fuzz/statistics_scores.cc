// The weighted accumulator and the convergence tester on arbitrary streams
// of scores and weights (NaN, infinities, negative and zero values), long
// runs of repeated scores to pass the tail-fit threshold, and every
// operation, the reports included; reports and notices go to null buffers.
#include <cmath>
#include <limits>
#include <ostream>

#include "FuzzSupport.hh"
#include "KxConvergenceTester.hh"
#include "KxStatDouble.hh"

using kxfuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  KxStatDouble stat;
  KxConvergenceTester tester(KxTesterClock::EventCount);  // reproducible figures
  // With positive finite weights and bounded finite samples the mean lies
  // within the samples' range (up to rounding).
  bool wellFormed = true;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  while (!in.Empty()) {
    const int op = in.Int(0, 8);
    const double x = in.Double();
    switch (op) {
      case 0: {
        const double w = in.Double();
        stat.fill(x, w);
        // Products that neither overflow nor underflow.
        const double ax = std::fabs(x);
        if (!(w > 1e-100 && w < 1e100 && (ax == 0.0 || (ax > 1e-100 && ax < 1e100))))
          wellFormed = false;
        lo = std::fmin(lo, x);
        hi = std::fmax(hi, x);
        break;
      }
      case 1:
        stat.scale(x);
        wellFormed = false;
        break;
      case 2:
        (void)stat.rms(x, in.Double(), in.Double(), in.Take<int>());
        (void)stat.rms(x, in.Take<int>());
        (void)stat.mean(x);
        break;
      case 3: {
        // A run of the same score, long enough to reach a tail fit.
        const int repeat = in.Int(1, 700);
        for (int i = 0; i < repeat; ++i) tester.AddScore(x);
        break;
      }
      case 4:
        tester.calStat();
        break;
      case 6: {
        static kxfuzz::NullBuffer null;
        std::ostream out(&null);
        tester.ShowResult(out);
        tester.ShowHistory(out);
        const int passed = tester.GetChecksPassed();
        Check(passed >= 0 && passed <= 8, "checks passed in [0, 8]", passed, 8);
        int counted = 0;
        for (int i = 0; i < tester.GetCheckCount(); ++i)
          if (tester.GetCheck(i).passed && i < 8) ++counted;
        Check(counted == passed, "per-check verdicts add up to the pass count", counted, passed);
        (void)tester.GetSlope();
        (void)tester.GetAffectedFOM();
        break;
      }
      case 5:
        stat.reset();
        wellFormed = true;
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        break;
      default:
        tester.AddScore(x);
        break;
    }
    const double mean = stat.mean();
    if (wellFormed && lo <= hi) {
      const double slack = 1e-12 * (std::fabs(lo) + std::fabs(hi));
      Check(mean >= lo - slack && mean <= hi + slack, "mean within the samples", mean, lo);
    }
    (void)stat.rms();
  }
  tester.calStat();
  const double slope = tester.GetSlope();
  Check(std::isnan(slope) || (slope >= 0.0 && slope <= 10.0), "slope in [0, 10]", slope, 10.0);
  return 0;
}
