// Secret: a text that must not reach any message, log or diagnostic — a password.
//
// It has no stream output and no implicit conversion to text; `reveal()` is the one way to read
// it, for the code that puts it where it belongs (a connection string, a bound parameter).
// Printing one through `<<` gives asterisks.
//
// Thread safety: plain value type.
#pragma once

#include <ostream>
#include <string>

namespace platform {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}

  const std::string& reveal() const { return text_; }
  bool empty() const { return text_.empty(); }
  bool operator==(const Secret&) const = default;

 private:
  std::string text_;
};

inline std::ostream& operator<<(std::ostream& out, const Secret&) {
  return out << "******";
}

}  // namespace platform
