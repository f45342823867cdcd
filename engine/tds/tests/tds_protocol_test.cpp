// The wire protocol as a client meets it: a tiny raw TDS client in the test talks to a sqlserverd
// the suite starts (on a free port, in a temporary data root whose instance and login sqlshell
// makes). PRELOGIN and LOGIN7 for each TDS version, a refused login, batches with their tokens,
// packet splitting and reassembly, attention, transactions, connection reset, and malformed input
// that ends one connection while the server goes on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/utf16.h"
#include "engine/tds/tests/token_scanner.h"

namespace {

namespace fs = std::filesystem;
using namespace tds_test;

// It travels inside single-quoted SQL within a double-quoted shell argument in SetUpTestSuite, so
// it must hold no quote, dollar sign, backquote or backslash. TearDownTestSuite also searches the
// server's log for this exact text.
constexpr char kPassword[] = "Wire-Pa55#";
// Makes a temporary table of the ten digits (cross joins of it make long results). Each test
// names its own, so that no test depends on whether another's is still there.
std::string Digits(const std::string& table) {
  // The table has one row per digit, so a cross join of k aliases gives 10^k rows: four aliases
  // make 10,000, seven make 10,000,000.
  return "CREATE TABLE " + table + " (n int) INSERT INTO " + table +
         " VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)";
}

// Low byte first, as the payloads' integers go: 0x0409 becomes 09 04. Packet header lengths are
// the other way round, so Packets writes those by hand.
void Put16(std::string& s, uint16_t v) {
  s += {char(v & 0xFF), char(v >> 8)};
}
// Low byte first too: 22 becomes 16 00 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
// A packet header with its numbers already in host order. Receive fills it and leaves out the
// header's eighth byte.
struct Packet {
  uint8_t type, status;
  uint16_t length, spid;
  uint8_t id;
};

// The value of a PRELOGIN answer's option `token` (empty when absent or out of bounds).
std::string PreloginOption(const std::string& answer, uint8_t token) {
  // Each option entry takes five bytes: token, offset and length, the last two high byte first.
  // 0xFF ends the list, and the size test keeps a list without that terminator from being read
  // past its end.
  for (size_t i = 0; i + 5 <= answer.size() && uint8_t(answer[i]) != 0xFF; i += 5) {
    if (uint8_t(answer[i]) != token) continue;
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise widen to a
    // negative number and spoil the sum. The offset counts from the start of the payload, not from
    // the end of the option list.
    size_t offset = uint8_t(answer[i + 1]) << 8 | uint8_t(answer[i + 2]);
    size_t length = uint8_t(answer[i + 3]) << 8 | uint8_t(answer[i + 4]);
    if (offset + length <= answer.size()) return answer.substr(offset, length);
  }
  return "";
}

// A raw TDS client on one socket.
class Client {
 public:
  // A failed connect is only recorded in connected_, nothing is thrown.
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A recv that waits 30 seconds fails, so a server that never answers makes Receive return
    // nullopt instead of hanging the suite.
    timeval tv{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // The object owns its socket, and leaving scope is how the tests make a client vanish. A copy
  // would close the same descriptor twice, so clients are passed around by unique_ptr.
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }

