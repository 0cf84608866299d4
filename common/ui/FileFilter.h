#pragma once
// The plug-ins' file-dialog filter text ("Description|*.a;*.b|...||") in the form the toolkit's
// file dialogs take: one "Description (*.a *.b)" entry per pair.
#include <QStringList>
#include <string>

namespace zanto::ui {

// One entry per complete description/pattern pair; a trailing incomplete pair is dropped. A
// description that already ends in a parenthesised pattern list has it replaced, so the dialog
// reads the patterns from the pattern field only.
QStringList DialogNameFilters(const std::string& barFilter);

}  // namespace zanto::ui
