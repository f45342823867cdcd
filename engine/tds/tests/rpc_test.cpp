// Remote procedure calls: messages built byte by byte as a client lays them out, decoded into
// engine values (every type a client sends, NULLs, chunked (max) values, several requests in one
// message, and every cut of a message either a valid shorter message or a ProtocolError); then
// requests run on a session of a temporary instance (sp_executesql, the prepare/execute family,
// procedures with output parameters and a return status, and their errors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "engine/common/utf16.h"
#include "engine/server/server.h"
#include "engine/tds/login.h"
#include "engine/tds/rpc.h"
#include "engine/tds/tds_types.h"
#include "engine/types/operations.h"

namespace fs = std::filesystem;

namespace engine::tds {
namespace {

using Bytes = std::vector<uint8_t>;

// A message as a client writes it. `ends` holds every length at which the message written so
// far is itself a complete, valid message.
class Message {
 public:
  // ALL_HEADERS with one transaction descriptor header (type 2: descriptor and request count).
  Message() { U32(22).U32(18).U16(2).U64(0).U32(1); }

  Message& U8(uint64_t v) { return Int(v, 1); }
  Message& U16(uint64_t v) { return Int(v, 2); }
  Message& U32(uint64_t v) { return Int(v, 4); }
  Message& U64(uint64_t v) { return Int(v, 8); }
  Message& Int(uint64_t v, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Message& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Message& Utf16(std::string_view utf8) {
    for (char16_t c : Utf8ToUtf16(utf8)) U16(c);
    return *this;
  }
  Message& Collation() { return Raw({0x09, 0x04, 0xD0, 0x00, 0x34}); }

  // A request's head: its name, or 0xFFFF and an id; then the option flags.
  Message& Proc(std::string_view name) {
    U16(Utf8ToUtf16(name).size()).Utf16(name).U16(0);
    return End();
  }
  Message& ProcId(uint16_t id) {
    U16(0xFFFF).U16(id).U16(0);
    return End();
  }
  // A parameter's name and status; its TYPE_INFO and value follow.
  Message& Param(std::string_view name, uint8_t status = 0) {
    return U8(Utf8ToUtf16(name).size()).Utf16(name).U8(status);
  }
  Message& End() {
    ends.push_back(bytes.size());
    return *this;
  }

  // Common parameters: an int, an nvarchar(4000) and a NULL int, each complete.
  Message& IntParam(std::string_view name, int32_t v, uint8_t status = 0) {
    return Param(name, status).U8(0x26).U8(4).U8(4).U32(static_cast<uint32_t>(v)).End();
  }
  Message& NullIntParam(std::string_view name, uint8_t status = 0) {
    return Param(name, status).U8(0x26).U8(4).U8(0).End();
  }
  Message& TextParam(std::string_view name, std::string_view utf8, uint8_t status = 0) {
    size_t units = Utf8ToUtf16(utf8).size();
    return Param(name, status).U8(0xE7).U16(8000).Collation().U16(units * 2).Utf16(utf8).End();
  }
  Message& NullTextParam(std::string_view name, uint8_t status = 0) {
    return Param(name, status).U8(0xE7).U16(8000).Collation().U16(0xFFFF).End();
  }

  std::vector<RpcRequest> Parse() const { return ParseRpcMessage(bytes, kTds74); }

  Bytes bytes;
  std::vector<size_t> ends;
};

constexpr uint8_t kOutput = 0x01;
constexpr uint8_t kDefault = 0x02;
constexpr int64_t kDay = 86400LL * 300;
constexpr int64_t kDays1900To2000 = 36524;

// ---- Decoding -------------------------------------------------------------------------------

struct TypeCase {
  const char* what;
  Bytes type_and_value;  // TYPE_INFO then the value, as sent
  SqlType type;
  Value value;
};

Bytes Le(uint64_t v, size_t size) {
  Bytes b;
  for (size_t i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Utf16Le(std::string_view utf8) {
  Bytes b;
  for (char16_t c : Utf8ToUtf16(utf8)) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

Bytes DoubleBytes(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return Le(bits, 8);
}

Bytes FloatBytes(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return Le(bits, 4);
}

const Bytes kCollation = {0x09, 0x04, 0xD0, 0x00, 0x34};

SqlType Type(TypeId id, int32_t length = 0) {
  SqlType t = SqlType::Of(id);
  if (length != 0) t.length = length;
  return t;
}

std::vector<TypeCase> TypeCases() {
  const SqlType varchar50 = Type(TypeId::kVarChar, 50);
  const SqlType nvarchar20 = Type(TypeId::kNVarChar, 20);
  const SqlType nvarchar_max = Type(TypeId::kNVarChar, SqlType::kMax);
  const SqlType varbinary_max = Type(TypeId::kVarBinary, SqlType::kMax);
  const std::string persian = "سلام دنیا";
  const Bytes persian16 = Utf16Le(persian);
  return {
      {"INTN(4)", Cat({{0x26, 4, 4}, Le(static_cast<uint32_t>(-5), 4)}), SqlType::Int(),
       Value::Int(-5)},
      {"INTN(8) NULL", {0x26, 8, 0}, SqlType::BigInt(), Value::Null(SqlType::BigInt())},
      {"INTN(1) is unsigned",
       {0x26, 1, 1, 200},
       Type(TypeId::kTinyInt),
       Value::Integer(TypeId::kTinyInt, 200)},
      {"INT1", {0x30, 0xFF}, Type(TypeId::kTinyInt), Value::Integer(TypeId::kTinyInt, 255)},
      {"INT2", Cat({{0x34}, Le(0x8000, 2)}), Type(TypeId::kSmallInt),
       Value::Integer(TypeId::kSmallInt, -32768)},
      {"INT4", Cat({{0x38}, Le(123456789, 4)}), SqlType::Int(), Value::Int(123456789)},
      {"INT8", Cat({{0x7F}, Le(0x0102030405060708ULL, 8)}), SqlType::BigInt(),
       Value::BigInt(0x0102030405060708LL)},
      {"BIT", {0x32, 1}, SqlType::Bit(), Value::Bit(true)},
      {"BITN NULL", {0x68, 1, 0}, SqlType::Bit(), Value::Null(SqlType::Bit())},
      {"FLT8", Cat({{0x3E}, DoubleBytes(-1.25)}), SqlType::Float(), Value::Float(-1.25)},
      {"FLTN(4)", Cat({{0x6D, 4, 4}, FloatBytes(2.5F)}), Type(TypeId::kReal), Value::Real(2.5)},
      {"FLT4", Cat({{0x3B}, FloatBytes(0.5F)}), Type(TypeId::kReal), Value::Real(0.5)},
      {"FLTN(8) NULL", {0x6D, 8, 0}, SqlType::Float(), Value::Null(SqlType::Float())},
      {"DECIMALN(10,2) negative", Cat({{0x6A, 17, 10, 2, 5, 0}, Le(12345, 4)}),
       SqlType::Decimal(10, 2), Value::Decimal(-12345, 10, 2)},
      {"NUMERICN(38,4) of 16 bytes",
       Cat({{0x6C, 17, 38, 4, 17, 1}, Le(0xFFFFFFFFFFFFFFFFULL, 8), Le(1, 8)}),
       SqlType::Decimal(38, 4), Value::Decimal((static_cast<Int128>(1) << 64) * 2 - 1, 38, 4)},
      {"NUMERICN NULL",
       {0x6C, 17, 18, 0, 0},
       SqlType::Decimal(18, 0),
       Value::Null(SqlType::Decimal(18, 0))},
      // money: the high four bytes first, so -1.0000 is FFFFFFFF then FFFFD8F0.
      {"MONEY", Cat({{0x3C}, Le(0xFFFFFFFF, 4), Le(0xFFFFD8F0, 4)}), SqlType::Money(),
       Value::Money(-10000)},
      {"MONEYN(8) beyond four bytes", Cat({{0x6E, 8, 8}, Le(1, 4), Le(2, 4)}), SqlType::Money(),
       Value::Money((static_cast<Int128>(1) << 32) + 2)},
      {"MONEY4", Cat({{0x7A}, Le(static_cast<uint32_t>(-25000), 4)}), Type(TypeId::kSmallMoney),
       Value::Money(-25000, TypeId::kSmallMoney)},
      {"MONEYN NULL",
       {0x6E, 4, 0},
       Type(TypeId::kSmallMoney),
       Value::Null(Type(TypeId::kSmallMoney))},
      {"DATETIME", Cat({{0x3D}, Le(1, 4), Le(300, 4)}), SqlType::DateTime(),
       Value::DateTime(kDay + 300)},
      {"DATETIME before 1900", Cat({{0x3D}, Le(static_cast<uint32_t>(-1), 4), Le(0, 4)}),
       SqlType::DateTime(), Value::DateTime(-kDay)},
      {"DATETIM4", Cat({{0x3A}, Le(2, 2), Le(61, 2)}), Type(TypeId::kSmallDateTime),
       Value::DateTime(2 * kDay + 61 * 60 * 300, TypeId::kSmallDateTime)},
      {"DATETIMN NULL", {0x6F, 8, 0}, SqlType::DateTime(), Value::Null(SqlType::DateTime())},
      // 2000-01-01 is day 730119 from 0001-01-01.
      {"DATEN", Cat({{0x28, 3}, Le(730119, 3)}), SqlType::DateTime(),
       Value::DateTime(kDays1900To2000 * kDay)},
      {"DATEN NULL", {0x28, 0}, SqlType::DateTime(), Value::Null(SqlType::DateTime())},
      {"TIMEN(7) 12:00:00.5", Cat({{0x29, 7, 5}, Le(432005000000ULL, 5)}), SqlType::DateTime(),
       Value::DateTime(43200 * 300 + 150)},
      {"DATETIME2N(3) rounds to 1/300 s", Cat({{0x2A, 3, 7}, Le(10, 4), Le(730119, 3)}),
       SqlType::DateTime(), Value::DateTime(kDays1900To2000 * kDay + 3)},
      // 00:30 UTC at +03:30 is 04:00 local.
      {"DATETIMEOFFSETN(0)", Cat({{0x2B, 0, 8}, Le(1800, 3), Le(730119, 3), Le(210, 2)}),
       SqlType::DateTime(), Value::DateTime(kDays1900To2000 * kDay + 4 * 3600 * 300)},
      {"DATETIMEOFFSETN NULL", {0x2B, 7, 0}, SqlType::DateTime(), Value::Null(SqlType::DateTime())},
      {"BIGVARCHR in code page 1252",
       Cat({{0xA7}, Le(50, 2), kCollation, Le(4, 2), {'c', 'a', 'f', 0xE9}}), varchar50,
       Value::String("café", varchar50)},
      {"BIGCHAR", Cat({{0xAF}, Le(3, 2), kCollation, Le(3, 2), {'a', 'b', ' '}}),
       Type(TypeId::kChar, 3), Value::String("ab ", Type(TypeId::kChar, 3))},
      {"BIGVARCHR NULL", Cat({{0xA7}, Le(50, 2), kCollation, Le(0xFFFF, 2)}), varchar50,
       Value::Null(varchar50)},
      {"NVARCHAR Persian", Cat({{0xE7}, Le(40, 2), kCollation, Le(persian16.size(), 2), persian16}),
       nvarchar20, Value::String(persian, nvarchar20)},
      {"NVARCHAR empty", Cat({{0xE7}, Le(40, 2), kCollation, Le(0, 2)}), nvarchar20,
       Value::String("", nvarchar20)},
      {"NCHAR NULL", Cat({{0xEF}, Le(8, 2), kCollation, Le(0xFFFF, 2)}), Type(TypeId::kNChar, 4),
       Value::Null(Type(TypeId::kNChar, 4))},
      {"NVARCHAR(max) in two chunks",
       Cat({{0xE7},
            Le(0xFFFF, 2),
            kCollation,
            Le(persian16.size(), 8),
            Le(6, 4),
            Bytes(persian16.begin(), persian16.begin() + 6),
            Le(persian16.size() - 6, 4),
            Bytes(persian16.begin() + 6, persian16.end()),
            Le(0, 4)}),
       nvarchar_max, Value::String(persian, nvarchar_max)},
      {"NVARCHAR(max) of unknown length",
       Cat({{0xE7},
            Le(0xFFFF, 2),
            kCollation,
            Le(0xFFFFFFFFFFFFFFFEULL, 8),
            Le(2, 4),
            Utf16Le("a"),
            Le(2, 4),
            Utf16Le("b"),
            Le(0, 4)}),
       nvarchar_max, Value::String("ab", nvarchar_max)},
      {"NVARCHAR(max) NULL", Cat({{0xE7}, Le(0xFFFF, 2), kCollation, Le(~0ULL, 8)}), nvarchar_max,
       Value::Null(nvarchar_max)},
      {"VARCHAR(max) empty", Cat({{0xA7}, Le(0xFFFF, 2), kCollation, Le(0, 8), Le(0, 4)}),
       Type(TypeId::kVarChar, SqlType::kMax),
       Value::String("", Type(TypeId::kVarChar, SqlType::kMax))},
      {"BIGVARBIN", Cat({{0xA5}, Le(10, 2), Le(3, 2), {0x00, 0xFF, 0x10}}),
       Type(TypeId::kVarBinary, 10),
       Value::Binary(std::string("\x00\xFF\x10", 3), Type(TypeId::kVarBinary, 10))},
      {"BIGBINARY", Cat({{0xAD}, Le(2, 2), Le(2, 2), {0xAB, 0xCD}}), Type(TypeId::kBinary, 2),
       Value::Binary("\xAB\xCD", Type(TypeId::kBinary, 2))},
      {"VARBINARY(max)", Cat({{0xA5}, Le(0xFFFF, 2), Le(2, 8), Le(2, 4), {0x01, 0x02}, Le(0, 4)}),
       varbinary_max, Value::Binary("\x01\x02", varbinary_max)},
      {"TEXT", Cat({{0x23}, Le(0x7FFFFFFF, 4), kCollation, Le(2, 4), {'h', 'i'}}),
       Type(TypeId::kText), Value::String("hi", Type(TypeId::kText))},
      {"NTEXT", Cat({{0x63}, Le(0x7FFFFFFE, 4), kCollation, Le(4, 4), Utf16Le("یک")}),
       Type(TypeId::kNText), Value::String("یک", Type(TypeId::kNText))},
      {"IMAGE NULL", Cat({{0x22}, Le(0x7FFFFFFF, 4), Le(0xFFFFFFFF, 4)}), Type(TypeId::kImage),
       Value::Null(Type(TypeId::kImage))},
      // The wire's bytes are the stored order: the first three groups are little-endian.
      {"GUIDTYPE",
       {0x24, 16, 16, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
        0xDD, 0xEE, 0xFF},
       Type(TypeId::kUniqueIdentifier),
       ConvertValue(Value::VarChar("00112233-4455-6677-8899-AABBCCDDEEFF"),
                    Type(TypeId::kUniqueIdentifier))},
      {"GUIDTYPE NULL",
       {0x24, 16, 0},
       Type(TypeId::kUniqueIdentifier),
       Value::Null(Type(TypeId::kUniqueIdentifier))},
      {"TIMEN NULL", {0x29, 3, 0}, SqlType::DateTime(), Value::Null(SqlType::DateTime())},
      {"DATETIME2N NULL", {0x2A, 7, 0}, SqlType::DateTime(), Value::Null(SqlType::DateTime())},
      {"BIGVARBIN NULL", Cat({{0xA5}, Le(10, 2), Le(0xFFFF, 2)}), Type(TypeId::kVarBinary, 10),
       Value::Null(Type(TypeId::kVarBinary, 10))},
      {"VARBINARY(max) NULL", Cat({{0xA5}, Le(0xFFFF, 2), Le(~0ULL, 8)}),
       Type(TypeId::kVarBinary, SqlType::kMax),
       Value::Null(Type(TypeId::kVarBinary, SqlType::kMax))},
      {"NTEXT NULL", Cat({{0x63}, Le(0x7FFFFFFE, 4), kCollation, Le(0xFFFFFFFF, 4)}),
       Type(TypeId::kNText), Value::Null(Type(TypeId::kNText))},
      {"DECIMALN NULL",
       {0x6A, 17, 38, 10, 0},
       SqlType::Decimal(38, 10),
       Value::Null(SqlType::Decimal(38, 10))},
      {"NULLTYPE", {0x1F}, SqlType::Null(), Value()},
  };
}

TEST(RpcParseTest, EveryTypeDecodesToItsEngineValue) {
  for (const TypeCase& c : TypeCases()) {
    SCOPED_TRACE(c.what);
    Message m;
    m.Proc("p").Param("@v", kOutput).Raw(c.type_and_value);
    std::vector<RpcRequest> r = m.Parse();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].params.size(), 1u);
    const RpcParameter& p = r[0].params[0];
    EXPECT_EQ(p.name, "@v");
    EXPECT_TRUE(p.output);
    EXPECT_EQ(p.type, c.type);
    EXPECT_TRUE(p.value == c.value)
        << FormatForDisplay(p.value) << " / " << FormatForDisplay(c.value);
    EXPECT_EQ(p.value.is_null(), c.value.is_null());
  }
}

TEST(RpcParseTest, RequestsByIdAndNameWithTheirFlags) {
  Message m;
  m.ProcId(10)
      .TextParam("", "SELECT @a")
      .TextParam("", "@a int")
      .IntParam("@a", 1, kOutput)
      .NullIntParam("@b", kDefault)
      .U8(0xFF)
      .End()
      .Proc("dbo.شمارش")
      .IntParam("", 7)
      .U8(0x80)
      .End()
      .ProcId(15)
      .IntParam("", 3);
  std::vector<RpcRequest> r = m.Parse();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].proc_id, 10);
  EXPECT_EQ(r[0].proc_name, "");
  ASSERT_EQ(r[0].params.size(), 4u);
  EXPECT_EQ(r[0].params[0].value.str(), "SELECT @a");
  EXPECT_TRUE(r[0].params[2].output);
  EXPECT_FALSE(r[0].params[2].is_default);
  EXPECT_TRUE(r[0].params[3].is_default);
  EXPECT_FALSE(r[0].params[3].output);
  EXPECT_EQ(r[1].proc_name, "dbo.شمارش");
  ASSERT_EQ(r[1].params.size(), 1u);
  EXPECT_EQ(r[1].params[0].name, "");
  EXPECT_EQ(r[1].params[0].value.int_value(), 7);
  EXPECT_EQ(r[2].proc_id, 15);

