#pragma once
// The program's built-in pictures and icons, addressed by their resource ids.
#include <QPixmap>

#include "common/ui/SkinPalette.h"
#include "resources/ResourceIds.h"

namespace zanto::resources {

// Loads a picture with its palette (empty for true-colour pictures). Returns false and leaves both
// alone when there is no such picture.
bool LoadPicture(Picture id, QPixmap* picture, ui::SkinPalette* palette);
// The same without a palette, for hit masks.
QPixmap LoadPlainPicture(Picture id);
// An icon; null when there is none.
QPixmap LoadIcon(Icon id);

}  // namespace zanto::resources