  // With MSG_NOSIGNAL, writing to a connection that the server has already closed gives an error
  // rather than a SIGPIPE that would kill the test process. The result is not looked at here;
  // callers notice a closed connection at the next read.
  void SendRaw(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // A message as packets of at most `packet_size` bytes; `status` on every packet.
  static std::vector<std::string> Packets(uint8_t type, const std::string& payload,
                                          size_t packet_size = 4096, uint8_t status = 0) {
    std::vector<std::string> packets;
    size_t at = 0;
    uint8_t id = 1;
    // The body runs at least once, so an empty payload still makes one packet of eight bytes. An
    // attention is sent that way.
    do {
      // packet_size counts the eight header bytes and must be greater than 8, or the loop would
      // not advance properly. With 512, a payload of 1000 bytes goes as 504 and then 496.
      size_t n = std::min(payload.size() - at, packet_size - 8);
      bool last = at + n == payload.size();
      // Bit 0 of the status marks the last packet of a message. The length includes the header and
      // goes high byte first; the id starts at 1 and wraps to 0 after 255.
      std::string h = {char(type),
                       char(status | (last ? 1 : 0)),
                       char((n + 8) >> 8),
                       char((n + 8) & 0xFF),
                       0,
                       0,
                       char(id++),
                       0};
      packets.push_back(h + payload.substr(at, n));
      at += n;
    } while (at < payload.size());
    return packets;
  }
  // Sends a message a packet at a time.
  void Send(uint8_t type, const std::string& payload, size_t packet_size = 4096,
            uint8_t status = 0) {
    for (const std::string& p : Packets(type, payload, packet_size, status)) SendRaw(p);
  }
  // The next message's payload, its packets' headers in `packets`; nullopt when the server
  // closed the connection.
  std::optional<std::string> Receive(std::vector<Packet>* packets = nullptr) {
    // Packets are read until one has the end-of-message bit, and their bodies are joined. Exactly
    // one message is consumed, so a second one, such as an attention's acknowledgment, waits for
    // the next call.
    std::string payload;
    for (;;) {
      std::string h = ReadExact(8);
      // A close, a socket error and the receive timeout all show up as a short read, here and for
      // the body below.
      if (h.size() < 8) return std::nullopt;
      Packet p{uint8_t(h[0]), uint8_t(h[1]), uint16_t(uint8_t(h[2]) << 8 | uint8_t(h[3])),
               uint16_t(uint8_t(h[4]) << 8 | uint8_t(h[5])), uint8_t(h[6])};
      if (packets) packets->push_back(p);
      // The header's length counts the header itself, so the body is eight bytes shorter.
      std::string body = ReadExact(p.length - 8u);
      if (body.size() < p.length - 8u) return std::nullopt;
      payload += body;
      if (p.status & 1) return payload;
    }
  }
  // Whether the server closed the connection (reading gives end of file).
  bool Closed() {
    // A byte still waiting makes the answer false and is consumed, so the whole response has to be
    // read with Receive before asking.
    char c;
    return ::recv(fd_, &c, 1, 0) <= 0;
  }

  std::string Prelogin(uint8_t encryption) {
    // Two five-byte entries and the terminator fill 11 bytes, so option 0 (VERSION) has its 6
    // bytes at offset 11 and option 1 (ENCRYPTION) its single byte at 17. Adding an option would
    // move both offsets.
    std::string p = {0, 0, 11, 0, 6, 1, 0, 17, 0, 1, char(0xFF)};
    // The length is given explicitly because the literal holds zero bytes, at the first of which a
    // plain C string would end.
    p += std::string("\x0B\x00\x00\x00\x00\x00", 6) + char(encryption);
    Send(18, p);
    return Receive().value_or("");
  }

  // Logs in; returns the login response's tokens (empty when the connection closed).
  std::vector<Token> Login(const std::string& user, const std::string& password,
                           uint32_t version = kTds74, const std::string& database = "",
                           uint32_t packet_size = 4096) {
    // Set before anything is sent, since BatchPayload later decides by it whether a batch starts
    // with ALL_HEADERS.
    version_ = version;
    EXPECT_EQ(PreloginOption(Prelogin(0), 1), "\x02") << "ENCRYPT_NOT_SUP";
    // PRELOGIN has to be answered before LOGIN7 goes out. The login itself is still cut at the
    // default 4096 bytes; the requested size is used by SendBatch once a response has come.
    Send(16, Login7(user, password, version, database, packet_size));
    std::optional<std::string> r = Receive();
    if (!r) return {};
    packet_size_ = packet_size;
    return Scan(*r, version);
  }

  static std::string Login7(const std::string& user, const std::string& password, uint32_t version,
                            const std::string& database, uint32_t packet_size) {
    // The size of the part before the strings: 4 for the length, 32 for the numbers and flags, 9 ×
    // 4 for the field entries, 6 for the client id, and 4 each for SSPI and attach file make 86.
    // TDS 7.2 adds 8 for change password and the long SSPI length, so 94.
    const size_t fixed = version >= kTds72 ? 94 : 86;
    std::string scrambled = U16(password);
    // LOGIN7 wants each password byte with its halves swapped and then XORed with 0xA5: 'a' is
    // 0x61, swapped 0x16, sent as 0xB3. The outer cast drops the bits that the shift pushed above
    // the low eight.
    for (char& c : scrambled) {
      uint8_t b = uint8_t(c);
      c = char(uint8_t((b << 4 | b >> 4) ^ 0xA5));
    }
    // The order is the one LOGIN7 prescribes, since the entries are told apart by position alone.
    // The sixth, at index 5, is left empty.
    const std::vector<std::string> fields = {U16("testhost"),  U16(user),     scrambled,
                                             U16("wire test"), U16("server"), "",
                                             U16("raw"),       U16(""),       U16(database)};
    std::string head, data;
    Put32(head, version);
    Put32(head, packet_size);
    Put32(head, 7);  // client program version
    Put32(head, uint32_t(::getpid()));
    Put32(head, 0);
    head += {char(0xE0), 0x03, 0, 0};  // option flags 1, 2, type flags, option flags 3
    Put32(head, 0);
    Put32(head, 0x0409);
    for (const std::string& f : fields) {
      // Offsets count from the start of the record, its length included, while lengths count
      // UTF-16 units, hence the halving. From 7.2 on, the host name lies at 94 with length 8, so
      // the user name begins at 94 + 16 = 110.
      Put16(head, uint16_t(fixed + data.size()));
      Put16(head, f.empty() && &f == &fields[5] ? 0 : uint16_t(f.size() / 2));
      data += f;
    }
    head += std::string(6, '\x01');  // client id
    Put16(head, 0);
    Put16(head, 0);  // SSPI
    Put16(head, 0);
    Put16(head, 0);  // attach file
    if (version >= kTds72) {
      Put16(head, 0);
      Put16(head, 0);  // change password
      Put32(head, 0);  // SSPI long
    }
    std::string record;
    // The record's length counts its own four bytes.
    Put32(record, uint32_t(4 + head.size() + data.size()));
    return record + head + data;
  }

  std::string BatchPayload(const std::string& sql) const {
    std::string p;
    // From 7.2 on a request starts with ALL_HEADERS: 22 bytes in all, being 4 for this total and
    // one header of 18 (4 length, 2 type, 8 descriptor, 4 request count). The descriptor stays
    // zero even inside a transaction, because this client does not keep the one announced to it.
    if (version_ >= kTds72) {
      Put32(p, 22);
      Put32(p, 18);
      Put16(p, 2);  // transaction descriptor header
      p += std::string(8, '\0');
      Put32(p, 1);
    }
    return p + U16(sql);
  }
  void SendBatch(const std::string& sql, uint8_t status = 0) {
    // Login must have run first, as it sets both the version and the packet size used here. A
    // status such as 0x08, which asks for a connection reset, goes on every packet of the batch.
    Send(1, BatchPayload(sql), packet_size_, status);
  }
  std::vector<Token> Batch(const std::string& sql, uint8_t status = 0) {
    SendBatch(sql, status);
    std::optional<std::string> r = Receive();
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. Callers then
    // get an empty vector, so they check it before indexing.
    EXPECT_TRUE(r) << "the server closed the connection on: " << sql;
    return r ? Scan(*r, version_) : std::vector<Token>{};
  }
  uint32_t version() const { return version_; }

 private:
  // recv may deliver fewer bytes than asked for, so it is repeated. A result shorter than n is the
  // only sign of a close, an error or a timeout.
  std::string ReadExact(size_t n) {
    std::string s(n, '\0');
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::recv(fd_, s.data() + got, n - got, 0);
      if (r <= 0) break;
      got += size_t(r);
    }
    s.resize(got);
    return s;
  }
  int fd_ = -1;
  bool connected_ = false;
  uint32_t version_ = kTds74;
  size_t packet_size_ = 4096;
};

// All tests share one server process and one data root. Permanent objects made in a database
// therefore outlive the test that made them, while each test opens connections of its own.
class TdsServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps runs at the same time apart; a directory left behind by an earlier
    // process with the same id is removed first.
    root_ = fs::temp_directory_path() / ("tds_protocol_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The instance, login and database have to exist before the server starts on the same data
    // root, and std::system waits until sqlshell is done. The paths stand in single quotes so that
    // spaces in them survive the shell.
    std::string setup = std::string("'") + SQLSHELL_PATH + "' --data-root '" +
                        (root_ / "data").string() +
                        "' --create-instance -Q \"CREATE LOGIN u WITH PASSWORD = '" + kPassword +
                        "'\nCREATE DATABASE Shop\" > /dev/null";
    ASSERT_EQ(std::system(setup.c_str()), 0);
    // The pipe carries the server's standard output to the test, which learns the chosen port from
    // it.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      // Standard error goes to a file that TearDownTestSuite reads once the server has stopped.
      int log = ::open((root_ / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(log, 2);
      ::close(out[0]);
      ::execl(SQLSERVERD_PATH, SQLSERVERD_PATH, "--data-root", (root_ / "data").c_str(), "--port",
              "0", "--log-level", "debug", "--login-timeout", "2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Reading stops at the first newline or at end of file. The latter comes when exec fails and
    // the child exits, which works only because the parent has closed its own copy of the write
    // end; the line is then empty and the next check fails.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // rfind with position 0 tests for a prefix. Waiting for this line also keeps the tests from
    // connecting before the server says it is listening.
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    port_ = uint16_t(std::stoi(line.substr(line.rfind(':') + 1)));
  }

  static void TearDownTestSuite() {
    // pid_ is still -1 when setup failed before the fork, or when the fork failed, and kill(-1)
    // would signal every process the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // SIGTERM has to lead to an orderly exit with code 0; a server killed by the signal itself
      // fails WIFEXITED. Having waited for the exit, the code below reads a finished log.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlserverd's stop";
    }
    std::ifstream in(root_ / "log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str().find(kPassword), std::string::npos) << "the password is in the log";
    // An empty or unreadable log would pass the password check above, so a line that must be there
    // is looked for as well.
    EXPECT_NE(log.str().find("connection closed"), std::string::npos) << log.str();
    // The log goes away with the data root below, so it is printed first when a test has failed.
    if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
      std::fprintf(stderr, "--- sqlserverd's log\n%s", log.str().c_str());
    }
    fs::remove_all(root_);
  }

  // A logged-in client.
  static std::unique_ptr<Client> LoggedIn(uint32_t version = kTds74, uint32_t packet_size = 4096) {
    // A refused login is reported but the client is returned all the same, since a function with a
    // result can only use EXPECT.
    auto c = std::make_unique<Client>(port_);
    std::vector<Token> login = c->Login("u", kPassword, version, "", packet_size);
    EXPECT_NE(Find(login, 0xAD), nullptr) << "LOGINACK";
    return c;
  }

  static void ExpectServerServes() {
    // A fresh connection each time: the one a test has just spoiled says nothing about whether the
    // server still accepts others.
    auto c = LoggedIn();
    EXPECT_EQ(FirstValue(c->Batch("SELECT 41 + 1 AS answer")), "42");
  }

  // Static because GoogleTest makes a new fixture object for each test, while the server lives as
  // long as the suite.
  static inline fs::path root_;
  static inline pid_t pid_ = -1;
  static inline uint16_t port_ = 0;
};

TEST_F(TdsServer, LoginResponseInOrderForEveryVersion) {
  // The last case asks for a version other than the four named ones and expects to be answered
  // with 7.4.
  const struct {
    uint32_t asked, answered;
  } cases[] = {{kTds71, kTds71},
               {kTds72, kTds72},
               {kTds73B, kTds73B},
               {kTds74, kTds74},
               {0x75000005, kTds74}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Client client(port_);
    std::vector<Token> t = client.Login("U", kPassword, c.asked);  // logins ignore letter case
    // In order: ENVCHANGE for the database and its INFO, ENVCHANGE for the collation, ENVCHANGE
    // for the language and its INFO, LOGINACK, ENVCHANGE for the packet size, DONE. The checks
    // below index by this order, so a mismatch must end the test.
    ASSERT_EQ(Types(t), (std::vector<uint8_t>{0xE3, 0xAB, 0xE3, 0xE3, 0xAB, 0xAD, 0xE3, 0xFD}));
    EXPECT_EQ(t[0].body.substr(0, 1), "\x01");  // database
    EXPECT_EQ(t[1].number, 5701);
    EXPECT_EQ(t[1].text, "Changed database context to 'master'.");
    // Type 7, a new value of 5 bytes, and an old value of length 0. The explicit 8 keeps the zero
    // bytes.
    EXPECT_EQ(t[2].body, std::string("\x07\x05\x09\x04\xD0\x00\x34\x00", 8));  // collation
    EXPECT_EQ(t[4].number, 5703);
    EXPECT_EQ(t[4].text, "Changed language setting to us_english.");
    const std::string& ack = t[5].body;
    EXPECT_EQ(ack[0], 1);
    // LOGINACK gives the version high byte first, unlike LOGIN7, so it is put together byte by
    // byte.
    EXPECT_EQ(Get(ack, 1, 1) << 24 | Get(ack, 2, 1) << 16 | Get(ack, 3, 1) << 8 | Get(ack, 4, 1),
              c.answered);
    // ack[5] counts UTF-16 units, so the name takes twice as many bytes, from offset 6.
    EXPECT_EQ(engine::Utf8FromUtf16Le(ack.substr(6, size_t(uint8_t(ack[5])) * 2)),
              "Microsoft SQL Server");
    // Type 4, then the new and the old size as text, each led by its length of 4 characters. They
    // are equal because the client asked for 4096.
    EXPECT_EQ(t[6].body, std::string("\x04\x04") + U16("4096") + "\x04" + U16("4096"));
    EXPECT_EQ(t[7].status, 0);
  }
}

TEST_F(TdsServer, RefusedLoginsEndTheConnection) {
  const struct {
    std::string user, password, database;
    std::vector<int> numbers;
  } cases[] = {
      {"u", "wrong", "", {18456}},
      {"nobody", kPassword, "", {18456}},
      {"u", "", "", {18456}},
      {"u", kPassword, "NoSuchDb", {4060, 18456}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + "/" + c.password + "/" + c.database);
    Client client(port_);
    std::vector<Token> t = client.Login(c.user, c.password, kTds74, c.database);
    std::vector<int> numbers;
    for (const Token& e : t) {
      if (e.type == 0xAA) numbers.push_back(e.number);
    }
    EXPECT_EQ(numbers, c.numbers);
    // Picks the last expected error. For the missing database 4060 comes first, so the index is 1;
    // for the others it is 0.
    const Token* login_failed = Find(t, 0xAA, c.numbers.size() - 1);
    ASSERT_NE(login_failed, nullptr);
    EXPECT_EQ(login_failed->severity, 14);
    EXPECT_EQ(login_failed->state, 1);
    // A wrong password and an unknown user must give the same number, state and text, so that the
    // answer does not tell which logins exist.
    EXPECT_EQ(login_failed->text, "Login failed for user '" + c.user + "'.");
    EXPECT_EQ(Find(t, 0xAD), nullptr);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().type, 0xFD);
    EXPECT_EQ(t.back().status, 0x02);  // DONE with ERROR
    EXPECT_TRUE(client.Closed());
  }
}

// The refusal comes in the PRELOGIN answer itself: the client is told that encryption is not
// supported, and the connection ends without a LOGIN7.
TEST_F(TdsServer, ClientRequiringEncryptionIsRefused) {
  for (uint8_t asked : {1, 3}) {  // ENCRYPT_ON, ENCRYPT_REQ
    Client client(port_);
    std::string answer = client.Prelogin(asked);
    EXPECT_EQ(PreloginOption(answer, 1), "\x02") << "ENCRYPT_NOT_SUP";
    EXPECT_EQ(PreloginOption(answer, 0).size(), 6u) << "VERSION";
    EXPECT_TRUE(client.Closed());
  }
}

TEST_F(TdsServer, BatchResultsMessagesAndErrors) {
  for (uint32_t version : {kTds71, kTds74}) {
    SCOPED_TRACE(version);
    auto c = LoggedIn(version);
    const std::string table = "#v" + std::to_string(version >> 24);
    c->Batch("CREATE TABLE " + table + " (id int, name nvarchar(10))\nINSERT INTO " + table +
             " VALUES (1, N'\u0634\u0631\u06a9\u062a'), (2, NULL)");
    std::vector<Token> t = c->Batch("SELECT id, name FROM " + table +
                                    " ORDER BY id\n"
                                    "PRINT 'half way'\n"
                                    "RAISERROR('just so', 10, 3)\n"
                                    "SELECT * FROM no_such_table");
    // The row with a NULL nvarchar is shorter as an NBCROW, from 7.3 on.
    const uint8_t second_row = version >= kTds73B ? 0xD2 : 0xD1;
    // COLMETADATA and two rows with their DONE, an INFO each for PRINT and RAISERROR, then ERROR
    // with its DONE. Severity 10 is informational, which is why RAISERROR comes as INFO (0xAB) and
    // not as ERROR (0xAA).
    ASSERT_EQ(Types(t),
              (std::vector<uint8_t>{0x81, 0xD1, second_row, 0xFD, 0xAB, 0xAB, 0xAA, 0xFD}));
    EXPECT_EQ(t[1].row, (std::vector<std::optional<std::string>>{"1", "\u0634\u0631\u06a9\u062a"}));
    EXPECT_EQ(t[2].row, (std::vector<std::optional<std::string>>{"2", std::nullopt}));
    EXPECT_EQ(t[3].status, 0x11);  // MORE | COUNT
    EXPECT_EQ(t[3].count, 2u);
    EXPECT_EQ(t[4].number, 0);
    EXPECT_EQ(t[4].severity, 0);
    EXPECT_EQ(t[4].text, "half way");
    EXPECT_EQ(t[4].line, 2);  // PRINT's own line
    EXPECT_EQ(t[5].number, 50000);
    EXPECT_EQ(t[5].severity, 10);
    EXPECT_EQ(t[5].state, 3);
    EXPECT_EQ(t[5].line, 3);
    EXPECT_EQ(t[5].text, "just so");
    EXPECT_EQ(t[6].number, 208);
    EXPECT_EQ(t[6].severity, 16);
    EXPECT_EQ(t[6].state, 1);
    EXPECT_EQ(t[6].line, 4);
    EXPECT_EQ(t[6].text, "Invalid object name 'no_such_table'.");
    EXPECT_EQ(t[7].status, 0x02);  // the last DONE: ERROR, no MORE
  }
}

// A message raised inside a procedure or trigger names it (ProcName) with the line in its body;
// one of the batch itself names none.
TEST_F(TdsServer, MessagesNameTheProcedureOrTriggerThatSentThem) {
  auto c = LoggedIn();
  // The objects below are permanent, so they go into Shop rather than master.
  c->Batch("USE Shop");
  // One batch for each, because CREATE PROCEDURE and CREATE TRIGGER must be the first statement of
  // their batch.
  for (const char* sql :
       {"CREATE TABLE msg_k (n int CONSTRAINT msg_pk PRIMARY KEY)\nINSERT INTO msg_k VALUES (1)",
        "CREATE TABLE msg_t (n int)",
        "CREATE PROCEDURE msg_inner AS\nPRINT 'inner'\nINSERT INTO msg_k VALUES (1)",
        "CREATE PROCEDURE msg_outer AS\nPRINT 'outer'\nRAISERROR('noted', 10, 1)\n"
        "EXEC msg_inner\nPRINT 'back'",
        "CREATE TRIGGER msg_trig ON msg_t AFTER INSERT AS\nPRINT 'fired'",
        "CREATE PROCEDURE msg_try AS\nBEGIN TRY\nINSERT INTO msg_k VALUES (1)\nEND TRY\n"
        "BEGIN CATCH\nPRINT ERROR_PROCEDURE()\nEND CATCH"}) {
    std::vector<Token> t = c->Batch(sql);
    ASSERT_EQ(Find(t, 0xAA), nullptr) << sql << ": " << Find(t, 0xAA)->text;
  }
  std::vector<Token> t =
      c->Batch("EXEC msg_outer\nINSERT INTO msg_t VALUES (2)\nEXEC msg_try\nPRINT 'batch'");
  struct Expected {
    uint8_t type;
    int number;
    std::string text, procedure;
    int line;
  };
  const std::vector<Expected> expected = {
      {0xAB, 0, "outer", "msg_outer", 2},
      {0xAB, 50000, "noted", "msg_outer", 3},
      {0xAB, 0, "inner", "msg_inner", 2},
      {0xAA, 2627,
       "Violation of PRIMARY KEY constraint 'msg_pk'. Cannot insert duplicate key in object "
       "'dbo.msg_k'. The duplicate key value is (1).",
       "msg_inner", 3},
      {0xAB, 3621, "The statement has been terminated.", "msg_inner", 3},
      {0xAB, 0, "back", "msg_outer", 5},
      {0xAB, 0, "fired", "msg_trig", 2},
      {0xAB, 0, "msg_try", "msg_try", 6},  // ERROR_PROCEDURE() of an error caught in it
      {0xAB, 0, "batch", "", 4},
  };
  std::vector<const Token*> messages;
  for (const Token& token : t) {
    if (token.type == 0xAA || token.type == 0xAB) messages.push_back(&token);
  }
  // Sizes are compared first so that the loop cannot index past either vector.
  ASSERT_EQ(messages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(messages[i]->type, expected[i].type);
    EXPECT_EQ(messages[i]->number, expected[i].number);
    EXPECT_EQ(messages[i]->text, expected[i].text);
    EXPECT_EQ(messages[i]->procedure, expected[i].procedure);
    EXPECT_EQ(messages[i]->line, expected[i].line);
  }
}

// ALL_HEADERS came with TDS 7.2: a 7.1 client's RPC begins with its procedure.
TEST_F(TdsServer, Tds71RpcHasNoAllHeaders) {
  auto c = LoggedIn(kTds71);
  const std::string sql = U16("SELECT 42 AS answer");
  std::string rpc;
  // 0xFFFF where a name's length would stand says that a procedure number follows.
  Put16(rpc, 0xFFFF);
  Put16(rpc, 10);             // sp_executesql
  Put16(rpc, 0);              // option flags
  rpc += {0, 0, char(0xE7)};  // no name, no status flags, nvarchar(4000)
  // The parameter's type: at most 8000 bytes, which is 4000 characters, then the five collation
  // bytes. The value's own length is in bytes as well: the 19 characters of this SELECT give 38.
  Put16(rpc, 8000);
  rpc += std::string("\x09\x04\xD0\x00\x34", 5);
  Put16(rpc, uint16_t(sql.size()));
  c->Send(3, rpc + sql);
  std::optional<std::string> r = c->Receive();
  ASSERT_TRUE(r) << "the server closed the connection";
  std::vector<Token> t = Scan(*r, kTds71);
  // COLMETADATA, ROW, DONEINPROC, RETURNSTATUS, DONEPROC: a statement inside a procedure ends with
  // 0xFF, and the call itself with 0xFE.
  ASSERT_EQ(Types(t), (std::vector<uint8_t>{0x81, 0xD1, 0xFF, 0x79, 0xFE}));
  EXPECT_EQ(t[1].row, (std::vector<std::optional<std::string>>{"42"}));
  EXPECT_EQ(t[3].number, 0);  // the return status
  EXPECT_EQ(Types(c->Batch("SELECT 1")), (std::vector<uint8_t>{0x81, 0xD1, 0xFD}));
}

TEST_F(TdsServer, NullsInWideRowsGoAsNbcRow) {
  auto c = LoggedIn();
  // As a plain ROW the NULLs would cost 1 + 1 + 2 = 4 bytes; NBCROW marks all four columns in a
  // bitmap of one byte.
  std::vector<Token> t =
      c->Batch("SELECT 1 a, CAST(NULL AS int) b, CAST(NULL AS int) c, CAST(NULL AS nvarchar(5)) d");
  const Token* row = Find(t, 0xD2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row, (std::vector<std::optional<std::string>>{"1", std::nullopt, std::nullopt,
                                                               std::nullopt}));
  auto old = LoggedIn(kTds72);  // NBCROW is 7.3's
  EXPECT_NE(Find(old->Batch("SELECT 1 a, CAST(NULL AS int) b, CAST(NULL AS int) c"), 0xD1),
            nullptr);
}

TEST_F(TdsServer, ResponsesSplitAtThePacketSizeAndRequestsReassemble) {
  auto c = LoggedIn(kTds74, 512);
  c->Batch(Digits("#split"));
  // The batch itself crosses several 512-byte packets.
  std::string padding(1500, ' ');
  // The padding alone is 3000 bytes in UTF-16, and a 512-byte packet carries 504, so the batch
  // needs at least six packets. The first SELECT gives the session number to compare with the
  // packet headers.
  c->SendBatch("SELECT @@SPID AS spid" + padding +
               "\nSELECT TOP 2000 a.n AS n, N'\u067e\u0627\u0631\u0633' AS t "
               "FROM #split a, #split b, #split c, #split d");
  std::vector<Packet> packets;
  std::optional<std::string> r = c->Receive(&packets);
  ASSERT_TRUE(r);
  std::vector<Token> t = Scan(*r, kTds74);
  const uint16_t spid = uint16_t(std::stoi(FirstValue(t)));
  // Session numbers up to 50 are by custom the system's own.
  EXPECT_GE(spid, 51);
  ASSERT_GT(packets.size(), 3u);
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].type, 4);
    EXPECT_LE(packets[i].length, 512);
    EXPECT_EQ(packets[i].spid, spid);
    // The cast mirrors the one-byte id, which wraps after 255.
    EXPECT_EQ(packets[i].id, uint8_t(i + 1));
    EXPECT_EQ(packets[i].status, i + 1 == packets.size() ? 1 : 0);
    if (i + 1 < packets.size()) {
      EXPECT_EQ(packets[i].length, 512);
    }
  }
  size_t rows = 0;
  for (const Token& k : t) rows += k.type == 0xD1;
  // One row from the first SELECT and 2000 from the second. No value is NULL, so all come as plain
  // ROW tokens.
  EXPECT_EQ(rows, 1u + 2000u);
}

