// Concurrency benchmark driver: writer and reader sessions as threads of this process, on one
// database of a fresh instance, the way the server runs its connections. Each writer inserts
// single rows in autocommit, into one shared table or a table of its own; the readers count the
// rows of a table being written, alongside. Prints one tab-separated line of figures (the columns
// of kHeader); bench/concurrency_bench.sh runs it over the writer counts and reads the figures.
//
//   concurrency_bench DIR WRITERS one|separate [READERS] [SECONDS]
//
// DIR must not exist yet; it is removed at the end. Exit status 0 unless the setup fails: a
// statement that fails during the timed part is counted (the errors column), not fatal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/server/server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kHeader =
    "writers\tlayout\trows\trows_per_s\twriter_p99_ms\treads\treader_p99_ms\t"
    "reader_idle_p99_ms\terrors";

// Latencies in milliseconds of one thread's statements, and its failed statements.
struct Timings {
  std::vector<double> ms;
  int errors = 0;
  std::string first_error;  // "number: message" of the first failed statement
};

// Runs `sql` once, adds its latency to `t`.
void Timed(engine::Session& s, const std::string& sql, Timings& t) {
  engine::CollectingSink sink;
  auto start = Clock::now();
  bool ok = s.Execute(sql, sink);
  t.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  if (!ok && t.errors++ == 0 && !sink.errors.empty()) {
    t.first_error =
        std::to_string(sink.errors.front().number()) + ": " + sink.errors.front().message();
  }
}

double P99(std::vector<double> ms) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void Setup(engine::Session& s, const std::string& sql) {
  engine::CollectingSink sink;
  if (!s.Execute(sql, sink)) {
    throw std::runtime_error(sql + ": " + sink.errors.front().message());
  }
}

std::string TableOf(int writer, bool separate) {
  return separate ? "t" + std::to_string(writer) : "t0";
}

// Readers count the rows of a written table until `stop`; their timings go to `out`.
std::vector<std::thread> StartReaders(engine::Instance& instance, int readers, int writers,
                                      bool separate, std::atomic<bool>& stop,
                                      std::vector<Timings>& out) {
  std::vector<std::thread> threads;
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&instance, &stop, &out, r, writers, separate] {
      engine::Session s(instance, "bench");
      std::string sql = "SELECT COUNT(*) FROM " + TableOf(r % std::max(writers, 1), separate);
      while (!stop.load()) Timed(s, sql, out[static_cast<size_t>(r)]);
    });
  }
  return threads;
}

double ReaderP99(const std::vector<Timings>& readers) {
  std::vector<double> all;
  for (const auto& t : readers) all.insert(all.end(), t.ms.begin(), t.ms.end());
  return P99(all);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::string(argv[3]) != "one" && std::string(argv[3]) != "separate")) {
    std::cerr << "usage: concurrency_bench DIR WRITERS one|separate [READERS] [SECONDS]\n";
    return 2;
  }
  const fs::path dir = argv[1];
  const int writers = std::stoi(argv[2]);
  const bool separate = std::string(argv[3]) == "separate";
  const int readers = argc > 4 ? std::stoi(argv[4]) : 2;
  const double seconds = argc > 5 ? std::stod(argv[5]) : 3.0;
  if (fs::exists(dir)) {
    std::cerr << "concurrency_bench: '" << dir.string() << "' exists already\n";
    return 2;
  }
  try {
    engine::Instance instance = engine::Instance::Create(dir / "MSSQLSERVER");
    {
      engine::Session master(instance, "master");
      Setup(master, "CREATE DATABASE bench");
      engine::Session s(instance, "bench");
      for (int w = 0; w < (separate ? writers : 1); ++w) {
        Setup(s, "CREATE TABLE " + TableOf(w, separate) +
                     " (id int NOT NULL PRIMARY KEY, w int NOT NULL, v nvarchar(50) NOT NULL)");
      }
    }

    std::atomic<bool> stop{false};
    std::vector<Timings> writer_t(static_cast<size_t>(writers));
    std::vector<Timings> reader_t(static_cast<size_t>(readers));
    std::vector<std::thread> threads =
        StartReaders(instance, readers, writers, separate, stop, reader_t);
    auto start = Clock::now();
    for (int w = 0; w < writers; ++w) {
      threads.emplace_back([&, w] {
        engine::Session s(instance, "bench");
        const std::string prefix = "INSERT INTO " + TableOf(w, separate) + " (id, w, v) VALUES (";
        for (int k = 1; !stop.load(); ++k) {
          Timed(s,
                prefix + std::to_string(w * 10000000 + k) + ", " + std::to_string(w) + ", N'row " +
                    std::to_string(k) + "')",
                writer_t[static_cast<size_t>(w)]);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // The same reads with no writer running, over the tables as the writers left them.
    std::atomic<bool> idle_stop{false};
    std::vector<Timings> idle_t(static_cast<size_t>(readers));
    std::vector<std::thread> idle =
        StartReaders(instance, readers, writers, separate, idle_stop, idle_t);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 1.0)));
    idle_stop = true;
    for (auto& t : idle) t.join();

    size_t rows = 0;
    int errors = 0;
    std::vector<double> writes;
    for (const auto& t : writer_t) {
      rows += t.ms.size() - static_cast<size_t>(t.errors);
      errors += t.errors;
      writes.insert(writes.end(), t.ms.begin(), t.ms.end());
    }
    size_t reads = 0;
    for (const auto& t : reader_t) {
      reads += t.ms.size();
      errors += t.errors;
    }
    for (const auto* group : {&writer_t, &reader_t}) {
      for (const auto& t : *group) {
        if (t.errors > 0) {
          std::cerr << "concurrency_bench: " << (group == &writer_t ? "a writer" : "a reader")
                    << " had " << t.errors << " failed statements, the first: " << t.first_error
                    << "\n";
        }
      }
    }
    std::printf("%s\n%d\t%s\t%zu\t%.0f\t%.2f\t%zu\t%.2f\t%.2f\t%d\n", kHeader, writers,
                separate ? "separate" : "one", rows, static_cast<double>(rows) / elapsed,
                P99(writes), reads, ReaderP99(reader_t), ReaderP99(idle_t), errors);
  } catch (const std::exception& e) {
    std::cerr << "concurrency_bench: " << e.what() << "\n";
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
