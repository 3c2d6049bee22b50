// Copies a Picture Graphic's contents into another.
#include "protocol/ISO11783/objpool/src/helpers/pictureCopy.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

void objpoolFinalizeCopyPicture(isoobjPictureGraphic* target, const isoobjPictureGraphic* source) {
  if (target == nullptr || source == nullptr || target == source) return;
  target->SetActualSize(source->GetActualWidth(), source->GetActualHeight());
  target->SetFormat(source->GetFormat());
  target->SetOptions(source->GetOptions());
  target->SetTransparencyColour(source->GetTransparencyColour());
  target->SetScalingFlags(source->GetScalingFlags());
  target->SetRawData(source->GetRawDataSize(), source->GetRawData());
  // Last: the displayed height follows from the width and the new actual size.
  target->SetWidth(source->GetWidth());
}
