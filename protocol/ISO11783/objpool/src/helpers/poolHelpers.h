// Free helpers around a pool: finding objects and acting on them, and the owned text buffers of string objects.
#pragma once

#include <cstdint>
#include <vector>

class ObjectPool;
class isobaseObj;

// The new-object list first, then the object list; kIsoAnyType accepts any type. Object
// pointers are not resolved.
isobaseObj* isoobjGetObject(const ObjectPool* pool, uint16_t objectId, uint32_t objectType);

// Confirms that an object just constructed for the pool is the one its new-object list holds
// under its id, and sets its soft-key-area flag when asked. An object that nobody holds (the
// pool had no new-object list, or a later object took its id) is deleted and the result is false;
// one that another pool holds is left to that pool.
bool isoobjAddObject(bool softKeyArea, ObjectPool* pool, isobaseObj* object);
inline bool isoobjConfirmObject(ObjectPool* pool, isobaseObj* object, bool softKeyArea) {
  return isoobjAddObject(softKeyArea, pool, object);
}

// AddChild on the parent (any type); false when it is missing or has no child list.
bool isoobjAddChild(ObjectPool* pool, uint16_t parentId, uint16_t childId, int16_t x, int16_t y, uint16_t insertBefore);
bool isoobjSetBackgroundColour(ObjectPool* pool, uint16_t objectId, uint32_t colour);
// Every object of that type (kIsoAnyType: every object), new ones first.
void isoobjSetBackgroundColourAll(ObjectPool* pool, uint32_t objectType, uint32_t colour);
bool isoobjSetFixedSize(ObjectPool* pool, uint16_t objectId, bool fixed);

// The bytes of a zero-terminated text without its terminator: an 8-bit text up to its zero byte,
// a UTF-16 text its mark and code units up to the zero unit.
uint32_t isoobjTextByteLength(const uint8_t* text);

// The bytes of a program text to copy: the copy length (the text's own length when 0), never more
// than the text holds up to its terminator, so that a text shorter than its field is not read past.
// With a copy length no byte from there on is read (a UTF-16 text needs no zero unit after it).
uint32_t isoobjTextCopyLength(const uint8_t* text, uint32_t copyLength);

// Sets a string object's text buffer: size + 3 bytes, the 3 after the size always zero (the text
// ends as 8-bit text and as UTF-16 alike). The size is newSize, or currentSize when newSize is 0;
// a buffer of another size is replaced. At most size bytes of the text are copied (textLength,
// or the text's own length when 0); with pad, the rest up to the size is blank from the text's
// first zero byte (16-bit blanks after the text in a UTF-16 buffer). Returns the size, 0 when there is no buffer.
uint16_t isoobjCopyString(std::vector<uint8_t>& buffer, uint16_t currentSize, uint16_t newSize, const uint8_t* text,
                          uint32_t textLength, bool pad);
