// Scaling out on threads: four workers take batches of one seeded run in
// turn, each batch scored on a tester made on the worker's thread and timed
// by that thread's CPU time; merged in batch order the testers give the
// tester of the whole run, figure for figure (only the times differ), with a
// figure of merit that counts each event's time once.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "KxConvergenceTester.hh"
#include "ScoreStream.hh"

namespace {

// The rest of an event's simulation: a fixed amount of arithmetic, so that
// events take about the same CPU time (about 2 us).
double Transport(std::uint64_t i) {
  double x = double(i % 97) + 0.5;
  for (int step = 0; step < 400; ++step) x = std::sqrt(x + 1.0) * 1.0001;
  return x;
}

}  // namespace

int main() {
  const std::uint64_t seed = 52;
  const std::uint64_t n = 100000;
  const int workers = 4;
  const int batches = 200;  // of 500 events; worker w takes w, w + 4, w + 8, ...

  // One tester per batch, made on the thread that feeds it and moved into
  // place. ThreadCpu counts only that thread's CPU time: the process clock
  // would also count the other workers' and make the FOM about 4 times too
  // small. Taking batches in turn spreads any difference in the threads'
  // speeds evenly over the run.
  std::vector<KxConvergenceTester> testers;
  for (int b = 0; b < batches; ++b) testers.emplace_back(KxTesterClock::EventCount);
  std::vector<double> sink(std::size_t(workers), 0.0);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      for (int b = w; b < batches; b += workers) {
        KxConvergenceTester t(KxTesterClock::ThreadCpu);
        for (std::uint64_t i = scorestream::Begin(n, b, batches);
             i < scorestream::Begin(n, b + 1, batches); ++i) {
          sink[std::size_t(w)] += Transport(i);
          t.AddScore(scorestream::Score(seed, i));
        }
        testers[std::size_t(b)] = std::move(t);
      }
    });
  for (std::thread& t : threads) t.join();

  KxConvergenceTester run(KxTesterClock::ThreadCpu);  // merges only its own clock
  for (const KxConvergenceTester& t : testers) run.Merge(t);

  KxConvergenceTester single(KxTesterClock::ThreadCpu);
  double alone = 0.0;
  for (std::uint64_t i = 0; i < n; ++i) {
    alone += Transport(i);
    single.AddScore(scorestream::Score(seed, i));
  }

  std::cout.precision(6);
  run.ShowResult(std::cout);
  const KxConvergenceCheck fom = run.GetCheck(6);
  std::printf("check %s: %s (t = %.3f, limit %.3f); FOM %.4g merged, %.4g on one thread\n",
              fom.name, fom.passed ? "passed" : "failed", fom.value, fom.threshold, run.GetFOM(),
              single.GetFOM());
  const bool same = run.GetMean() == single.GetMean() && run.GetR() == single.GetR() &&
                    run.GetVOV() == single.GetVOV() && run.GetShift() == single.GetShift() &&
                    run.GetSlope() == single.GetSlope() &&
                    run.GetLargestScoreEvent() == single.GetLargestScoreEvent();
  std::printf(
      "%d threads, %d batches merged vs one tester: mean, R, VOV, SHIFT, slope, largest "
      "event %s\n",
      workers, batches, same ? "identical" : "DIFFERENT");
  std::printf("(transport checksum %.6g)\n", alone + sink[0] + sink[1] + sink[2] + sink[3]);
  return same ? 0 : 1;
}
