#pragma once
// The pictures built into the program: bitmaps 130 to 152 and the icon 101, kept as PNG files in
// resources/ and embedded at build time.

#include "platform/bitmap.h"

#include <memory>

// The picture of a resource number, shared; nullptr for a number the program does not have.
std::shared_ptr<const bitmap> loadResourceBitmap(int id);
