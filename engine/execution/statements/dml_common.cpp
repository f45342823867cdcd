#include "engine/execution/statements/dml_common.h"

#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/statements/ddl_common.h"
#include "engine/parser/parser.h"

namespace engine {

std::string QualifiedTableName(Context& ctx, const TableDef& t) {
  return ctx.catalog().database_name() + ".dbo." + t.name;
}

std::string SchemaTableName(const TableDef& t) {
  return "dbo." + t.name;
}

namespace {

std::string TrimRightBlanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace

Value CoerceForColumn(const Value& v, const ColumnDef& c) {
  const SqlType& t = c.type;
  if (v.is_null()) return Value::Null(t);
  if (t.IsCharacter() && t.length != SqlType::kMax && !t.IsLob()) {
    SqlType wide = t;
    wide.length = SqlType::kMax;
    if (t.id == TypeId::kChar) wide.id = TypeId::kVarChar;
    if (t.id == TypeId::kNChar) wide.id = TypeId::kNVarChar;
    Value w = ConvertValue(v, wide);
    std::string s = w.str();
    int64_t len = CharLength(s);
    if (len > t.length) {
      s = TrimRightBlanks(s);
      if (CharLength(s) > t.length) throw errors::StringTruncated();
      s = CharSubstr(w.str(), 0, t.length);
      len = t.length;
    }
    if ((t.id == TypeId::kChar || t.id == TypeId::kNChar) && len < t.length) {
      s.append(static_cast<size_t>(t.length - len), ' ');
    }
    return Value::String(std::move(s), t);
  }
  if (t.IsBinary() && t.length != SqlType::kMax && !t.IsLob()) {
    SqlType wide = {TypeId::kVarBinary, SqlType::kMax, 0, 0};
    Value w = ConvertValue(v, wide);
    if (static_cast<int64_t>(w.str().size()) > t.length) throw errors::StringTruncated();
    std::string b = w.str();
    if (t.id == TypeId::kBinary && static_cast<int64_t>(b.size()) < t.length) {
      b.append(static_cast<size_t>(t.length) - b.size(), '\0');
    }
    return Value::Binary(std::move(b), t);
  }
  return ConvertValue(v, t);
}

void CheckNotNull(Context& ctx, const TableDef& t, const std::vector<Value>& row,
                  const char* verb) {
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (!t.columns[i].nullable && row[i].is_null()) {
      throw errors::NullNotAllowed(t.columns[i].name, QualifiedTableName(ctx, t), verb);
    }
  }
}

std::string KeyText(const std::vector<Value>& values) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) s += ", ";
    if (values[i].is_null()) {
      s += "<NULL>";
    } else if (values[i].type().IsCharacter()) {
      s += values[i].str();
    } else {
      s += FormatAsText(values[i]);
    }
  }
  return s;
}

void CheckUnique(Context& ctx, const TableDef& t, const std::vector<Value>& row, int64_t rowid) {
  for (const auto& ix : t.indexes) {
    if (!ix.unique) continue;
    std::vector<int> positions;
    std::vector<Value> keys;
    for (const auto& k : ix.keys) {
      int pos = t.ColumnPosById(k.column_id);
      positions.push_back(pos);
      keys.push_back(row[static_cast<size_t>(pos)]);
    }
    RowReader reader(ctx.file(), t, RowReader::RowIdsOnly{});
    reader.OpenSeek(positions, keys, true);
    int64_t other;
    std::vector<Value> found;
    while (reader.Next(&other, &found)) {
      if (other == rowid) continue;
      if (ix.primary_key || ix.unique_constraint) {
        throw errors::DuplicateKeyConstraint(ix.primary_key, ix.name, SchemaTableName(t),
                                             KeyText(keys));
      }
      throw errors::DuplicateKeyIndex(SchemaTableName(t), ix.name, KeyText(keys));
    }
  }
}

void CheckOneForeignKey(Context& ctx, const TableDef& t, const ForeignKeyDef& fk,
                        const std::vector<Value>& row, const char* verb) {
  const TableDef* parent =
      fk.ref_table_id == t.object_id ? &t : ctx.catalog().TableById(fk.ref_table_id);
  if (!parent) return;
  std::vector<int> positions;
  std::vector<Value> keys;
  for (size_t i = 0; i < fk.columns.size(); ++i) {
    const Value& v = row[static_cast<size_t>(t.ColumnPosById(fk.columns[i]))];
    if (v.is_null()) return;
    int ppos = parent->ColumnPosById(fk.ref_columns[i]);
    positions.push_back(ppos);
    keys.push_back(ConvertValue(v, parent->columns[static_cast<size_t>(ppos)].type));
  }
  RowReader reader(ctx.file(), *parent, RowReader::RowIdsOnly{});
  reader.OpenSeek(positions, keys, false);
  int64_t rid;
  std::vector<Value> found;
  if (!reader.Next(&rid, &found)) {
    const ColumnDef& pc = parent->columns[static_cast<size_t>(positions[0])];
    throw errors::ForeignKeyConflict(verb, fk.name, ctx.catalog().database_name(),
                                     SchemaTableName(*parent), pc.name);
  }
}

