/// \class KxAnalyticalPolSolver
/// KxAnalyticalPolSolver — closed-form roots of real polynomials of degree 2, 3
/// and 4.
///
/// Coefficients p come highest power first: p[0] x^n + p[1] x^(n-1) + ... + p[n].
/// Roots go into a caller's array of at least three rows of five doubles, used
/// 1-based: root k (k = 1 ... n) has real part r[1][k] and imaginary part
/// r[2][k]; a real root has r[2][k] = 0 exactly. Row 0, column 0 and columns
/// beyond n are never touched. The columns are NOT sorted: each operation
/// documents where it places its roots. Complex roots come in conjugate pairs.
///
/// Normalisation: CubicRoots, BiquadRoots and QuarticRoots divide p[1..n] by
/// p[0] in place and set p[0] = 1 (skipped when p[0] is exactly 1.0); the two
/// quartic operations then reuse p as working storage. QuadRoots only reads p.
///
/// Nothing is validated or reported. A zero leading coefficient yields infinite
/// or not-a-number roots (and coefficients) and the usual return value. All tests
/// against zero are exact, with one exception in QuarticRoots (below). The class
/// has no state: any instance, a temporary included, serves; calls on distinct
/// arrays may run concurrently. Each call does a fixed amount of work, no
/// allocation, no iteration.
///
/// Accuracy (measured on polynomials with exactly representable roots, R the
/// largest root magnitude): well-separated roots of comparable size come out
/// within a few times their condition, eps |p|(|z|) / |p'(z)| (BiquadRoots to
/// about 1 ulp of R, QuarticRoots to a few hundred: 830 eps on the root 5 of
/// (x-1)(x-2)(x-3)(x-5)). None of the forms avoids cancellation, so a root much
/// smaller than R is formed at R's scale: with roots from 1e-3 to 1e3 errors
/// reach 1e4 eps R. Near a root of multiplicity k the error grows like
/// eps^(1/k): a double root comes out to about 1e-8 relative, and a root pair
/// 1e-6 apart to 5e-9 (QuarticRoots) or 5e-11 (BiquadRoots). QuarticRoots
/// works on the unshifted coefficients and loses much more where its resolvent
/// has a double root or the roots cluster far from 0: (x-1)^2 (x-2)^2 to
/// 4.5e-4, (x-5)^2 (x+8)^2 to 3.8e-4, and (x-100)(x-101)(x-102)(x-103) wrong
/// by O(1). BiquadRoots, which works on the shifted form, is right on all
/// three: prefer it for such quartics.

#ifndef KxAnalyticalPolSolver_hh
#define KxAnalyticalPolSolver_hh

#include <array>
#include <complex>

class KxAnalyticalPolSolver {
 public:
  KxAnalyticalPolSolver();
  ~KxAnalyticalPolSolver();

  KxAnalyticalPolSolver(const KxAnalyticalPolSolver&) = delete;
  KxAnalyticalPolSolver& operator=(const KxAnalyticalPolSolver&) = delete;

  /// Roots of p[0] x^2 + p[1] x + p[2] by the plain quadratic formula
  /// beta -+ delta (no cancellation-avoiding variant, so the smaller of two
  /// real roots of very different size loses relative accuracy).
  /// Real roots: r[1][1] = beta - delta <= r[1][2] = beta + delta. A complex
  /// pair: column 1 has imaginary part +delta, column 2 -delta. p is not
  /// written. Returns 2.
  int QuadRoots(const double* p, double (*r)[5]);

  /// Roots of p[0] x^3 + ... + p[3] by Cardano's formula, with the
  /// trigonometric form when all three roots are real and distinct (D < 0).
  /// Normalises p in place and leaves it normalised. Three real roots t1, t2,
  /// t3 (the trigonometric candidates): column 3 takes the larger in magnitude
  /// of t1, t2; of the other (w) and t3 the larger goes to column 2, the
  /// smaller to column 1 (not a full sort). One real root and a pair: column 2
  /// holds the member with imaginary part +(A - B) sqrt(3)/2; the real root is
  /// in column 3 when its depressed part y and the shift s = p[1]/3 have
  /// opposite signs (y > 0 >= s or y < 0 < s), in column 1 otherwise, and the
  /// conjugate in the remaining column. Returns 0 in every case.
  int CubicRoots(double* p, double (*r)[5]);

  /// Roots of p[0] x^4 + ... + p[4] by factorising the shifted quartic into two
  /// quadratics through a resolvent cubic. Columns 1, 2 hold the roots of the
  /// second factor solved, 3, 4 those of the first. On return p[0] = 1, p[4] is
  /// the normalised constant, p[3] = -G^2/64 of the shifted form, p[1], p[2]
  /// the last quadratic factor solved (F/2 and K for a four-fold root).
  /// Returns 4, or 0 when it finds a four-fold root (all columns -a1/4 of the
  /// normalised quartic).
  int BiquadRoots(double* p, double (*r)[5]);

  /// Roots of p[0] x^4 + ... + p[4] by Ferrari's method, from the smallest real
  /// root y of the resolvent cubic z^3 - a2 z^2 + (a1 a3 - 4 a4) z +
  /// (4 a2 a4 - a3^2 - a1^2 a4) of the normalised quartic. On return p[0] = 1,
  /// p[1..3] hold that resolvent's coefficients and p[4] the normalised constant.
  /// The discriminant m = a1^2/4 - a2 + y counts as zero when it lies within
  /// its rounding: |m| <= 32 (eps (a1^2/4 + |a2| + Y) + dy), Y the largest
  /// magnitude of the resolvent's computed roots (the scale of Cardano's
  /// rounding in y) and dy the error the rounding of the resolvent's
  /// coefficients causes in y (first-order eps S / |R'(y)|, S the sum of the
  /// magnitudes of the terms of R(y); second- or third-order near a multiple
  /// root, whichever is smallest). So quartics symmetric about -a1/4 take the
  /// m = 0 branch and come out right: an exact test gives +-1.58 +- 2.6e-8 i
  /// for x^4 - 5x^2 + 4 and 5.38, 7.62 for (x-5)(x-6)(x-7)(x-8). Shifted far
  /// beside their spread they still lose much: (x-100)(x-101)(x-102)(x-103)
  /// is wrong by O(1) (BiquadRoots, which works on the shifted form, is right).
  /// Otherwise m > 0 and m < 0 give the two-quadratics forms with w =
  /// sqrt(|m|). Returns 4.
  int QuarticRoots(double* p, double (*r)[5]);

  /// Roots of a closed form: roots[k - 1] is column k of the raw form's r
  /// (same order, same bits), count the degree; entries beyond it are 0.
  struct Roots {
    std::array<std::complex<double>, 4> roots{};  ///< column k in roots[k - 1]
    int count = 0;                                ///< the degree: 2, 3 or 4
  };
  /// The raw forms on a copy of p (p is not written): the same roots, bit for
  /// bit, in the same order. No allocation; cost as the raw form.
  Roots QuadRoots(const std::array<double, 3>& p);
  /// \copydoc QuadRoots(const std::array<double, 3>&)
  Roots CubicRoots(const std::array<double, 4>& p);
  /// \copydoc QuadRoots(const std::array<double, 3>&)
  Roots BiquadRoots(const std::array<double, 5>& p);
  /// \copydoc QuadRoots(const std::array<double, 3>&)
  Roots QuarticRoots(const std::array<double, 5>& p);
};

#endif
