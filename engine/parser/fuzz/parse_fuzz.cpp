// libFuzzer target: arbitrary bytes into ParseBatch and SplitScript. Only SqlError may escape,
// and every batch that parses must print as SQL that parses back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/common/error.h"
#include "engine/parser/parser.h"

namespace {

void CheckRoundTrip(std::string_view text) {
  engine::ast::Batch batch;
  try {
    batch = engine::ParseBatch(text);
  } catch (const engine::SqlError&) {
    return;
  }
  const std::string printed = batch.ToString();
  std::string reprinted;
  try {
    reprinted = engine::ParseBatch(printed).ToString();
  } catch (const engine::SqlError& e) {
    std::fprintf(stderr, "printed text does not parse (%d: %s):\n%s\n", e.number(),
                 e.message().c_str(), printed.c_str());
    std::abort();
  }
  if (reprinted != printed) {
    std::fprintf(stderr, "round trip differs:\n%s\n---\n%s\n", printed.c_str(), reprinted.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(text);
  for (const engine::ScriptBatch& b : engine::SplitScript(text)) {
    if (b.text.size() > text.size() || b.first_line < 1) std::abort();
  }
  return 0;
}
