/*
 * Routes each report either to a collecting scope on the reporting thread or to one process-wide
 * handler. Scopes form a per-thread stack, linked through the outer pointers each one saves, so
 * finding the innermost needs no lock. The handler sits behind a mutex and a shared pointer, where
 * null stands for the default that prints to standard error.
 */
#include "KxException.hh"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// A function-local static is built on first use, so a report raised during another file's static
// initialisation still finds a constructed mutex.
std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

// The installed handler, shared so that a report in flight keeps its handler
// alive while another thread installs a new one.
std::shared_ptr<const KxExceptionHandler>& Installed() {
  static std::shared_ptr<const KxExceptionHandler> h;
  return h;
}

void DefaultHandler(const char* origin, const char* code, KxExceptionSeverity severity,
                    const char* description) {
  // One fprintf call, so that reports from several threads do not interleave.
  std::fprintf(stderr,
               "\n-------- KxException --------\n"
               "  origin:   %s\n"
               "  code:     %s (severity %d)\n"
               "  %s\n"
               "-----------------------------\n",
               origin, code, static_cast<int>(severity), description);
  std::fflush(stderr);
}

// The innermost scope of this thread, and the innermost one taking notices.
thread_local KxReportScope* tScope = nullptr;
thread_local KxReportScope* tNoticeScope = nullptr;

}  // namespace

KxReportScope::KxReportScope() : KxReportScope(false) {}

KxReportScope::KxReportScope(bool catchNotices)
    : fNotices(catchNotices), fOuter(tScope), fOuterNotices(tNoticeScope) {
  tScope = this;
  // A scope that takes no notices leaves this pointer alone, so an enclosing notice-taking scope
  // keeps receiving them.
  if (fNotices) tNoticeScope = this;
}

KxReportScope::~KxReportScope() {
  tScope = fOuter;
  tNoticeScope = fOuterNotices;
}

void KxReportScope::Take(const char* origin, const char* code, KxExceptionSeverity severity,
                         const char* description) {
  ++fCount;
  // The 101st report raises the count to 101 while the list stays at 100.
  if (fReports.size() < kKept) fReports.push_back(KxReport{origin, code, description, severity});
}

KxReportScope* KxNoticeScope() {
  return tNoticeScope;
}

void KxException(const char* origin, const char* code, KxExceptionSeverity severity,
                 const char* description) {
  if (origin == nullptr) origin = "";
  if (code == nullptr) code = "";
  if (description == nullptr) description = "";
  if (KxReportScope* scope = tScope) {
    scope->Take(origin, code, severity, description);
    return;
  }
  std::shared_ptr<const KxExceptionHandler> h;
  {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    // Copying the pointer under the lock lets the handler run after release; calling it while
    // locked would deadlock if it installed another.
    h = Installed();
  }
  if (h)
    (*h)(origin, code, severity, description);
  else
    DefaultHandler(origin, code, severity, description);
}

KxExceptionHandler KxSetExceptionHandler(KxExceptionHandler handler) {
  std::shared_ptr<const KxExceptionHandler> next;
  if (handler) next = std::make_shared<const KxExceptionHandler>(std::move(handler));
  std::shared_ptr<const KxExceptionHandler> previous;
  {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    previous = std::exchange(Installed(), std::move(next));
  }
  // Copied, not moved: a report in flight on another thread may still be running this handler.
  return previous ? *previous : KxExceptionHandler();
}
