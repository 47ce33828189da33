// Scaling out on threads: four workers score consecutive shares of one seeded
// run on their own testers; merged in order they give the tester of the whole
// run, figure for figure (only the CPU times differ).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "KxConvergenceTester.hh"
#include "ScoreStream.hh"

int main() {
  const std::uint64_t seed = 52;
  const std::uint64_t n = 100000;
  const int workers = 4;

  std::vector<std::unique_ptr<KxConvergenceTester>> testers;
  for (int w = 0; w < workers; ++w) testers.push_back(std::make_unique<KxConvergenceTester>());
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      KxConvergenceTester& t = *testers[std::size_t(w)];
      for (std::uint64_t i = scorestream::Begin(n, w, workers);
           i < scorestream::Begin(n, w + 1, workers); ++i)
        t.AddScore(scorestream::Score(seed, i));
    });
  for (std::thread& t : threads) t.join();

  KxConvergenceTester run;
  for (const auto& t : testers) run.Merge(*t);

  KxConvergenceTester single;
  for (std::uint64_t i = 0; i < n; ++i) single.AddScore(scorestream::Score(seed, i));

  std::cout.precision(6);
  run.ShowResult(std::cout);
  const bool same = run.GetMean() == single.GetMean() && run.GetR() == single.GetR() &&
                    run.GetVOV() == single.GetVOV() && run.GetShift() == single.GetShift() &&
                    run.GetSlope() == single.GetSlope() &&
                    run.GetLargestScoreEvent() == single.GetLargestScoreEvent();
  std::printf("%d threads merged vs one tester: mean, R, VOV, SHIFT, slope, largest event %s\n",
              workers, same ? "identical" : "DIFFERENT");
  return same ? 0 : 1;
}