  // A batch flag may end the message.
  Message trailing;
  trailing.ProcId(12).IntParam("", 1).U8(0xFF).End();
  EXPECT_EQ(trailing.Parse().size(), 1u);
}

// Every cut of a message is either one of the shorter messages it contains or a ProtocolError;
// nothing is read beyond the buffer (the sanitizer build checks the reads).
TEST(RpcParseTest, EveryCutIsAShorterMessageOrAProtocolError) {
  Message m;
  m.ProcId(10)
      .TextParam("@stmt", "SELECT @p1")
      .Param("@d", 0)
      .Raw(Cat({{0x6A, 17, 10, 2, 5, 1}, Le(12345, 4)}))
      .End()
      .Param("@t")
      .Raw(Cat({{0x2B, 7, 10}, Le(1, 5), Le(730119, 3), Le(0, 2)}))
      .End()
      .Param("@m", kOutput)
      .Raw(Cat({{0xE7},
                Le(0xFFFF, 2),
                kCollation,
                Le(4, 8),
                Le(2, 4),
                Utf16Le("a"),
                Le(2, 4),
                Utf16Le("b"),
                Le(0, 4)}))
      .End()
      .NullTextParam("@n")
      .U8(0xFF)
      .End()
      .Proc("sp_x")
      .Param("@g")
      .Raw({0x24, 16, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
      .End()
      .Param("@i")
      .Raw(Cat({{0x23}, Le(100, 4), kCollation, Le(3, 4), {'x', 'y', 'z'}}))
      .End();
  const std::vector<RpcRequest> full = m.Parse();
  ASSERT_EQ(full.size(), 2u);
  for (size_t length = 0; length < m.bytes.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    std::span<const uint8_t> cut(m.bytes.data(), length);
    bool complete = std::find(m.ends.begin(), m.ends.end(), length) != m.ends.end();
    if (!complete) {
      EXPECT_THROW(ParseRpcMessage(cut, kTds74), ProtocolError);
      continue;
    }
    std::vector<RpcRequest> r = ParseRpcMessage(cut, kTds74);
    ASSERT_LE(r.size(), full.size());
    for (size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r[i].proc_id, full[i].proc_id);
      EXPECT_EQ(r[i].proc_name, full[i].proc_name);
      ASSERT_LE(r[i].params.size(), full[i].params.size());
      for (size_t k = 0; k < r[i].params.size(); ++k) {
        EXPECT_TRUE(r[i].params[k].value == full[i].params[k].value);
      }
    }
  }
}

// Within one parameter of each type, every cut is a ProtocolError.
TEST(RpcParseTest, EveryCutInsideAValueIsAProtocolError) {
  for (const TypeCase& c : TypeCases()) {
    SCOPED_TRACE(c.what);
    Message m;
    m.Proc("p");
    size_t start = m.bytes.size();
    m.Param("@v").Raw(c.type_and_value);
    for (size_t length = start + 1; length < m.bytes.size(); ++length) {
      std::span<const uint8_t> cut(m.bytes.data(), length);
      EXPECT_THROW(ParseRpcMessage(cut, kTds74), ProtocolError) << "cut at " << length;
    }
  }
}

struct BadCase {
  const char* what;
  std::function<void(Message&)> write;
};

TEST(RpcParseTest, MalformedMessagesAreProtocolErrors) {
  const BadCase cases[] = {
      {"unknown type",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x99, 0});
       }},
      {"INTN of length 3",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x26, 3, 0});
       }},
      {"INTN value shorter than declared",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x26, 4, 2, 1, 0});
       }},
      {"INTN value longer than declared",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x26, 2, 4, 1, 0, 0, 0});
       }},
      {"FLTN value of another size",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x6D, 8, 4, 0, 0, 0, 0});
       }},
      {"odd NVARCHAR length",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0xE7}, Le(7, 2), kCollation}));
       }},
      {"odd NVARCHAR value",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0xE7}, Le(8, 2), kCollation, Le(3, 2), {1, 2, 3}}));
       }},
      {"value longer than its type",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0xA7}, Le(2, 2), kCollation, Le(3, 2), {1, 2, 3}}));
       }},
      {"varchar over 8000",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0xA7}, Le(8001, 2), kCollation}));
       }},
      {"BIGCHAR of unlimited length",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0xAF}, Le(0xFFFF, 2), kCollation}));
       }},
      {"PLP chunks short of the length",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(
             Cat({{0xA5}, Le(0xFFFF, 2), Le(3, 8), Le(2, 4), {1, 2}, Le(0, 4)}));
       }},
      {"PLP length beyond the message",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(
             Cat({{0xA5}, Le(0xFFFF, 2), Le(1000, 8), Le(2, 4), {1, 2}, Le(0, 4)}));
       }},
      {"PLP chunk beyond the message",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(
             Cat({{0xA5}, Le(0xFFFF, 2), Le(0xFFFFFFFFFFFFFFFEULL, 8), Le(0xFFFFFFF0, 4), {1}}));
       }},
      {"decimal precision 39",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x6A, 17, 39, 0, 0});
       }},
      {"decimal scale over precision",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x6A, 17, 4, 5, 0});
       }},
      {"decimal beyond its precision",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x6A, 17, 2, 0, 2, 1, 100});
       }},
      {"time scale 8",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x29, 8, 0});
       }},
      {"time beyond 24 hours",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0x29, 0, 3}, Le(86400, 3)}));
       }},
      {"datetime ticks beyond a day",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0x3D}, Le(0, 4), Le(kDay, 4)}));
       }},
      {"datetimeoffset beyond 14 hours",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw(Cat({{0x2B, 0, 8}, Le(0, 3), Le(730119, 3), Le(841, 2)}));
       }},
      {"uniqueidentifier of 8 bytes",
       [](Message& m) {
         m.Proc("p").Param("@a").Raw({0x24, 8, 0});
       }},
      {"encrypted parameter",
       [](Message& m) {
         m.Proc("p").Param("@a", 0x08).Raw({0x26, 4, 0});
       }},
      {"no procedure name", [](Message& m) { m.U16(0).U16(0); }},
      {"nothing after ALL_HEADERS", [](Message&) {}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Message m;
    c.write(m);
    EXPECT_THROW(m.Parse(), ProtocolError);
  }
}

