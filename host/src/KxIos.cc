#include "KxIos.hh"

#include <iostream>
#include <string>

#include "KxException.hh"

namespace {

// The host's buffer of Kxcout: characters go to standard output, except on a
// thread whose innermost notice-taking KxReportScope lives, where each line
// becomes one report of that scope when the stream is flushed (std::endl).
class KxNoticeBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (KxNoticeScope() != nullptr) {
      Pending().push_back(ch);
      return c;
    }
    return std::cout.rdbuf()->sputc(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (KxNoticeScope() != nullptr) {
      Pending().append(s, static_cast<std::size_t>(n));
      return n;
    }
    return std::cout.rdbuf()->sputn(s, n);
  }
  int sync() override {
    KxReportScope* scope = KxNoticeScope();
    if (scope == nullptr) return std::cout.rdbuf()->pubsync();
    std::string& line = Pending();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty()) scope->Take("Kxcout", "Notice", KxWarning, line.c_str());
    line.clear();
    return 0;
  }

 private:
  // The part of a line written on this thread since its last flush.
  static std::string& Pending() {
    thread_local std::string line;
    return line;
  }
};

KxNoticeBuffer gNoticeBuffer;

}  // namespace

// <iostream> above constructs the standard streams before this definition.
std::ostream Kxcout(&gNoticeBuffer);
