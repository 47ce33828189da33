#include "KxExactSums.hh"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace kxexact {

namespace {

constexpr std::int64_t kBase = std::int64_t(1) << 32;
// Additions between carry resolutions: each moves a digit by less than 2^34,
// so digits stay below 2^62 + 2^32 in magnitude.
constexpr std::int64_t kMaxPending = std::int64_t(1) << 28;

__extension__ typedef unsigned __int128 U128;

// Adds (or subtracts) the integer w[0, N) (64-bit limbs) times 2^bit to the
// digits d: limb i shifted lands in digits 2i, 2i + 1 and 2i + 2 from bit / 32;
// each digit takes one addition below 2^33 per limb, none waiting on another.
// bit is never negative; the shift, below 32, is done in 64-bit halves (the
// top half as (w >> 1) >> (63 - shift), defined for a zero shift too).
template <int N>
void Deposit(std::int64_t* d, bool negative, const std::uint64_t (&w)[N], int bit) {
  const unsigned at = static_cast<unsigned>(bit);
  std::int64_t* p = d + at / 32;
  const unsigned shift = at % 32;
  std::int64_t spill = 0;  // the top bits of the limb below
  for (int i = 0; i < N; ++i) {
    const std::uint64_t low = w[i] << shift;
    const std::int64_t lo = std::int64_t(low & 0xffffffffu) + spill;
    const std::int64_t hi = std::int64_t(low >> 32);
    spill = std::int64_t((w[i] >> 1) >> (63 - shift));
    p[2 * i] += negative ? -lo : lo;
    p[2 * i + 1] += negative ? -hi : hi;
  }
  p[2 * N] += negative ? -spill : spill;
}

// Resolves the carries of digits d[0, n): all but the top in [0, 2^32), the
// top keeping the rest (signed).
void CarryDigits(std::int64_t* d, int n) {
  std::int64_t carry = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const std::int64_t v = d[i] + carry;
    const std::int64_t low = std::int64_t(std::uint64_t(v) & 0xffffffffu);
    d[i] = low;
    carry = (v - low) / kBase;  // exact: v - low is a multiple of 2^32
  }
  d[n - 1] += carry;
}

// Counts add saturating at 2^63 - 1 (only a forged state comes near it).
void AddCount(std::int64_t& a, std::int64_t b) {
  const std::int64_t top = std::numeric_limits<std::int64_t>::max();
  a = b > top - a ? top : a + b;
}

void AddSpecials(Specials& a, const Specials& b) {
  AddCount(a.nan, b.nan);
  AddCount(a.posInf, b.posInf);
  AddCount(a.negInf, b.negInf);
}

void CountSpecial(Specials& c, double x) {
  AddCount(std::isnan(x) ? c.nan : x > 0 ? c.posInf : c.negInf, 1);
}

// A finite x as +-mant * 2^(e - 1074) with e >= 0; false for a zero.
bool Split(double x, bool& negative, std::uint64_t& mant, int& e) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  negative = (bits >> 63) != 0;
  const int field = int((bits >> 52) & 0x7ff);
  mant = bits & ((std::uint64_t(1) << 52) - 1);
  e = 0;
  if (field != 0) {
    mant |= std::uint64_t(1) << 52;
    e = field - 1;
  }
  return mant != 0;
}

// The top digit of sum s as a signed value.
std::int64_t TopDigit(const State& st, int s) {
  const std::uint32_t u = st.digit[std::size_t(kOffset[s] + kDigits[s] - 1)];
  return u >= 0x80000000u ? std::int64_t(u) - kBase : std::int64_t(u);
}

// A signed integer in sign-magnitude form, 32-bit limbs from the lowest, no
// leading zero limb (zero has none and is never negative).
struct Big {
  bool negative = false;
  std::vector<std::uint32_t> m;

  void Trim() {
    while (!m.empty() && m.back() == 0) m.pop_back();
    if (m.empty()) negative = false;
  }
};

Big FromSum(const State& st, int s) {
  Big b;
  const std::uint32_t* d = st.digit.data() + kOffset[s];
  const int n = kDigits[s];
  b.m.assign(d, d + n);
  if (TopDigit(st, s) < 0) {  // negate: complement and add one
    b.negative = true;
    std::uint64_t carry = 1;
    for (std::uint32_t& x : b.m) {
      const std::uint64_t t = std::uint64_t(~x) + carry;
      x = std::uint32_t(t);
      carry = t >> 32;
    }
  }
  b.Trim();
  return b;
}

