/// \file
/// KxException — the host toolkit's report function.
///
/// The numerics call KxException(origin, code, severity, description) when an
/// operation meets an argument it cannot handle or fails to converge, and then
/// carry on as documented for that operation: nothing is ever thrown.
///
/// A toolkit routes the reports to its own logger by installing a handler:
///
///   auto previous = KxSetExceptionHandler(
///       [](const char* origin, const char* code, KxExceptionSeverity, const char* what) {...});
///   ...
///   KxSetExceptionHandler(previous);  // restore
///
/// The default handler writes origin, code and description as one block to
/// standard error and returns. KxException and KxSetExceptionHandler may be
/// called from several threads at once; a handler runs on the reporting thread,
/// outside any lock of ours, so it may itself install another handler.
#ifndef KxException_hh
#define KxException_hh

#include <functional>

/// Severity of a report. The numerics always pass 0 (KxWarning): a report
/// never stops a computation.
enum KxExceptionSeverity {
  KxWarning = 0,  ///< the operation carries on as documented
  KxError = 1,    ///< reserved for host code
  KxFatal = 2     ///< reserved for host code
};

/// Signature of a report handler: origin, code, severity, description.
using KxExceptionHandler =
    std::function<void(const char*, const char*, KxExceptionSeverity, const char*)>;

/// Reports through the installed handler (the default one if none). Null texts
/// are passed on as empty strings. Thread-safe.
void KxException(const char* origin, const char* code, KxExceptionSeverity severity,
                 const char* description);

/// Installs a handler and returns the previous one; an empty handler restores
/// the default (and the default is returned as an empty handler). Thread-safe.
KxExceptionHandler KxSetExceptionHandler(KxExceptionHandler handler);

#endif
