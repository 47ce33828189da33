/// \class KxJTPolynomialSolver
/// KxJTPolynomialSolver — all zeros of a real polynomial of any degree, with a
/// checked inclusion radius for each. The fast path is the Jenkins–Traub
/// three-stage method for real coefficients: a lower bound of the zero moduli,
/// five unshifted K-polynomial steps, fixed-shift steps with the shift point
/// rotated by 94 degrees on a circle, and a variable-shift iteration for a real
/// zero or a real quadratic factor; every zero found is deflated and the method
/// restarts on the quotient (degrees one and two are closed forms). Its zeros
/// are then checked on the caller's polynomial; when the check fails, all zeros
/// are recomputed by Ehrlich–Aberth iteration on the caller's polynomial.
/// Above degree 30 (zeros at the origin apart) the fast path is skipped and
/// the iteration runs alone, chosen up front: from degree 40 the iteration
/// alone was measured as fast or faster (about 2x at degree 100, where the
/// drift of deflation made the check fail in 53 of 60 polynomials of degrees
/// 100 to 119 and the fast path's cost was thrown away), and at 30 within
/// the noise (zeros around the unit circle, random coefficients, x^n - 1).
///
/// Coefficients come highest power first. Nothing is reported and nothing is
/// thrown: failure is the result of FindRoots (-1, or the number of zeros found).
/// An object may be reused for any number of calls; each call rebuilds the
/// working state it reads. One object must not be used by two threads at once.
/// Copying is deleted; a move leaves the source as a new object (no zeros
/// stored, GetRootRadius NaN, every operation usable).
///
/// Choices:
/// - FindRoots, the root queries and Quadratic are public. The stage
///   operations and the working state they read and write as FindRoots
///   prepares it are protected: a caller needs FindRoots alone, and a subclass
///   may still prepare the state to drive one stage by itself. The class-wide
///   constants are public and read-only.
/// - A NaN or infinite coefficient among cf[0 ... degree] gives -1 before
///   anything is written (the lower-bound search would otherwise never end).
/// - A negative degree gives -1 without reading cf or writing anything.
/// - The power-of-two scale factor is rounded to the nearest power of two; when
///   that rounding would carry the largest coefficient past the largest finite
///   double, the next lower power of two is used instead.
/// - A zero that fails the check after the fallback is not stored: the stored
///   zeros (those that passed) come first and the result counts only them.
#ifndef KxJTPolynomialSolver_hh
#define KxJTPolynomialSolver_hh

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

class KxJTPolynomialSolver {
 public:
  /// Empty arrays, every double member 0.0, fDegree 0.
  KxJTPolynomialSolver();
  /// Releases the working arrays.
  ~KxJTPolynomialSolver();

  KxJTPolynomialSolver(const KxJTPolynomialSolver&) = delete;
  KxJTPolynomialSolver& operator=(const KxJTPolynomialSolver&) = delete;

  /// Zeros of cf[0] x^degree + ... + cf[degree] into zeror[0 ... degree-1] (real
  /// parts) and zeroi (imaginary parts). cf is only read. Zeros at the origin come
  /// first; complex zeros as exact conjugate pairs in adjacent positions, the
  /// positive imaginary part first. Returns degree when all were found; -1
  /// (nothing written) for cf[0] = 0, a negative degree or a non-finite
  /// coefficient; -1 with the zero roots stored when no other zero is left (also
  /// for degree 0); degree - n when n zeros failed the check (the zeros stored
  /// in positions 0 ... degree-n-1, nothing written beyond).
  /// Check: a zero z passes when |p(z)| on the caller's polynomial is below the
  /// running rounding bound of its Horner evaluation (reversed polynomial for
  /// |z| > 1), after at most two Newton steps. Up to degree 30 the
  /// three-stage zeros are kept when all pass and their inclusion discs are
  /// pairwise disjoint; otherwise, and always above degree 30,
  /// Ehrlich–Aberth iteration (Gauss–Seidel, starts from the Newton polygon of
  /// |cf|, at most 150 sweeps, ended when every zero passes in one sweep)
  /// recomputes all zeros, each finished by a Newton step with compensated
  /// Horner. Measured backward errors at most 13 eps (about degree/6 eps on
  /// x^n - 1), within 0.002 eps of twice that of the exact zero rounded.
  /// Cost O(degree^2) per sweep: the checked fast path 1.0 to 1.4 times the
  /// unchecked one; the iteration 4 to 14 sweeps on smooth sets.
  int FindRoots(const double* cf, int degree, double* zeror, double* zeroi);

