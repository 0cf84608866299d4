#pragma once
// The window shapes of the built-in skin.
#include <QRegion>

#include "resources/ResourceIds.h"

namespace zanto::skin {

// A window shape built from its shapes; empty for an id outside the list.
QRegion BuildSkinRegion(resources::Region id);

}  // namespace zanto::skin
