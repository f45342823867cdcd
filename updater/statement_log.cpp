/*
 * Turns each statement and its result into one line of JSON and appends it to a file through a raw
 * descriptor. Sent and Outcome build the line from a UTC timestamp and escaped text, then hand it
 * to WriteLine, which loops until the kernel has taken every byte or throws. Nothing is buffered
 * in the object and nothing ties the two calls together, so the caller must keep them in pairs and
 * in order.
 */
#include "updater/statement_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace updater {

namespace {

// The length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t Utf8Length(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  // The lead byte alone gives the length: 0xC3 >> 5 is 6, so 2 bytes, while a stray continuation
  // byte such as 0x80 matches no pattern and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // Must precede the loop, which would otherwise read past the end of a truncated sequence.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  if (n == 2 && c < 0xC2) return 0;                          // overlong
  if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
  if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
  // Rejects four-byte forms of code points below U+10000 and anything above U+10FFFF.
  if (n == 4 &&
      (c > 0xF4 || (c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90))) {
    return 0;
  }
  return n;
}

std::string UtcNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms.count()));
  return buf;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
      ++i;
      continue;
    }
    size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out + "\"";
}

StatementLog::StatementLog(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)) {
  // Throwing here means the destructor never runs, so it closes only a descriptor that was opened.
  if (fd_ < 0) {
    throw std::runtime_error("cannot open the statement log " + path.string() + ": " +
                             std::strerror(errno));
  }
}

StatementLog::~StatementLog() {
  ::close(fd_);
}

void StatementLog::WriteLine(const std::string& line) {
  // One write() of the whole line: with O_APPEND it lands at the end of the file in one piece.
  // A short write (a full disk) is completed, so the file never holds half a line on its own.
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying without progress could loop forever.
    if (n <= 0) {
      throw std::runtime_error("cannot write to the statement log " + path_.string() + ": " +
                               std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
}

void StatementLog::Sent(const StatementRecord& r) {
  // JsonString escapes line breaks inside the SQL, so the final \n is the only raw one and a
  // record stays on one line.
  WriteLine("{\"time\":\"" + UtcNow() + "\",\"product\":" + JsonString(r.product) +
            ",\"step\":" + (r.step ? std::to_string(*r.step) : "null") +
            ",\"table\":" + JsonString(r.table) + ",\"sql\":" + JsonString(r.sql) + "}\n");
}

void StatementLog::Outcome(bool ok, std::string_view error) {
  // When ok is true, any error text passed in is ignored.
  WriteLine("{\"time\":\"" + UtcNow() + "\",\"ok\":" + (ok ? "true" : "false") +
            ",\"error\":" + (ok ? std::string("null") : JsonString(error)) + "}\n");
}

}  // namespace updater
