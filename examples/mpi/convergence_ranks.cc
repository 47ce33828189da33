// Scaling out on MPI ranks: every rank scores its consecutive share of one
// seeded run, rank 0 gathers the packed testers, merges them in rank order and
// prints the report of the whole run.
#include <mpi.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "KxConvergenceTester.hh"
#include "ScoreStream.hh"

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  int ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);

  const std::uint64_t seed = 2026;
  const std::uint64_t n = 200000;
  // EventCount: the report is the same on any number of ranks, run after run.
  KxConvergenceTester mine(KxTesterClock::EventCount);
  for (std::uint64_t i = scorestream::Begin(n, rank, ranks);
       i < scorestream::Begin(n, rank + 1, ranks); ++i)
    mine.AddScore(scorestream::Score(seed, i));
  const std::vector<unsigned char> packed = mine.Pack();

  // Sizes first, then the bytes of every rank one after the other.
  const int size = int(packed.size());
  std::vector<int> sizes(rank == 0 ? std::size_t(ranks) : 0);
  MPI_Gather(&size, 1, MPI_INT, sizes.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  std::vector<int> offsets(sizes.size());
  int total = 0;
  for (std::size_t r = 0; r < sizes.size(); ++r) {
    offsets[r] = total;
    total += sizes[r];
  }
  std::vector<unsigned char> all(static_cast<std::size_t>(total));
  MPI_Gatherv(packed.data(), size, MPI_UNSIGNED_CHAR, all.data(), sizes.data(), offsets.data(),
              MPI_UNSIGNED_CHAR, 0, MPI_COMM_WORLD);

  int status = 0;
  if (rank == 0) {
    KxConvergenceTester run(KxTesterClock::EventCount);
    for (int r = 0; r < ranks && status == 0; ++r) {
      KxConvergenceTester received;  // takes the packed clock
      if (!received.Unpack(all.data() + offsets[std::size_t(r)], std::size_t(sizes[r]))) {
        status = 1;
        break;
      }
      run.Merge(received);
    }
    std::printf("%llu events scored on %d ranks, merged in rank order\n",
                static_cast<unsigned long long>(n), ranks);
    std::cout.precision(6);
    run.ShowResult(std::cout);
    run.ShowHistory(std::cout);
  }
  MPI_Finalize();
  return status;
}