TEST(RpcParseTest, AllHeadersLengthsAreChecked) {
  const Bytes request = Cat({Le(1, 2), Utf16Le("p"), Le(0, 2)});
  const std::pair<const char*, Bytes> cases[] = {
      {"total under 4", Cat({Le(3, 4), request})},
      {"total beyond the message", Cat({Le(400, 4), request})},
      {"header under 6", Cat({Le(9, 4), Le(5, 4), {0}, request})},
      {"header beyond the total", Cat({Le(10, 4), Le(8, 4), Le(2, 2), request})},
      {"truncated total", {0x16, 0x00}},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(ParseRpcMessage(bytes, kTds74), ProtocolError);
  }
  // Only the total length itself: no headers.
  EXPECT_EQ(ParseRpcMessage(Cat({Le(4, 4), request}), kTds74)[0].proc_name, "p");
}

// ALL_HEADERS came with TDS 7.2: a 7.1 client's message begins with its first request.
TEST(RpcParseTest, Tds71MessagesHaveNoAllHeaders) {
  const Bytes by_name =
      Cat({Le(2, 2), Utf16Le("p1"), Le(0, 2), {0x01, 'a', 0, 0x00}, {0x26, 4, 4}, Le(7, 4)});
  std::vector<RpcRequest> r = ParseRpcMessage(by_name, kTds71);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].proc_name, "p1");
  ASSERT_EQ(r[0].params.size(), 1u);
  EXPECT_EQ(r[0].params[0].value.int_value(), 7);
  // sp_executesql by id, two requests separated by the batch flag.
  const Bytes by_id =
      Cat({Le(0xFFFF, 2), Le(10, 2), Le(0, 2), {0x80}, Le(1, 2), Utf16Le("q"), Le(0, 2)});
  r = ParseRpcMessage(by_id, kTds71);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].proc_id, 10);
  EXPECT_EQ(r[1].proc_name, "q");
  // From 7.2 on the same bytes are read as ALL_HEADERS, which they are not.
  EXPECT_THROW(ParseRpcMessage(by_name, kTds72), ProtocolError);
}

