#pragma once
// The user guide: HTML pages in "Help" beside the program, one section per help context.
#include <QUrl>

namespace zanto::shell {

// The section's id in the guide for a help context (player 0 ... Options 5); "player" for others.
const char* HelpSection(int context);
// The guide's address at that section.
QUrl HelpUrl(int context);

}  // namespace zanto::shell
