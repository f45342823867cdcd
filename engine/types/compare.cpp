// Comparison, sort order and grouping keys.
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/types/convert_internal.h"
#include "engine/types/decimal_math.h"
#include "engine/types/operations.h"
#include "engine/types/text_util.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

using convert::Family;

template <class T>
int Three(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Binary values compare as if the shorter were padded with zero bytes.
std::string_view TrimZeros(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == '\0') --n;
  return s.substr(0, n);
}

int CompareBytes(std::string_view a, std::string_view b) {
  int c = TrimZeros(a).compare(TrimZeros(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// uniqueidentifier order: the last group first (bytes 10-15), then 8-9, 6-7, 4-5 and 0-3, each
// group read left to right as displayed.
std::string GuidSortKey(std::string_view text) {
  static constexpr int kOrder[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
  std::string display = convert::GuidDisplayBytes(text);
  std::string key(16, '\0');
  for (size_t i = 0; i < 16; ++i) key[i] = display[static_cast<size_t>(kOrder[i])];
  return key;
}

// Compares two non-NULL values already converted to one comparison family.
int CompareSame(const Value& a, const Value& b) {
  Family fa = convert::FamilyOf(a.type());
  Family fb = convert::FamilyOf(b.type());
  bool exact_a = a.type().IsExactNumeric(), exact_b = b.type().IsExactNumeric();
  if (exact_a && exact_b) {
    if (a.type().IsInteger() && b.type().IsInteger()) return Three(a.int_value(), b.int_value());
    return dec::Compare(dec::FromExactValue(a), dec::FromExactValue(b));
  }
  if (fa == Family::kApprox || fb == Family::kApprox) {
    double x =
        fa == Family::kApprox ? a.float_value() : ConvertValue(a, SqlType::Float()).float_value();
    double y =
        fb == Family::kApprox ? b.float_value() : ConvertValue(b, SqlType::Float()).float_value();
    return Three(x, y);
  }
  if (fa == Family::kDateTime) return Three(a.ticks(), b.ticks());
  if (a.type().IsCharacter()) return CompareText(a.str(), b.str());
  if (fa == Family::kGuid) return Three(GuidSortKey(a.str()), GuidSortKey(b.str()));
  return CompareBytes(a.str(), b.str());
}

}  // namespace

SqlType ComparisonType(const SqlType& a, const SqlType& b) {
  if (a.IsLob() || b.IsLob()) throw errors::TypesIncompatible(a, b, "equal to");
  if (a.id == TypeId::kNull) return b;
  if (b.id == TypeId::kNull) return a;
  const SqlType& high = a.Precedence() >= b.Precedence() ? a : b;
  const SqlType& low = a.Precedence() >= b.Precedence() ? b : a;
  if (!CanConvertImplicitly(low, high)) throw errors::TypesIncompatible(a, b, "equal to");
  if (a.IsCharacter() && b.IsCharacter()) {
    // Text compares under the collation whatever the lengths; say so with the longer type.
    SqlType t = high;
    t.length = (a.length == SqlType::kMax || b.length == SqlType::kMax)
                   ? SqlType::kMax
                   : std::max(a.length, b.length);
    return t;
  }
  return high;
}

std::optional<int> Compare(const Value& a, const Value& b) {
  // Integers of any width (the most frequent case: keys) compare as they are.
  if (a.type().IsInteger() && b.type().IsInteger()) {
    if (a.is_null() || b.is_null()) return std::nullopt;
    return Three(a.int_value(), b.int_value());
  }
  SqlType t = ComparisonType(a.type(), b.type());
  if (a.is_null() || b.is_null()) return std::nullopt;
  // Values of the comparison family compare directly (no lengths or scales to lose); others are
  // converted to it first.
  auto side = [&](const Value& v, std::optional<Value>& converted) -> const Value& {
    const bool same =
        convert::FamilyOf(v.type()) == convert::FamilyOf(t) ||
        (v.type().IsNumeric() && t.IsNumeric()) || (v.type().IsCharacter() && t.IsCharacter()) ||
        (v.type().IsDateTime() && t.IsDateTime()) || (v.type().IsBinary() && t.IsBinary());
    if (same) return v;
    SqlType target = t;
    if (t.IsCharacter() || t.IsBinary()) target.length = SqlType::kMax;
    return converted.emplace(ConvertValue(v, target));
  };
  std::optional<Value> a_converted, b_converted;
  return CompareSame(side(a, a_converted), side(b, b_converted));
}

int CompareForSort(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return Three(!a.is_null(), !b.is_null());
  return *Compare(a, b);
}

void AppendGroupKey(const Value& v, std::string* key) {
  if (v.is_null()) {
    key->push_back('\0');
    return;
  }
  key->push_back('\1');
  const SqlType& t = v.type();
  auto append_sized = [&](std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    key->append(reinterpret_cast<const char*>(&n), sizeof n);
    key->append(s);
  };
  switch (convert::FamilyOf(t)) {
    case Family::kInteger: {
      // The digits the decimal form below gives an integer, without going through it.
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, v.int_value()).ptr;
      append_sized(std::string_view(digits, static_cast<size_t>(end - digits)));
      break;
    }
    case Family::kBit:
    case Family::kDecimal:
    case Family::kMoney: {
      // The number without trailing fraction zeros, so 1, 1.0 and $1 group together.
      dec::Decimal d = dec::FromExactValue(v);
      std::string text = dec::ToText(d);
      if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
      }
      append_sized(text);
      break;
    }
    case Family::kApprox: {
      double d = v.float_value();
      if (d == 0) d = 0;  // -0.0 and 0.0 are equal
      key->append(reinterpret_cast<const char*>(&d), sizeof d);
      break;
    }
    case Family::kDateTime: {
      int64_t ticks = v.ticks();
      key->append(reinterpret_cast<const char*>(&ticks), sizeof ticks);
      break;
    }
    case Family::kChar:
    case Family::kNChar:
    case Family::kText:
    case Family::kNText:
      append_sized(CollationKey(v.str()));
      break;
    case Family::kGuid:
      append_sized(GuidSortKey(v.str()));
      break;
    default:
      append_sized(TrimZeros(v.str()));
      break;
  }
}

}  // namespace engine
