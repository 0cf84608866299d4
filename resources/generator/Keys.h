#pragma once
// The keys, sliders and display pictures of the built-in skin: strips of one frame per state.
#include <QImage>
#include <QSize>
#include <map>

#include "resources/ResourceIds.h"

namespace zanto::skingen {

// One digit of the time display.
inline constexpr int kDigitWidth = 9;
inline constexpr int kDigitHeight = 13;

std::map<resources::Picture, QImage> DrawKeys();
// The size of one frame of a key or strip picture; empty for whole pictures.
QSize FrameSizeOf(resources::Picture picture);

}  // namespace zanto::skingen