TEST_F(TdsServer, AttentionStopsALongResultAndIsAnsweredWhenIdle) {
  auto c = LoggedIn();
  c->Batch(Digits("#att"));
  // Seven aliases of ten rows make 10,000,000 rows, long enough for the attention to arrive while
  // they are still being sent.
  c->SendBatch("SELECT a.n FROM #att a, #att b, #att c, #att d, #att e, #att f, #att g");
  c->Send(6, "");
  // The rows sent before the attention end their message; the acknowledgment, a DONE with
  // ATTN, is a message of its own. The rows are fewer than the result's.
  std::optional<std::string> rows = c->Receive();
  ASSERT_TRUE(rows);
  // A row takes at least five bytes, its token and a four-byte int, so the complete result would
  // be 50 MB or more. Anything smaller was cut off.
  EXPECT_LT(rows->size(), 10'000'000u * 5);
  // Looks for a DONE whose status is ATTN (0x20) in the raw bytes: the acknowledgment must not be
  // mixed into the rows' message.
  EXPECT_EQ(rows->find(std::string("\xFD\x20\x00", 3)), std::string::npos);
  std::optional<std::string> ack = c->Receive();
  ASSERT_TRUE(ack);
  std::vector<Token> acknowledged = Scan(*ack, kTds74);
  ASSERT_EQ(acknowledged.size(), 1u);
  EXPECT_EQ(acknowledged[0].status, 0x20);
  // An attention that the server reads together with its batch, in one segment, stops the
  // batch before its first row: the acknowledgment is the whole answer.
  c->SendRaw(Client::Packets(1, c->BatchPayload("SELECT a.n FROM #att a, #att b, #att c, #att d,"
                                                " #att e"))[0] +
             Client::Packets(6, "")[0]);
  std::optional<std::string> at_once = c->Receive();
  ASSERT_TRUE(at_once);
  acknowledged = Scan(*at_once, kTds74);
  ASSERT_EQ(acknowledged.size(), 1u);
  EXPECT_EQ(acknowledged[0].status, 0x20);
  // Idle: answered at once.
  c->Send(6, "");
  std::optional<std::string> idle = c->Receive();
  ASSERT_TRUE(idle);
  std::vector<Token> t = Scan(*idle, kTds74);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].status, 0x20);
  // The connection goes on.
  EXPECT_EQ(FirstValue(c->Batch("SELECT 3")), "3");
}