  /// Zeros found by the vector forms of FindRoots.
  struct Roots {
    int found = -1;                           ///< zeros stored and counted, or -1
    std::vector<std::complex<double>> zeros;  ///< every zero stored, in the raw order
    std::vector<double> radius;               ///< GetRootRadius of each stored zero
    int degree = -1;                          ///< degree solved (leading zeros dropped)
  };
  /// Zeros of the polynomial cf (highest power first), with the conventions
  /// of the peers: leading zero coefficients lower the degree (Roots::degree
  /// says which was solved), and a polynomial whose zeros all lie at the origin
  /// (x, x^3) gives them all with found = degree; a non-zero constant gives
  /// found = 0. Otherwise the same zeros, bit for bit, and the same count as
  /// the raw form on the lowered degree, with the radii. An empty cf, one
  /// with only zeros, or a NaN or infinite coefficient: one report
  /// ("InvalidCall", origin "KxJTPolynomialSolver::FindRoots()") and found
  /// -1, nothing stored. Allocates the result. O(degree^2).
  Roots FindRoots(const std::vector<double>& cf);
  /// Zeros of a polynomial with complex coefficients cf (highest power first),
  /// by Ehrlich–Aberth iteration on cf itself (starts from the Newton polygon
  /// of |cf|, at most 150 sweeps), each zero finished by a Newton step with
  /// compensated Horner; conventions, reports and results as the real vector
  /// form. Each stored zero passes the same check (|p(z)| within the running
  /// rounding bound of Horner's scheme) and has the same rigorous inclusion
  /// radius; a zero that fails is not stored nor counted. Zeros at the origin
  /// come first, exact; no zero is examined as a multiple one (multiplicity 1,
  /// the origin's its count). No change of variable: zeros beyond about
  /// 2^+-1000 may fail the check. O(degree^2) per sweep.
  Roots FindRoots(const std::vector<std::complex<double>>& cf);
  /// The vector forms on cf[0 ... count-1] (same bits). A count above
  /// INT_MAX + 1 (a degree an int cannot hold) gets one report and -1
  /// before cf is read; a null cf counts as empty.
  Roots FindRoots(const double* cf, std::size_t count);
  /// \copydoc FindRoots(const double*, std::size_t)
  Roots FindRoots(const std::complex<double>* cf, std::size_t count);
  /// The vector forms on a fixed-size array (same bits).
  template <std::size_t N>
  Roots FindRoots(const std::array<double, N>& cf) {
    return FindRoots(cf.data(), N);
  }
  /// \copydoc FindRoots(const std::array<double, N>&)
  template <std::size_t N>
  Roots FindRoots(const std::array<std::complex<double>, N>& cf) {
    return FindRoots(cf.data(), N);
  }

  /// Inclusion radius of stored zero i of the last FindRoots: the disc of this
  /// radius about it contains a zero of the caller's polynomial (exact in its
  /// double coefficients). Guaranteed: n (|p(z)| + e) / (|p'(z)| - e') with
  /// rigorous evaluation bounds e, e' (terms of order eps^2 covered twice
  /// over); infinite when |p'(z)| is within its bound, 0 for a zero at the
  /// origin. NaN for i outside the stored zeros. O(1).
  double GetRootRadius(int i) const;
  /// True when the disc of stored zero i meets no other stored zero's disc.
  /// When FindRoots returned the degree and every zero is isolated, each disc
  /// holds exactly one zero (guaranteed); otherwise an isolated disc holds at
  /// least one, and exactly one is an estimate. False for i out of range. O(1).
  bool IsRootIsolated(int i) const;

  /// Multiplicity m of stored zero i of the last FindRoots: m > 1 when m
  /// zeros whose discs met were accepted as one m-fold zero (Newton's method
  /// on p^(m-1) from their centroid; p ... p^(m-1) vanish there within their
  /// rounding bounds, and Rouche's test on the Taylor expansion proves exactly
  /// m zeros in GetRootRadius(i) of it); each member then holds that zero.
  /// Zeros at the origin: their count. 0 for i out of range. O(1).
  int GetRootMultiplicity(int i) const;

  /// Moves the state; the source is left as a new object. noexcept.
  KxJTPolynomialSolver(KxJTPolynomialSolver&& other) noexcept;
  /// Moves the state; the source is left as a new object. noexcept.
  KxJTPolynomialSolver& operator=(KxJTPolynomialSolver&& other) noexcept;

  /// Roots of a x^2 + b1 x + c without forming b1^2 - 4ac (no overflow, no
  /// cancellation): (sr, si) first, (lr, li) second. Real roots: the first is the
  /// one of smaller magnitude. Complex pair: li = -si, si > 0. a = 0 gives the
  /// linear root -c/b1 (0 for b1 = 0) as first root and 0 as second.
  void Quadratic(double a, double b1, double c, double* sr, double* si, double* lr, double* li);

  // Class-wide constants, fixed at compile time.
  static constexpr double base = 2.0;                        ///< radix of the scale factors
  static constexpr double eta = 2.220446049250313e-16;       ///< 2^-52, spacing of doubles at 1
  static constexpr double infin = 1.7976931348623157e308;    ///< largest finite double
  static constexpr double smalno = 2.2250738585072014e-308;  ///< smallest normalised double
  static constexpr double are = eta;                         ///< error bound of additions
  static constexpr double mre = eta;                         ///< error bound of multiplications
  static constexpr double lo = smalno / eta;                 ///< 2^-970, scaling threshold

