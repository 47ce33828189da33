// A toy slab problem for the mesh-tally examples: a pencil beam enters a 2-D
// slab 10 mean free paths deep and 10 wide at (0, 0) along +x; every flight
// is exponential (total cross section 1), every collision scatters
// isotropically in the plane with probability 0.7 and absorbs otherwise. Each
// collision inside the slab scores 1 / sigma_t = 1 in its voxel of a 40 x 20
// mesh (the collision estimator of the flux), so one history scores a voxel
// as many times as it collides there. History i is a function of the seed and
// i alone: any worker can run any share of the run.
#ifndef SlabHistory_hh
#define SlabHistory_hh

#include <cmath>
#include <cstdint>

#include "ScoreStream.hh"

namespace slab {

constexpr int kNx = 40;  // voxels in depth, x in [0, 10)
constexpr int kNy = 20;  // voxels across, y in [-5, 5)
constexpr double kDepth = 10.0;
constexpr double kWidth = 10.0;
constexpr double kScatter = 0.7;
constexpr std::int64_t kBins = std::int64_t(kNx) * kNy;

inline double XCentre(int ix) {
  return (ix + 0.5) * kDepth / kNx;
}
inline double YCentre(int iy) {
  return (iy + 0.5) * kWidth / kNy - 0.5 * kWidth;
}
inline std::int64_t Bin(int ix, int iy) {
  return std::int64_t(ix) * kNy + iy;
}

// Follows history i and calls score(bin, x) at every collision in the slab.
template <class Score>
void History(std::uint64_t seed, std::uint64_t i, Score&& score) {
  std::uint64_t state = scorestream::Mix(seed ^ scorestream::Mix(i));
  auto uniform = [&state] {
    state += 0x9e3779b97f4a7c15u;
    return (double(scorestream::Mix(state) >> 11) + 0.5) * 0x1.0p-53;
  };
  double x = 0.0, y = 0.0, u = 1.0, v = 0.0;
  for (;;) {
    const double s = -std::log(uniform());
    x += s * u;
    y += s * v;
    if (x < 0.0 || x >= kDepth || std::fabs(y) >= 0.5 * kWidth) return;  // leaked
    const int ix = int(x / kDepth * kNx);
    const int iy = int((y + 0.5 * kWidth) / kWidth * kNy);
    score(Bin(ix < kNx ? ix : kNx - 1, iy < kNy ? iy : kNy - 1), 1.0);
    if (uniform() >= kScatter) return;  // absorbed
    const double phi = 2.0 * M_PI * uniform();
    u = std::cos(phi);
    v = std::sin(phi);
  }
}

}  // namespace slab

#endif
