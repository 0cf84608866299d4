#pragma once
// The window backgrounds of the built-in skin with their hit masks, the message-box tiles and the
// dialog backgrounds.
#include <QImage>
#include <map>

#include "resources/ResourceIds.h"

namespace zanto::skingen {

std::map<resources::Picture, QImage> DrawBackgrounds();

}  // namespace zanto::skingen
