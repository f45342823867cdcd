// The engine's data types on the TDS wire: each TypeId's TYPE_INFO (in COLMETADATA and
// RETURNVALUE) and the bytes of a value of it (in ROW, NBCROW and RETURNVALUE).
//
//   bit -> BITN; tinyint, smallint, int, bigint -> INTN; decimal/numeric -> DECIMALN;
//   money, smallmoney -> MONEYN; float, real -> FLTN; datetime, smalldatetime -> DATETIMN;
//   char, varchar -> BIGCHAR, BIGVARCHR (code page 1252); nchar, nvarchar -> NCHAR, NVARCHAR
//   (UTF-16LE); binary, varbinary -> BIGBINARY, BIGVARBIN; the (max) types -> the same as PLP
//   (text, ntext and image before TDS 7.2); text, ntext, image -> TEXT, NTEXT, IMAGE;
//   uniqueidentifier -> GUIDTYPE; an untyped NULL -> INTN(4).
//
// Thread safety: plain functions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/types/value.h"

namespace engine::tds {

void AppendTypeInfo(std::string& out, const SqlType& type, uint32_t tds_version);
// Whether the type goes out as text, ntext or image (COLMETADATA then names its table).
bool SentAsLob(const SqlType& type, uint32_t tds_version);
// A value of `type` (converted to it when its own type differs).
void AppendValue(std::string& out, const SqlType& type, const Value& value, uint32_t tds_version);
// The bytes a NULL of `type` takes in a ROW (what an NBCROW spares).
size_t NullSize(const SqlType& type, uint32_t tds_version);

}  // namespace engine::tds
