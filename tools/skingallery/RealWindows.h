#pragma once
// The program's own windows rendered with sample content: the playlist editor with a long list
// and its playing entry, the CD window over a generated disc image, the Options dialog and the
// About box with and without its credits.
#include <QDir>

namespace zanto::gallery {

// Writes the pictures into out; returns the number of pictures that could not be written.
int RealWindows(const QDir& out);

}  // namespace zanto::gallery
