/// \class KxVGaussianQuadrature
/// KxVGaussianQuadrature — common base of the Gaussian rules.
///
/// Holds the integrand, the node and weight arrays of a rule and their count,
/// and the Lanczos ln Gamma used by the Laguerre and Jacobi constructors. What a
/// stored entry means (the whole rule or its non-negative half) is defined by
/// each rule. Objects are complete after construction and never change, so
/// their const operations may run from several threads at once.
#ifndef KxVGaussianQuadrature_hh
#define KxVGaussianQuadrature_hh

#include <memory>

/// Integrand of the integration and approximation classes.
using KxFunction = double (*)(double);

class KxVGaussianQuadrature {
 public:
  /// Stores the integrand; the rule is empty (GetNumber() is 0).
  explicit KxVGaussianQuadrature(KxFunction pFunction);
  virtual ~KxVGaussianQuadrature();

  KxVGaussianQuadrature(const KxVGaussianQuadrature&) = delete;
  KxVGaussianQuadrature& operator=(const KxVGaussianQuadrature&) = delete;

  /// Stored node `index`. Not validated: requires 0 <= index < GetNumber().
  double GetAbscissa(int index) const { return fAbscissa.get()[index]; }
  /// Weight of stored node `index`. Not validated: requires 0 <= index < GetNumber().
  double GetWeight(int index) const { return fWeight.get()[index]; }
  /// Number of stored entries.
  int GetNumber() const { return fNumber; }

  /// ln Gamma(x) for x > 0 by the six-term Lanczos series; within 2e-10 of the
  /// exact value for 0.001 <= x <= 171. The argument is not validated.
  double GammaLogarithm(double x) const;

 protected:
  /// Sets fNumber = n and allocates both arrays with n doubles (none for n <= 0,
  /// in which case fNumber becomes 0).
  void Allocate(int n);

  KxFunction fFunction;                 ///< the integrand; not owned
  std::unique_ptr<double[]> fAbscissa;  ///< stored nodes, fNumber of them
  std::unique_ptr<double[]> fWeight;    ///< fWeight[i] belongs to fAbscissa[i]
  int fNumber = 0;                      ///< number of stored entries
};

#endif
