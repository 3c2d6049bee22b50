// The update-record kinds' sends: one VT command per valid target through the VT command API.
#include "protocol/ISO11783/UtWidget/src/records/UtUpdateRecords.h"

#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace UtObjPool {

// Every target is offered its command even after a refusal, so one full queue does not starve
// the targets behind it; the record stays changed when any was refused.
bool TUpdate_ShowHide::update() {
  if (m_objectId == kNoId) return true;
  return commandHideShowObject(m_objectId, get() ? 0 : 1);
}

bool TUpdate_Enable::update() {
  bool all = true;
  for (const uint16_t id : m_targets)
    if (id != kNoId && !commandEnableDisableObject(id, get() ? 1 : 0)) all = false;
  return all;
}

bool TUpdate_IsoSize::update() {
  bool all = true;
  const TIsoSize& size = get();
  for (const auto& target : m_targets) {
    if (target.first == kNoId) continue;
    const bool taken = target.second ? commandChangePolygonScale(target.first, size.width, size.height)
                                     : commandChangeSize(target.first, size.width, size.height);
    if (!taken) all = false;
  }
  return all;
}

bool TUpdate_IsoPos::update() {
  if (m_parentId == kNoId) return true;
  bool all = true;
  for (const uint16_t child : m_children)
    if (child != kNoId && !commandChangeChildPosition(m_parentId, child, get().x, get().y)) all = false;
  return all;
}

bool TUpdate_String::update() {
  bool all = true;
  for (const uint16_t id : m_targets)
    if (id != kNoId && !commandChangeStringValue(id, get().data(), get().size())) all = false;
  return all;
}

bool TUpdate_Num::update() {
  bool all = true;
  for (const uint16_t id : m_targets)
    if (id != kNoId && !commandChangeNumericValue(id, get())) all = false;
  return all;
}

bool TUpdate_PolyPt::update() {
  bool all = true;
  for (const auto& target : m_targets)
    if (target.first != kNoId && !commandChangePolygonPoint(target.first, target.second, get())) all = false;
  return all;
}

bool TUpdate_Attrib::update() {
  bool all = true;
  for (const auto& target : m_targets)
    if (target.first != kNoId &&
        !commandChangeAttribute(target.first, target.second, static_cast<uint32_t>(get())))
      all = false;
  return all;
}

bool sendChildPosition(uint16_t parentId, uint16_t childId, const TIsoPos& position) {
  return commandChangeChildPosition(parentId, childId, position.x, position.y);
}

}  // namespace UtObjPool
