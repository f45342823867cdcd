// The engine types that TDS sends as a nullable family and a value size (INTN 1/2/4/8, BITN 1,
// FLTN 4/8, MONEYN 4/8, DATETIMN 4/8): one table, read in both directions, by the response's
// TYPE_INFO and values (data_types.cpp) and by the RPC decoder (rpc_request.cpp).
//
// Thread safety: constant data and plain functions.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/tds/tds_types.h"
#include "engine/types/value.h"

namespace engine::tds {

struct FixedSizeType {
  TypeId id;
  TdsType family;  // the nullable type that carries it
  uint8_t size;    // the bytes of a value (TYPE_INFO's length)
};

inline constexpr FixedSizeType kFixedSizeTypes[] = {
    {TypeId::kBit, TdsType::kBitN, 1},          {TypeId::kTinyInt, TdsType::kIntN, 1},
    {TypeId::kSmallInt, TdsType::kIntN, 2},     {TypeId::kInt, TdsType::kIntN, 4},
    {TypeId::kBigInt, TdsType::kIntN, 8},       {TypeId::kReal, TdsType::kFltN, 4},
    {TypeId::kFloat, TdsType::kFltN, 8},        {TypeId::kSmallMoney, TdsType::kMoneyN, 4},
    {TypeId::kMoney, TdsType::kMoneyN, 8},      {TypeId::kSmallDateTime, TdsType::kDateTimN, 4},
    {TypeId::kDateTime, TdsType::kDateTimN, 8},
};

// The row of `id`, or nullopt for a type sent otherwise.
constexpr std::optional<FixedSizeType> FixedSizeOf(TypeId id) {
  for (const FixedSizeType& t : kFixedSizeTypes) {
    if (t.id == id) return t;
  }
  return std::nullopt;
}

// The engine type that `family` carries in values of `size` bytes, or nullopt for none.
constexpr std::optional<TypeId> FixedSizeTypeOf(TdsType family, uint32_t size) {
  for (const FixedSizeType& t : kFixedSizeTypes) {
    if (t.family == family && t.size == size) return t.id;
  }
  return std::nullopt;
}

}  // namespace engine::tds
