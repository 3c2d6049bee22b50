// The table of object types the unpacker and the record walkers know.
#include "protocol/ISO11783/objpool/src/records/objectTypes.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjArchedBarGraph.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxCtrlObjPtr.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxFunc.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxFuncType2.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxInput.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAuxInputType2.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjColourMap.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjExtendedInputAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjGraphicsContext.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputBoolean.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputList.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLinearBarGraph.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputList.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputMeter.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"

namespace {

// The defaults of each class, which Unpack then overwrites.
isobaseObj* workingSet(ObjectPool* p, uint16_t id) { return new isoobjWorkingSet(p, id, kIsoNoObject, 1, false); }
isobaseObj* softkeyMask(ObjectPool* p, uint16_t id) { return new isoobjSoftkeyMask(p, id, 1); }
isobaseObj* outputString(ObjectPool* p, uint16_t id) {
  return new isoobjOutputString(p, id, 60, 16, kIsoNoObject, nullptr, 0, kIsoNoObject, 0, 0, 1);
}
isobaseObj* outputNumber(ObjectPool* p, uint16_t id) {
  return new isoobjOutputNumber(p, id, 60, 16, kIsoNoObject, kIsoNoObject, 0.0, 1.0f, 0, 0, 0, 0, 1, 0);
}
isobaseObj* outputList(ObjectPool* p, uint16_t id) { return new isoobjOutputList(p, id, 60, 16, 0, kIsoNoObject, 0); }
isobaseObj* rectangle(ObjectPool* p, uint16_t id) { return new isoobjRectangle(p, id, 10, 10, kIsoNoObject, 0, kIsoNoObject); }
isobaseObj* polygon(ObjectPool* p, uint16_t id) { return new isoobjPolygon(p, id, 10, 10, kIsoNoObject, 0, kIsoNoObject); }
isobaseObj* outputMeter(ObjectPool* p, uint16_t id) {
  return new isoobjOutputMeter(p, id, 50, 0, 100, 0, 0, kIsoNoObject, 0, 0, 360, 0, 0, 0);
}
isobaseObj* pictureGraphic(ObjectPool* p, uint16_t id) {
  return new isoobjPictureGraphic(p, id, 0, 0, 0, nullptr, 0, 0, 0, 0);
}
isobaseObj* stringVariable(ObjectPool* p, uint16_t id) { return new isoobjStringVariable(p, id, nullptr, 0); }
isobaseObj* dataMask(ObjectPool* p, uint16_t id) { return new isoobjDataMask(p, id, kIsoNoObject, 1); }
isobaseObj* alarmMask(ObjectPool* p, uint16_t id) { return new isoobjAlarmMask(p, id, kIsoNoObject, 1, 1, 1); }
isobaseObj* container(ObjectPool* p, uint16_t id) { return new isoobjContainer(p, id, 10, 10, false); }
isobaseObj* key(ObjectPool* p, uint16_t id) { return new isoobjKey(p, id, 0xFF, 1); }
isobaseObj* button(ObjectPool* p, uint16_t id) { return new isoobjButton(p, id, 60, 30, 0, 0xFF, 1, 0); }
isobaseObj* inputBoolean(ObjectPool* p, uint16_t id) {
  return new isoobjInputBoolean(p, id, 16, kIsoNoObject, false, true, 1, kIsoNoObject);
}
isobaseObj* inputString(ObjectPool* p, uint16_t id) {
  return new isoobjInputString(p, id, 60, 16, kIsoNoObject, nullptr, 0, kIsoNoObject, kIsoNoObject, true, 0, 0, 1);
}
isobaseObj* inputNumber(ObjectPool* p, uint16_t id) {
  return new isoobjInputNumber(p, id, 60, 16, kIsoNoObject, kIsoNoObject, 0.0, 1.0f, 0, 0.0, 0.0, 0, 1, 0, 0, 1, 0);
}
isobaseObj* inputList(ObjectPool* p, uint16_t id) {
  return new isoobjInputList(p, id, 60, 16, 0, kIsoNoObject, 0, true);
}
isobaseObj* line(ObjectPool* p, uint16_t id) { return new isoobjLine(p, id, 10, 10, kIsoNoObject, 0); }
isobaseObj* ellipse(ObjectPool* p, uint16_t id) {
  return new isoobjEllipse(p, id, 10, 10, kIsoNoObject, 0, 0, 0, kIsoNoObject);
}
isobaseObj* linearBarGraph(ObjectPool* p, uint16_t id) {
  return new isoobjLinearBarGraph(p, id, 10, 10, 0, 100, 0, 0, kIsoNoObject, 0, kIsoNoObject, 0, 0, 0);
}
isobaseObj* archedBarGraph(ObjectPool* p, uint16_t id) {
  return new isoobjArchedBarGraph(p, id, 10, 10, 1, 0, 100, 0, 0, 0, kIsoNoObject, 0, kIsoNoObject, 0, 0, 0);
}
isobaseObj* numberVariable(ObjectPool* p, uint16_t id) { return new isoobjNumberVariable(p, id, 0); }
isobaseObj* fontAttrib(ObjectPool* p, uint16_t id) { return new isoobjFontAttrib(p, id, 0, 0, 0, 0); }
isobaseObj* lineAttrib(ObjectPool* p, uint16_t id) { return new isoobjLineAttrib(p, id, 1, 0xFFFF, 0); }
isobaseObj* fillAttrib(ObjectPool* p, uint16_t id) { return new isoobjFillAttrib(p, id, 1, 0, kIsoNoObject); }
isobaseObj* inputAttrib(ObjectPool* p, uint16_t id) { return new isoobjInputAttrib(p, id, nullptr, 0, 0); }
isobaseObj* objPointer(ObjectPool* p, uint16_t id) { return new isoobjObjPointer(p, id, kIsoNoObject); }
isobaseObj* macro(ObjectPool* p, uint16_t id) { return new isoobjMacro(p, id); }
isobaseObj* auxFunc(ObjectPool* p, uint16_t id) { return new isoobjAuxFunc(p, id, 0, 1); }
isobaseObj* auxInput(ObjectPool* p, uint16_t id) { return new isoobjAuxInput(p, id, 0, 250, 1); }
isobaseObj* auxFunc2(ObjectPool* p, uint16_t id) { return new isoobjAuxFuncType2(p, id, 0, 1); }
isobaseObj* auxInput2(ObjectPool* p, uint16_t id) { return new isoobjAuxInputType2(p, id, 0, 1); }
isobaseObj* auxPointer(ObjectPool* p, uint16_t id) { return new isoobjAuxCtrlObjPtr(p, id, kIsoNoObject, 0); }
isobaseObj* colourMap(ObjectPool* p, uint16_t id) { return new isoobjColourMap(p, id, 0); }
isobaseObj* graphicsContext(ObjectPool* p, uint16_t id) {
  return new isoobjGraphicsContext(p, id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, kIsoNoObject, kIsoNoObject, kIsoNoObject,
                                   0, 0, 1);
}
isobaseObj* extendedInputAttrib(ObjectPool* p, uint16_t id) { return new isoobjExtendedInputAttrib(p, id, 0, 1); }

const TIsoObjectType kTypes[] = {
    {0, workingSet, isoobjWorkingSet::RecordLength},
    {1, dataMask, isoobjDataMask::GetRecordLength},
    {2, alarmMask, isoobjAlarmMask::GetRecordLength},
    {3, container, isoobjContainer::GetRecordLength},
    {4, softkeyMask, isoobjSoftkeyMask::RecordLength},
    {5, key, isoobjKey::GetRecordLength},
    {6, button, isoobjButton::GetRecordLength},
    {7, inputBoolean, isoobjInputBoolean::GetRecordLength},
    {8, inputString, isoobjInputString::GetRecordLength},
    {9, inputNumber, isoobjInputNumber::GetRecordLength},
    {10, inputList, isoobjInputList::GetRecordLength},
    {11, outputString, isoobjOutputString::RecordLength},
    {12, outputNumber, isoobjOutputNumber::RecordLength},
    {13, line, isoobjLine::GetRecordLength},
    {14, rectangle, isoobjRectangle::RecordLength},
    {15, ellipse, isoobjEllipse::GetRecordLength},
    {16, polygon, isoobjPolygon::RecordLength},
    {17, outputMeter, isoobjOutputMeter::RecordLength},
    {18, linearBarGraph, isoobjLinearBarGraph::GetRecordLength},
    {19, archedBarGraph, isoobjArchedBarGraph::GetRecordLength},
    {20, pictureGraphic, isoobjPictureGraphic::RecordLength},
    {21, numberVariable, isoobjNumberVariable::GetRecordLength},
    {22, stringVariable, isoobjStringVariable::RecordLength},
    {23, fontAttrib, isoobjFontAttrib::GetRecordLength},
    {24, lineAttrib, isoobjLineAttrib::GetRecordLength},
    {25, fillAttrib, isoobjFillAttrib::GetRecordLength},
    {26, inputAttrib, isoobjInputAttrib::GetRecordLength},
    {27, objPointer, isoobjObjPointer::GetRecordLength},
    {28, macro, isoobjMacro::GetRecordLength},
    {29, auxFunc, isoobjAuxFunc::GetRecordLength},
    {30, auxInput, isoobjAuxInput::GetRecordLength},
    {31, auxFunc2, isoobjAuxFuncType2::GetRecordLength},
    {32, auxInput2, isoobjAuxInputType2::GetRecordLength},
    {33, auxPointer, isoobjAuxCtrlObjPtr::GetRecordLength},
    {35, colourMap, isoobjColourMap::GetRecordLength},
    {36, graphicsContext, isoobjGraphicsContext::GetRecordLength},
    {37, outputList, isoobjOutputList::RecordLength},
    {38, extendedInputAttrib, isoobjExtendedInputAttrib::GetRecordLength},
};

const char* const kNames[] = {
    "Working Set", "Data Mask", "Alarm Mask", "Container", "Soft Key Mask", "Key", "Button", "Input Boolean",
    "Input String", "Input Number", "Input List", "Output String", "Output Number", "Output Line",
    "Output Rectangle", "Output Ellipse", "Output Polygon", "Output Meter", "Output Linear Bar Graph",
    "Output Arched Bar Graph", "Picture Graphic", "Number Variable", "String Variable", "Font Attributes",
    "Line Attributes", "Fill Attributes", "Input Attributes", "Object Pointer", "Macro", "Auxiliary Function",
    "Auxiliary Input", "Auxiliary Function type 2", "Auxiliary Input type 2",
    "Auxiliary Control Designator type 2 Object Pointer", "Window Mask", "Colour Map", "Graphics Context",
    "Output List", "Extended Input Attributes",
};

}  // namespace

const TIsoObjectType* isoobjTypeEntry(uint32_t type) {
  static const TIsoObjectType* byType[256] = {};
  static const bool filled = [] {
    for (const TIsoObjectType& entry : kTypes) byType[entry.type] = &entry;
    return true;
  }();
  (void)filled;
  return type < 256 ? byType[type] : nullptr;
}

const char* isoobjTypeName(uint32_t type) {
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "unknown";
}
