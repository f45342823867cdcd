// The product catalogues: each product's ordered list of update steps, held as data in a compact
// notation compiled into the program (lists/*.cpp, notation in README.md), parsed and validated
// once, on first use.
//
// A step is its table and an ordered list of clauses. The upgrade run carries the clauses out one
// after another, each as one call of a schema primitive or one statement of the step's own, then
// advances Gauge2 `extra_gauge2_advances` more times and, when `advances_gauge1`, Gauge1 by one.
// Nothing about a step is implicit: where the notation leaves the column count to its default
// place (right after EnsureTable), the parsed step carries an explicit kCount clause there.
//
// Thread safety: the lists are immutable once Catalogues() has returned; concurrent first calls
// are safe (function-local static).
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace updater::catalogue {

// A statement a step sends itself. `text` is exactly what reaches the provider, line ends
// included: a statement of the query path already ends in its CR LF (the query component's text
// is the statement's lines, each ended by CR LF), a creation text carries its single CRs.
struct OwnStatement {
  enum class Path {
    kCommand,  // RunStatement: the command text of the main command object
    kQuery,    // the query component on the main connection: closed, text replaced, executed
  };
  enum class Guard {
    kAlways,
    kWhenTableEmpty,    // only when the step's table holds no row at all (the core tests it first)
    kWhenTableMissing,  // only when the table list lacks the step's table (NameInList)
  };
  // A setting whose value the core binds to the named parameter :p1 of `text`. The value is
  // bound as a text parameter, never spliced into the text, so it is stored unchanged and
  // appears in no statement text or statement log.
  enum class Binding {
    kNone,
    kInitialPassword,  // the restaurant product's initial password (a settings-file value)
    kText,             // the fixed text `p1_text`
  };

  Path path = Path::kCommand;
  Guard guard = Guard::kAlways;
  Binding p1 = Binding::kNone;
  std::string p1_text;  // kText only
  std::string text;
};

struct Clause {
  enum class Kind {
    kCreate,       // EnsureTable(table, column, type): column and type are the key's
    kCount,        // Gauge2: maximum = CountColumns(table), progress = 0
    kAdd,          // EnsureColumn(table, column, type)
    kAlter,        // AlterColumnIfPresent(table, column, type)
    kStatement,    // `statement`, by its path and guard
    kGauge2Reset,  // Gauge2: maximum = `maximum`, progress = 0
    kAdvance,      // the step's gauge advances, here instead of after the last clause
  };

  Kind kind = Kind::kAdd;
  std::string column;      // as the statement receives it, square brackets included
  std::string type;        // the type text as the statement receives it ("integer PRIMARY KEY")
  OwnStatement statement;  // kStatement only
  int maximum = 0;         // kGauge2Reset only
};

struct Step {
  int number = 0;
  std::string table;  // becomes CurrentTable; for a server-object step, the object's name
  std::vector<Clause> clauses;
  // After the last clause, or at the step's kAdvance clause when it has one: Gauge2 advances
  // `extra_gauge2_advances` times, then Gauge1 once when `advances_gauge1`.
  int extra_gauge2_advances = 0;
  bool advances_gauge1 = true;
};

struct ProductList {
  std::string key;                   // the product key that selects this list ("Touchpos", ...)
  std::vector<Step> steps;           // ascending step numbers, 1 to steps.size()
  std::vector<int> reconnect_after;  // close and reopen the connection right after these steps
  // A table the run drops (DropTableIfPresent) before the first step; empty for none.
  std::string drop_table_first;
};

// Raised when a list's text is malformed; the message names the list, the line and the fault.
class CatalogueError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

using Catalogue = std::map<std::string, ProductList, std::less<>>;

// Every product's list, by product key, parsed and validated on first call (notation, step
// numbers 1..n in order, the declared step count, reconnect points naming steps, every type
// text a known SQL type). Throws CatalogueError when the compiled-in data is wrong.
const Catalogue& Catalogues();

// The list of a product key, matched exactly (letter case included); nullptr for a key that has
// no list, such as "Gemma": the run then carries out no step.
const ProductList* ListFor(std::string_view product_key);

}  // namespace updater::catalogue
