// ResponseWriter, the sink that turns a session's output into tokens, on a real session and an
// in-memory stream: a procedure's statements end in DONEINPROC, then RETURNSTATUS, RETURNVALUE
// and DONEPROC; an error's DONE carries ERROR; a client that vanished stops the batch.
#include "engine/tds/response.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/server/server.h"
#include "engine/tds/tests/token_scanner.h"

namespace engine::tds {
namespace {

namespace fs = std::filesystem;
using tds_test::Find;
using tds_test::Scan;
using tds_test::Token;
using tds_test::Types;

// Keeps what the server writes; after `fail_after` bytes every write fails as a closed socket's.
class MemoryStream : public Stream {
 public:
  size_t Read(uint8_t*, size_t) override { return 0; }
  void Write(const uint8_t* data, size_t n) override {
    if (written.size() + n > fail_after) throw ProtocolError("writing to the client: broken pipe");
    written.append(reinterpret_cast<const char*>(data), n);
  }
  bool Readable() override { return false; }
  void SetReadTimeout(std::optional<std::chrono::milliseconds>) override {}

  // The payloads of the packets written, joined.
  std::string Payload() const {
    std::string out;
    for (size_t at = 0; at + 8 <= written.size();) {
      size_t length =
          static_cast<uint8_t>(written[at + 2]) << 8 | static_cast<uint8_t>(written[at + 3]);
      out += written.substr(at + 8, length - 8);
      at += length;
    }
    return out;
  }

  std::string written;
  size_t fail_after = SIZE_MAX;
};

class ResponseWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tds_response_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    instance_ = std::make_unique<Instance>(Instance::Create(root_));
    session_ = std::make_unique<Session>(*instance_, "master");
    state_.tds_version = tds_test::kTds74;
    state_.server_name = "SRV";
    state_.database = "master";
  }
  void TearDown() override {
    session_.reset();
    instance_.reset();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::unique_ptr<Instance> instance_;
  std::unique_ptr<Session> session_;
  ConnectionState state_;
  MemoryStream stream_;
  PacketWriter writer_{stream_, 51};
};

TEST_F(ResponseWriterTest, AProcedureEndsInReturnStatusValuesAndDoneProc) {
  ResponseWriter w(writer_, stream_, *session_, state_, TokenType::kDoneInProc);
  session_->Execute("SELECT 1 AS a\nSELECT 2 AS b", w);
  w.ReturnStatus(-6);
  w.ReturnValue(1, RpcParameter{"@total", true, false, SqlType::Int(), Value::Int(42)});
  w.FinishProcedure(true, true);
  session_->Execute("SELECT * FROM missing", w);
  w.FinishProcedure(false, false);
  w.EndMessage();
  std::vector<Token> t = Scan(stream_.Payload(), tds_test::kTds74);
  ASSERT_EQ(Types(t), (std::vector<uint8_t>{0x81, 0xD1, 0xFF, 0x81, 0xD1, 0xFF, 0x79, 0xAC, 0xFE,
                                            0xAA, 0xFF, 0xFE}));
  EXPECT_EQ(t[2].status, 0x11);  // MORE | COUNT
  EXPECT_EQ(t[5].status, 0x11);  // the last statement's DONEINPROC too: more follows
  EXPECT_EQ(t[6].number, -6);
  EXPECT_EQ(t[7].text, "@total");
  EXPECT_EQ(t[7].count, 1u);
  EXPECT_EQ(t[7].status, 0x01);
  EXPECT_EQ(t[7].row.at(0), "42");
  EXPECT_EQ(t[8].status, 0x01);  // DONEPROC: MORE, a second procedure follows
  EXPECT_EQ(t[10].status, 0x03);
  EXPECT_EQ(t[11].status, 0x02);  // DONEPROC: ERROR, the last
}

TEST_F(ResponseWriterTest, AVanishedClientStopsTheBatch) {
  session_->Execute(
      "CREATE TABLE #d (n int) INSERT INTO #d VALUES (0),(1),(2),(3),(4),(5),(6),"
      "(7),(8),(9)",
      *std::make_unique<CollectingSink>());
  stream_.fail_after = 10000;
  ResponseWriter w(writer_, stream_, *session_, state_, TokenType::kDone);
  EXPECT_THROW(session_->Execute("SELECT a.n FROM #d a, #d b, #d c, #d d, #d e, #d f\n"
                                 "INSERT INTO #d VALUES (10)",
                                 w),
               RequestAbandoned);
  ASSERT_TRUE(w.broken());
  EXPECT_NE(w.broken()->find("broken pipe"), std::string::npos);
  // The statement after the abandoned one never ran.
  CollectingSink count;
  session_->Execute("SELECT COUNT(*) FROM #d", count);
  ASSERT_EQ(count.result_sets.size(), 1u);
  EXPECT_EQ(count.result_sets[0].rows.at(0).at(0).int_value(), 10);
}

}  // namespace
}  // namespace engine::tds
