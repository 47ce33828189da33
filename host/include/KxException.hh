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
///
/// To know whether one's own calls reported, or to keep a flood of reports out
/// of the output while still counting them, hold a KxReportScope:
///
///   KxReportScope scope;          // reports of this thread now go to scope
///   tester.Unpack(bytes);
///   if (scope.count() > 0) ... scope.reports()[0].description ...
#ifndef KxException_hh
#define KxException_hh

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

/// One report as a KxReportScope keeps it.
struct KxReport {
  std::string origin;                        ///< the reporting operation
  std::string code;                          ///< "InvalidCall", "Error", "Notice", ...
  std::string description;                   ///< the report's text
  KxExceptionSeverity severity = KxWarning;  ///< as passed to the handler
};

/// Collects the reports raised on its own thread while it lives, instead of
/// the handler: the innermost of nested scopes gets them; other threads are
/// untouched, and once the last scope of a thread ends that thread's reports
/// reach the handler again. Scopes end in the reverse order of their
/// construction (automatic storage does this); a scope is tied to its thread
/// and its address, so it can be neither copied nor moved.
///
/// Notices: a scope made with catchNotices = true also takes each line the
/// numerics write to Kxcout on its thread (the weight warning, the slope
/// notice) as a report with origin "Kxcout", code "Notice", severity
/// KxWarning and the line, without its end of line, as description. That
/// works while Kxcout keeps the host's own buffer (see KxIos.hh); a buffer
/// swapped in by the program takes every line instead.
///
/// Cost: one thread-local read per report when no scope lives, nothing
/// elsewhere; a caught report costs its three strings while fewer than
/// kKept are kept, and a counter increment after.
class KxReportScope {
 public:
  /// Reports kept in full; later ones are only counted.
  static constexpr std::size_t kKept = 100;

  /// Starts collecting this thread's reports.
  KxReportScope();
  /// Starts collecting this thread's reports, and its Kxcout notices when
  /// catchNotices is true.
  explicit KxReportScope(bool catchNotices);
  /// Stops collecting: the enclosing scope, if any, or the handler takes over.
  ~KxReportScope();

  KxReportScope(const KxReportScope&) = delete;
  KxReportScope& operator=(const KxReportScope&) = delete;
  KxReportScope(KxReportScope&&) = delete;
  KxReportScope& operator=(KxReportScope&&) = delete;

  /// Number of reports (and notices, if caught) collected so far.
  std::size_t count() const { return fCount; }
  /// The first kKept of them, in the order they were raised.
  const std::vector<KxReport>& reports() const { return fReports; }
  /// True if this scope also takes the Kxcout notices of its thread.
  bool catchesNotices() const { return fNotices; }

  /// Takes one report (called by KxException and by the Kxcout buffer).
  void Take(const char* origin, const char* code, KxExceptionSeverity severity,
            const char* description);

 private:
  std::vector<KxReport> fReports;
  std::size_t fCount = 0;
  bool fNotices = false;
  KxReportScope* fOuter = nullptr;         // the enclosing scope of this thread
  KxReportScope* fOuterNotices = nullptr;  // the enclosing scope that takes notices
};

/// The innermost scope of the calling thread that takes Kxcout notices, or
/// null. Used by the host's Kxcout buffer.
KxReportScope* KxNoticeScope();

#endif
