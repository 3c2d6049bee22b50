// Icon placement: built-in icons by number fitted into keys, buttons, containers and the working-set designator, one shared picture per icon and displayed width.
//
// A run of placements binds one pool (isowsIconBegin), whose new-object list takes every picture
// made until isowsIconEnd merges them; within the run, two targets that get the same icon at the
// same displayed width share one Picture Graphic. The icon's variant follows the VT's colours,
// the room in the target and the icon style: the first non-zero style given is kept for the rest
// of the program's run (2 selects the second icon set). Main event thread only.
#pragma once

#include <cstdint>

class ObjectPool;

// Binds the pool, starts an empty picture cache and opens room for 100 new objects; true.
bool isowsIconBegin(ObjectPool* pool, uint32_t style);
// Icons 0 to 14 into a Working Set, Key (both: the VT's soft-key designator size), Container or
// Button; false for another icon number, a missing target or one of another type, a picture that
// would be shown 0 pixels wide or high, or one the pool did not take.
bool isowsIconPlace(uint16_t targetId, uint32_t icon);
// Frees the cache, merges the new objects into the pool and lets the pool go (a placement
// outside a run finds no target).
bool isowsIconEnd();

// Forgets the icon style as at the start of a run (tests).
void isowsIconResetStyle();
