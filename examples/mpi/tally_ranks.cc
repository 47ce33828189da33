// Reducing mesh tallies over MPI ranks: every rank runs its consecutive share
// of the toy slab problem (SlabHistory.hh) into a KxTallyArray that knows the
// global id of its first history, and MPI_Reduce combines the packed arrays
// with a user-defined operation that unpacks, merges and packs. MPI_Reduce
// needs elements of one size, so each packed array travels in a frame of
// fixed size (its length, then the bytes, room for one id range per rank).
// Rank 0 prints the per-voxel figures, which are those of one process fed all
// histories (after the first line, which names the rank count), and checks
// them against such an array within 4 n eps.
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KxTallyArray.hh"
#include "SlabHistory.hh"

namespace {

constexpr std::uint64_t kSeed = 2027;
constexpr std::uint64_t kHistories = 200000;

// Frame size: an 8-byte length and the dense form with one range per rank
// (header 64, ranges 16 each, bins 40 each, checksum 4).
std::size_t gFrame = 0;

void Run(KxTallyArray& a, std::uint64_t lo, std::uint64_t hi) {
  for (std::uint64_t i = lo; i < hi; ++i) {
    slab::History(kSeed, i, [&a](std::int64_t bin, double x) { a.Score(bin, x); });
    a.EndEvent();
  }
}

void ToFrame(const KxTallyArray& a, unsigned char* frame) {
  const std::vector<unsigned char> bytes = a.Pack();
  const std::uint64_t length = bytes.size();
  if (8 + length > gFrame) MPI_Abort(MPI_COMM_WORLD, 3);
  std::memset(frame, 0, gFrame);
  std::memcpy(frame, &length, 8);
  std::memcpy(frame + 8, bytes.data(), bytes.size());
}

bool FromFrame(const unsigned char* frame, KxTallyArray& a) {
  std::uint64_t length = 0;
  std::memcpy(&length, frame, 8);
  return length <= gFrame - 8 && a.Unpack(frame + 8, std::size_t(length));
}

// inout[i] = inout[i] merged with in[i], for each framed array of the count.
void MergeFramed(void* in, void* inout, int* count, MPI_Datatype*) {
  auto* a = static_cast<unsigned char*>(in);
  auto* b = static_cast<unsigned char*>(inout);
  for (int i = 0; i < *count; ++i, a += gFrame, b += gFrame) {
    KxTallyArray x(slab::kBins);
    KxTallyArray y(slab::kBins);
    if (!FromFrame(a, x) || !FromFrame(b, y)) MPI_Abort(MPI_COMM_WORLD, 2);
    const std::int64_t before = y.GetEventCount();
    y.Merge(x);  // a refused merge (overlapping shares) leaves the count
    if (y.GetEventCount() != before + x.GetEventCount()) MPI_Abort(MPI_COMM_WORLD, 2);
    ToFrame(y, b);
  }
}

std::uint64_t Begin(int rank, int ranks) {
  return kHistories * std::uint64_t(rank) / std::uint64_t(ranks);
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  int ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  gFrame = 8 + 64 + 16 * std::size_t(ranks) + 40 * std::size_t(slab::kBins) + 4;

  KxTallyArray mine(slab::kBins, KxTesterClock::EventCount, std::int64_t(Begin(rank, ranks)));
  Run(mine, Begin(rank, ranks), Begin(rank + 1, ranks));

  MPI_Datatype framed;
  MPI_Type_contiguous(int(gFrame), MPI_BYTE, &framed);
  MPI_Type_commit(&framed);
  MPI_Op merge;
  // Not commutative: MPI combines neighbouring ranks in rank order, so a
  // given rank count always merges in the same tree.
  MPI_Op_create(&MergeFramed, 0, &merge);
  std::vector<unsigned char> frame(gFrame);
  ToFrame(mine, frame.data());
  std::vector<unsigned char> total(rank == 0 ? gFrame : 0);
  MPI_Reduce(frame.data(), total.data(), 1, framed, merge, 0, MPI_COMM_WORLD);

  int status = 0;
  if (rank == 0) {
    KxTallyArray run(slab::kBins);
    if (!FromFrame(total.data(), run)) status = 1;
    std::printf("%llu histories reduced over %d ranks\n",
                static_cast<unsigned long long>(run.GetEventCount()), ranks);
    // One process fed every history: the reference of the reduction.
    KxTallyArray serial(slab::kBins);
    Run(serial, 0, kHistories);
    double worst = 0.0;
    bool countsEqual = run.GetEventCount() == serial.GetEventCount();
    for (std::int64_t b = 0; b < slab::kBins; ++b) {
      countsEqual = countsEqual && run.GetScoringEvents(b) == serial.GetScoringEvents(b);
      if (serial.GetScoringEvents(b) < 2) continue;
      worst = std::max({worst, std::fabs(run.GetMean(b) / serial.GetMean(b) - 1),
                        std::fabs(run.GetR(b) / serial.GetR(b) - 1),
                        std::fabs(run.GetVOV(b) / serial.GetVOV(b) - 1)});
    }
    const bool close = worst <= 4.0 * double(kHistories) * 0x1p-52;
    std::printf("every voxel: counts %s, mean, R and VOV %s of one process\n",
                countsEqual ? "equal" : "DIFFERENT",
                close ? "within 4 n eps" : "NOT within 4 n eps");
    if (!countsEqual || !close) status = 1;
    const KxTallySummary s = run.GetSummary(0.05);
    std::printf("%lld voxels scored, largest R %.4f, %.4f of them with R < 0.05 and VOV < 0.1\n",
                static_cast<long long>(s.scoringBins), s.largestR, s.convergedFraction);
    std::printf("%5s %6s %12s %8s %10s %12s %8s\n", "x", "y", "mean", "R", "VOV", "FOM", "eff");
    for (int ix = 0; ix < slab::kNx; ix += 3) {
      for (int iy = slab::kNy / 2; iy < slab::kNy; iy += 3) {
        const std::int64_t b = slab::Bin(ix, iy);
        std::printf("%5.2f %6.2f %12.6g %8.4g %10.4g %12.6g %8.4g\n", slab::XCentre(ix),
                    slab::YCentre(iy), run.GetMean(b), run.GetR(b), run.GetVOV(b), run.GetFOM(b),
                    run.GetEfficiency(b));
      }
    }
  }
  MPI_Op_free(&merge);
  MPI_Type_free(&framed);
  MPI_Finalize();
  return status;
}