// |a| compared with |b|: -1, 0, 1.
int CompareMagnitude(const Big& a, const Big& b) {
  if (a.m.size() != b.m.size()) return a.m.size() < b.m.size() ? -1 : 1;
  for (std::size_t i = a.m.size(); i-- > 0;)
    if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
  return 0;
}

Big Add(const Big& a, const Big& b) {
  Big r;
  if (a.negative == b.negative) {
    r.negative = a.negative;
    const std::size_t n = std::max(a.m.size(), b.m.size());
    r.m.resize(n + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t t =
          std::uint64_t(i < a.m.size() ? a.m[i] : 0) + (i < b.m.size() ? b.m[i] : 0) + carry;
      r.m[i] = std::uint32_t(t);
      carry = t >> 32;
    }
    r.m[n] = std::uint32_t(carry);
  } else {
    const bool aLarger = CompareMagnitude(a, b) >= 0;
    const Big& big = aLarger ? a : b;
    const Big& small = aLarger ? b : a;
    r.negative = big.negative;
    r.m.resize(big.m.size());
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < big.m.size(); ++i) {
      std::int64_t t = std::int64_t(big.m[i]) - (i < small.m.size() ? small.m[i] : 0) - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += kBase;
      r.m[i] = std::uint32_t(t);
    }
  }
  r.Trim();
  return r;
}

Big Negate(Big a) {
  if (!a.m.empty()) a.negative = !a.negative;
  return a;
}

Big Multiply(const Big& a, const Big& b) {
  Big r;
  if (a.m.empty() || b.m.empty()) return r;
  r.negative = a.negative != b.negative;
  r.m.assign(a.m.size() + b.m.size(), 0);
  for (std::size_t i = 0; i < a.m.size(); ++i) {
    if (a.m[i] == 0) continue;  // the sums have long runs of low zero digits
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.m.size(); ++j) {
      const std::uint64_t t = std::uint64_t(a.m[i]) * b.m[j] + r.m[i + j] + carry;
      r.m[i + j] = std::uint32_t(t);
      carry = t >> 32;
    }
    r.m[i + b.m.size()] = std::uint32_t(carry);
  }
  r.Trim();
  return r;
}

Big Multiply(const Big& a, std::uint64_t k) {
  Big b;
  b.m = {std::uint32_t(k), std::uint32_t(k >> 32)};
  b.Trim();
  return Multiply(a, b);
}

// a * 2^scale / divisor: the 64 bits of a from its leading one (the lowest
// set if any bit below is, which keeps the rounding to double exact),
// divided in long double, rounded once to double. The window starts at the
// leading bit, so a * 2^j gives the same bits for any j.
double Quotient(const Big& a, int scale, long double divisor) {
  if (a.m.empty()) return 0.0;
  const std::size_t top = a.m.size() - 1;
  int lead = 31;
  while ((a.m[top] >> lead) == 0) --lead;
  const long bits = long(32 * top) + lead + 1;  // a < 2^bits
  const auto bit = [&](long i) { return i < 0 ? 0u : (a.m[std::size_t(i / 32)] >> (i % 32)) & 1u; };
  std::uint64_t w = 0;
  for (long i = bits - 1; i >= bits - 64; --i) w = (w << 1) | bit(i);
  const long low = bits - 64;  // lowest bit of the window
  bool sticky = false;
  if (low > 0) {
    const std::size_t li = std::size_t(low / 32);
    sticky = (a.m[li] & ((1u << (low % 32)) - 1u)) != 0;
    for (std::size_t i = 0; i < li && !sticky; ++i) sticky = a.m[i] != 0;
  }
  if (sticky) w |= 1;
  long double v = static_cast<long double>(w) / divisor;
  const long double r = std::ldexp(v, int(bits - 64) + scale);
  return double(a.negative ? -r : r);
}

}  // namespace

void AddState(State& a, const State& b) {
  for (int s = 0; s < kSums; ++s) {
    std::uint64_t carry = 0;
    for (int i = kOffset[s]; i < kOffset[s] + kDigits[s]; ++i) {
      const std::uint64_t t =
          std::uint64_t(a.digit[std::size_t(i)]) + b.digit[std::size_t(i)] + carry;
      a.digit[std::size_t(i)] = std::uint32_t(t);
      carry = t >> 32;  // the carry out of the top digit is the modulus
    }
  }
  AddSpecials(a.scores, b.scores);
  AddSpecials(a.time, b.time);
}

