#include "updater/preview.h"

#include <algorithm>

#include "client/connection_string.h"

namespace updater {

namespace {

bool Has(const std::vector<std::string>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& e) { return client::EqualsNoCase(e, name); });
}

void Remove(std::vector<std::string>& list, std::string_view name) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::string& e) { return client::EqualsNoCase(e, name); }),
             list.end());
}

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// The table named after `words` ("drop table ") in `text`, without "dbo." and brackets; empty
// when `words` does not occur.
std::string TableAfter(std::string_view text, std::string_view words) {
  const std::string lower = LowerAscii(text);
  size_t at = lower.find(words);
  if (at == std::string::npos) return {};
  at = lower.find_first_not_of(" \t\r\n", at + words.size());
  if (at == std::string::npos) return {};
  const size_t end = lower.find_first_of(" \t\r\n(", at);
  std::string name(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  if (LowerAscii(name).rfind("dbo.", 0) == 0) name.erase(0, 4);
  if (LowerAscii(name).rfind("[dbo].", 0) == 0) name.erase(0, 6);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}

}  // namespace

std::string_view NeedNote(Need need) {
  switch (need) {
    case Need::kChange:
      return "";
    case Need::kEveryRun:
      return "sent on every run";
    case Need::kRead:
      return "a read: decides the next statement";
  }
  return "";
}

const Preview::TableChange* Preview::Find(std::string_view table) const {
  for (const TableChange& t : tables_) {
    if (client::EqualsNoCase(t.name, table)) return &t;
  }
  return nullptr;
}

Preview::TableChange& Preview::Change(std::string_view table) {
  for (TableChange& t : tables_) {
    if (client::EqualsNoCase(t.name, table)) return t;
  }
  tables_.push_back({std::string(table), true, false, {}, {}});
  return tables_.back();
}

std::vector<std::string> Preview::TableList(client::Connection& connection) const {
  std::vector<std::string> list = connection.TableList();
  for (const TableChange& t : tables_) {
    if (!t.present) {
      Remove(list, t.name);
    } else if (!Has(list, t.name)) {
      list.push_back(t.name);
    }
  }
  return list;
}

std::vector<std::string> Preview::ColumnList(client::Connection& connection,
                                             std::string_view table) const {
  const TableChange* t = Find(table);
  if (t && !t->present) return {};
  std::vector<std::string> list;
  if (!t || !t->fresh) list = connection.ColumnList(table);
  if (!t) return list;
  for (const std::string& c : t->dropped) Remove(list, c);
  for (const std::string& c : t->added) {
    if (!Has(list, c)) list.push_back(c);
  }
  return list;
}

bool Preview::CreatedByRun(std::string_view table) const {
  const TableChange* t = Find(table);
  return t && t->present && t->fresh;
}

void Preview::TableCreated(std::string_view table, const std::vector<std::string>& columns) {
  TableChange& t = Change(table);
  t.present = true;
  t.fresh = true;
  t.added = columns;
  t.dropped.clear();
}

void Preview::TableDropped(std::string_view table) {
  TableChange& t = Change(table);
  t.present = false;
  t.fresh = false;
  t.added.clear();
  t.dropped.clear();
}

void Preview::ColumnAdded(std::string_view table, std::string_view column) {
  TableChange& t = Change(table);
  Remove(t.dropped, column);
  t.added.emplace_back(column);
}

void Preview::ColumnDropped(std::string_view table, std::string_view column) {
  TableChange& t = Change(table);
  Remove(t.added, column);
  t.dropped.emplace_back(column);
}

std::string DroppedTable(std::string_view text) {
  return TableAfter(text, "drop table ");
}

void Preview::ApplyOwnStatement(client::Connection& connection, std::string_view text) {
  if (std::string dropped = DroppedTable(text); !dropped.empty()) {
    TableDropped(dropped);
  }
  if (std::string created = TableAfter(text, "create table "); !created.empty()) {
    const TableChange* known = Find(created);
    if (known ? !known->present : !Has(connection.TableList(), created)) {
      TableCreated(created, CreatedColumns(text.substr(LowerAscii(text).find("create table "))));
    }
  }
}

std::vector<std::string> CreatedColumns(std::string_view create_text) {
  std::vector<std::string> columns;
  const size_t open = create_text.find('(');
  const size_t close = create_text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return columns;
  }
  std::string_view body = create_text.substr(open + 1, close - open - 1);
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= body.size(); ++i) {
    const char ch = i < body.size() ? body[i] : ',';
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    if (ch != ',' || depth != 0) continue;
    std::string_view item = Trim(body.substr(start, i - start));
    start = i + 1;
    std::string_view word = item.substr(0, item.find_first_of(" \t\r\n("));
    if (word.empty()) continue;
    bool constraint = false;
    for (std::string_view kw : {"primary", "constraint", "unique", "foreign", "check"}) {
      if (client::EqualsNoCase(word, kw)) constraint = true;
    }
    if (constraint) continue;
    std::string name(word);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
    }
    columns.push_back(name);
  }
  return columns;
}

}  // namespace updater
