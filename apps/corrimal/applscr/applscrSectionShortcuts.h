// The two shortcuts of the first Nozzles per Section page: every section takes the first
// section's nozzle count, or the second half of the boom mirrors the first.
#pragma once

void copyFirstSectionNozzles();
void mirrorSectionNozzles();
