// Chart and panel frames: a border of Line, Rectangle and Picture Graphic objects added to an existing Container, plain or three-dimensional by the VT.
//
// Tick lists are per-mille positions (1 to 1000) ended by 0: the x list places vertical grid
// lines along the width, the y list horizontal ones along the height; values above 1000 are
// skipped and a null list counts as empty. The plain form (black rectangle and grid lines) is
// taken on VTs whose data mask is below 480 pixels high or that have fewer than 256 colours,
// the three-dimensional form (graded lines and picture corners) otherwise.
//
// The corner and tick pictures are made once and shared by every frame of their kind (the chart
// variant makes new ones at each call) until the reset, which the application calls when the VT
// lost the pool; a picture the pool refused is forgotten, so that no frame refers to it. A
// builder's result is that of its last add operation; a missing container gives false at once.
// Called while the pool is built, on the main event thread.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

class ObjectPool;

bool isowsBuildChartFrame(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks);
bool isowsBuildChartFrameAlt(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks);
// Fill Attributes 65535: a plain panel makes its own without fill.
bool isowsBuildPanelFrameA(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes);
bool isowsBuildPanelFrameB(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes);
bool isowsBuildPanelFrameC(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes);
bool isowsBuildPanelFrameD(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes);

void isowsResetChartFrameIds();
void isowsResetPanelFrameIds();

// The shared picture of a chart-frame piece (chart-frame record) or a panel corner (symbol record)
// into the id variable: true at once when it holds an id; otherwise a new Picture Graphic under
// a free id, whose refusal puts the variable back to 65535.
bool isowsMakeChartPicture(ObjectPool* pool, uint16_t& pictureId, uint32_t record, ISO_COLOUR transparency);
bool isowsMakePanelPicture(ObjectPool* pool, uint16_t& pictureId, uint32_t record, ISO_COLOUR transparency);

// The per-mille position v on a side of size, rounded up: size - ((1000 - v) * size) / 1000.
int16_t isowsTickPosition(uint16_t value, uint16_t size);
