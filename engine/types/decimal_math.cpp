#include "engine/types/decimal_math.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine::dec {

Wide Wide::From(UInt128 v) {
  Wide r;
  r.w_[0] = static_cast<uint64_t>(v);
  r.w_[1] = static_cast<uint64_t>(v >> 64);
  return r;
}

bool Wide::IsZero() const {
  return std::all_of(w_.begin(), w_.end(), [](uint64_t x) { return x == 0; });
}

int Wide::Compare(const Wide& o) const {
  for (size_t i = w_.size(); i-- > 0;) {
    if (w_[i] != o.w_[i]) return w_[i] < o.w_[i] ? -1 : 1;
  }
  return 0;
}

Wide& Wide::Add(const Wide& o) {
  UInt128 carry = 0;
  for (size_t i = 0; i < w_.size(); ++i) {
    UInt128 s = UInt128{w_[i]} + o.w_[i] + carry;
    w_[i] = static_cast<uint64_t>(s);
    carry = s >> 64;
  }
  return *this;
}

Wide& Wide::Sub(const Wide& o) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < w_.size(); ++i) {
    uint64_t a = w_[i];
    uint64_t b = o.w_[i];
    uint64_t d = a - b - borrow;
    borrow = (a < b || (a == b && borrow)) ? 1 : 0;
    w_[i] = d;
  }
  return *this;
}

Wide Wide::Mul(const Wide& o) const {
  Wide r;
  for (size_t i = 0; i < w_.size(); ++i) {
    if (w_[i] == 0) continue;
    UInt128 carry = 0;
    for (size_t j = 0; i + j < w_.size(); ++j) {
      UInt128 cur = UInt128{w_[i]} * o.w_[j] + r.w_[i + j] + carry;
      r.w_[i + j] = static_cast<uint64_t>(cur);
      carry = cur >> 64;
    }
  }
  return r;
}

Wide& Wide::MulSmall(uint64_t m) {
  UInt128 carry = 0;
  for (auto& x : w_) {
    UInt128 cur = UInt128{x} * m + carry;
    x = static_cast<uint64_t>(cur);
    carry = cur >> 64;
  }
  return *this;
}

uint64_t Wide::DivSmall(uint64_t d) {
  UInt128 rem = 0;
  for (size_t i = w_.size(); i-- > 0;) {
    UInt128 cur = (rem << 64) | w_[i];
    w_[i] = static_cast<uint64_t>(cur / d);
    rem = cur % d;
  }
  return static_cast<uint64_t>(rem);
}

int Wide::BitLength() const {
  for (size_t i = w_.size(); i-- > 0;) {
    if (w_[i] != 0) return static_cast<int>(i) * 64 + 64 - __builtin_clzll(w_[i]);
  }
  return 0;
}

void Wide::ShiftLeft1() {
  for (size_t i = w_.size(); i-- > 1;) w_[i] = (w_[i] << 1) | (w_[i - 1] >> 63);
  w_[0] <<= 1;
}

void Wide::DivMod(const Wide& n, const Wide& d, Wide* q, Wide* r) {
  if (d.BitLength() <= 64) {
    Wide quotient = n;
    uint64_t rem = quotient.DivSmall(d.w_[0]);
    *q = quotient;
    *r = From(rem);
    return;
  }
  Wide quotient, rem;
  for (int i = n.BitLength() - 1; i >= 0; --i) {
    rem.ShiftLeft1();
    if (n.Bit(i)) rem.w_[0] |= 1;
    if (rem.Compare(d) >= 0) {
      rem.Sub(d);
      quotient.SetBit(i);
    }
  }
  *q = quotient;
  *r = rem;
}

bool Wide::FitsU128() const {
  return std::all_of(w_.begin() + 2, w_.end(), [](uint64_t x) { return x == 0; });
}

UInt128 Wide::ToU128() const {
  return (UInt128{w_[1]} << 64) | w_[0];
}

