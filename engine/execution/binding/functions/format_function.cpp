// FORMAT(value, format [, culture]): a number or a datetime as text, by a format string in the
// culture en-US (the session's language, us_english). Numbers take the standard formats N, F, D,
// C, X and G (with a precision digit or two) and custom formats of 0, #, ',' and '.' placeholders
// with literal characters between them ("#,##0.00", "###-##-####"); datetimes take the standard
// formats d, D, t, T, f, F, g, G, M, Y, s, u and custom formats of the usual fields ("yyyy-MM-dd
// HH:mm:ss.fff", "dddd, MMMM d"). A format string it cannot read gives NULL; a culture other than
// en-US (or the invariant '') is refused with 9818.
#include <optional>

#include "engine/common/ascii.h"
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

// ---- Numbers -----------------------------------------------------------------------------------

// The value rounded (half away from zero) to `decimals` places, as its digits: sign apart, the
// whole part and the fraction. nullopt when it does not fit decimal(38).
struct Digits {
  bool negative = false;
  std::string whole, fraction;
};

std::optional<Digits> DigitsOf(const Value& v, int decimals) {
  constexpr int kMaxDecimals = 38;
  if (decimals > kMaxDecimals) return std::nullopt;
  Value d;
  try {
    d = ConvertValue(v, SqlType::Decimal(38, decimals), ConversionKind::kExplicit);
  } catch (const SqlError&) {
    return std::nullopt;
  }
  std::string text = FormatForDisplay(d);
  Digits out;
  if (!text.empty() && text[0] == '-') {
    out.negative = true;
    text.erase(0, 1);
  }
  size_t point = text.find('.');
  out.whole = text.substr(0, point);
  if (point != std::string::npos) out.fraction = text.substr(point + 1);
  if (out.whole.empty()) out.whole = "0";
  if (out.negative && out.whole.find_first_not_of('0') == std::string::npos &&
      out.fraction.find_first_not_of('0') == std::string::npos) {
    out.negative = false;  // rounds to zero
  }
  return out;
}

// `whole` with a ',' between each group of three digits.
std::string Grouped(const std::string& whole) {
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  return out;
}

std::optional<std::string> StandardNumber(const Value& v, char kind, std::optional<int> precision) {
  const char k = UpperAsciiChar(kind);
  if (k == 'D' || k == 'X') {
    if (!v.type().IsInteger()) return std::nullopt;
    int64_t n = ConvertValue(v, SqlType::BigInt()).int_value();
    std::string digits;
    if (k == 'X') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      auto u = static_cast<uint64_t>(n);
      do {
        char c = kHex[u % 16];
        digits.insert(digits.begin(), kind == 'x' ? LowerAsciiChar(c) : c);
        u /= 16;
      } while (u != 0);
    } else {
      digits = n < 0 ? std::to_string(n).substr(1) : std::to_string(n);
    }
    const size_t width = static_cast<size_t>(precision.value_or(0));
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return (k == 'D' && n < 0 ? "-" : "") + digits;
  }
  if (k == 'G') {
    if (precision) return std::nullopt;
    return FormatForDisplay(v);
  }
  if (k != 'N' && k != 'F' && k != 'C') return std::nullopt;
  std::optional<Digits> d = DigitsOf(v, precision.value_or(2));
  if (!d) return std::nullopt;
  std::string body = k == 'F' ? d->whole : Grouped(d->whole);
  if (!d->fraction.empty()) body += "." + d->fraction;
  if (k == 'C') return d->negative ? "($" + body + ")" : "$" + body;
  return (d->negative ? "-" : "") + body;
}

// A custom number format: an integer part and a fraction part of '0' (a digit always shown) and
// '#' (a digit shown when there is one) placeholders, literal characters between them, and a ','
// among the integer placeholders for thousands separators.
std::optional<std::string> CustomNumber(const Value& v, const std::string& format) {
  if (format.find_first_of(";%'\"\\Ee") != std::string::npos) return std::nullopt;
  const size_t point = format.find('.');
  const std::string int_part = format.substr(0, point);
  const std::string frac_part = point == std::string::npos ? "" : format.substr(point + 1);
  int frac_min = 0, frac_max = 0;
  for (char c : frac_part) {
    if (c == '0') frac_min = frac_max + 1;
    if (c == '0' || c == '#') ++frac_max;
  }
  const size_t first = int_part.find_first_of("0#"), last = int_part.find_last_of("0#");
  const bool grouping = first != std::string::npos &&
                        int_part.substr(first, last - first).find(',') != std::string::npos;
  std::optional<Digits> d = DigitsOf(v, frac_max);
  if (!d) return std::nullopt;
  std::string whole = d->whole == "0" ? "" : d->whole;
  std::string out;
  if (grouping) {
    int zeros = 0;
    for (char c : int_part) zeros += c == '0' ? 1 : 0;
    if (static_cast<int>(whole.size()) < zeros) whole.insert(0, zeros - whole.size(), '0');
    out = int_part.substr(0, first) + Grouped(whole) + int_part.substr(last + 1);
  } else {
    // Digits fill the placeholders from the right; those left over go before the leftmost.
    size_t next = whole.size();
    for (size_t i = int_part.size(); i-- > 0;) {
      const char c = int_part[i];
      if (c != '0' && c != '#') {
        if (c != ',') out.insert(out.begin(), c);
        continue;
      }
      if (next > 0) {
        out.insert(out.begin(), whole[--next]);
      } else if (c == '0') {
        out.insert(out.begin(), '0');
      }
      if (i == first && next > 0) out.insert(0, whole.substr(0, next));
    }
    if (first == std::string::npos) out = whole + out;
  }
  std::string fraction = d->fraction;
  while (static_cast<int>(fraction.size()) > frac_min && fraction.back() == '0')
    fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return (d->negative ? "-" : "") + out;
}