TEST_F(TdsServer, TransactionsAnnounceTheirDescriptor) {
  auto c = LoggedIn();
  std::vector<Token> begin = c->Batch("BEGIN TRANSACTION");
  ASSERT_EQ(Types(begin), (std::vector<uint8_t>{0xE3, 0xFD}));
  // One byte of type, one of length, eight of descriptor and a zero length for the old value make
  // 11.
  ASSERT_EQ(begin[0].body.size(), 11u);
  EXPECT_EQ(begin[0].body.substr(0, 2), std::string("\x08\x08", 2));
  const std::string descriptor = begin[0].body.substr(2, 8);
  EXPECT_NE(descriptor, std::string(8, '\0'));
  EXPECT_EQ(begin[1].status & 0x04, 0x04) << "DONE in a transaction";
  std::vector<Token> commit = c->Batch("COMMIT");
  ASSERT_EQ(Types(commit), (std::vector<uint8_t>{0xE3, 0xFD}));
  // Type 9 is the mirror image of the begin: an empty new value, then the old descriptor, which
  // must be the one announced before.
  EXPECT_EQ(commit[0].body, std::string("\x09\x00\x08", 3) + descriptor);

  // Transaction manager requests: begin, then rollback that begins a new one.
  std::string tm;
  // The same 22 bytes of ALL_HEADERS that BatchPayload writes; a transaction manager request needs
  // them as well.
  Put32(tm, 22);
  Put32(tm, 18);
  Put16(tm, 2);
  tm += std::string(8, '\0');
  Put32(tm, 1);
  // Request 5 begins a transaction; the two zero bytes after it are the isolation level, left as
  // it is, and an empty name.
  c->Send(14, tm + std::string("\x05\x00\x00\x00", 4));
  std::vector<Token> tm_begin = Scan(c->Receive().value_or(""), kTds74);
  ASSERT_EQ(Types(tm_begin), (std::vector<uint8_t>{0xE3, 0xFD}));
  EXPECT_EQ(tm_begin[0].body[0], 8);
  // Request 8 rolls back: an empty name, then flag 1 asking for a new transaction, then that one's
  // isolation level and empty name.
  c->Send(14, tm + std::string("\x08\x00\x00\x01\x00\x00", 6));
  std::vector<Token> tm_rollback = Scan(c->Receive().value_or(""), kTds74);
  // The end of the old transaction (type 0x0A) is announced before the beginning of the new one
  // (type 8), so a client that follows the descriptors ends up holding the new one.
  ASSERT_EQ(Types(tm_rollback), (std::vector<uint8_t>{0xE3, 0xE3, 0xFD}));
  EXPECT_EQ(tm_rollback[0].body.substr(0, 3), std::string("\x0A\x00\x08", 3));
  EXPECT_EQ(tm_rollback[0].body.substr(3), tm_begin[0].body.substr(2, 8));
  EXPECT_EQ(tm_rollback[1].body[0], 8);
  EXPECT_EQ(FirstValue(c->Batch("SELECT @@TRANCOUNT")), "1");
}

