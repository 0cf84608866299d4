#pragma once
// The program's icons: 16 × 16 row icons, and the program icon.
#include <QImage>
#include <map>

#include "resources/ResourceIds.h"

namespace zanto::skingen {

std::map<resources::Icon, QImage> DrawIcons();
// The program icon drawn at size × size, for the window and the desktop's icon theme.
QImage DrawProgramIcon(int size);

}  // namespace zanto::skingen
