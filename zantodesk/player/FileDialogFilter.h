#pragma once
// The plug-ins' filter text ("Name|*.a;*.b|...||") as the name filters of Qt's file dialog.
#include <QStringList>
#include <string>

namespace zanto::player {

QStringList QtFileDialogFilters(const std::string& filterText);

}  // namespace zanto::player