TEST(RpcParseTest, DatesBeyondDatetimeRaise242) {
  const std::pair<const char*, Bytes> cases[] = {
      {"date 0001-01-01", {0x28, 3, 0, 0, 0}},
      {"datetime2 in 1752", Cat({{0x2A, 0, 6}, Le(0, 3), Le(639539, 3)})},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    Message m;
    m.Proc("p").Param("@d").Raw(bytes);
    try {
      m.Parse();
      ADD_FAILURE() << "no error";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.number(), 242);
    }
  }
}

// ---- Running requests -----------------------------------------------------------------------

// What a request sends back, with the order of result sets, statuses and return values.
class RecordingResponse : public RpcResponse {
 public:
  void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
    events.push_back("result");
    sets.push_back({columns, {}});
  }
  void Row(const std::vector<Value>& row) override { sets.back().rows.push_back(row); }
  void EndResultSet() override {}
  void Error(const SqlError& e) override {
    events.push_back("error " + std::to_string(e.number()));
    errors.push_back(e);
  }
  void ReturnStatus(int32_t status) override {
    events.push_back("status " + std::to_string(status));
  }
  void ReturnValue(uint16_t ordinal, const RpcParameter& param) override {
    events.push_back("return " + std::to_string(ordinal) + " " + param.name + " " +
                     (param.value.is_null() ? "NULL" : FormatAsText(param.value)));
    returned.push_back(param);
  }

  std::vector<std::string> events;
  std::vector<CollectingSink::ResultSet> sets;
  std::vector<SqlError> errors;
  std::vector<RpcParameter> returned;
};

class RpcDispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root_ = base / ("rpc-test-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    instance_ = std::make_unique<Instance>(Instance::Create(root_ / "MSSQLSERVER"));
    {
      Session master(*instance_, "master");
      Run(master, "CREATE DATABASE shop");
    }
    session_ = std::make_unique<Session>(*instance_, "shop");
    dispatcher_ = std::make_unique<RpcDispatcher>(*session_);
  }
  void TearDown() override {
    dispatcher_.reset();
    session_.reset();
    instance_.reset();
    fs::remove_all(root_);
  }

  static void Run(Session& s, const std::string& sql) {
    CollectingSink sink;
    ASSERT_TRUE(s.Execute(sql, sink)) << sink.errors.at(0).message();
  }

  // Parses the message and runs its one request.
  RecordingResponse Call(const Message& m, bool expect_ok = true) {
    std::vector<RpcRequest> requests = m.Parse();
    EXPECT_EQ(requests.size(), 1u);
    RecordingResponse out;
    EXPECT_EQ(dispatcher_->Run(requests.at(0), out), expect_ok)
        << (out.errors.empty() ? "" : out.errors[0].message());
    return out;
  }

  int32_t PrepareSum() {
    Message m;
    m.ProcId(11)
        .NullIntParam("@handle", kOutput)
        .TextParam("", "@a int, @b int")
        .TextParam("", "SELECT @a + @b AS total")
        .IntParam("", 1);
    RecordingResponse out = Call(m);
    EXPECT_EQ(out.returned.size(), 1u);
    return static_cast<int32_t>(out.returned.at(0).value.int_value());
  }

  fs::path root_;
  std::unique_ptr<Instance> instance_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<RpcDispatcher> dispatcher_;
};

