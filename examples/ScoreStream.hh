// The seeded score stream of the scaling-out examples: the score of event i is
// a function of the seed and i alone, so that any worker can score any share
// of the run and the pieces, merged in order, are the run.
#ifndef ScoreStream_hh
#define ScoreStream_hh

#include <cmath>
#include <cstdint>

namespace scorestream {

// splitmix64: a counter-based generator, one 64-bit mix per number.
inline std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15u;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Uniform in (0, 1), the j-th number of event i.
inline double Uniform(std::uint64_t seed, std::uint64_t i, unsigned j) {
  return (double(Mix(seed ^ Mix(3 * i + j)) >> 11) + 0.5) * 0x1.0p-53;
}

// A particle reaches the detector with probability 0.3 and then deposits a
// half-normal energy (Box-Muller radius times |cos|).
inline double Score(std::uint64_t seed, std::uint64_t i) {
  if (Uniform(seed, i, 0) >= 0.3) return 0.0;
  const double radius = std::sqrt(-2.0 * std::log(Uniform(seed, i, 1)));
  return radius * std::fabs(std::cos(2.0 * M_PI * Uniform(seed, i, 2)));
}

// First event of worker w of p in a run of n events; worker w scores
// [Begin(w), Begin(w + 1)).
inline std::uint64_t Begin(std::uint64_t n, int w, int p) {
  return n * std::uint64_t(w) / std::uint64_t(p);
}

}  // namespace scorestream

#endif
