/// \class KxVGaussianQuadrature
/// KxVGaussianQuadrature — common base of the Gaussian rules.
///
/// Holds the integrand, the node and weight arrays of a rule and their count,
/// whether the rule passed its checks, and the public Lanczos ln Gamma (the
/// rules themselves use an accurate ln Gamma internally). What a stored entry
/// means (the whole rule or its non-negative half) is defined by each rule.
/// Objects are complete after construction and never change, so their const
/// operations may run from several threads at once (given an integrand that
/// may be called so).
///
/// The integrand is any callable double(double), kept by a KxCallable: the rule
/// owns a copy of it (see KxCallable.hh for what that copy may refer to), and a
/// plain function pointer is called directly, at the cost it always had.
///
/// Rules are movable, not copyable. Moving hands over the integrand and the
/// nodes; the moved-from rule is empty: no integrand, GetNumber() 0, sound (as
/// an empty rule of order 0), and every integral it computes yields 0 without
/// calling anything.
#ifndef KxVGaussianQuadrature_hh
#define KxVGaussianQuadrature_hh

#include <memory>

#include "KxCallable.hh"

class KxVGaussianQuadrature {
 public:
  /// Stores the integrand; the rule is empty (GetNumber() is 0).
  explicit KxVGaussianQuadrature(KxCallable pFunction) noexcept;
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
  /// Takes other's integrand and nodes; other is left empty (see above).
  KxVGaussianQuadrature(KxVGaussianQuadrature&& other) noexcept;
  /// Releases this rule's state and takes other's; other is left empty.
  KxVGaussianQuadrature& operator=(KxVGaussianQuadrature&& other) noexcept;
  /// Exchanges every member with other's; the moves are built on it, so a new
  /// member needs one line here and a default initialiser giving the empty state.
  void Swap(KxVGaussianQuadrature& other) noexcept;

  /// Sets fNumber = n and allocates both arrays with n doubles (none for n <= 0,
  /// in which case fNumber becomes 0).
  void Allocate(int n);

  KxCallable fFunction;                 ///< the integrand; owned copy
  std::unique_ptr<double[]> fAbscissa;  ///< stored nodes, fNumber of them
  std::unique_ptr<double[]> fWeight;    ///< fWeight[i] belongs to fAbscissa[i]
  int fNumber = 0;                      ///< number of stored entries
  bool fSound = true;                   ///< false once the constructor has reported
};

#endif
