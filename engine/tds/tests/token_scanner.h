// A reader of the tokens the TDS server's tests meet: length-prefixed tokens (ENVCHANGE, ERROR,
// INFO, LOGINACK), DONE/DONEPROC/DONEINPROC, RETURNSTATUS, RETURNVALUE of an int, and result sets
// of int and nvarchar columns (ROW and NBCROW). Anything else is a test failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/utf16.h"

namespace tds_test {

inline constexpr uint32_t kTds71 = 0x71000001, kTds72 = 0x72090002, kTds73B = 0x730B0003,
                          kTds74 = 0x74000004;

inline uint32_t Get(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(s.at(at + size_t(i)));
  return v;
}
inline std::string U16(const std::string& utf8) {
  return engine::Utf16LeFromUtf8(utf8);
}

// A token as the scanner reads it; only the fields of its kind are set.
struct Token {
  uint8_t type = 0;
  std::string body;     // the body of a token with a length (ENVCHANGE, ERROR, INFO, LOGINACK)
  uint16_t status = 0;  // DONE*; RETURNVALUE's status byte
  uint64_t count = 0;   // DONE*; RETURNVALUE's ordinal
  int32_t number = 0;   // ERROR, INFO; RETURNSTATUS's status
  int state = 0, severity = 0, line = 0;
  std::string text;                             // ERROR, INFO; RETURNVALUE's name
  std::string procedure;                        // ERROR, INFO: the procedure that sent it
  std::vector<std::optional<std::string>> row;  // ROW, NBCROW, RETURNVALUE: values as text
};

// Reads the tokens this test's queries produce: length-prefixed ones, DONEs, RETURNSTATUS, and
// result sets of int and nvarchar columns.
inline std::vector<Token> Scan(const std::string& p, uint32_t version) {
  std::vector<Token> out;
  std::vector<uint8_t> column_types;
  const bool v72 = version >= kTds72;
  size_t i = 0;
  auto value = [&](uint8_t type) -> std::optional<std::string> {
    if (type == 0x26) {
      size_t n = uint8_t(p.at(i++));
      if (n == 0) return std::nullopt;
      int64_t v = int64_t(Get(p, i, int(std::min<size_t>(n, 4))));
      if (n == 4) v = int32_t(v);
      i += n;
      return std::to_string(v);
    }
    uint16_t n = uint16_t(Get(p, i, 2));  // NVARCHAR
    i += 2;
    if (n == 0xFFFF) return std::nullopt;
    std::string s = engine::Utf8FromUtf16Le(p.substr(i, n));
    i += n;
    return s;
  };
  while (i < p.size()) {
    Token t;
    t.type = uint8_t(p[i++]);
    switch (t.type) {
      case 0xE3:
      case 0xAA:
      case 0xAB:
      case 0xAD: {
        size_t n = Get(p, i, 2);
        t.body = p.substr(i + 2, n);
        EXPECT_EQ(t.body.size(), n) << "a token runs past the message";
        i += 2 + n;
        if (t.type == 0xAA || t.type == 0xAB) {
          t.number = int32_t(Get(t.body, 0, 4));
          t.state = uint8_t(t.body[4]);
          t.severity = uint8_t(t.body[5]);
          size_t len = Get(t.body, 6, 2) * 2;
          t.text = engine::Utf8FromUtf16Le(t.body.substr(8, len));
          size_t at = 8 + len;
          at += 1 + 2 * uint8_t(t.body[at]);  // server
          const size_t procedure = 2 * uint8_t(t.body[at]);
          t.procedure = engine::Utf8FromUtf16Le(t.body.substr(at + 1, procedure));
          at += 1 + procedure;
          t.line = int(Get(t.body, at, v72 ? 4 : 2));
          EXPECT_EQ(at + (v72 ? 4 : 2), t.body.size()) << t.text;
        }
        break;
      }
      case 0xFD:
      case 0xFE:
      case 0xFF:
        t.status = uint16_t(Get(p, i, 2));
        t.count = Get(p, i + 4, 4);
        i += v72 ? 12 : 8;
        break;
      case 0x79:
        t.number = int32_t(Get(p, i, 4));  // the return status
        i += 4;
        break;
      case 0xAC: {  // RETURNVALUE of an int: ordinal, name, status, user type, flags, INTN
        t.count = Get(p, i, 2);
        i += 2;
        size_t name = uint8_t(p.at(i));
        t.text = engine::Utf8FromUtf16Le(p.substr(i + 1, 2 * name));
        i += 1 + 2 * name;
        t.status = uint8_t(p.at(i));
        i += 1 + (v72 ? 4 : 2) + 2;
        EXPECT_EQ(uint8_t(p.at(i)), 0x26) << "the scanner reads int return values only";
        i += 2;
        t.row.push_back(value(0x26));
        break;
      }
      case 0x81: {
        size_t n = Get(p, i, 2);
        i += 2;
        column_types.clear();
        for (size_t c = 0; c < n; ++c) {
          i += v72 ? 6 : 4;  // user type, flags
          uint8_t type = uint8_t(p.at(i++));
          column_types.push_back(type);
          if (type == 0x26) {
            i += 1;
          } else if (type == 0xE7) {
            i += 2 + 5;
          } else {
            ADD_FAILURE() << "the scanner reads int and nvarchar columns only, not " << int(type);
            return out;
          }
          i += 1 + 2 * uint8_t(p.at(i));  // name
        }
        break;
      }
      case 0xD1:
      case 0xD2: {
        std::string bitmap;
        if (t.type == 0xD2) {
          bitmap = p.substr(i, (column_types.size() + 7) / 8);
          i += bitmap.size();
        }
        for (size_t c = 0; c < column_types.size(); ++c) {
          if (!bitmap.empty() && (uint8_t(bitmap[c / 8]) >> (c % 8)) & 1) {
            t.row.push_back(std::nullopt);
          } else {
            t.row.push_back(value(column_types[c]));
          }
        }
        break;
      }
      default:
        ADD_FAILURE() << "unexpected token " << int(t.type) << " at " << i - 1;
        return out;
    }
    out.push_back(t);
  }
  return out;
}

inline std::vector<uint8_t> Types(const std::vector<Token>& tokens) {
  std::vector<uint8_t> out;
  for (const Token& t : tokens) out.push_back(t.type);
  return out;
}

inline const Token* Find(const std::vector<Token>& tokens, uint8_t type, size_t nth = 0) {
  for (const Token& t : tokens) {
    if (t.type == type && nth-- == 0) return &t;
  }
  return nullptr;
}

// The first value of the first ROW, or "(none)".
inline std::string FirstValue(const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if ((t.type == 0xD1 || t.type == 0xD2) && !t.row.empty()) return t.row[0].value_or("NULL");
  }
  return "(none)";
}

}  // namespace tds_test
