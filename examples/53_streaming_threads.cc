// A run of any length on threads with constant memory: every worker feeds its
// consecutive share of one seeded run into a streaming tester that knows the
// global id of its first event; the testers merge in any order into exactly
// the state of one tester fed the whole run (the packed bytes are compared).
// The event count and the number of threads are the optional arguments
// (default 400000 and 4).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "KxStreamingConvergenceTester.hh"
#include "ScoreStream.hh"

int main(int argc, char** argv) {
  const std::uint64_t seed = 53;
  const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 400000;
  const int workers = argc > 2 ? std::atoi(argv[2]) : 4;
  const KxTesterClock clock = KxTesterClock::EventCount;

  std::vector<std::unique_ptr<KxStreamingConvergenceTester>> testers;
  for (int w = 0; w < workers; ++w)
    testers.push_back(std::make_unique<KxStreamingConvergenceTester>(
        clock, std::int64_t(scorestream::Begin(n, w, workers))));
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      KxStreamingConvergenceTester& t = *testers[std::size_t(w)];
      for (std::uint64_t i = scorestream::Begin(n, w, workers);
           i < scorestream::Begin(n, w + 1, workers); ++i)
        t.AddScore(scorestream::Score(seed, i));
    });
  for (std::thread& t : threads) t.join();

  // Merge from the last worker down: any order gives the same state.
  KxStreamingConvergenceTester run(clock);
  for (int w = workers; w-- > 0;) run.Merge(*testers[std::size_t(w)]);

  std::printf("%llu events on %d threads, %zu bytes of state per tester\n",
              static_cast<unsigned long long>(run.GetEventCount()), workers, run.GetStateSize());
  std::cout.precision(6);
  run.ShowResult(std::cout);

  KxStreamingConvergenceTester single(clock);
  for (std::uint64_t i = 0; i < n; ++i) single.AddScore(scorestream::Score(seed, i));
  const bool same = run.Pack() == single.Pack();
  std::printf("%d threads merged vs one tester: packed state %s\n", workers,
              same ? "identical" : "DIFFERENT");
  return same ? 0 : 1;
}
