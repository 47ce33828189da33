// Reducing streaming testers over MPI ranks: every rank feeds its consecutive
// share of one seeded run (EventCount clock, global ids from its first event),
// and MPI_Reduce combines the packed states with a user-defined operation
// that unpacks, merges and packs. The state has a fixed size, so the reduction
// sends one element of PackedSize() bytes per rank and never gathers. Rank 0
// prints the report, which is the same, byte for byte, on any number of ranks
// (after the first line, which names the rank count).
#include <mpi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "KxStreamingConvergenceTester.hh"
#include "ScoreStream.hh"

namespace {

// inout[i] = inout[i] merged with in[i], for each packed tester of the count.
void MergePacked(void* in, void* inout, int* count, MPI_Datatype*) {
  const std::size_t size = KxStreamingConvergenceTester::PackedSize();
  auto* a = static_cast<unsigned char*>(in);
  auto* b = static_cast<unsigned char*>(inout);
  for (int i = 0; i < *count; ++i, a += size, b += size) {
    KxStreamingConvergenceTester x;
    KxStreamingConvergenceTester y;
    if (!x.Unpack(a, size) || !y.Unpack(b, size)) MPI_Abort(MPI_COMM_WORLD, 2);
    y.Merge(x);
    const std::vector<unsigned char> merged = y.Pack();
    std::memcpy(b, merged.data(), size);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  int ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);

  const std::uint64_t seed = 2026;
  const std::uint64_t n = 1000000;
  const std::uint64_t first = scorestream::Begin(n, rank, ranks);
  KxStreamingConvergenceTester mine(KxTesterClock::EventCount, std::int64_t(first));
  for (std::uint64_t i = first; i < scorestream::Begin(n, rank + 1, ranks); ++i)
    mine.AddScore(scorestream::Score(seed, i));

  const std::size_t size = KxStreamingConvergenceTester::PackedSize();
  MPI_Datatype packed;
  MPI_Type_contiguous(int(size), MPI_BYTE, &packed);
  MPI_Type_commit(&packed);
  MPI_Op merge;
  MPI_Op_create(&MergePacked, 1, &merge);  // commutative: any order gives the same bytes

  const std::vector<unsigned char> bytes = mine.Pack();
  std::vector<unsigned char> total(rank == 0 ? size : 0);
  MPI_Reduce(bytes.data(), total.data(), 1, packed, merge, 0, MPI_COMM_WORLD);

  int status = 0;
  if (rank == 0) {
    KxStreamingConvergenceTester run(KxTesterClock::EventCount);
    if (!run.Unpack(total)) status = 1;
    std::printf("%llu events reduced over %d ranks\n",
                static_cast<unsigned long long>(run.GetEventCount()), ranks);
    std::fflush(stdout);
    std::cout.precision(6);
    run.ShowResult(std::cout);
    run.ShowHistory(std::cout);
  }
  MPI_Op_free(&merge);
  MPI_Type_free(&packed);
  MPI_Finalize();
  return status;
}
