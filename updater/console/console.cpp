#include "updater/console/console.h"

#include <cctype>
#include <sstream>

#include "client/provider_error.h"

namespace updater::console {

std::string ErrorMessage(std::string_view class_name, std::string_view message) {
  return "Error class: " + std::string(class_name) + "\r" +
         "Error message: " + std::string(message);
}

std::string CommandText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

std::string Execute(client::Connection& connection, std::string_view command_text) {
  try {
    connection.Execute(command_text);
    return std::string(kSuccessMessage);
  } catch (const client::ProviderError& e) {
    return ErrorMessage(e.class_name(), e.message());
  } catch (const std::exception& e) {
    return ErrorMessage("Exception", e.what());
  }
}

std::string CellText(const client::Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "NULL";
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    std::ostringstream out;
    out.precision(17);
    out << *d;
    return out.str();
  }
  return std::get<std::string>(v);
}

namespace {

bool Blank(std::string_view text) {
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

Outcome RunScript(client::Connection& connection, std::string_view script) {
  Outcome outcome;
  std::vector<client::ScriptBatch> batches;
  for (client::ScriptBatch& b : client::SplitBatches(script)) {
    if (!Blank(b.text)) batches.push_back(std::move(b));
  }
  // Nothing to run (blank, or only GO lines): the data-access layer refuses the empty text.
  if (batches.empty()) batches.push_back({std::string(), 1});
  std::string first_error;
  for (const client::ScriptBatch& batch : batches) {
    try {
      client::BatchOutput out = connection.RunBatch(batch.text, kRowLimit);
      for (auto& set : out.result_sets) outcome.result_sets.push_back(std::move(set));
      for (const auto& m : out.messages) outcome.messages.push_back(client::DisplayText(m));
      if (first_error.empty() && !out.error.empty()) {
        first_error = ErrorMessage(client::ProviderError::kClassName, out.error);
      }
    } catch (const client::ProviderError& e) {
      outcome.messages.push_back(e.message());
      if (first_error.empty()) first_error = ErrorMessage(e.class_name(), e.message());
    } catch (const std::exception& e) {
      outcome.messages.push_back(e.what());
      if (first_error.empty()) first_error = ErrorMessage("Exception", e.what());
    }
  }
  outcome.message = first_error.empty() ? std::string(kSuccessMessage) : first_error;
  return outcome;
}

}  // namespace updater::console
