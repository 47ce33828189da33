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
/// These raw forms keep writing p as documented; the std::array forms take p
/// by const reference, work on a copy, and return the roots by value.
///
/// Nothing is validated or reported. A zero leading coefficient yields infinite
/// or not-a-number roots (and coefficients) and the usual return value. All tests
/// against zero are exact, with one exception in QuarticRoots (below). The class
/// has no state: any instance, a temporary included, serves; calls on distinct
/// arrays may run concurrently. No allocation; bounded work (at most eight
/// Newton steps on a quartic's factors, eight proven steps per root).
///
/// Polishing (CubicRoots, BiquadRoots, QuarticRoots): the written steps below
/// run as documented and fill r and p. Then, on the normalised q (its
/// coefficients scaled by a power of two when the roots lie beyond 2^+-60),
/// a proven finish comes first: every written root takes up to four Newton
/// steps (q by compensated Horner), and the stepped roots replace the written
/// ones, each in its column, when for each a Newton-Kantorovich bound (the
/// rounding-error bounds of compensated Horner for q and of plain Horner for
/// q', |q''| on the disc from its value and the majorant of q''') proves a
/// disc about it holding one simple zero, the discs are disjoint (those of
/// non-real roots clear of the real axis), and the last step lands within
/// eps |z| / 4 of that zero: each root is then within an ulp of its own zero.
/// Written roots closer than 2^-24 of their size (the sqrt(eps) split of a
/// multiple root) are not tried. Where the proof fails, the written roots are
/// kept when a running rounding-error bound of Horner's scheme places each
/// within a backward error |q(z)| / sum |q_k| |z|^k of 4 eps and within
/// eps/4 of a zero to first order. Else each root the bound does not place
/// takes one Newton step (q by compensated Horner); the new roots are kept
/// when all are then placed and every step is below a quarter of the distance
/// to the nearest other root. Else the written roots are kept when
/// compensated Horner puts each within 4 eps. Otherwise the candidates are:
/// Newton's method on the two real quadratic factors of the quartic (from the
/// written roots, then from the other quartic form's), each factor re-solved
/// without cancellation; for the cubic, one Newton step on the largest real
/// root and the other two from the deflated quadratic (Vieta, in whichever
/// form cancels less), each finished by a Newton step. The set with the
/// smallest backward error wins, and its roots go to the columns of the
/// nearest written roots (the assignment of least total distance). The proven
/// finish is then tried once more on the result (a close real pair that
/// rounding made complex comes back real there). p keeps what the written
/// steps leave in it.
///
/// Accuracy (measured, R the largest root magnitude): wherever the proven
/// finish holds, each root within an ulp of the exact zero of the given
/// (rounded) coefficients; on 200 000 random cubics and quartics each with
/// real roots spread over six decades (1e-3 ... 1e3 in one polynomial), every
/// root of relative condition below 1e3 came out within 0.54 eps |z| (before
/// this finish up to 3.4e3 eps |z|: a backward error of 4 eps was accepted).
/// The figures that follow were measured before that finish, which only
/// replaces roots it proves within an ulp: well-separated roots within
/// 10 times their condition eps S(|z|) / |p'(z)| (S the polynomial of the
/// coefficient magnitudes), including roots from 1e-9 to 1e9 in one polynomial,
/// shifted clusters such as (x-100)(x-101)(x-102)(x-103), nearly even quartics
/// and roots scaled to 1e+-75; on 100 000 random quartics with roots in
/// c + [-1, 1], c in [-100, 100], 1 root (QuarticRoots) and none (BiquadRoots)
/// beyond that bound (worst 55 cond eps). Near a root of multiplicity k the
/// error grows like eps^(1/k): double roots come out to about 1e-8 relative
/// ((x-1)^2 (x-b)(x-c), b, c in [1.05, 3]: worst 1.1e-6 over 100 000), a
/// near-triple cluster such as 4.98, 4.98, 4.99 to 2e-6.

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
  /// Moves are allowed and do nothing: the class holds no state.
  KxAnalyticalPolSolver(KxAnalyticalPolSolver&&) noexcept = default;
  /// \copydoc KxAnalyticalPolSolver(KxAnalyticalPolSolver&&)
  KxAnalyticalPolSolver& operator=(KxAnalyticalPolSolver&&) noexcept = default;

  /// Roots of p[0] x^2 + p[1] x + p[2] by the quadratic formula beta -+ delta,
  /// beta = -p[1] / (2 p[0]). A real root that keeps less than half of |beta|
  /// (cancellation) is taken instead from the product of the roots,
  /// (p[2] / p[0]) / (beta + sign(beta) delta): both real roots to a few ulp
  /// at any ratio of their sizes; all other roots are the written formula's.
  /// A monic p (p[0] exactly 1) skips the divisions by p[0], with the same
  /// bits. Real roots: r[1][1] <= r[1][2] (beta - delta and beta + delta). A complex
  /// pair: column 1 has imaginary part +delta, column 2 -delta. p is not
  /// written (const since this release; non-const arrays pass as before).
  /// Not polished. Returns 2.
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
  /// conjugate in the remaining column. Then polished (class comment): a root
  /// lost to cancellation moves to the column of the nearest written root,
  /// and a pair that rounding made complex may come back as two real roots.
  /// Returns 0 in every case.
  int CubicRoots(double* p, double (*r)[5]);

  /// Roots of p[0] x^4 + ... + p[4] by factorising the shifted quartic into two
  /// quadratics through a resolvent cubic (its first positive real root, then
  /// polished as the class comment says). Columns 1, 2 hold the roots of the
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
  /// for x^4 - 5x^2 + 4 and 5.38, 7.62 for (x-5)(x-6)(x-7)(x-8). Otherwise
  /// m > 0 and m < 0 give the two-quadratics forms with w = sqrt(|m|). The
  /// written roots are then polished (class comment): a genuine small m that
  /// the widened test takes for zero, or a shifted cluster, leaves a backward
  /// error far above 4 eps and is mended there. Returns 4.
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
