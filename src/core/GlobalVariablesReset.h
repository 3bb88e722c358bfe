#pragma once
// Resets every program-wide variable of core (GlobalVariables and the topic headers split from
// it: units, channel titles, estimate records, connection options, view choices, the edition)
// to its start value, images empty. For tests.

void ResetGlobalVariables();
