// A mesh tally, history by history: the collision-estimated flux of a toy
// slab problem (a pencil beam into 10 mean free paths, SlabHistory.hh) in a
// 40 x 20 mesh, with the mean, relative error R, VOV, FOM and efficiency of
// every voxel. The same run fed as four shares into four arrays and merged
// gives the same figures within rounding; the packed state of the merged
// array is printed by size. Writes the per-voxel R and VOV as a data file
// (first argument, or tally_voxels.dat here) for docs/plots/tally_voxels.gp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "KxTallyArray.hh"
#include "SlabHistory.hh"

namespace {

void Run(KxTallyArray& a, std::uint64_t seed, std::uint64_t lo, std::uint64_t hi) {
  for (std::uint64_t i = lo; i < hi; ++i) {
    slab::History(seed, i, [&a](std::int64_t bin, double x) { a.Score(bin, x); });
    a.EndEvent();
  }
}

// Writes "x y R VOV" per voxel, one block per depth (gnuplot's grid layout);
// a voxel that never scored has no R and is written as "nan".
bool WriteVoxels(const KxTallyArray& a, const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  std::fprintf(f, "# x y R VOV\n");
  for (int ix = 0; ix < slab::kNx; ++ix) {
    for (int iy = 0; iy < slab::kNy; ++iy) {
      const std::int64_t b = slab::Bin(ix, iy);
      const bool scored = a.GetScoringEvents(b) > 1;
      std::fprintf(f, "%g %g ", slab::XCentre(ix), slab::YCentre(iy));
      if (scored)
        std::fprintf(f, "%.6g %.6g\n", a.GetR(b), a.GetVOV(b));
      else
        std::fprintf(f, "nan nan\n");
    }
    std::fprintf(f, "\n");
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* voxelFile = argc > 1 ? argv[1] : "tally_voxels.dat";
  const std::uint64_t seed = 54;
  const std::uint64_t n = 400000;
  // EventCount: the FOM is per history and every run prints the same figures.
  KxTallyArray tally(slab::kBins, KxTesterClock::EventCount);
  Run(tally, seed, 0, n);

  const KxTallySummary s = tally.GetSummary(0.05);
  std::printf("%lld histories, %lld of %lld voxels scored\n",
              static_cast<long long>(tally.GetEventCount()), static_cast<long long>(s.scoringBins),
              static_cast<long long>(slab::kBins));
  std::printf(
      "largest R %.4f (voxel %lld); %.1f %% of the scoring voxels have R < 0.05 and "
      "VOV < 0.1\n\n",
      s.largestR, static_cast<long long>(s.largestRBin), 100.0 * s.convergedFraction);

  std::printf("along the beam (the row of voxels just above the axis, y = %g):\n",
              slab::YCentre(slab::kNy / 2));
  std::printf("%6s %12s %8s %10s %12s %8s\n", "x", "flux/hist", "R", "VOV", "FOM", "eff");
  for (int ix = 0; ix < slab::kNx; ix += 4) {
    const std::int64_t b = slab::Bin(ix, slab::kNy / 2);
    std::printf("%6.3f %12.5g %8.4f %10.3g %12.5g %8.4f\n", slab::XCentre(ix), tally.GetMean(b),
                tally.GetR(b), tally.GetVOV(b), tally.GetFOM(b), tally.GetEfficiency(b));
  }

  // The same histories in four shares (global ids from each share's first
  // history), merged: counts exact, figures equal within rounding.
  std::vector<std::unique_ptr<KxTallyArray>> shares;
  for (std::uint64_t w = 0; w < 4; ++w) {
    shares.push_back(std::make_unique<KxTallyArray>(slab::kBins, KxTesterClock::EventCount,
                                                    std::int64_t(n * w / 4)));
    Run(*shares.back(), seed, n * w / 4, n * (w + 1) / 4);
  }
  for (std::size_t w = 1; w < 4; ++w) shares[0]->Merge(*shares[w]);
  double worst = 0.0;
  bool countsEqual = shares[0]->GetEventCount() == tally.GetEventCount();
  for (std::int64_t b = 0; b < slab::kBins; ++b) {
    countsEqual = countsEqual && shares[0]->GetScoringEvents(b) == tally.GetScoringEvents(b);
    if (tally.GetScoringEvents(b) < 2) continue;
    worst = std::max({worst, std::fabs(shares[0]->GetMean(b) / tally.GetMean(b) - 1),
                      std::fabs(shares[0]->GetR(b) / tally.GetR(b) - 1),
                      std::fabs(shares[0]->GetVOV(b) / tally.GetVOV(b) - 1)});
  }
  const double bound = 4.0 * double(n) * 0x1p-52;
  std::printf("\nfour shares merged: counts %s, figures within %s of one array\n",
              countsEqual ? "equal" : "DIFFERENT", worst <= bound ? "4 n eps" : "NOT 4 n eps");
  const std::vector<unsigned char> packed = shares[0]->Pack();
  std::printf("packed state: %zu bytes (%s form; dense %zu)\n", packed.size(),
              packed[8] == 1 ? "sparse" : "dense", shares[0]->GetMaxPackedSize());

  if (!WriteVoxels(tally, voxelFile)) return 1;
  std::printf("R and VOV per voxel written to %s\n", voxelFile);
  return countsEqual && worst <= bound ? 0 : 1;
}
