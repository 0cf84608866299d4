#pragma once
// The user guide: HTML pages in "Help" beside the program, one section per help context (player 0,
// playlist editor 1, CD window 2, internal memory 3, card 4, Options 5). The program's windows and
// the player-memory library's both open it here.
#include <QUrl>

namespace zanto::ui {

// The section's id in the guide for a help context; "player" for others.
const char* HelpSection(int context);
// The guide's address at that section.
QUrl HelpUrl(int context);

}  // namespace zanto::ui