TEST_F(TdsServer, UseAndResetConnection) {
  auto c = LoggedIn();
  std::vector<Token> use = c->Batch("USE Shop");
  ASSERT_EQ(Types(use), (std::vector<uint8_t>{0xE3, 0xAB, 0xFD}));
  // Type 1, then the new and the old database name, each led by its length in characters: 4 for
  // Shop and 6 for master.
  EXPECT_EQ(use[0].body, "\x01\x04" + U16("Shop") + "\x06" + U16("master"));
  EXPECT_EQ(use[1].number, 5701);
  EXPECT_EQ(use[1].text, "Changed database context to 'Shop'.");
  // Leaves behind what the reset must undo: a changed database, a temporary table and an open
  // transaction.
  c->Batch("CREATE TABLE #kept (a int) BEGIN TRANSACTION");
  // After a reset: the login's database, no temporary table, no transaction.
  std::vector<Token> after = c->Batch("SELECT DB_NAME(), @@TRANCOUNT SELECT * FROM #kept", 0x08);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0].type, 0xE3);
  // Type 0x12 with two empty values acknowledges the reset, and it comes before anything the batch
  // itself produces.
  EXPECT_EQ(after[0].body, std::string("\x12\x00\x00", 3));
  const Token* error = Find(after, 0xAA);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->number, 208);
}