void SubtractState(State& a, const State& b) {
  for (int s = 0; s < kSums; ++s) {
    std::uint64_t borrow = 0;
    for (int i = kOffset[s]; i < kOffset[s] + kDigits[s]; ++i) {
      const std::uint64_t t =
          std::uint64_t(a.digit[std::size_t(i)]) - b.digit[std::size_t(i)] - borrow;
      a.digit[std::size_t(i)] = std::uint32_t(t);
      borrow = (t >> 32) & 1u;  // the borrow out of the top digit is the modulus
    }
  }
  for (auto [x, y] : {std::pair<Specials*, const Specials*>{&a.scores, &b.scores},
                      std::pair<Specials*, const Specials*>{&a.time, &b.time}}) {
    x->nan -= y->nan;
    x->posInf -= y->posInf;
    x->negInf -= y->negInf;
  }
}

bool PossibleScores(const State& st, std::int64_t nonZero) {
  const Specials& sp = st.scores;
  if (sp.nan < 0 || sp.posInf < 0 || sp.negInf < 0 || sp.nan > nonZero ||
      sp.posInf > nonZero - sp.nan || sp.negInf > nonZero - sp.nan - sp.posInf)
    return false;
  if (!InRange(st)) return false;
  const std::int64_t m = nonZero - sp.nan - sp.posInf - sp.negInf;  // finite ones
  const Big s1 = FromSum(st, 1);
  const Big s2 = FromSum(st, 2);
  const Big s3 = FromSum(st, 3);
  const Big s4 = FromSum(st, 4);
  if (m == 0) return s1.m.empty() && s2.m.empty() && s3.m.empty() && s4.m.empty();
  // Each finite non-zero x adds at least one unit to S2 and S4.
  if (s2.negative || s2.m.empty() || s4.negative || s4.m.empty()) return false;
  // Cauchy-Schwarz over the m scores: S1^2 <= m S2, S2^2 <= m S4 and
  // S3^2 <= S2 S4, each side in the same units.
  const auto atMost = [](const Big& a, const Big& b) {
    const Big d = Add(b, Negate(a));
    return !d.negative;
  };
  const std::uint64_t um = std::uint64_t(m);
  return atMost(Multiply(s1, s1), Multiply(s2, um)) && atMost(Multiply(s2, s2), Multiply(s4, um)) &&
         atMost(Multiply(s3, s3), Multiply(s2, s4));
}

bool InRange(const State& st) {
  for (int s = 0; s < kSums; ++s) {
    const std::int64_t top = TopDigit(st, s);
    const std::int64_t limit = std::int64_t(1) << kTopBits[std::size_t(s)];
    if (top < -limit || top >= limit) return false;
  }
  return true;
}

void Accumulator::Clear() {
  fDigit.fill(0);
  fScores = Specials();
  fTime = Specials();
  fPending = 0;
}

void Accumulator::Carry() {
  for (int s = 0; s < kSums; ++s) CarryDigits(fDigit.data() + kOffset[s], kDigits[s]);
  fPending = 0;
}

void Accumulator::AddPowers(double x) {
  if (!std::isfinite(x)) {
    CountSpecial(fScores, x);
    return;
  }
  bool negative = false;
  std::uint64_t mant = 0;
  int e = 0;
  if (!Split(x, negative, mant, e)) return;  // a zero adds nothing
  // mant^2, mant^3, mant^4 (below 2^106, 2^159, 2^212) in 64-bit limbs.
  const U128 sq = U128(mant) * mant;
  const std::uint64_t q0 = std::uint64_t(sq);
  const std::uint64_t q1 = std::uint64_t(sq >> 64);
  const U128 c0 = U128(q0) * mant;
  const U128 c1 = U128(q1) * mant + (c0 >> 64);
  const U128 f0 = U128(q0) * q0;
  const U128 f1 = (f0 >> 64) + 2 * (U128(q0) * q1);
  const U128 f2 = (f1 >> 64) + U128(q1) * q1;
  const std::uint64_t p1[1] = {mant};
  const std::uint64_t p2[2] = {q0, q1};
  const std::uint64_t p3[3] = {std::uint64_t(c0), std::uint64_t(c1), std::uint64_t(c1 >> 64)};
  const std::uint64_t p4[4] = {std::uint64_t(f0), std::uint64_t(f1), std::uint64_t(f2),
                               std::uint64_t(f2 >> 64)};
  std::int64_t* d = fDigit.data();
  Deposit(d + kOffset[1], negative, p1, e);
  Deposit(d + kOffset[2], false, p2, 2 * e);
  Deposit(d + kOffset[3], negative, p3, 3 * e);
  Deposit(d + kOffset[4], false, p4, 4 * e);
  if (++fPending >= kMaxPending) Carry();
}

