// The dry run and the check: the upgrade run with every statement recorded in a Preview instead
// of sent (see preview.h), and the check's reading of that record.
//
// Thread safety: one thread.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "updater/preview.h"
#include "updater/upgrade_run.h"

namespace updater {

// RunUpgrade with `state.preview` pointing at `preview` for the length of the call: the
// connection is opened and the catalogue read, nothing is written. The progress port sees the
// run as usual, the completion message included.
RunOutcome DryRun(MainState& state, FileDialogPort& dialog, const ListLookup& lookup,
                  Preview& preview);

// What a check finds in a dry run's record.
struct CheckFindings {
  // Statements the database needs (tables, keys, columns missing; rows a guard found missing).
  std::vector<PreviewStatement> differences;
  // Statements every run sends whatever the database holds: server objects dropped and made
  // again, a step's own unguarded statements, alters of existing columns, the tables dropped
  // and made again on every run.
  std::vector<PreviewStatement> every_run;
  bool current() const { return differences.empty(); }
};

// Sorts the record: reads are left out; a table that an every-run statement drops (the list's
// table dropped before step 1, a step that drops its table and makes it again) is made again on
// every run, so the statements on it after the drop count as every-run too.
CheckFindings Check(const Preview& preview);

// One line per statement: "step 3 A_DSADSL: <sql>", the need's note after it in brackets; the
// statement's line ends shown as blanks.
void PrintStatements(std::ostream& out, const std::vector<PreviewStatement>& statements);

// The check's report: whether `product`'s database is current or the statements it needs, then
// apart what every run sends.
void PrintCheck(std::ostream& out, std::string_view product, const CheckFindings& findings);

}  // namespace updater
