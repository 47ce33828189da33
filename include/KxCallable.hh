/// \class KxCallable
/// KxCallable — an owning holder of one integrand double(double).
///
/// Every class that takes a function takes it as a KxCallable, which converts
/// implicitly from a plain function pointer (KxFunction), a lambda (capturing
/// or not) or any function object callable as double(double).
///
/// Lifetime: the holder owns a copy of the callable (moved in when given an
/// rvalue), so the object that keeps it never refers to a lambda or function
/// object that has gone out of scope. What the callable itself refers to
/// (variables captured by reference, pointers it holds) must outlive every call;
/// capture parameters by value to be safe. To keep the state of a function
/// object visible to the caller, pass std::ref(object).
///
/// Cost: a plain function pointer, or a lambda without captures (converted to
/// one), is stored as the pointer and called directly, as before. Any other
/// callable is placed on the heap once, at construction, and called through one
/// indirect call of a function made for its type, into which its body is
/// inlined; nothing is allocated per call.
///
/// A default-constructed or moved-from holder, or one made from a null pointer,
/// is empty (operator bool is false); calling an empty holder is undefined, so
/// the classes that keep one test it where their documentation says so.
/// A function object with mutable state is called from const operations as
/// well; concurrent calls then need the callable's own synchronisation.
#ifndef KxCallable_hh
#define KxCallable_hh

#include <memory>
#include <type_traits>
#include <utility>

/// Integrand of the integration and approximation classes.
using KxFunction = double (*)(double);

class KxCallable {
  // An empty class convertible to a plain function: a lambda without captures.
  template <class D>
  struct IsStateless
      : std::integral_constant<bool, std::is_class<D>::value && std::is_empty<D>::value &&
                                         std::is_convertible<D, KxFunction>::value> {};

 public:
  /// Empty holder.
  KxCallable() noexcept = default;
  /// Holds the plain function f (empty for a null pointer); no allocation.
  KxCallable(KxFunction f) noexcept : fPlain(f) {}  // NOLINT: implicit by design
  /// Holds a copy of the callable f (moved from an rvalue), allocated once.
  template <class F, class D = std::decay_t<F>,
            std::enable_if_t<!std::is_same<D, KxCallable>::value && !IsStateless<D>::value &&
                                 std::is_invocable_r<double, D&, double>::value,
                             int> = 0>
  KxCallable(F&& f)  // NOLINT: implicit by design
      : fHolder(std::make_unique<Holder<D>>(std::forward<F>(f))), fInvoke(&Invoke<D>) {}
  /// Holds a stateless callable that converts to KxFunction (a lambda without
  /// captures) as that plain pointer; no allocation.
  template <class F, class D = std::decay_t<F>, std::enable_if_t<IsStateless<D>::value, int> = 0>
  KxCallable(F&& f)  // NOLINT: implicit by design
      : fPlain(Plain(std::forward<F>(f))) {}

  /// Takes other's callable; other becomes empty.
  KxCallable(KxCallable&& other) noexcept
      : fPlain(std::exchange(other.fPlain, nullptr)),
        fHolder(std::move(other.fHolder)),
        fInvoke(std::exchange(other.fInvoke, nullptr)) {}
  /// Releases the held callable and takes other's; other becomes empty.
  KxCallable& operator=(KxCallable&& other) noexcept {
    fPlain = std::exchange(other.fPlain, nullptr);
    fHolder = std::move(other.fHolder);
    fInvoke = std::exchange(other.fInvoke, nullptr);
    return *this;
  }
  KxCallable(const KxCallable&) = delete;
  KxCallable& operator=(const KxCallable&) = delete;
  ~KxCallable() = default;

  /// True when a callable is held.
  explicit operator bool() const noexcept { return fPlain != nullptr || fHolder != nullptr; }

  /// Calls the held callable. Requires a non-empty holder.
  double operator()(double x) const { return fHolder ? fInvoke(fHolder.get(), x) : fPlain(x); }

  /// Calls body(g) once with a callable g standing for the held one: the plain
  /// function pointer itself, or a small object holding the callable's address
  /// and its typed call function, one indirect call as for a plain function.
  /// Loops written in body thus pay no test per call. Requires a non-empty
  /// holder.
  template <class Body>
  decltype(auto) Apply(Body&& body) const {
    if (fHolder) {
      Base* const holder = fHolder.get();
      const Invoker invoke = fInvoke;
      return std::forward<Body>(body)([holder, invoke](double x) { return invoke(holder, x); });
    }
    return std::forward<Body>(body)(fPlain);
  }

 private:
  // Owns the callable; the virtual destructor is all that is virtual, the
  // call goes through the typed Invoke below.
  struct Base {
    virtual ~Base() = default;
  };
  template <class D>
  struct Holder final : Base {
    template <class F>
    explicit Holder(F&& f) : fCallable(std::forward<F>(f)) {}
    D fCallable;
  };
  using Invoker = double (*)(Base*, double);
  template <class D>
  static double Invoke(Base* holder, double x) {
    return static_cast<double>(static_cast<Holder<D>*>(holder)->fCallable(x));
  }
  template <class F>
  static KxFunction Plain(F&& f) {
    return static_cast<KxFunction>(std::forward<F>(f));
  }

  KxFunction fPlain = nullptr;
  std::unique_ptr<Base> fHolder;
  Invoker fInvoke = nullptr;
};

#endif