Value Scalar(const RecordingResponse& out, size_t set = 0) {
  return out.sets.at(set).rows.at(0).at(0);
}

TEST_F(RpcDispatchTest, ExecuteSqlBindsByNameOrPositionAndReturnsOutputs) {
  const char* stmt = "SELECT @a + 1 AS next; SET @b = N'got ' + CAST(@a AS nvarchar(10))";
  const char* params = "@a int, @b nvarchar(20) OUTPUT";
  struct Case {
    const char* what;
    std::function<void(Message&)> values;
    const char* returned;  // the return value's event: ordinal, name as sent, value
  };
  const Case cases[] = {
      {"by name, out of order",
       [](Message& m) { m.NullTextParam("@b", kOutput).IntParam("@a", 41); }, "return 2 @b got 41"},
      {"by position", [](Message& m) { m.IntParam("", 41).NullTextParam("", kOutput); },
       "return 3  got 41"},
      // The text '41' converts to the declared int.
      {"converted to the declared type",
       [](Message& m) { m.TextParam("@a", "41").NullTextParam("@b", kOutput); },
       "return 3 @b got 41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool by_name : {false, true}) {
      Message m;
      if (by_name) {
        m.Proc("sp_executesql");
      } else {
        m.ProcId(10);
      }
      m.TextParam("", stmt).TextParam("", params);
      c.values(m);
      RecordingResponse out = Call(m);
      ASSERT_EQ(out.sets.size(), 1u);
      EXPECT_EQ(Scalar(out).int_value(), 42);
      EXPECT_EQ(out.events, (std::vector<std::string>{"result", "status 0", c.returned}));
      ASSERT_EQ(out.returned.size(), 1u);
      EXPECT_EQ(out.returned[0].type, Type(TypeId::kNVarChar, 4000));
    }
  }
}

TEST_F(RpcDispatchTest, ExecuteSqlErrorsReachTheResponse) {
  Message conversion;
  conversion.ProcId(10).TextParam("", "SELECT @a").TextParam("", "@a int").TextParam("@a", "x");
  RecordingResponse out = Call(conversion, false);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0].number(), 245);

  Message unknown_name;
  unknown_name.ProcId(10).TextParam("", "SELECT 1").TextParam("", "").IntParam("@a) DROP", 1);
  out = Call(unknown_name, false);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0].number(), 8145);

  Message no_statement;
  no_statement.ProcId(10);
  out = Call(no_statement, false);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0].number(), 201);
}

TEST_F(RpcDispatchTest, PreparedStatementsRunUntilUnprepared) {
  int32_t handle = PrepareSum();
  for (int a : {1, 20}) {
    Message execute;
    execute.ProcId(12).IntParam("", handle).IntParam("", a).IntParam("", 2);
    EXPECT_EQ(Scalar(Call(execute)).int_value(), a + 2);
  }
  // sp_prepexec: a new handle, sent back after the statement's results.
  Message prepexec;
  prepexec.ProcId(13)
      .NullIntParam("@h", kOutput)
      .TextParam("", "@x nvarchar(10)")
      .TextParam("", "SELECT @x + N'!' AS shout")
      .TextParam("", "hey");
  RecordingResponse out = Call(prepexec);
  EXPECT_EQ(Scalar(out).str(), "hey!");
  ASSERT_EQ(out.returned.size(), 1u);
  int32_t second = static_cast<int32_t>(out.returned[0].value.int_value());
  EXPECT_NE(second, handle);
  EXPECT_EQ(out.events, (std::vector<std::string>{"result", "status 0",
                                                  "return 0 @h " + std::to_string(second)}));

  Message unprepare;
  unprepare.ProcId(15).IntParam("", handle);
  Call(unprepare);
  for (uint16_t id : {12, 15}) {
    Message again;
    again.ProcId(id).IntParam("", handle).IntParam("", 1).IntParam("", 1);
    out = Call(again, false);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].number(), 8179);
    EXPECT_EQ(out.errors[0].message(),
              "Could not find prepared statement with handle " + std::to_string(handle) + ".");
  }
  // The other handle lives on.
  Message execute_second;
  execute_second.ProcId(12).IntParam("", second).TextParam("", "ho");
  EXPECT_EQ(Scalar(Call(execute_second)).str(), "ho!");
}

class RpcProcedureTest : public RpcDispatchTest {
 protected:
  void SetUp() override {
    RpcDispatchTest::SetUp();
    Run(*session_,
        "CREATE PROCEDURE dbo.add_tax @amount money, @rate decimal(5,2) = 10, "
        "@total money OUTPUT, @note nvarchar(30) = NULL OUTPUT AS "
        "BEGIN SET @total = @amount * (1 + @rate / 100); SET @note = N'rate ' + "
        "CAST(@rate AS nvarchar(10)); SELECT @total AS total; RETURN 5 END");
    Run(*session_, "CREATE PROCEDURE dbo.quiet AS SELECT 1 AS one");
  }
};

