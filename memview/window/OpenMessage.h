#pragma once
// Questions and messages of the memory windows that never wait: the box opens window-modal over
// its owner and the work goes on in the answer's continuation. For the person the box looks and
// behaves modal; for the program nothing is held up while it is open.
#include <QString>
#include <functional>

class QWidget;

namespace zanto::memview {

// Opens the box (the lent maker's, or the lent message box in a later turn when no maker is
// lent) and returns at once; answer, when given, gets the button code once the user has answered,
// and is never called when owner has gone by then.
void OpenMessage(QWidget* owner, const QString& text, unsigned type, std::function<void(int)> answer = {});

// Closes every box OpenMessage opened over window or its children as their Cancel would (a
// question then changes nothing); how many were open.
int CloseOpenMessages(QWidget* window);

}  // namespace zanto::memview