void CheckForeignKeys(Context& ctx, const TableDef& t, const std::vector<Value>& row,
                      const char* verb) {
  for (const auto& fk : t.foreign_keys) {
    if (fk.enabled) CheckOneForeignKey(ctx, t, fk, row, verb);
  }
}

void StoreUpdatedRows(Context& ctx, const TableDef& t, std::vector<RowChange>& changes) {
  for (const auto& ch : changes) UpdateRow(ctx.file(), t, ch.rowid, ch.new_row);
  if (t.rid_key_column_id) {
    // A key-ordered table keeps each row under its key: rows whose key changed move, first out of
    // the way (above every int key), then to their new keys, so keys may trade places.
    size_t kp = static_cast<size_t>(t.ColumnPosById(t.rid_key_column_id));
    constexpr int64_t kParking = int64_t{1} << 40;
    std::vector<RowChange*> moved;
    for (auto& ch : changes) {
      if (ch.new_row[kp].int_value() == ch.rowid) continue;
      int64_t parked = kParking + static_cast<int64_t>(moved.size());
      MoveRow(ctx.file(), t, ch.rowid, parked);
      ch.rowid = parked;
      moved.push_back(&ch);
    }
    for (RowChange* ch : moved) {
      int64_t key = ch->new_row[kp].int_value();
      if (RowIdExists(ctx.file(), t, key)) {
        const IndexDef* pk = t.PrimaryKey();
        throw errors::DuplicateKeyConstraint(true, pk ? pk->name : "", SchemaTableName(t),
                                             KeyText({ch->new_row[kp]}));
      }
      MoveRow(ctx.file(), t, ch->rowid, key);
      ch->rowid = key;
    }
  }
  for (const auto& ch : changes) CheckUnique(ctx, t, ch.new_row, ch.rowid);
}

void CheckOneCheck(Context& ctx, const TableDef& t, const CheckDef& ck,
                   const std::vector<Value>& row, const char* verb) {
  ast::Batch b = ParseBatch("SELECT " + ck.sql);
  const auto& q = *b.statements.at(0)->As<ast::SelectStmt>().query;
  VariableTable none;
  Context local = ctx;
  local.vars = &none.vars;
  Binder binder(local, none);
  Scope scope;
  scope.level = binder.NewLevel();
  binder.AddTableSource(&scope, &t, t.name, false);
  BoundExprPtr e = binder.BindExpr(*q.block->items.at(0).expr, &scope);
  std::vector<Value> frame(static_cast<size_t>(scope.next_slot));
  for (size_t i = 0; i < row.size(); ++i) frame[i] = row[i];
  if (local.frames.size() <= static_cast<size_t>(scope.level)) {
    local.frames.resize(static_cast<size_t>(scope.level) + 1);
  }
  local.frames[static_cast<size_t>(scope.level)] = frame.data();
  std::optional<bool> ok = e->Test(local);
  if (ok && !*ok) {
    std::string column;
    if (ck.column_id) column = t.columns[static_cast<size_t>(t.ColumnPosById(ck.column_id))].name;
    throw errors::CheckConflict(verb, ck.name, ctx.catalog().database_name(), SchemaTableName(t),
                                column);
  }
}

void CheckChecks(Context& ctx, const TableDef& t, const std::vector<Value>& row, const char* verb) {
  for (const auto& ck : t.checks) {
    if (ck.enabled) CheckOneCheck(ctx, t, ck, row, verb);
  }
}

BoundExprPtr BindSetValue(Binder& binder, const ast::SetClause& c, Scope* scope) {
  if (!c.compound) return c.value ? binder.BindExpr(*c.value, scope) : nullptr;
  if (!c.value) throw errors::NotSupported("DEFAULT in a compound assignment");
  ast::BinaryExpr op;
  op.op = *c.compound;
  if (c.column.empty()) {
    auto var = std::make_unique<ast::VariableRef>();
    var->name = c.variable;
    op.left = std::move(var);
  } else {
    auto ref = std::make_unique<ast::ColumnRef>();
    ref->parts = c.column;
    op.left = std::move(ref);
  }
  // The right side is the statement's own, borrowed while it binds.
  op.right.reset(c.value.get());
  struct Release {
    ast::ExprPtr& e;
    ~Release() { (void)e.release(); }
  } release{op.right};
  return binder.BindExpr(op, scope);
}

