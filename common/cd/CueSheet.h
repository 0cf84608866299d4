#pragma once
// What the program needs of a cue sheet (".cue") before the drive layer opens it: the data file
// its FILE line names, found beside the sheet even when its name is not the sheet's own with
// ".bin", and a sentence saying what is wrong when it cannot be used.
#include <string>

namespace zanto::cd {

// The path of the data file of the sheet's first FILE line ("FILE "name.bin" BINARY", quoted or
// not): a relative name is taken from the sheet's folder; when no file has exactly that name, one
// whose name differs only in letter case (or that uses "\" as separator) is taken. Empty when the
// sheet cannot be read, names no data file, or its data file is not there.
std::string CueDataFile(const std::string& cuePath);

// Why the sheet cannot give a disc, in a sentence for the user; empty when it can.
std::string CueProblem(const std::string& cuePath);

// The name of the first FILE line as written; empty when there is none. For tests and messages.
std::string CueFileName(const std::string& cueText);

}  // namespace zanto::cd