std::string Wide::ToDigits() const {
  if (IsZero()) return "0";
  std::string out;
  Wide x = *this;
  while (!x.IsZero()) {
    uint64_t chunk = x.DivSmall(10'000'000'000'000'000'000ULL);
    bool last = x.IsZero();
    for (int i = 0; i < 19 && (!last || chunk != 0); ++i) {
      out.push_back(static_cast<char>('0' + chunk % 10));
      chunk /= 10;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

const Wide& Pow10(int k) {
  static const std::vector<Wide> table = [] {
    std::vector<Wide> t(151);
    t[0] = Wide::From(1);
    for (size_t i = 1; i < t.size(); ++i) t[i] = Wide(t[i - 1]).MulSmall(10);
    return t;
  }();
  return table.at(static_cast<size_t>(k));
}

Decimal FromMantissa(Int128 mantissa, int scale) {
  Decimal d;
  d.negative = mantissa < 0;
  UInt128 mag =
      d.negative ? UInt128{0} - static_cast<UInt128>(mantissa) : static_cast<UInt128>(mantissa);
  d.magnitude = Wide::From(mag);
  d.scale = scale;
  return d;
}

void ExactPrecisionScale(const SqlType& t, int* precision, int* scale) {
  switch (t.id) {
    case TypeId::kBit:
      *precision = 1, *scale = 0;
      return;
    case TypeId::kTinyInt:
      *precision = 3, *scale = 0;
      return;
    case TypeId::kSmallInt:
      *precision = 5, *scale = 0;
      return;
    case TypeId::kInt:
      *precision = 10, *scale = 0;
      return;
    case TypeId::kBigInt:
      *precision = 19, *scale = 0;
      return;
    case TypeId::kSmallMoney:
      *precision = 10, *scale = 4;
      return;
    case TypeId::kMoney:
      *precision = 19, *scale = 4;
      return;
    default:
      *precision = t.precision, *scale = t.scale;
      return;
  }
}

Decimal FromExactValue(const Value& v) {
  const SqlType& t = v.type();
  if (t.IsInteger()) return FromMantissa(v.int_value(), 0);
  return FromMantissa(v.mantissa(), t.scale);
}

Decimal Rescale(const Decimal& d, int scale, bool round) {
  Decimal r = d;
  r.scale = scale;
  if (scale >= d.scale) {
    r.magnitude = d.magnitude.Mul(Pow10(scale - d.scale));
    return r;
  }
  const Wide& divisor = Pow10(d.scale - scale);
  Wide rem;
  Wide::DivMod(d.magnitude, divisor, &r.magnitude, &rem);
  if (round) {
    Wide twice = rem;
    twice.Add(rem);
    if (twice.Compare(divisor) >= 0) r.magnitude.Add(Wide::From(1));
  }
  if (r.magnitude.IsZero()) r.negative = false;
  return r;
}

int DigitCount(const Wide& w) {
  int n = 0;
  while (n <= 150 && Pow10(n).Compare(w) <= 0) ++n;
  return n;
}

std::optional<Int128> ToMantissa(const Decimal& d, int precision) {
  if (d.magnitude.Compare(Pow10(precision)) >= 0) return std::nullopt;
  Int128 m = static_cast<Int128>(d.magnitude.ToU128());
  return d.negative ? -m : m;
}

std::optional<int64_t> ToInt64Truncated(const Decimal& d) {
  Decimal whole = Rescale(d, 0, false);
  if (!whole.magnitude.FitsU128()) return std::nullopt;
  UInt128 mag = whole.magnitude.ToU128();
  if (whole.negative) {
    if (mag > UInt128{1} << 63) return std::nullopt;
    return static_cast<int64_t>(UInt128{0} - mag);
  }
  if (mag >= UInt128{1} << 63) return std::nullopt;
  return static_cast<int64_t>(mag);
}

int Compare(const Decimal& a, const Decimal& b) {
  bool a_neg = a.negative && !a.magnitude.IsZero();
  bool b_neg = b.negative && !b.magnitude.IsZero();
  if (a_neg != b_neg) return a_neg ? -1 : 1;
  int scale = std::max(a.scale, b.scale);
  int c = Rescale(a, scale).magnitude.Compare(Rescale(b, scale).magnitude);
  return a_neg ? -c : c;
}

std::string ToText(const Decimal& d) {
  std::string digits = d.magnitude.ToDigits();
  if (static_cast<int>(digits.size()) <= d.scale) {
    digits.insert(0, static_cast<size_t>(d.scale) + 1 - digits.size(), '0');
  }
  if (d.scale > 0) digits.insert(digits.size() - static_cast<size_t>(d.scale), ".");
  if (d.negative && !d.magnitude.IsZero()) digits.insert(0, "-");
  return digits;
}

std::string MantissaText(Int128 mantissa, int scale) {
  return ToText(FromMantissa(mantissa, scale));
}

double ToDouble(const Decimal& d) {
  std::string text = d.magnitude.ToDigits() + "e-" + std::to_string(d.scale);
  double v = std::strtod(text.c_str(), nullptr);
  return d.negative ? -v : v;
}

Parsed Parse(std::string_view text, bool allow_exponent) {
  Parsed out;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  int fraction_digits = 0;
  bool any_digit = false;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (seen_point) ++fraction_digits;
        continue;
      }
      digits.push_back(c);
      if (seen_point) ++fraction_digits;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return out;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    if (!allow_exponent) return out;
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    bool exp_digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      exp_digit = true;
      if (exponent < 10000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!exp_digit) return out;
    if (exp_negative) exponent = -exponent;
  }
  if (i != text.size()) return out;
  // Drop fraction digits that cannot matter for any scale up to 38 (with a rounding digit).
  int scale = fraction_digits - exponent;
  while (scale > 60 && !digits.empty()) {
    digits.pop_back();
    --scale;
  }
  if (digits.empty()) {
    out.status = ParseStatus::kOk;
    out.value = Decimal{negative, Wide(), std::clamp(scale, 0, 60)};
    return out;
  }
  int integer_digits = static_cast<int>(digits.size()) - scale;
  if (integer_digits > 100) {
    out.status = ParseStatus::kOverflow;
    return out;
  }
  // Eighteen digits at a time fit a 64-bit word: one wide step per group, not per digit.
  Wide mag;
  uint64_t group = 0;
  uint64_t group_scale = 1;
  for (char c : digits) {
    group = group * 10 + static_cast<uint64_t>(c - '0');
    group_scale *= 10;
    if (group_scale == 1'000'000'000'000'000'000ULL) {
      mag.MulSmall(group_scale).Add(Wide::From(group));
      group = 0;
      group_scale = 1;
    }
  }
  if (group_scale > 1) mag.MulSmall(group_scale).Add(Wide::From(group));
  if (scale < 0) {
    mag = mag.Mul(Pow10(-scale));
    scale = 0;
  }
  out.status = ParseStatus::kOk;
  out.value = Decimal{negative, mag, scale};
  return out;
}

std::string ShortestText(double d) {
  char buf[40];
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

}  // namespace engine::dec