Value EvalColumnDefault(Context& ctx, const ColumnDef& c) {
  if (c.default_sql.empty()) return Value::Null(c.type);
  ast::Batch b = ParseBatch("SELECT " + c.default_sql);
  const auto& q = *b.statements.at(0)->As<ast::SelectStmt>().query;
  VariableTable none;
  Context local = ctx;
  local.vars = &none.vars;
  Binder binder(local, none);
  BoundExprPtr e = binder.BindExpr(*q.block->items.at(0).expr, nullptr);
  return CoerceForColumn(e->Eval(local), c);
}

bool IdentityInsertOn(Context& ctx, const TableDef& t) {
  const auto& on = ctx.session->identity_insert;
  return on && on->object_id == t.object_id && CompareText(on->database, ctx.db().name) == 0;
}

std::vector<std::vector<Value>> InsertRows(
    Context& ctx, const TableDef& t, const std::vector<int>& targets,
    const std::vector<std::vector<std::optional<Value>>>& rows, std::vector<int64_t>* rowids) {
  const int identity_pos = t.IdentityPos();
  std::vector<std::vector<Value>> inserted;
  inserted.reserve(rows.size());
  std::vector<Value> full(t.columns.size());
  for (const auto& r : rows) {
    std::vector<bool> given(t.columns.size(), false);
    for (size_t i = 0; i < targets.size() && i < r.size(); ++i) {
      size_t pos = static_cast<size_t>(targets[i]);
      if (!r[i]) continue;
      full[pos] = CoerceForColumn(*r[i], t.columns[pos]);
      given[pos] = true;
    }
    for (size_t pos = 0; pos < t.columns.size(); ++pos) {
      if (given[pos]) continue;
      const ColumnDef& c = t.columns[pos];
      if (static_cast<int>(pos) == identity_pos) {
        full[pos] = ConvertValue(Value::BigInt(ctx.catalog().NextIdentity(t)), c.type);
      } else {
        full[pos] = EvalColumnDefault(ctx, c);
      }
    }
    CheckNotNull(ctx, t, full, "INSERT");
    CheckChecks(ctx, t, full, "INSERT");
    CheckForeignKeys(ctx, t, full, "INSERT");
    if (t.rid_key_column_id) {
      // A key-ordered table keeps the row under its key: a taken key is a duplicate.
      const Value& key = full[static_cast<size_t>(t.ColumnPosById(t.rid_key_column_id))];
      if (!key.is_null() && RowIdExists(ctx.file(), t, key.int_value())) {
        const IndexDef* pk = t.PrimaryKey();
        throw errors::DuplicateKeyConstraint(true, pk ? pk->name : "", SchemaTableName(t),
                                             KeyText({key}));
      }
    }
    int64_t rowid = InsertRow(ctx.file(), t, full);
    CheckUnique(ctx, t, full, rowid);
    if (rowids) rowids->push_back(rowid);
    if (identity_pos >= 0) {
      int64_t id = full[static_cast<size_t>(identity_pos)].int_value();
      if (given[static_cast<size_t>(identity_pos)]) ctx.catalog().IdentityInserted(t, id);
      ctx.session->last_identity = id;
      ctx.session->scope_identity = id;
    }
    inserted.push_back(full);
  }
  return inserted;
}

void SelectInto(Context& ctx, const ast::ObjectName& name, RowSource& src) {
  CheckNameFree(ctx, name.name);
  TableDef def;
  def.object_id = ctx.catalog().NewObjectIdNamed(name.name);
  def.name = name.name;
  for (const auto& col : src.columns) {
    if (col.name.empty()) {
      throw errors::SelectIntoColumnWithoutName();
    }
    ColumnDef c;
    c.column_id = def.next_column_id++;
    c.name = col.name;
    c.type = col.type.id == TypeId::kNull ? SqlType::Int() : col.type;
    def.columns.push_back(std::move(c));
  }
  ctx.catalog().CreateTable(def, ctx.session->Now());
  NoteTemporaryTable(ctx, def);
  const TableDef* t = ctx.catalog().TableById(def.object_id);
  std::vector<Value> row;
  int64_t n = 0;
  std::vector<std::vector<Value>> rows;
  src.Open(ctx);
  while (src.Next(ctx, &row)) rows.push_back(row);
  src.Close(ctx);
  for (auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) r[i] = CoerceForColumn(r[i], t->columns[i]);
    InsertRow(ctx.file(), *t, r);
    ++n;
  }
  ctx.session->rowcount = n;
  if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
}

}  // namespace engine
