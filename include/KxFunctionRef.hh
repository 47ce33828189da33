/// \class KxFunctionRef
/// KxFunctionRef — a non-owning reference to a callable taking a double and
/// returning something convertible to double: one object pointer and one
/// function pointer, no allocation. The integrators and the one-dimensional
/// minimiser pass the caller's callable to their compiled part through it; it
/// is valid only while the callable lives (for one call).
#ifndef KxFunctionRef_hh
#define KxFunctionRef_hh

#include <memory>

class KxFunctionRef {
 public:
  /// Refers to g (a function object, a lambda or a function pointer held by
  /// the caller); g must outlive every call through this reference.
  template <class G>
  explicit KxFunctionRef(G& g)
      : fObject(const_cast<void*>(static_cast<const void*>(std::addressof(g)))),
        fCall([](void* object, double x) -> double {
          return static_cast<double>((*static_cast<G*>(object))(x));
        }) {}
  /// g(x), converted to double.
  double operator()(double x) const { return fCall(fObject, x); }

 private:
  void* fObject;
  double (*fCall)(void*, double);
};

#endif