std::optional<std::string> FormatNumber(const Value& v, const std::string& format) {
  if (format.empty()) return std::nullopt;
  if ((format[0] >= 'A' && format[0] <= 'Z') || (format[0] >= 'a' && format[0] <= 'z')) {
    // A standard format: a letter and up to two digits of precision.
    std::optional<int> precision;
    if (format.size() > 1) {
      if (format.size() > 3 || format.find_first_not_of("0123456789", 1) != std::string::npos) {
        return std::nullopt;
      }
      precision = std::stoi(format.substr(1));
    }
    return StandardNumber(v, format[0], precision);
  }
  return CustomNumber(v, format);
}

// ---- Dates -------------------------------------------------------------------------------------

std::string Padded(int n, size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// The standard date formats of en-US as the custom formats they stand for.
std::optional<std::string> StandardDatePattern(char c) {
  switch (c) {
    case 'd':
      return "M/d/yyyy";
    case 'D':
      return "dddd, MMMM d, yyyy";
    case 't':
      return "h:mm tt";
    case 'T':
      return "h:mm:ss tt";
    case 'f':
      return "dddd, MMMM d, yyyy h:mm tt";
    case 'F':
      return "dddd, MMMM d, yyyy h:mm:ss tt";
    case 'g':
      return "M/d/yyyy h:mm tt";
    case 'G':
      return "M/d/yyyy h:mm:ss tt";
    case 'M':
    case 'm':
      return "MMMM d";
    case 'Y':
    case 'y':
      return "MMMM yyyy";
    case 's':
      return "yyyy-MM-ddTHH:mm:ss";
    case 'u':
      return "yyyy-MM-dd HH:mm:ssZ";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> FormatDate(const Value& v, std::string format) {
  if (format.size() == 1) {
    std::optional<std::string> p = StandardDatePattern(format[0]);
    if (!p) return std::nullopt;
    format = *p;
  }
  const int64_t ticks = v.ticks();
  const DateTimeParts p = SplitDateTime(ticks);
  std::string out;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    switch (c) {
      case 'y':
        out += run == 2   ? Padded(p.year % 100, 2)
               : run == 1 ? std::to_string(p.year % 100)
                          : Padded(p.year, run);
        break;
      case 'M':
        if (run >= 3) {
          std::string name = DateNameOf(DatePart::kMonth, ticks);
          out += run == 3 ? name.substr(0, 3) : name;
        } else {
          out += Padded(p.month, run);
        }
        break;
      case 'd':
        if (run >= 3) {
          std::string name = DateNameOf(DatePart::kWeekday, ticks);
          out += run == 3 ? name.substr(0, 3) : name;
        } else {
          out += Padded(p.day, run);
        }
        break;
      case 'H':
        out += Padded(p.hour, std::min<size_t>(run, 2));
        break;
      case 'h':
        out += Padded(hour12, std::min<size_t>(run, 2));
        break;
      case 'm':
        out += Padded(p.minute, std::min<size_t>(run, 2));
        break;
      case 's':
        out += Padded(p.second, std::min<size_t>(run, 2));
        break;
      case 'f':
      case 'F': {
        if (run > 3) return std::nullopt;
        std::string ms = Padded(p.millisecond, 3).substr(0, run);
        if (c == 'F') {
          while (!ms.empty() && ms.back() == '0') ms.pop_back();
        }
        out += ms;
        break;
      }
      case 't':
        out += run == 1 ? (p.hour < 12 ? "A" : "P") : (p.hour < 12 ? "AM" : "PM");
        break;
      case '\'':
      case '"': {
        size_t end = format.find(c, i + 1);
        if (end == std::string::npos) return std::nullopt;
        out += format.substr(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      case '\\':
        if (i + 1 >= format.size()) return std::nullopt;
        out += format[i + 1];
        i += 2;
        continue;
      case '%':
        run = 1;
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

// ---- FORMAT ------------------------------------------------------------------------------------

SqlType NVarChar4000(const BoundArgs&) {
  return SqlType::NVarChar(4000);
}

Value Format(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> v = Args(ctx, f);
  if (f.args.size() > 2 && !v[2].is_null()) {
    const std::string culture = TrimRight(Text(v[2]));
    if (!culture.empty() && CompareText(culture, "en-US") != 0 && CompareText(culture, "en") != 0) {
      throw errors::CultureNotSupported(culture);
    }
  }
  if (v[0].is_null() || v[1].is_null()) return Value::Null(f.type);
  const std::string format = Text(v[1]);
  std::optional<std::string> out;
  if (v[0].type().IsDateTime()) {
    out = FormatDate(v[0], format);
  } else if (v[0].type().IsNumeric()) {
    out = FormatNumber(v[0], format);
  }
  if (!out) return Value::Null(f.type);
  return Value::String(*out, f.type);
}

constexpr BuiltinFunction kFunctions[] = {
    {"FORMAT", 2, 3, NVarChar4000, Format},
};

}  // namespace

std::span<const BuiltinFunction> FormatFunctions() {
  return kFunctions;
}

}  // namespace engine
