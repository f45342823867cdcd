// One line per clause of a step ("create K type", "count", "add C type", "alter C type",
// "run <text>", "query <text>"), for comparing whole steps in tests.
#pragma once

#include <string>
#include <vector>

#include "updater/catalogue/catalogue.h"

namespace updater::catalogue::test {

inline std::vector<std::string> Describe(const Step& step) {
  std::vector<std::string> out;
  for (const Clause& c : step.clauses) {
    switch (c.kind) {
      case Clause::Kind::kCreate:
        out.push_back("create " + c.column + " " + c.type);
        break;
      case Clause::Kind::kCount:
        out.push_back("count");
        break;
      case Clause::Kind::kAdd:
        out.push_back("add " + c.column + " " + c.type);
        break;
      case Clause::Kind::kAlter:
        out.push_back("alter " + c.column + " " + c.type);
        break;
      case Clause::Kind::kStatement:
        out.push_back((c.statement.path == OwnStatement::Path::kQuery ? "query " : "run ") +
                      c.statement.text);
        break;
    }
  }
  return out;
}

}  // namespace updater::catalogue::test
