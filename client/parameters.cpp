#include "client/parameters.h"

#include <algorithm>

namespace client {

namespace {

bool NameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool NamePart(char c) {
  return NameStart(c) || (c >= '0' && c <= '9');
}

// Copies a run closed by `close` (doubled `close` stays inside) and returns the index after it.
size_t CopyQuoted(std::string_view t, size_t i, char close, std::string& out) {
  out += t[i++];
  while (i < t.size()) {
    char c = t[i++];
    out += c;
    if (c == close) {
      if (i < t.size() && t[i] == close) {
        out += t[i++];
        continue;
      }
      break;
    }
  }
  return i;
}

size_t CopyBlockComment(std::string_view t, size_t i, std::string& out) {
  int depth = 0;
  while (i < t.size()) {
    if (t.compare(i, 2, "/*") == 0) {
      ++depth;
      out += "/*";
      i += 2;
    } else if (t.compare(i, 2, "*/") == 0) {
      out += "*/";
      i += 2;
      if (--depth == 0) break;
    } else {
      out += t[i++];
    }
  }
  return i;
}

}  // namespace

RewrittenText RewriteParameters(std::string_view t, Markers markers) {
  RewrittenText r;
  r.text.reserve(t.size());
  size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '\'' || c == '"') {
      i = CopyQuoted(t, i, c, r.text);
    } else if (c == '[') {
      i = CopyQuoted(t, i, ']', r.text);
    } else if (t.compare(i, 2, "--") == 0) {
      size_t end = t.find('\n', i);
      end = end == std::string_view::npos ? t.size() : end;
      r.text.append(t.substr(i, end - i));
      i = end;
    } else if (t.compare(i, 2, "/*") == 0) {
      i = CopyBlockComment(t, i, r.text);
    } else if (c == ':' && i + 1 < t.size() && t[i + 1] == ':') {
      r.text += "::";
      i += 2;
    } else if (c == ':' && i + 1 < t.size() && NameStart(t[i + 1])) {
      size_t end = i + 1;
      while (end < t.size() && NamePart(t[end])) ++end;
      std::string name(t.substr(i + 1, end - i - 1));
      if (markers == Markers::kPositional) {
        r.text += '?';
      } else {
        r.text += '@';
        r.text += name;
      }
      r.uses.push_back(name);
      if (std::find(r.names.begin(), r.names.end(), name) == r.names.end()) {
        r.names.push_back(std::move(name));
      }
      i = end;
    } else {
      r.text += c;
      ++i;
    }
  }
  return r;
}

}  // namespace client
