// The upgrade run: open the connection for the user's choices, carry out the chosen product's
// steps in order with its reconnect points, and report completion.
//
// Nothing is caught: the first error (a connection that cannot be opened, a catalogue read that
// fails, a statement the server rejects) ends the run at once with the provider's text, and the
// work already done stays done. A new run starts again from the opening.
//
// Thread safety: one thread.
#pragma once

#include <functional>
#include <string_view>

#include "updater/catalogue/catalogue.h"
#include "updater/connection_text.h"
#include "updater/main_state.h"

namespace updater {

inline constexpr std::string_view kCompletionMessage = "عمليات ارتقاء با موفقيت پايان پذيرفت";

// Where the run finds a product's list (catalogue::ListFor in the program; tests give their own).
// nullptr: the product has no list.
using ListLookup = std::function<const catalogue::ProductList*(std::string_view product_key)>;

enum class RunOutcome {
  kCompleted,  // the completion message was shown
  kAbandoned,  // the file dialog was cancelled or Oracle chosen: nothing was opened or shown
};

// The whole run, from OpenConnection to the completion message.
RunOutcome RunUpgrade(MainState& state, FileDialogPort& dialog, const ListLookup& lookup);

// One step: its table becomes CurrentTable, its clauses are carried out in order, then its extra
// Gauge2 advances and its Gauge1 advance.
void CarryOutStep(MainState& state, const catalogue::Step& step);

}  // namespace updater
