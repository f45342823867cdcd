// PIVOT and UNPIVOT in FROM, bound as query blocks over their source.
//
// source PIVOT (AGG(value) FOR p IN ([v1], [v2])) is the block
//   SELECT <other columns>, AGG(CASE WHEN p = N'v1' THEN value END) AS [v1], ...
//   FROM source GROUP BY <other columns>
// (the other columns: the source's columns but p and value). UNPIVOT reads the source's rows
// through an UnpivotSource (operators/unpivot.h). The source is bound once to learn its columns
// and again as the block's FROM clause.
#include <memory>

#include "engine/common/ascii.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/unpivot.h"

namespace engine {
namespace {

struct SourceColumn {
  std::string source, name;
  SqlType type;
};

// The source's columns, from a binding of it that is then dropped.
std::vector<SourceColumn> ColumnsOf(Binder& b, const ast::TableRef& source, Scope* outer) {
  Scope scope;
  scope.parent = outer;
  scope.level = b.NewLevel();
  b.BindFromSource(source, &scope);
  std::vector<SourceColumn> out;
  for (const ScopeSource& s : scope.sources) {
    for (size_t i = 0; i < s.column_names.size(); ++i) {
      out.push_back({s.name, s.column_names[i], s.column_types[i]});
    }
  }
  return out;
}

std::unique_ptr<ast::ColumnRef> Column(std::vector<std::string> parts, int line) {
  auto c = std::make_unique<ast::ColumnRef>();
  c->line = line;
  c->parts = std::move(parts);
  return c;
}

// The owner of a block written here: the tree the binder reads, kept beside the rows it yields.
class BlockSource : public RowSource {
 public:
  BlockSource(std::unique_ptr<ast::QuerySpec> tree, std::unique_ptr<RowSource> rows)
      : tree_(std::move(tree)), rows_(std::move(rows)) {
    columns = rows_->columns;
  }
  void Open(Context& ctx) override { rows_->Open(ctx); }
  bool Next(Context& ctx, std::vector<Value>* row) override { return rows_->Next(ctx, row); }
  void Close(Context& ctx) override { rows_->Close(ctx); }
  void Explain(PlanText& out, int depth) const override { rows_->Explain(out, depth); }

 private:
  std::unique_ptr<ast::QuerySpec> tree_;
  std::unique_ptr<RowSource> rows_;
};

}  // namespace

std::unique_ptr<RowSource> Binder::BindPivot(const ast::PivotRef& pivot, Scope* outer) {
  const auto& agg = pivot.aggregate->As<ast::FunctionCall>();
  if (!agg.name.schema.empty() || !IsAggregateName(UpperAscii(agg.name.name)) ||
      agg.args.size() != 1 || agg.args[0]->kind() != ast::ExprKind::kColumn || agg.over) {
    throw errors::NotSupported(
        "a PIVOT aggregate other than COUNT, SUM, AVG, MIN or MAX of a column");
  }
  const std::string& value_column = agg.args[0]->As<ast::ColumnRef>().column();
  const std::string& pivot_column = pivot.pivot_column.back();
  const int line = pivot.line;
  auto block = std::make_unique<ast::QuerySpec>();
  block->line = line;
  for (const SourceColumn& c : ColumnsOf(*this, *pivot.source, outer)) {
    if (CompareText(c.name, value_column) == 0 || CompareText(c.name, pivot_column) == 0) continue;
    ast::SelectItem item;
    item.expr = Column({c.source, c.name}, line);
    block->items.push_back(std::move(item));
    block->group_by.push_back(Column({c.source, c.name}, line));
  }
  for (const std::string& v : pivot.values) {
    auto when = std::make_unique<ast::BinaryExpr>();
    when->line = line;
    when->op = ast::BinaryOp::kEq;
    when->left = Column(pivot.pivot_column, line);
    auto literal = std::make_unique<ast::Literal>();
    literal->line = line;
    literal->type = ast::Literal::Type::kUnicodeString;
    literal->text = v;
    when->right = std::move(literal);
    auto pick = std::make_unique<ast::CaseExpr>();
    pick->line = line;
    pick->whens.emplace_back(std::move(when),
                             Column(agg.args[0]->As<ast::ColumnRef>().parts, line));
    auto call = std::make_unique<ast::FunctionCall>();
    call->line = line;
    call->name = agg.name;
    call->args.push_back(std::move(pick));
    ast::SelectItem item;
    item.expr = std::move(call);
    item.alias = v;
    block->items.push_back(std::move(item));
  }
  std::unique_ptr<RowSource> rows = BindSpec(*block, nullptr, outer, pivot.source.get());
  return std::make_unique<BlockSource>(std::move(block), std::move(rows));
}

std::unique_ptr<RowSource> Binder::BindUnpivot(const ast::UnpivotRef& unpivot, Scope* outer) {
  const std::vector<SourceColumn> cols = ColumnsOf(*this, *unpivot.source, outer);
  std::vector<int> kept, listed(unpivot.columns.size(), -1);
  for (size_t i = 0; i < cols.size(); ++i) {
    bool is_listed = false;
    for (size_t k = 0; k < unpivot.columns.size(); ++k) {
      if (CompareText(cols[i].name, unpivot.columns[k]) == 0) {
        listed[k] = static_cast<int>(i);
        is_listed = true;
      }
    }
    if (!is_listed) kept.push_back(static_cast<int>(i));
  }
  SqlType value_type;
  for (size_t k = 0; k < listed.size(); ++k) {
    if (listed[k] < 0) throw errors::InvalidColumnName(unpivot.columns[k]);
    const SqlType& t = cols[static_cast<size_t>(listed[k])].type;
    if (k == 0) {
      value_type = t;
    } else if (!(t == value_type)) {
      throw errors::UnpivotTypeConflict(unpivot.columns[k]);
    }
  }
  auto block = std::make_unique<ast::QuerySpec>();
  block->line = unpivot.line;
  ast::SelectItem all;
  all.expr = std::make_unique<ast::StarExpr>();
  block->items.push_back(std::move(all));
  std::unique_ptr<RowSource> rows = BindSpec(*block, nullptr, outer, unpivot.source.get());
  auto input = std::make_unique<BlockSource>(std::move(block), std::move(rows));
  std::vector<ColumnInfo> columns;
  for (int k : kept) columns.push_back(input->columns[static_cast<size_t>(k)]);
  columns.push_back({unpivot.name_column, SqlType::NVarChar(128)});
  columns.push_back({unpivot.value_column, value_type});
  auto out = std::make_unique<UnpivotSource>(std::move(input), std::move(kept), std::move(listed),
                                             unpivot.columns);
  out->columns = std::move(columns);
  return out;
}

}  // namespace engine
