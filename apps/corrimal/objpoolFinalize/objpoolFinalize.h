// The designed pool fitted to the connected VT before the upload: colours, fonts, pictures,
// positions and the working-set designator, and the two hooks the VT client calls while it
// creates a pool.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class ObjectPool;
class isoobjPictureGraphic;

// ---- the whole fitting ----
// Fits the VT client's main pool to its VT; true when every picture could be made. Without a
// main pool it only logs its end and returns true.
bool objpoolFinalizeAdjustPool();
// The same on a given pool, with the VT the pool describes (getVtInfo).
bool objpoolFinalizeAdjustPoolOn(ObjectPool& pool);

// The three cells of the working-set designator (65535: none yet).
struct TObjpoolDesignatorCells {
  uint16_t designator = 65535;  // the picture shown as the Working Set's first child
  uint16_t engaged = 65535;     // a spare copy of that picture
  uint16_t disengaged = 65535;  // a spare copy of the disengage key's picture
};
const TObjpoolDesignatorCells& objpoolFinalizeDesignatorCells();
void objpoolFinalizeResetDesignatorCells();

// ---- the size the pool was drawn for ----
// True when the VT's data mask (width) or its soft-key designators are smaller than the packed
// pool's design: then some pictures or key pictures may not be shown, and the start-up tells so.
bool objpoolFinalizeMaskBelowDesign(uint16_t maskWidth);
bool objpoolFinalizeKeysBelowDesign(uint16_t keyWidth, uint16_t keyHeight);

// ---- the pool hooks and the designator ----
// Pool created, before the pool-wide scaling: marks the never-scaled objects and scales the
// pre-scaled ones to their size class. Fetches the VT client's main pool.
void objpoolFinalizePrepareScaling();
bool objpoolFinalizePrepareScalingOn(ObjectPool& pool);
// The size class of a mask width: 200, 400, 480 or 960.
uint16_t objpoolFinalizeSizeClass(int16_t maskWidth);
// Installs the language-pool hook with the VT client.
void objpoolFinalizeRegisterLanguageHook();
// Right-aligns the two texts that the language pool carries; always true (the pool is kept).
bool objpoolFinalizeLanguagePoolHook(ObjectPool* languagePool, uint16_t languageCode);
// Pads a String Variable's text with leading blanks to width characters (width at most 31).
void objpoolFinalizeRightAlignString(ObjectPool* pool, uint16_t objectId, uint16_t width);
// Shows the disengaged or the normal designator picture by item 43; queued for a sub pool when
// the pool is already on the VT.
void objpoolFinalizeUpdateWsDesignator();
void objpoolFinalizeUpdateWsDesignatorOn(ObjectPool& pool);

// ---- helpers ----
// A new Picture Graphic under objectId from built-in picture `index`, taking the designed
// object's place at the next merge; 65535 does nothing (true).
bool ReplacePictureGraphic(ObjectPool* pool, uint16_t objectId, uint32_t index, uint8_t transparency, uint16_t width);
// Replaces the children of a Key, Working Set or Container by one centred built-in picture.
void objpoolFinalizeSetKeyPicture(ObjectPool* pool, uint16_t objectId, uint32_t index, uint8_t transparency);
// A centred child picture of a parent from a built-in picture (large alarm symbol: index -1);
// false when the parent or the picture is missing.
bool objpoolFinalizeAddCentredPicture(ObjectPool* pool, uint16_t parentId, int32_t index, uint8_t transparency,
                                      uint16_t width);
// The same from a picture file of the configuration folder (its own transparency colour); a
// missing file, or one the picture reader refuses (logged), leaves the built-in picture to it.
// fromFile tells which one it became.
bool objpoolFinalizeAddFilePicture(ObjectPool* pool, uint16_t parentId, const char* fileName, uint8_t fileTransparency,
                                   int32_t index, uint8_t transparency, uint16_t width, bool* fromFile = nullptr);
// A built-in picture as a child at (x, y), before insertBefore when the parent holds it, else at
// the end; false when the parent or the picture is missing or there is no free id.
bool objpoolFinalizeAddPictureAt(ObjectPool* pool, uint16_t parentId, int32_t index, int16_t x, int16_t y,
                                 uint8_t transparency, uint16_t insertBefore);
void objpoolFinalizeColourMonoPicture(ObjectPool* pool, uint16_t fillA, uint16_t fillB, uint16_t pictureId,
                                      uint8_t colour);
void objpoolFinalizeSetFillColour(ObjectPool* pool, uint16_t objectId, uint8_t colour);
void objpoolFinalizeSetFontColour(ObjectPool* pool, uint16_t objectId, uint8_t colour);
void objpoolFinalizeSetContainerHidden(ObjectPool* pool, uint16_t objectId, bool hidden);
void objpoolFinalizeSetOutputStringFont(ObjectPool* pool, uint16_t objectId, uint16_t fontId);
void objpoolFinalizeSetOutputNumberFont(ObjectPool* pool, uint16_t objectId, uint16_t fontId);
// Deletes every child reference of a parent object.
void objpoolFinalizeDeleteChildren(ObjectPool* pool, uint16_t objectId);
void objpoolFinalizeSetChildPosition(ObjectPool* pool, uint16_t parentId, uint16_t childId, int32_t x, int32_t y);
isoobjPictureGraphic* objpoolFinalizeGetPicture(ObjectPool* pool, uint16_t objectId);

// The mask-size phase (pictures and layout for masks below and from 480 pixels on) and the
// small-mask positions; ok is the guard of the picture operations.
void objpoolFinalizeMaskSizePictures(ObjectPool& pool, bool& ok);
void objpoolFinalizeSmallMaskPositions(ObjectPool& pool);
// The run screen's droplet swatch and its marks for the VT's mask, every look: after the pictures
// are chosen and the small-mask positions made.
void objpoolFinalizeDropletSwatch(ObjectPool& pool);
