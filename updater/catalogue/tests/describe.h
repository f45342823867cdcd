// One line per clause of a step ("create K type", "count", "add C type", "alter C type",
// "run <text>", "query <text>", with " if empty" / " if missing" / " bind :p1" after the path
// word when the statement has them; "gauge2 max N", "gauges"), for comparing whole steps in tests.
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
      case Clause::Kind::kStatement: {
        const OwnStatement& st = c.statement;
        std::string line = st.path == OwnStatement::Path::kQuery ? "query" : "run";
        if (st.guard == OwnStatement::Guard::kWhenTableEmpty) line += " if empty";
        if (st.guard == OwnStatement::Guard::kWhenTableMissing) line += " if missing";
        if (st.p1 == OwnStatement::Binding::kText) line += " bind :p1 " + st.p1_text;
        out.push_back(line + " " + st.text);
        break;
      }
      case Clause::Kind::kGauge2Reset:
        out.push_back("gauge2 max " + std::to_string(c.maximum));
        break;
      case Clause::Kind::kAdvance:
        out.push_back("gauges");
        break;
    }
  }
  return out;
}

}  // namespace updater::catalogue::test