TEST_F(TdsServer, MalformedInputEndsOnlyItsConnection) {
  // The length is whatever the caller says, not what is really sent, so a case can announce more
  // bytes than follow or fewer than a header has.
  auto header = [](uint8_t type, uint8_t status, uint16_t length) {
    return std::string{char(type), char(status), char(length >> 8), char(length & 0xFF), 0, 0, 1,
                       0};
  };
  std::string good_login = Client::Login7("u", kPassword, kTds74, "", 4096);
  std::string field_outside = good_login;
  // The field entries begin at byte 36 of the record and the host name's takes four, so the user
  // name's offset is at 40 and 41, low byte first: 0x7FF0.
  field_outside[40] = char(0xF0);  // the user name's offset, past the record
  field_outside[41] = char(0x7F);
  std::string long_record = good_login;
  // The record is shorter than 256 bytes, so its second length byte was 0, and 0x40 there adds
  // 0x4000, or 16,384.
  long_record[1] = 0x40;  // the record says 16 KiB more than was sent
  // login_first marks the cases that must get past the login to reach the code they are aimed at.
  const struct {
    std::string name;
    bool login_first;
    std::string bytes;
  } cases[] = {
      {"a header shorter than itself", false, header(18, 1, 4)},
      {"an unknown packet type", false, header(0x99, 1, 8)},
      {"PRELOGIN option past the payload", false,
       header(18, 1, 8 + 6) + std::string("\x00\x00\x40\x00\x06\xFF", 6)},
      {"PRELOGIN without a terminator", false,
       header(18, 1, 8 + 3) + std::string("\x00\x00\x05", 3)},
      {"LOGIN7 field outside the record", false,
       header(16, 1, uint16_t(8 + field_outside.size())) + field_outside},
      {"LOGIN7 longer than its message", false,
       header(16, 1, uint16_t(8 + long_record.size())) + long_record},
      {"LOGIN7 cut short", false, header(16, 1, 8 + 20) + good_login.substr(0, 20)},
      {"a client that vanishes mid-packet", false, header(18, 1, 300) + "abc"},
      {"a batch of an odd number of bytes", true,
       header(1, 1, 8 + 22 + 3) + std::string("\x16\x00\x00\x00\x12\x00\x00\x00\x02\x00", 10) +
           std::string(12, '\0') + "abc"},
      {"ALL_HEADERS past the message", true,
       header(1, 1, 8 + 8) + std::string("\xFF\x00\x00\x00\x41\x00\x42\x00", 8)},
      {"a transaction request of an unknown kind", true,
       header(14, 1, 8 + 22 + 2) + std::string("\x16\x00\x00\x00\x12\x00\x00\x00\x02\x00", 10) +
           std::string(12, '\0') + std::string("\x63\x00", 2)},
      {"a login after the login", true,
       header(16, 1, uint16_t(8 + good_login.size())) + good_login},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::unique_ptr<Client> client = c.login_first ? LoggedIn() : std::make_unique<Client>(port_);
      client->SendRaw(c.bytes);
      // Here it is the client that goes: continue leaves the block and closes the socket with most
      // of the 300 announced bytes unsent. The next case then checks that the server still serves.
      if (c.name == "a client that vanishes mid-packet") continue;
      // A byte of answer would make Closed false, so the server must end the connection without
      // replying.
      EXPECT_TRUE(client->Closed());
    }
    ExpectServerServes();
  }
  // A client that vanishes in the middle of a long result.
  {
    // Leaving the block closes the socket with up to a million rows unread, so the server's
    // sending fails midway.
    auto c = LoggedIn();
    c->Batch(Digits("#gone"));
    c->SendBatch("SELECT a.n FROM #gone a, #gone b, #gone c, #gone d, #gone e, #gone f");
  }
  ExpectServerServes();
}

TEST_F(TdsServer, ALoginNotFinishedInTimeIsDropped) {
  Client silent(port_);
  Client half_way(port_);
  half_way.Prelogin(0);  // and no LOGIN7
  // The clock starts after both connections are made, so part of the two seconds may already be
  // over; the lower limit of 1.5 seconds allows for that.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(silent.Closed());
  EXPECT_TRUE(half_way.Closed());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1500));  // --login-timeout 2
  // Well below the 30 seconds after which the client's own recv gives up, so such a timeout cannot
  // pass for a close by the server.
  EXPECT_LT(waited, std::chrono::seconds(10));
  ExpectServerServes();
}

}  // namespace
