#pragma once
// The pictures built into the program: bitmaps 130 to 152 and the icon 101, kept as PNG files in
// resources/ and embedded at build time.

#include "platform/bitmap.h"

#include <memory>

// The resource numbers of the pictures; small and large variants where the screen size decides.
enum resourceId : int {
    programIcon = 101,
    playSmall = 130, // the Standart skin's play button
    playLarge = 147,
    playPictureSmall = 140, // the picture skins' play button
    playPictureLarge = 148,
    menuIconSmall = 142,
    menuIconLarge = 144,
    whiteTileSmall = 138,
    whiteTileLarge = 150,
    redTileSmall = 139,
    redTileLarge = 151,
    blueTileSmall = 141,
    blueTileLarge = 152,
    backgroundStripes = 137,
    okIconSmall = 131, // the form editor's buttons
    okIconLarge = 145,
    shapeIconSmall = 132,
    shapeIconLarge = 149,
    changeIconSmall = 133,
    changeIconLarge = 143,
};

// The picture of a resource number, shared; nullptr for a number the program does not have.
std::shared_ptr<const bitmap> loadResourceBitmap(int id);
