/*
 * Sets a drop's action to copy, or to ignore.
 */
#include "common/ui/DropAction.h"

namespace zanto::ui {

void AnswerCopy(QDropEvent* event) {
    event->setDropAction((event->possibleActions() & Qt::CopyAction) != 0 ? Qt::CopyAction : Qt::IgnoreAction);
}

}  // namespace zanto::ui
