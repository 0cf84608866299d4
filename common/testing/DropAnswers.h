#pragma once
// A drag from another program, as the toolkit delivers it: enter, one move and the drop at one
// point of a target, offering some actions with some keys held. Every answer is recorded, so a
// test can see which action the source would be told was done.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <vector>

namespace zanto::testkit {

struct DropAnswers {
    Qt::DropAction proposed = Qt::IgnoreAction;  // what the source asked for
    Qt::DropAction enter = Qt::IgnoreAction;
    Qt::DropAction move = Qt::IgnoreAction;
    Qt::DropAction drop = Qt::IgnoreAction;
    bool dropAccepted = false;
    // An answer the source would act on: a move lets it delete its originals.
    bool AnyMove() const { return enter == Qt::MoveAction || move == Qt::MoveAction || drop == Qt::MoveAction; }
};

// What another program's drag may offer: copy or move, with a key held that proposes the move;
// copy or move as it comes; a move alone.
struct OfferedDrag {
    const char* name;
    Qt::DropActions offered;
    Qt::KeyboardModifiers keys;
};
inline const std::vector<OfferedDrag>& OtherProgramDrags() {
    static const std::vector<OfferedDrag> drags = {
        {"copy or move, shift held", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier},
        {"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier},
        {"move only", Qt::MoveAction, Qt::NoModifier},
    };
    return drags;
}

inline DropAnswers DragAndDrop(QWidget* target, const QMimeData* data, QPoint at, Qt::DropActions offered,
                               Qt::KeyboardModifiers keys = Qt::NoModifier) {
    DropAnswers answers;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, keys);
    answers.proposed = enter.proposedAction();
    QApplication::sendEvent(target, &enter);
    answers.enter = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &move);
    answers.move = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    answers.dropAccepted = drop.isAccepted();
    answers.drop = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    QApplication::processEvents();
    return answers;
}

}  // namespace zanto::testkit
