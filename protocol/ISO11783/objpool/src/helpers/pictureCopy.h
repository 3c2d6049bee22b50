// Copying one Picture Graphic's contents into another that keeps its id and its place in the pool.
#pragma once

class isoobjPictureGraphic;

// Displayed width, actual size, format, options, transparency colour, scaling flags and a copy of
// the raw data of the source (a source without data leaves the target none); the displayed
// height then follows from the width. Either null does nothing.
void objpoolFinalizeCopyPicture(isoobjPictureGraphic* target, const isoobjPictureGraphic* source);
