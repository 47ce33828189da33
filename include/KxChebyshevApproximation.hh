/// \class KxChebyshevApproximation
/// KxChebyshevApproximation — truncated Chebyshev series of a function on [a, b].
///
/// The stored series is cof[0]/2 + cof[1] T1(y) + ... + cof[n-1] T(n-1)(y) with
/// y = (x - mid)/half, mid = (a + b)/2, half = (b - a)/2. The coefficients come
/// from the function's values at the n Chebyshev nodes
/// x_k = cos(pi (k + 1/2)/n) half + mid, k = 0 .. n-1, called in that order (the
/// first node nearest b). One constructor keeps the series of the function,
/// one that of its m-th derivative, one that of its integral from a. The
/// function is called only by the constructors; afterwards the object never
/// changes, so its const operations may run from several threads at once.
/// a > b is allowed: the interval is traversed backwards (half < 0) and
/// everything works the same.
///
/// The function is any callable double(double) (a plain function, a lambda, a
/// function object), taken as a KxCallable. It is called only during
/// construction and not kept, so nothing it refers to needs to outlive the
/// constructor call.
///
/// The object is movable, not copyable. A moved-from series is empty
/// (GetNumber() 0) on the same interval: it evaluates to 0 and reports as any
/// empty series does.
///
/// Overload trap: (f, a, b, n) with two doubles first is the series of the
/// integral, (f, n, a, b) with the count first that of the function itself.
///
/// Choices where input cannot be served (each report has severity 0 and the
/// code "InvalidCall"; nothing outside the arrays is ever read or written):
/// - n < 1 (n < 2 for the integral constructor): the constructor reports
///   "Invalid arguments !" and the series is empty (GetNumber() is 0). The
///   integral constructor with n = 1 still calls the function once.
/// - An empty series evaluates to 0 (the empty sum).
/// - Derivative constructor with n <= m: one report "Invalid arguments !"; the
///   first n - 1 steps run as usual down to one coefficient and the further
///   steps are skipped, so the object holds the constant series of the
///   (n-1)-th derivative.
/// - DerivativeChebyshevCof and IntegralChebyshevCof with fewer than two
///   coefficients report "Too few coefficients !"; with one they write 0 into
///   the single entry (the derivative of a constant; the only constant that
///   vanishes at a), with none they write nothing.
/// - GetChebyshevCof outside 0 .. GetNumber()-1 reports
///   "Argument out of range !" and returns 0.0.
/// - a = b is not reported: half is 0 and evaluation and the derivative yield
///   the infinities and NaNs of floating-point arithmetic.
#ifndef KxChebyshevApproximation_hh
#define KxChebyshevApproximation_hh

#include <memory>

#include "KxVGaussianQuadrature.hh"

class KxChebyshevApproximation {
 public:
  /// Series of pFunction with n coefficients on [a, b]: the polynomial of
  /// degree < n through the n nodes, so exact to rounding for polynomials of
  /// degree < n. The cosine arguments grow like n, and so does the rounding
  /// (e^x on [0, 1]: 3e-15 relative with n = 12, 1e-14 with n = 50). Pass a and
  /// b as doubles: (f, int, int, int) is ambiguous. n calls of the function,
  /// n^2 cosines, one work array of n doubles.
  KxChebyshevApproximation(KxCallable pFunction, int n, double a, double b);

  /// Series of the m-th derivative of pFunction: the series with n coefficients,
  /// differentiated m times, keeps n - m coefficients. m <= 0 gives the series
  /// of the function. n <= m is reported (see above). Each differentiation
  /// loses accuracy by up to a factor n^2 / |half| (e^x on [0, 1] with n = 12:
  /// 3e-13 relative for m = 1, 2e-11 for m = 2). O(n^2 + m n).
  KxChebyshevApproximation(KxCallable pFunction, int n, int m, double a, double b);

  /// Series of the integral of pFunction from a, with n coefficients (the
  /// integral of the n-coefficient series, its highest term dropped; e^x on
  /// [0, 1] with n = 12: within 1.3e-15 of e^x - 1). n < 2 is reported (see
  /// above). O(n^2).
  KxChebyshevApproximation(KxCallable pFunction, double a, double b, int n);

  ~KxChebyshevApproximation();

  KxChebyshevApproximation(const KxChebyshevApproximation&) = delete;
  KxChebyshevApproximation& operator=(const KxChebyshevApproximation&) = delete;
  /// Takes other's series; other is left empty on its interval (see above).
  KxChebyshevApproximation(KxChebyshevApproximation&& other) noexcept;
  /// Releases this series and takes other's; other is left empty.
  KxChebyshevApproximation& operator=(KxChebyshevApproximation&& other) noexcept;

  /// Coefficient i of the stored series; outside 0 .. GetNumber()-1 reported,
  /// yielding 0.0.
  double GetChebyshevCof(int i) const;

  /// Number of coefficients of the stored series.
  int GetNumber() const { return fNumber; }

  /// The stored series at x by Clenshaw's recurrence. x outside [a, b] is
  /// reported ("Invalid argument !") and the polynomial continued beyond the
  /// interval is returned all the same; the end points are not reported.
  /// GetNumber() steps, no allocation.
  double ChebyshevEvaluation(double x) const;

  /// Writes the GetNumber() coefficients of the derivative of the stored series
  /// into der (the last one is 0). Needs at least two coefficients (see above).
  /// O(n).
  void DerivativeChebyshevCof(double* der) const;

  /// Writes the GetNumber() coefficients of the integral from a of the stored
  /// series into integ, the highest term dropped and the constant chosen so
  /// that the written series vanishes at a. Needs at least two coefficients
  /// (see above). O(n).
  void IntegralChebyshevCof(double* integ) const;

 private:
  // Sets the members and allocates n coefficients (none for n < 1).
  struct Members {};
  KxChebyshevApproximation(Members, int n, double a, double b);
  // The fNumber coefficients of f into fChebyshevCof, with its values at the
  // nodes in v (fNumber entries).
  void ComputeCoefficients(const KxCallable& f, double* v);

  int fNumber;
  std::unique_ptr<double[]> fChebyshevCof;
  double fMidPoint;
  double fHalfWidth;
};

#endif