 protected:
  // Stages two and three. They work on the state a FindRoots pass prepares
  // (P of degree n = fDegree >= 3, K, the shift and the factor) and are not
  // validated: they require 3 <= fDegree and arrays of at least fDegree + 1
  // elements. None returns a value; nz counts the zeros found (0, 1 or 2).

  /// Stage two: l2 fixed-shift steps from the shift in fShiftReal, fFactorU,
  /// fFactorV, switching to the real or quadratic iteration when the estimates
  /// of s or of (u, v) settle. nz = 0 after l2 steps without success.
  void ComputeFixedShiftPolynomial(int l2, int* nz);
  /// Stage three for the quadratic factor x^2 + u x + v from *uu, *vv (only
  /// read): at most 20 steps (one restart after a stall); nz = 2 with the zeros
  /// in the root members and the quotient in Q, or nz = 0.
  void QuadraticPolynomialIteration(double* uu, double* vv, int* nz);
  /// Stage three for a real zero from *sss: at most eleven evaluations of P;
  /// nz = 1 with the zero in fRoot1Re and the quotient in Q, or nz = 0. When the
  /// iteration stalls (a possible double zero) *iflag = 1 and *sss = last s.
  void RealPolynomialIteration(double* sss, int* nz, int* iflag);
  /// Divides K by the current factor into R and sets the scalar factors; *type
  /// = 3 when K is almost divisible by the factor, else 1 or 2.
  void ComputeScalarFactors(int* type);
  /// Replaces K by the next K polynomial of the form *type names. Needs a fresh
  /// ComputeScalarFactors: it divides fNextWeightR and fNextWeightQ in place.
  void ComputeNextPolynomial(int* type);
  /// New estimate (*uu, *vv) of the quadratic factor; (0, 0) for type 3 or a
  /// zero denominator. *vv = 0 signals failure.
  void ComputeNewEstimate(int type, double* uu, double* vv);
  /// Divides p[0 ... nn] by x^2 + u x + v into q: q[0 ... nn-2] is the quotient,
  /// *b (x + u) + *a the remainder, *a = q[nn], *b = q[nn-1]. Requires nn >= 1.
  void QuadraticSyntheticDivision(int nn, double* u, double* v, std::vector<double>& p,
                                  std::vector<double>& q, double* a, double* b);

  std::vector<double> fPoly;           ///< P, working polynomial, P[0] leading
  std::vector<double> fPolyQuotient;   ///< Q, last synthetic division of P
  std::vector<double> fShiftPoly;      ///< K, the K polynomial, degree n - 1
  std::vector<double> fShiftQuotient;  ///< R, last synthetic division of K
  std::vector<double> fShiftSaved;     ///< S, K saved in stage two
  double fShiftReal = 0.0;             ///< sigma, real part of the shift
  double fFactorU = 0.0;               ///< factor x^2 + u x + v
  double fFactorV = 0.0;               ///< v of the factor
  double fPolyTailLast = 0.0;          ///< alpha = Q[n]
  double fPolyTailPrev = 0.0;          ///< beta = Q[n-1]
  double fShiftTailLast = 0.0;         ///< gamma = R[n-1]
  double fShiftTailPrev = 0.0;         ///< delta = R[n-2]
  double fNextNorm = 0.0;              ///< m1
  double fNextWeightR = 0.0;           ///< m2
  double fNextWeightQ = 0.0;           ///< m3
  double fTerm1 = 0.0;                 ///< t1
  double fTerm2 = 0.0;                 ///< t2
  double fTerm3 = 0.0;                 ///< t3
  double fTerm4 = 0.0;                 ///< t4
  double fRoot1Re = 0.0;               ///< first zero found, real part
  double fRoot1Im = 0.0;               ///< first zero found, imaginary part
  double fRoot2Re = 0.0;               ///< second zero of a quadratic factor, real part
  double fRoot2Im = 0.0;               ///< second zero of a quadratic factor, imaginary part
  int fDegree = 0;                     ///< n, degree of P

 private:
  int Solve(const double* cf, int d, int z0, double* zeror, double* zeroi);
  int SolveStorable(const double* cf, int d, int z0, int m, double* zeror, double* zeroi);
  int UnscaleZeros(int s, int z0, double* zeror, double* zeroi);
  int ThreeStage(const double* cf, int d, double* zeror, double* zeroi);
  bool TryIterations(double ui, double vi, double s, bool vpass, bool spass, bool linearFirst,
                     double& betav, double& betas, int* type, int* nz);
  void PerturbStalledFactor(double relstp, int* type);
  bool ShiftAttempts(double bnd, const std::vector<double>& sk, double& xx, double& yy,
                     double* zeror, double* zeroi);
  void Reset() noexcept;
  Roots SolveComplex(std::vector<std::complex<double>> a, int z0);

  std::vector<double> fRadius;     ///< inclusion radius of each stored zero
  std::vector<char> fIsolated;     ///< 1 when that disc meets no other
  std::vector<int> fMultiplicity;  ///< multiplicity of each stored zero
};

#endif
