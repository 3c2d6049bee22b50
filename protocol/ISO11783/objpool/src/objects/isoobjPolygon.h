// The Output Polygon object (type 16): a shape through its points, relative to its box, drawn with line and fill attributes.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjPolygon : public isobaseMacro {
public:
  static constexpr uint32_t kType = 16;

  isoobjPolygon(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t lineAttributes,
                uint8_t polygonType, uint16_t fillAttributes)
      : isobaseMacro(pool, objectId, kType),
        mWidth(width),
        mHeight(height),
        mLineAttributes(lineAttributes),
        mFillAttributes(fillAttributes),
        mPolygonType(polygonType) {}

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetLineAttributes() const { return mLineAttributes; }
  uint16_t GetFillAttributes() const { return mFillAttributes; }
  uint8_t GetPolygonType() const { return mPolygonType; }
  // Local change only; 0xFFFF: no fill.
  void SetFillAttributes(uint16_t fillAttributes) { mFillAttributes = fillAttributes; }

  bool AddPoint(const TIsoPos& point) {
    mPoints.push_back(point);
    return true;
  }
  bool AddPointXY(int16_t x, int16_t y) { return AddPoint(TIsoPos(x, y)); }
  bool SetPoint(uint32_t index, const TIsoPos& point);
  bool SetPointXY(uint32_t index, int16_t x, int16_t y) { return SetPoint(index, TIsoPos(x, y)); }
  void ClearPoints() { mPoints.clear(); }
  // Change Polygon Scale on the local object, for a client that keeps its pool equal to the VT's:
  // every coordinate becomes coordinate x new / old in whole numbers, truncated toward zero as a
  // VT computes it, then the box takes the new size. An old size of 0 leaves the coordinates.
  void Rescale(uint16_t width, uint16_t height);
  const std::vector<TIsoPos>& GetPoints() const { return mPoints; }

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 14, {{12, 4}, {13, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override {
    return 14 + 4 * static_cast<uint32_t>(mPoints.size()) + 2 * static_cast<uint32_t>(GetMacroCount());
  }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;
  // Change Size and the width and height attributes (1 and 2) of Change Attribute.
  void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) override;

private:
  // Every point to a new box size, rounded to the nearest (Change Polygon Scale).
  void rescalePoints(uint16_t newWidth, uint16_t newHeight);

  std::vector<TIsoPos> mPoints;
  uint16_t mWidth;
  uint16_t mHeight;
  uint16_t mLineAttributes;
  uint16_t mFillAttributes;
  uint8_t mPolygonType;  // 0 convex, 1 non-convex, 2 complex, 3 open
};
