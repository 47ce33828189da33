// Exact sums of the powers of scores for the streaming convergence tester.
//
// Every finite double is an integer times 2^-1074, so x^p is an integer times
// 2^(-1074 p). The sums of x, x^2, x^3 and x^4 (and a sum of plain doubles,
// the time) are kept as two's-complement integers in those units, in 32-bit
// digits wide enough for 2^63 terms of any finite double: no rounding ever
// happens, so any order and grouping of additions gives the same integers,
// digit for digit. The figures round them once (MomentsOf).
//
// Non-finite values cannot be held as integers; they are counted apart
// (NaN, +inf, -inf) and turn the rounded sums into what IEEE arithmetic
// would give.
//
// Private to the library: not installed.
#ifndef KxExactSums_hh
#define KxExactSums_hh

#include <array>
#include <cstddef>
#include <cstdint>

namespace kxexact {

/// Sum 0 is the time (a plain sum of doubles); sums 1 ... 4 the powers.
constexpr int kSums = 5;
/// Digits of each sum: bits 2098 p + 63 (2^63 terms below 2^(1024 p) in units
/// of 2^(-1074 p); p = 1 for the time) and a sign bit, rounded up to digits.
constexpr std::array<int, kSums> kDigits = {68, 68, 134, 199, 265};
constexpr std::array<int, kSums> kOffset = {0, 68, 136, 270, 469};
constexpr int kTotalDigits = 734;
/// Power of 2 of digit 0 of each sum: 2^-1074 for the time and x, 2^-2148 for
/// x^2 and so on.
constexpr std::array<int, kSums> kScale = {-1074, -1074, -2148, -3222, -4296};
/// An honest sum's top digit lies in [-2^kTopBits[s], 2^kTopBits[s]).
constexpr std::array<int, kSums> kTopBits = {17, 17, 3, 21, 7};

/// Counts of the non-finite values offered to a sum.
struct Specials {
  std::int64_t nan = 0;
  std::int64_t posInf = 0;
  std::int64_t negInf = 0;
};

/// The canonical form: each sum's digits in [0, 2^32) from the lowest, the
/// whole read as a two's-complement integer. Equal sums have equal bits.
struct State {
  std::array<std::uint32_t, kTotalDigits> digit{};
  Specials scores;  ///< non-finite scores (in sums 1 ... 4)
  Specials time;    ///< non-finite times (in sum 0)
};

/// Adds b to a exactly (two's-complement addition of each sum).
void AddState(State& a, const State& b);
/// Subtracts b from a exactly (sums and counts of specials; a count may go
/// negative, which PossibleScores refuses).
void SubtractState(State& a, const State& b);
/// True if every sum's top digit is in the honest range (kTopBits).
bool InRange(const State& s);
/// True if sums 1 ... 4 of s can be the sums of the powers of nonZero
/// non-zero scores: counts of specials within nonZero, sums in range, all
/// zero without a finite score, otherwise S2 > 0, S4 > 0 and the
/// Cauchy-Schwarz bounds S1^2 <= m S2, S2^2 <= m S4, S3^2 <= S2 S4 over the
/// m finite scores, exactly. The time is not looked at. A few big-integer
/// products of the sums' width.
bool PossibleScores(const State& s, std::int64_t nonZero);

/// The running form: digits in int64 that take additions without carrying;
/// carries are resolved every 2^28 additions and on Canonical. Fixed size.
class Accumulator {
 public:
  Accumulator() { Clear(); }
  void Clear();
  /// Adds x, x^2, x^3, x^4 exactly to sums 1 ... 4 (x non-zero; a non-finite
  /// x is counted instead). Six 128-bit products and 23 digit additions.
  void AddPowers(double x);
  /// Adds t exactly to sum 0 (a non-finite t is counted instead).
  void AddTime(double t);
  /// Adds a canonical state exactly.
  void Add(const State& s);
  /// The canonical form of the sums so far. O(kTotalDigits).
  void Canonical(State& out) const;

 private:
  void Carry();

  std::array<std::int64_t, kTotalDigits> fDigit;
  Specials fScores;
  Specials fTime;
  std::int64_t fPending;  // additions since the carries were last resolved
};

/// The sums the figures of n events are formed from, each rounded once from
/// the exact sums (to within about 2^-60 relative before the final rounding
/// to double on a machine with an 80-bit long double, to a few ulp where
/// long double is double): the mean S1 / n, S1, S2, and the central sums
/// d2 = S2 - S1^2 / n, d3 = S3 - 3 S1 S2 / n + 2 S1^3 / n^2 and
/// d4 = S4 - 4 S1 S3 / n + 6 S1^2 S2 / n^2 - 3 S1^4 / n^3, evaluated as
/// exact integers before the one division. A non-finite score makes S1 what
/// IEEE summation gives (+-inf or NaN) and every other sum NaN (+inf for S2
/// without NaN). n = 0 gives NaN for the mean and the central sums.
struct Moments {
  double mean = 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  double d2 = 0.0;
  double d3 = 0.0;
  double d4 = 0.0;
};
Moments MomentsOf(const State& s, std::uint64_t n);
/// The time, sum 0, rounded once.
double TimeOf(const State& s);

}  // namespace kxexact

#endif
