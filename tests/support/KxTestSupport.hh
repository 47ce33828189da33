// Test helpers: a recording report handler, a capture of Kxcout, a scripted
// clock for KxTimer, and tolerances in units of the machine epsilon.
#ifndef KxTestSupport_hh
#define KxTestSupport_hh

#include <cstdint>
#include <limits>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "KxException.hh"
#include "KxIos.hh"
#include "KxTimer.hh"

namespace kxtest {

constexpr double eps = std::numeric_limits<double>::epsilon();

struct Report {
  std::string origin;
  std::string code;
  int severity;
  std::string description;
};

inline std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{" << r.origin << ", " << r.code << ", " << r.severity << ", " << r.description
            << "}";
}

/// Records every KxException report while alive; restores the previous handler.
class ReportRecorder {
 public:
  ReportRecorder()
      : fPrevious(KxSetExceptionHandler(
            [this](const char* o, const char* c, KxExceptionSeverity s, const char* d) {
              std::lock_guard<std::mutex> lock(fMutex);
              fReports.push_back({o, c, static_cast<int>(s), d});
            })) {}
  ~ReportRecorder() { KxSetExceptionHandler(fPrevious); }
  ReportRecorder(const ReportRecorder&) = delete;
  ReportRecorder& operator=(const ReportRecorder&) = delete;

  std::vector<Report> reports() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fReports;
  }
  size_t size() const { return reports().size(); }
  /// Number of reports equal to (origin, code, severity 0, description).
  size_t count(const std::string& origin, const std::string& code,
               const std::string& description) const {
    size_t n = 0;
    for (const Report& r : reports())
      if (r.origin == origin && r.code == code && r.severity == 0 && r.description == description)
        ++n;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(fMutex);
    fReports.clear();
  }

 private:
  mutable std::mutex fMutex;
  std::vector<Report> fReports;
  KxExceptionHandler fPrevious;
};

/// Captures what is written to Kxcout while alive. The buffer is swapped and
/// read under KxcoutMutex(), so notices may arrive from other threads.
class CoutCapture {
 public:
  CoutCapture() {
    std::lock_guard<std::mutex> lock(KxcoutMutex());
    fOld = Kxcout.rdbuf(fBuffer.rdbuf());
  }
  ~CoutCapture() {
    std::lock_guard<std::mutex> lock(KxcoutMutex());
    Kxcout.rdbuf(fOld);
  }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  std::string str() const {
    std::lock_guard<std::mutex> lock(KxcoutMutex());
    return fBuffer.str();
  }

 private:
  std::ostringstream fBuffer;
  std::streambuf* fOld;
};

/// Uniform numbers in (0, 1) from a seeded 64-bit linear congruential generator.
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : fState(seed) {}
  double operator()() {
    fState = fState * 6364136223846793005u + 1442695040888963407u;
    return (double(fState >> 11) + 0.5) * 0x1.0p-53;
  }

 private:
  std::uint64_t fState;
};

/// A scripted clock: every reading advances user time by `userStep` and
/// system time by `systemStep` seconds, starting from 0. Installed while alive.
class ScriptedClock {
 public:
  ScriptedClock(double userStep, double systemStep) {
    State().reading = KxTimerReading{};
    State().userStep = userStep;
    State().systemStep = systemStep;
    fPrevious = KxTimer::SetClock(&Read);
  }
  ~ScriptedClock() { KxTimer::SetClock(fPrevious); }
  ScriptedClock(const ScriptedClock&) = delete;
  ScriptedClock& operator=(const ScriptedClock&) = delete;

  /// Number of readings taken so far.
  static long Readings() { return State().readings; }

 private:
  struct Script {
    KxTimerReading reading;
    double userStep = 0;
    double systemStep = 0;
    long readings = 0;
  };
  static Script& State() {
    static Script s;
    return s;
  }
  static KxTimerReading Read() {
    Script& s = State();
    KxTimerReading r = s.reading;
    s.reading.user += s.userStep;
    s.reading.system += s.systemStep;
    s.reading.real += s.userStep + s.systemStep;
    ++s.readings;
    return r;
  }
  KxTimerClock fPrevious;
};

}  // namespace kxtest

#endif
