/// \class KxVGaussianQuadrature
/// KxVGaussianQuadrature — common base of the Gaussian rules.
///
/// Holds the integrand, the node and weight arrays of a rule and their count,
/// whether the rule passed its checks, and the public Lanczos ln Gamma (the
/// rules themselves use an accurate ln Gamma internally). What a stored entry
/// means (the whole rule or its non-negative half) is defined by each rule.
/// Objects are complete after construction and never change, so their const
/// operations may run from several threads at once.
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

  /// True when the stored rule is what the rule's header promises: false
  /// exactly when the constructor made a report (an invalid argument, a root
  /// that did not converge, or a rule that failed its final check of order,
  /// finiteness and weight sum). An empty rule built from order 0 is sound,
  /// and so is every Chebyshev rule (it never reports). O(1).
  bool IsSound() const { return fSound; }

  /// ln Gamma(x) for x > 0 by the six-term Lanczos series; within 2e-10 of the
  /// exact value for 0.001 <= x <= 171. The argument is not validated. Kept
  /// for callers; the rules' weights do not use it.
  double GammaLogarithm(double x) const;

 protected:
  /// Sets fNumber = n and allocates both arrays with n doubles (none for n <= 0,
  /// in which case fNumber becomes 0).
  void Allocate(int n);

  KxFunction fFunction;                 ///< the integrand; not owned
  std::unique_ptr<double[]> fAbscissa;  ///< stored nodes, fNumber of them
  std::unique_ptr<double[]> fWeight;    ///< fWeight[i] belongs to fAbscissa[i]
  int fNumber = 0;                      ///< number of stored entries
  bool fSound = true;                   ///< false once the constructor has reported
};

#endif