void Accumulator::AddTime(double t) {
  if (!std::isfinite(t)) {
    CountSpecial(fTime, t);
    return;
  }
  bool negative = false;
  std::uint64_t mant = 0;
  int e = 0;
  if (!Split(t, negative, mant, e)) return;
  const std::uint64_t p1[1] = {mant};
  Deposit(fDigit.data() + kOffset[0], negative, p1, e);
  if (++fPending >= kMaxPending) Carry();
}

void Accumulator::Add(const State& st) {
  for (int s = 0; s < kSums; ++s) {
    const int top = kOffset[s] + kDigits[s] - 1;
    for (int i = kOffset[s]; i < top; ++i) fDigit[std::size_t(i)] += st.digit[std::size_t(i)];
    fDigit[std::size_t(top)] += TopDigit(st, s);
  }
  AddSpecials(fScores, st.scores);
  AddSpecials(fTime, st.time);
  if (++fPending >= kMaxPending) Carry();
}

void Accumulator::Canonical(State& out) const {
  std::array<std::int64_t, kTotalDigits> d = fDigit;
  for (int s = 0; s < kSums; ++s) CarryDigits(d.data() + kOffset[s], kDigits[s]);
  // Every digit now fits 32 bits, the top one as a signed value.
  for (int i = 0; i < kTotalDigits; ++i)
    out.digit[std::size_t(i)] = std::uint32_t(std::uint64_t(d[std::size_t(i)]));
  out.scores = fScores;
  out.time = fTime;
}

double TimeOf(const State& st) {
  const Specials& t = st.time;
  if (t.nan > 0 || (t.posInf > 0 && t.negInf > 0)) return std::numeric_limits<double>::quiet_NaN();
  if (t.posInf > 0) return std::numeric_limits<double>::infinity();
  if (t.negInf > 0) return -std::numeric_limits<double>::infinity();
  return Quotient(FromSum(st, 0), kScale[0], 1.0L);
}

Moments MomentsOf(const State& st, std::uint64_t n) {
  Moments r;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Specials& sp = st.scores;
  if (sp.nan > 0 || sp.posInf > 0 || sp.negInf > 0) {
    const bool undefined = sp.nan > 0 || (sp.posInf > 0 && sp.negInf > 0);
    r.s1 = undefined ? nan : (sp.posInf > 0 ? inf : -inf);
    r.mean = r.s1 / double(n);
    r.s2 = sp.nan > 0 ? nan : inf;
    r.d2 = r.d3 = r.d4 = nan;
    return r;
  }
  const Big s1 = FromSum(st, 1);
  const Big s2 = FromSum(st, 2);
  const Big s3 = FromSum(st, 3);
  const Big s4 = FromSum(st, 4);
  const long double ln = static_cast<long double>(n);
  r.s1 = Quotient(s1, kScale[1], 1.0L);
  r.s2 = Quotient(s2, kScale[2], 1.0L);
  if (n == 0) {
    r.mean = r.d2 = r.d3 = r.d4 = nan;
    return r;
  }
  r.mean = Quotient(s1, kScale[1], ln);

  // n d2 = n S2 - S1^2, all in units of 2^-2148.
  const Big s1s1 = Multiply(s1, s1);
  r.d2 = Quotient(Add(Multiply(s2, n), Negate(s1s1)), kScale[2], ln);

  // n^2 d3 = n^2 S3 - 3 n S1 S2 + 2 S1^3, in units of 2^-3222.
  const Big s1s2 = Multiply(s1, s2);
  const Big s1s1s1 = Multiply(s1s1, s1);
  Big t3 = Multiply(Multiply(s3, n), n);
  t3 = Add(t3, Negate(Multiply(Multiply(s1s2, n), 3)));
  t3 = Add(t3, Multiply(s1s1s1, 2));
  r.d3 = Quotient(t3, kScale[3], ln * ln);

  // n^3 d4 = n^3 S4 - 4 n^2 S1 S3 + 6 n S1^2 S2 - 3 S1^4, in units of 2^-4296.
  Big t4 = Multiply(Multiply(Multiply(s4, n), n), n);
  t4 = Add(t4, Negate(Multiply(Multiply(Multiply(Multiply(s1, s3), n), n), 4)));
  t4 = Add(t4, Multiply(Multiply(Multiply(s1s1, s2), n), 6));
  t4 = Add(t4, Negate(Multiply(Multiply(s1s1s1, s1), 3)));
  r.d4 = Quotient(t4, kScale[4], ln * ln * ln);
  return r;
}

}  // namespace kxexact
