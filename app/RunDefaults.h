#pragma once

// Puts the run settings of SimConstants back to the fixed tutorial values
// (no interventions, 125 days, modifiers 1.0, seed 46780615, one run, severity
// 0.5 and the built-in effectiveness factors) before a tutorial page starts its
// own small run. The shedding profile, the reproduction numbers and the other
// values of "constants.txt" stay as they are; the parameter page's widgets are
// not touched, so the next visit to that page restores the user's choices.
void resetRunDefaults();
