// What the screens last sent to the VT belongs to the pool there: a new pool starts from its stored
// defaults, and the start completion rewrites the screens, so each forgets it and the values that
// are sent only on a change go out again as the system has them. Main thread only.
#pragma once

// Every send-on-change memory of the screens counts as unsent.
void applscrForgetVtMemories();
// Home's all-sections key (27131) as item 121 has it: 5012 (Disengage) while every section is
// off, else 5021; sent only when the VT's pool does not show it yet (and again after a refusal).
void applscrAllSectionsKey();
