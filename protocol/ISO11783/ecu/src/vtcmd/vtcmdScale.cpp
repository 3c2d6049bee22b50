// Scaling of the encoder's commands by the bound pool: the codec's record is carried over into the pool's command record and back.
//
// The object pool knows the commands only through its own small record (the pool sits below the
// ISOBUS layer and must not see its codec), so the fields of the commands that carry geometry
// are copied across, field by field at full width: a scaled move or size is never cut to the
// byte it will travel in before the encoder has checked it.
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmdState.h"
#include "protocol/ISO11783/objpool/src/command/poolCommandCodec.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

namespace P = IsoPoolCodec;
using namespace IsoVtCode;

// Copies one command's geometry fields; the direction is given by the argument order.
template <typename A, typename B>
void childLocation(A& to, const B& from) {
  to.parentId = from.parentId;
  to.objectId = from.objectId;
  to.xChange = from.xChange;
  to.yChange = from.yChange;
}
template <typename A, typename B>
void size(A& to, const B& from) {
  to.objectId = from.objectId;
  to.width = from.width;
  to.height = from.height;
}
template <typename A, typename B>
void endPoint(A& to, const B& from) {
  size(to, from);
  to.lineDirection = from.lineDirection;
}
template <typename A, typename B>
void fontAttributes(A& to, const B& from) {
  to.objectId = from.objectId;
  to.fontColour = from.fontColour;
  to.fontSize = from.fontSize;
  to.fontType = from.fontType;
  to.fontStyle = from.fontStyle;
}
template <typename A, typename B>
void lineAttributes(A& to, const B& from) {
  to.objectId = from.objectId;
  to.lineColour = from.lineColour;
  to.lineWidth = from.lineWidth;
  to.lineArt = from.lineArt;
}
template <typename A, typename B>
void attribute(A& to, const B& from) {
  to.objectId = from.objectId;
  to.attributeId = from.attributeId;
  for (int i = 0; i < 4; ++i) to.value[i] = from.value[i];
}
template <typename A, typename B>
void childPosition(A& to, const B& from) {
  to.parentId = from.parentId;
  to.objectId = from.objectId;
  to.x = from.x;
  to.y = from.y;
}

// Both directions of the carry-over; false for a command that carries no geometry.
template <typename To, typename From>
bool carry(To& to, const From& from) {
  to.functionCode = from.functionCode;
  switch (from.functionCode) {
    case kChangeChildLocation: childLocation(to.changeChildLocation, from.changeChildLocation); return true;
    case kChangeSize: size(to.changeSize, from.changeSize); return true;
    case kChangeEndPoint: endPoint(to.changeEndPoint, from.changeEndPoint); return true;
    case kChangeFontAttributes: fontAttributes(to.changeFontAttributes, from.changeFontAttributes); return true;
    case kChangeLineAttributes: lineAttributes(to.changeLineAttributes, from.changeLineAttributes); return true;
    case kChangeAttribute: attribute(to.changeAttribute, from.changeAttribute); return true;
    case kChangeChildPosition: childPosition(to.changeChildPosition, from.changeChildPosition); return true;
    default: return false;
  }
}

static_assert(P::kChangeChildLocation == kChangeChildLocation && P::kChangeSize == kChangeSize &&
                  P::kChangeEndPoint == kChangeEndPoint && P::kChangeFontAttributes == kChangeFontAttributes &&
                  P::kChangeLineAttributes == kChangeLineAttributes && P::kChangeAttribute == kChangeAttribute &&
                  P::kChangeChildPosition == kChangeChildPosition,
              "both records use the ISO 11783-6 function codes");

}  // namespace

void vtcmdScaleCommand(uint16_t index, uint16_t objectId, TIsoCommand& command) {
  vtcmdstate::TInstance* in = vtcmdstate::instance(index);
  if (in == nullptr || in->pool == nullptr) return;
  P::TIsoCommand poolCommand;
  if (!carry(poolCommand, command)) return;
  in->pool->ScaleCommand(objectId, poolCommand);
  carry(command, poolCommand);
}
