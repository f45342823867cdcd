// libFuzzer target: arbitrary bytes run as a batch against a small database (two tables of a few
// rows, a fresh copy for every input), so binding, planning and evaluation meet hostile input too.
// Only SqlError may end a statement; anything else (another exception, a crash, a sanitizer
// report) is a finding. libFuzzer's -timeout is the time limit of one input; inputs with WHILE are
// skipped, since the engine cannot yet stop a batch that loops for ever.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/common/error.h"
#include "engine/execution/result_sink.h"
#include "engine/server/server.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSchema =
    "CREATE TABLE a (id int PRIMARY KEY, name nvarchar(20), amount decimal(10,2), born datetime)\n"
    "INSERT INTO a VALUES (1, N'one', 1.50, '2024-01-02'), (2, NULL, -3, NULL), "
    "(3, N'three', 0, '1999-12-31')\n"
    "CREATE TABLE b (a_id int, note varchar(30), flag bit)\n"
    "INSERT INTO b VALUES (1, 'x', 1), (1, NULL, 0), (3, 'z', NULL)\n";

struct Paths {
  fs::path root, pristine, work;
};

// The pristine instance, made once per process and removed when it exits.
const Paths& Setup() {
  static const Paths paths = [] {
    fs::path root = fs::temp_directory_path() / ("execute_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Paths p{root, root / "pristine", root / "work"};
    {
      engine::Instance instance = engine::Instance::Create(p.pristine);
      engine::Session master(instance, "master");
      engine::CollectingSink sink;
      master.Execute("CREATE DATABASE fuzz", sink);
      engine::Session db(instance, "fuzz");
      db.Execute(kSchema, sink);
      if (!sink.errors.empty()) std::abort();
    }
    return p;
  }();
  // Registered after `paths` is made, so it runs before `paths` is destroyed.
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                fs::remove_all(Setup().root, ec);
                              }) == 0;
  (void)cleanup;
  return paths;
}

bool HasWord(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == y;
  });
  return it != text.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (HasWord(text, "WHILE") || HasWord(text, "GOTO") || HasWord(text, "WAITFOR")) return 0;
  const Paths& p = Setup();
  fs::remove_all(p.work);
  fs::copy(p.pristine, p.work, fs::copy_options::recursive);
  engine::Instance instance(p.work);
  try {
    engine::Session session(instance, "fuzz");
    engine::CollectingSink sink;
    session.Execute(text, sink);
  } catch (const engine::SqlError&) {
    // A batch may end the session (a severity 20 error, a dropped database): that is an answer.
  }
  return 0;
}
