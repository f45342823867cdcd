/*
 * Runs SQL text on an embedded engine session and hands the outcome back in client terms.
 * Parameters go in through ToEngine and cells come out through FromEngine, while session calls run
 * inside Guarded so that engine exceptions become ProviderError. Run lets an execution finish in a
 * collecting sink, then throws the first error found there; Query and Execute build on it.
 * RunBatch instead returns rows, counts and errors together from a BatchSink.
 */
#include "client/engine_backend.h"

#include <limits>

#include "client/provider_error.h"
#include "engine/types/operations.h"

namespace client {

namespace {

engine::Value ToEngine(const Value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) {
    // The range decides the type: 2147483647 goes as Int, 2147483648 as BigInt.
    bool fits =
        *i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<int32_t>::max();
    return fits ? engine::Value::Int(*i) : engine::Value::BigInt(*i);
  }
  if (const auto* d = std::get_if<double>(&v)) return engine::Value::Float(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return engine::Value::NVarChar(*s);
  return engine::Value();
}

Value FromEngine(const engine::Value& v) {
  // Null is tested before the type, because the branches below read a value.
  if (v.is_null()) return std::monostate{};
  const engine::SqlType& t = v.type();
  if (t.IsInteger()) return v.int_value();
  if (t.IsApproxNumeric()) return v.float_value();
  if (t.IsCharacter()) return v.str();
  // Whatever is neither integer, approximate nor character reaches the client as display text.
  return engine::FormatForDisplay(v);
}

// Runs `call`, turning engine failures into the provider's error.
template <typename F>
auto Guarded(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const engine::SqlError& e) {
    throw ProviderError(ProviderText(e), e.number());
  } catch (const engine::InstanceNotFound&) {
    throw errors::ServerDoesNotExist();
  } catch (const ProviderError&) {
    // Handlers are tried in order, so this one has to precede std::exception, which would keep the
    // text but drop the number.
    throw;
  } catch (const std::exception& e) {
    throw ProviderError(e.what());
  }
}

// Keeps a batch's parts for RunBatch, each result set cut at the row limit.
class BatchSink : public engine::ResultSink {
 public:
  explicit BatchSink(size_t row_limit) : row_limit_(row_limit) {}

  void BeginResultSet(const std::vector<engine::ColumnInfo>& columns) override {
    BatchOutput::ResultSet set;
    for (const auto& c : columns) set.result.columns.push_back(c.name);
    output.result_sets.push_back(std::move(set));
  }
  void Row(const std::vector<engine::Value>& row) override {
    BatchOutput::ResultSet& set = output.result_sets.back();
    // With a limit of 2 the third row only sets more_rows; exactly 2 rows leave it false.
    if (set.result.rows.size() >= row_limit_) {
      set.more_rows = true;
      return;
    }
    std::vector<Value> out;
    for (const auto& v : row) out.push_back(FromEngine(v));
    set.result.rows.push_back(std::move(out));
  }
  void EndResultSet() override {}
  void RowsAffected(int64_t n) override {
    BatchMessage m;
    m.kind = BatchMessage::Kind::kRowCount;
    m.rows = n;
    output.messages.push_back(std::move(m));
  }
  void Message(const std::string& text) override {
    BatchMessage m;
    m.text = text;
    output.messages.push_back(std::move(m));
  }
  void Error(const engine::SqlError& e) override {
    for (const auto& p : e.preceding()) Add(p);
    Add(e);
    // The first error supplies the batch's error text and number; later ones appear only among the
    // messages.
    if (output.error.empty()) {
      output.error = ProviderText(e);
      output.error_number = e.number();
    }
  }

  BatchOutput output;

 private:
  void Add(const engine::SqlError& e) {
    // Filled by position, so the order here must match the fields of BatchMessage.
    output.messages.push_back({BatchMessage::Kind::kMessage, e.number(), e.severity(), e.state(),
                               e.line(), e.message(), 0, e.procedure()});
  }

  size_t row_limit_;
};

}  // namespace

std::string ProviderText(const engine::SqlError& e) {
  std::string text;
  for (const auto& p : e.preceding()) text += p.message() + "\n";
  return text + e.message();
}

EngineBackend::EngineBackend(const std::filesystem::path& instance_dir, const std::string& database,
                             const std::string& server_name,
                             const std::optional<engine::Credentials>& login) {
  Guarded([&] {
    // The session is built on *instance_, so the instance must come first and outlive it; members
    // are destroyed in reverse order of declaration, which ends the session first.
    instance_ = std::make_unique<engine::Instance>(instance_dir);
    session_ = std::make_unique<engine::Session>(*instance_, database, server_name, login);
  });
}

EngineBackend::EngineBackend(const std::filesystem::path& file, const std::string& password,
                             FileShare share) {
  Guarded([&] {
    session_ = std::make_unique<engine::Session>(file, password, engine::Dialect::kAccess, false,
                                                 share == FileShare::kExclusive);
  });
}

EngineBackend::~EngineBackend() = default;

QueryResult EngineBackend::Run(std::string_view text, const std::vector<engine::Parameter>& bound) {
  engine::CollectingSink sink;
  Guarded([&] { session_->Execute(text, sink, bound); });
  // Errors reported to the sink do not throw by themselves, so they are raised here, and result
  // sets gathered beside them are discarded.
  if (!sink.errors.empty()) {
    const engine::SqlError& first = sink.errors.front();
    throw ProviderError(ProviderText(first), first.number());
  }
  QueryResult r;
  // Later result sets are dropped; without one the caller gets no columns and no rows.
  if (!sink.result_sets.empty()) {
    const auto& rs = sink.result_sets.front();
    for (const auto& c : rs.columns) r.columns.push_back(c.name);
    for (const auto& row : rs.rows) {
      std::vector<Value> out;
      for (const auto& v : row) out.push_back(FromEngine(v));
      r.rows.push_back(std::move(out));
    }
  }
  return r;
}

void EngineBackend::Execute(std::string_view text) {
  Run(text, {});
}

QueryResult EngineBackend::Query(std::string_view text, const std::vector<NamedValue>& params) {
  RewrittenText rewritten = RewriteParameters(text, Markers::kNamed);
  std::vector<engine::Parameter> bound;
  // Binds what the caller gave, used in the text or not; a parameter p1 goes as "@p1".
  for (const auto& p : params) bound.push_back({"@" + p.name, ToEngine(p.value)});
  return Run(rewritten.text, bound);
}

BatchOutput EngineBackend::RunBatch(std::string_view text, size_t row_limit) {
  BatchSink sink(row_limit);
  Guarded([&] {
    // Caught inside Guarded, which would otherwise turn the error into a ProviderError and lose
    // the results already in the sink.
    try {
      session_->Execute(text, sink);
    } catch (const engine::SqlError& e) {
      sink.Error(e);  // an error thrown rather than reported is still one of the batch's
    }
  });
  return std::move(sink.output);
}

std::vector<std::string> EngineBackend::TableList() {
  return Guarded([&] { return session_->TableList(); });
}

std::vector<std::string> EngineBackend::ColumnList(std::string_view table) {
  return Guarded([&] { return session_->ColumnList(table); });
}

}  // namespace client
