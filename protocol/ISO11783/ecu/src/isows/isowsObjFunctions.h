// Graphics objects added to a pool while it is adapted to the VT: pictures from BMP files and bitmap records, lines and rectangles inside a parent.
//
// Picture data is never converted: the file's pixel values are the picture's colour indices, so
// pictures are drawn in the standard palette (0 to 255, 0 to 15 at four bits, 0 and 1 at one bit).
//
// Placement: the new object goes into the parent's child list at (x, y); with front set it comes
// first, otherwise before the first reference to insertBefore (65535 or an id that is not there:
// at the end). New objects take free ids from the pool in the order the functions name them and
// are confirmed in its new-object list (the pool must have one open); a construction the pool
// does not take is deleted and ends the function with false, and no object is ever made when the
// pool has no free id left. Objects made before a failure stay. Main event thread only.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmapRecord.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class ObjectPool;

namespace IsoWsObjFunctions {

// A new record from a Windows BMP file, or null: silently for a path that names no regular file,
// with a message on standard output for one that cannot be opened, is not a BMP this reader takes
// (header dump), cannot be held in memory or ends inside its rows.
TIsoBitmapRecord* readBitmapFile(const std::string& path);
// Frees data and record and sets the pointer to null; null is ignored.
void freeBitmap(TIsoBitmapRecord*& record);
// The file's picture as a value; empty when the file cannot be read.
TIsoBitmapData loadBitmapData(const std::string& path);

// A Picture Graphic of the record (its data copied; transparent, run-length flag from the record)
// at (x, y) in the parent; width 0 shows it at its own width. The new id goes to outId when one is
// given, also when the parent did not take it (65535 when no picture was made). A null record, no
// free id, a picture the pool refused or a parent that is not there (any type) give false.
bool addPicture(ObjectPool* pool, const TIsoBitmapRecord* record, int16_t x, int16_t y, uint16_t parentId, bool front,
                uint16_t insertBefore, ISO_COLOUR transparency, uint16_t* outId = nullptr, uint16_t width = 0);
bool addPictureFromFile(ObjectPool* pool, const std::string& path, int16_t x, int16_t y, uint16_t parentId, bool front,
                        uint16_t insertBefore, ISO_COLOUR transparency, uint16_t* outId = nullptr, uint16_t width = 0);
// The same, centred on (centreX, centreY); 65535 in either is the middle of the parent in that
// direction. A displayed width scales the height with it.
bool createPictureGraphic(ObjectPool* pool, const TIsoBitmapRecord* record, uint16_t centreX, uint16_t centreY,
                          uint16_t parentId, bool front, uint16_t insertBefore, ISO_COLOUR transparency,
                          uint16_t* outId = nullptr, uint16_t width = 0);
bool loadPictureGraphic(ObjectPool* pool, const std::string& path, uint16_t centreX, uint16_t centreY,
                        uint16_t parentId, bool front, uint16_t insertBefore, ISO_COLOUR transparency,
                        uint16_t* outId = nullptr, uint16_t width = 0);
// A new picture under the id of an existing Picture Graphic, keeping its options (the run-length
// bit from the record) and, for width 0, its displayed width.
bool replacePicture(ObjectPool* pool, uint16_t pictureId, const TIsoBitmapRecord* record, ISO_COLOUR transparency,
                    uint16_t width);
bool replacePictureFromFile(ObjectPool* pool, uint16_t pictureId, const std::string& path, ISO_COLOUR transparency,
                            uint16_t width);

// An Output Line across the box (top left to bottom right); lineAttributes 65535 makes solid Line
// Attributes of the width and colour. A parent of 65535 leaves the line unplaced.
bool addLine(ObjectPool* pool, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t parentId, bool front,
             uint16_t insertBefore, uint16_t lineAttributes, uint8_t lineWidth, ISO_COLOUR lineColour);
// An Output Rectangle; lineAttributes 65535 makes solid black ones of the width, fillAttributes
// 65535 makes "no fill".
bool addRectangle(ObjectPool* pool, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t parentId,
                  bool front, uint16_t insertBefore, uint16_t lineAttributes, uint8_t lineWidth,
                  uint8_t lineSuppression, uint16_t fillAttributes);

}  // namespace IsoWsObjFunctions