TEST_F(RpcProcedureTest, OutputParametersFollowTheReturnStatus) {
  auto money = [](Message& m, std::string_view name, int64_t units, uint8_t status = 0) {
    m.Param(name, status)
        .Raw(Cat({{0x6E, 8, 8}, Le(0, 4), Le(static_cast<uint64_t>(units), 4)}))
        .End();
  };
  struct Case {
    const char* what;
    std::function<void(Message&)> args;
    const char* note;
  };
  const Case cases[] = {
      {"by name",
       [&](Message& m) {
         m.NullTextParam("@note", kOutput);
         money(m, "@amount", 1000000);
         m.NullIntParam("@total", kOutput);
       },
       "rate 10.00"},
      {"by position, with a default asked for",
       [&](Message& m) {
         money(m, "", 1000000);
         m.NullIntParam("", kDefault);
         m.NullIntParam("", kOutput);
         m.NullTextParam("", kOutput);
       },
       "rate 10.00"},
      {"a rate sent",
       [&](Message& m) {
         money(m, "@amount", 1000000);
         m.IntParam("@rate", 20);
         m.NullIntParam("@total", kOutput);
         m.NullTextParam("@note", kOutput);
       },
       "rate 20.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Message m;
    m.Proc("add_tax");
    c.args(m);
    RecordingResponse out = Call(m);
    ASSERT_EQ(out.returned.size(), 2u);
    ASSERT_GE(out.events.size(), 4u);
    EXPECT_EQ(out.events[0], "result");
    EXPECT_EQ(out.events[1], "status 5");
    const RpcParameter* total = nullptr;
    const RpcParameter* note = nullptr;
    for (const RpcParameter& p : out.returned) {
      (p.type.IsCharacter() ? note : total) = &p;
    }
    ASSERT_TRUE(total && note);
    // @total was sent as an int: it comes back as one, 100 * 1.10 or 1.20.
    EXPECT_EQ(total->value.int_value(), std::string(c.note) == "rate 10.00" ? 110 : 120);
    EXPECT_EQ(note->value.str(), c.note);
  }
}

TEST_F(RpcProcedureTest, StatusIsZeroWithoutReturnAndErrorsAreTheEngines) {
  Message quiet;
  quiet.Proc("[dbo].[quiet]");
  RecordingResponse out = Call(quiet);
  EXPECT_EQ(out.events, (std::vector<std::string>{"result", "status 0"}));
  for (const char* name : {"quiet", "dbo.quiet", "shop..quiet", "shop.[dbo].quiet"}) {
    Message other;
    other.Proc(name);
    EXPECT_EQ(Call(other).events, (std::vector<std::string>{"result", "status 0"})) << name;
  }

  Message missing_amount;
  missing_amount.Proc("add_tax").NullIntParam("@total", kOutput);
  out = Call(missing_amount, false);
  EXPECT_EQ(out.events, (std::vector<std::string>{"error 201"}));
  EXPECT_NE(out.errors[0].message().find("@amount"), std::string::npos);

  Message unknown;
  unknown.Proc("no_such_proc").IntParam("", 1);
  out = Call(unknown, false);
  EXPECT_EQ(out.events, (std::vector<std::string>{"error 2812"}));
  EXPECT_NE(out.errors[0].message().find("no_such_proc"), std::string::npos);

  // A name that tries to close its brackets stays one name.
  Message injected;
  injected.Proc("quiet]; DROP PROCEDURE quiet; --");
  out = Call(injected, false);
  EXPECT_EQ(out.events, (std::vector<std::string>{"error 2812"}));
  EXPECT_EQ(Call(quiet).events, (std::vector<std::string>{"result", "status 0"}));
}

// The server cursor procedures (ids 1 to 9) are not served: each is a procedure the server does
// not have, error 2812 with its name, and the connection goes on.
TEST_F(RpcDispatchTest, CursorProceduresAreNotFound) {
  const char* names[] = {"sp_cursor",        "sp_cursoropen",     "sp_cursorprepare",
                         "sp_cursorexecute", "sp_cursorprepexec", "sp_cursorunprepare",
                         "sp_cursorfetch",   "sp_cursoroption",   "sp_cursorclose"};
  for (uint16_t id = 1; id <= 9; ++id) {
    SCOPED_TRACE(names[id - 1]);
    Message m;
    m.ProcId(id).NullIntParam("", kOutput).TextParam("", "SELECT 1");
    RecordingResponse out = Call(m, false);
    EXPECT_EQ(out.events, (std::vector<std::string>{"error 2812"}));
    EXPECT_EQ(out.errors.at(0).message(),
              std::string("Could not find stored procedure '") + names[id - 1] + "'.");
  }
  Message after;
  after.ProcId(10).TextParam("", "SELECT 1 AS one");
  EXPECT_EQ(Call(after).events, (std::vector<std::string>{"result", "status 0"}));
}

// ---- Catalogue procedures -------------------------------------------------------------------

class RpcCatalogTest : public RpcDispatchTest {
 protected:
  void SetUp() override {
    RpcDispatchTest::SetUp();
    Run(*session_,
        "CREATE TABLE items (id int NOT NULL, name nvarchar(40) NULL DEFAULT N'x', "
        "price decimal(10,2), note varchar(max), made datetime NOT NULL)");
    Run(*session_, "CREATE TABLE people (pid int)");
    Run(*session_, "CREATE VIEW cheap AS SELECT id FROM items WHERE price < 10");
  }

  static std::vector<std::string> Names(const CollectingSink::ResultSet& set) {
    std::vector<std::string> out;
    for (const ColumnInfo& c : set.columns) out.push_back(c.name);
    return out;
  }
  // One column of every row, as text ("NULL" for NULL).
  static std::vector<std::string> Column(const CollectingSink::ResultSet& set,
                                         const std::string& name) {
    size_t k = 0;
    while (k < set.columns.size() && set.columns[k].name != name) ++k;
    std::vector<std::string> out;
    if (k == set.columns.size()) return {"no column " + name};
    for (const auto& row : set.rows) {
      out.push_back(row[k].is_null() ? "NULL" : FormatAsText(row[k]));
    }
    return out;
  }
};

TEST_F(RpcCatalogTest, ColumnsDescribeEachColumnInOrder) {
  Message m;
  m.Proc("sp_columns").TextParam("@table_name", "items");
  RecordingResponse out = Call(m);
  ASSERT_EQ(out.sets.size(), 1u);
  EXPECT_EQ(out.events.back(), "status 0");
  const auto& set = out.sets[0];
  EXPECT_EQ(Names(set),
            (std::vector<std::string>{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME",
                                      "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE",
                                      "RADIX", "NULLABLE", "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE",
                                      "SQL_DATETIME_SUB", "CHAR_OCTET_LENGTH", "ORDINAL_POSITION",
                                      "IS_NULLABLE", "SS_DATA_TYPE"}));
  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {"TABLE_QUALIFIER", {"shop", "shop", "shop", "shop", "shop"}},
      {"TABLE_OWNER", {"dbo", "dbo", "dbo", "dbo", "dbo"}},
      {"COLUMN_NAME", {"id", "name", "price", "note", "made"}},
      {"DATA_TYPE", {"4", "-9", "3", "12", "11"}},
      {"TYPE_NAME", {"int", "nvarchar", "decimal", "varchar", "datetime"}},
      {"PRECISION", {"10", "40", "10", "2147483647", "23"}},
      {"LENGTH", {"4", "80", "12", "2147483647", "16"}},
      {"SCALE", {"0", "NULL", "2", "NULL", "3"}},
      {"RADIX", {"10", "NULL", "10", "NULL", "NULL"}},
      {"NULLABLE", {"0", "1", "1", "1", "0"}},
      {"SQL_DATA_TYPE", {"4", "-9", "3", "12", "9"}},
      {"SQL_DATETIME_SUB", {"NULL", "NULL", "NULL", "NULL", "3"}},
      {"CHAR_OCTET_LENGTH", {"NULL", "80", "NULL", "2147483647", "NULL"}},
      {"ORDINAL_POSITION", {"1", "2", "3", "4", "5"}},
      {"IS_NULLABLE", {"NO", "YES", "YES", "YES", "NO"}},
  };
  for (const auto& [column, values] : expected) {
    EXPECT_EQ(Column(set, column), values) << column;
  }
  EXPECT_FALSE(set.rows[1][12].is_null()) << "name's default";
  EXPECT_TRUE(set.rows[0][12].is_null());

  // Patterns on the table and the column; no match is an empty result, not an error.
  Message filtered;
  filtered.Proc("sp_columns")
      .TextParam("", "%e%")
      .NullTextParam("")
      .NullTextParam("")
      .TextParam("", "p%");
  EXPECT_EQ(Column(Call(filtered).sets.at(0), "COLUMN_NAME"),
            (std::vector<std::string>{"price", "pid"}))
      << "by table (items, people), then by position";
  Message none;
  none.Proc("sp_columns").TextParam("@table_name", "nothing");
  EXPECT_TRUE(Call(none).sets.at(0).rows.empty());

  // A view's columns are listed too, in table-name order with the tables'.
  Message with_views;
  with_views.Proc("sp_columns")
      .TextParam("", "%")
      .NullTextParam("")
      .NullTextParam("")
      .TextParam("", "ID");
  const CollectingSink::ResultSet ids = Call(with_views).sets.at(0);
  EXPECT_EQ(Column(ids, "TABLE_NAME"), (std::vector<std::string>{"cheap", "items"}));
  EXPECT_EQ(Column(ids, "TYPE_NAME"), (std::vector<std::string>{"int", "int"}));
  EXPECT_EQ(Column(ids, "ORDINAL_POSITION"), (std::vector<std::string>{"1", "1"}));
}

