#pragma once

#include "BatchProgress.h"

#include <QString>

class SimConstants;

// The words the window puts on a batch: where it stands, and what made it.
struct Settings;

namespace BatchText {

// "Run 3 of 10, day 42 of 125", "Runs 3 and 4 of 10, …", with the time left
// when asked for.
QString progress(const BatchProgress::Snapshot& s, bool withTimeLeft);
// "45 s", "3 min 20 s", "1 h 5 min".
QString duration(double seconds);
// The settings a batch reads, as a plot's caption gives them: runs and seeds,
// the viruses, contacts, interventions and the population.
QString settings(const SimConstants& k);
// The intervention timeline in words ("vaccination from day 30, 240 doses a
// day; schools closed on days 20 to 33"), or empty without one.
QString timeline(const Settings& k);

} // namespace BatchText
