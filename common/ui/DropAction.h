#pragma once
// Every drop onto a window of the program is a copy, whatever the source proposed: a file
// manager that deletes its originals after a "move" must never lose a file to us.
#include <QDropEvent>

namespace zanto::ui {

// Sets the event's answer to "copy", or to "none" when the source does not allow copying (the
// toolkit would otherwise turn a refused "copy" into the source's own proposal, a move). Whether
// the event is accepted stays the caller's choice.
void AnswerCopy(QDropEvent* event);

}  // namespace zanto::ui