TEST_F(RpcCatalogTest, TablesListTablesAndViewsByType) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {nullptr, {"cheap", "items", "people"}},
      {"'VIEW'", {"cheap"}},
      {"'TABLE'", {"items", "people"}},
      {"'SYSTEM TABLE'", {}},
  };
  for (const auto& [types, names] : cases) {
    SCOPED_TRACE(types ? types : "all");
    Message m;
    m.Proc("sp_tables").NullTextParam("@table_name");
    if (types) m.TextParam("@table_type", types);
    RecordingResponse out = Call(m);
    const auto& set = out.sets.at(0);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME",
                                                    "TABLE_TYPE", "REMARKS"}));
    std::vector<std::string> got = Column(set, "TABLE_NAME");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, names);
  }
}

TEST_F(RpcCatalogTest, DatatypeInfoListsEveryTypeOrOne) {
  Message all;
  all.Proc("sp_datatype_info_100");
  const auto set = Call(all).sets.at(0);
  EXPECT_EQ(Names(set).size(), 19u);
  EXPECT_EQ(Names(set)[2], "COLUMN_SIZE");
  std::vector<std::string> types = Column(set, "TYPE_NAME");
  for (const char* t : {"int", "nvarchar", "decimal", "datetime", "uniqueidentifier", "money"}) {
    EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
  }
  // Each type's name is one the engine declares, and the rows go by DATA_TYPE.
  std::vector<std::string> codes = Column(set, "DATA_TYPE");
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_TRUE(SqlType::FromName(types[i], {}).has_value()) << types[i];
    if (i > 0) {
      EXPECT_LE(std::stoi(codes[i - 1]), std::stoi(codes[i]));
    }
  }

  Message one;
  one.Proc("sp_datatype_info").IntParam("@data_type", -9);
  const auto nvarchar = Call(one).sets.at(0);
  EXPECT_EQ(Column(nvarchar, "TYPE_NAME"), (std::vector<std::string>{"nvarchar"}));
  EXPECT_EQ(Column(nvarchar, "COLUMN_SIZE"), (std::vector<std::string>{"4000"}));
  EXPECT_EQ(Column(nvarchar, "LITERAL_PREFIX"), (std::vector<std::string>{"N'"}));
}

}  // namespace
}  // namespace engine::tds
