#pragma once
// The files of rows dragged out of a memory view, copied off the player on the view's device
// thread from the moment the drag starts. A drop target that asks for them before the copy has
// ended waits while the event loop turns. Each file is known by the entry it was copied from, so
// that a move removes only the entries whose files a target was given whole.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "memview/window/MemoryRowsModel.h"

namespace zanto::memview {

class DragOutFetch : public QObject, public std::enable_shared_from_this<DragOutFetch> {
    Q_OBJECT
public:
    // The copy has begun into folder; cancel stops it at its next step.
    void Began(QString folder, std::function<void()> cancel);
    // The copy has ended (or never began): these files were written whole, from the entries of
    // fetched.
    void Finish(QStringList files, std::vector<RowId> fetched);
    bool HasEnded() const { return ended_; }

    // The files for a drop target. Until the copy has ended the event loop turns here (the target
    // is waiting for them); then the files count as taken.
    QStringList Await();
    // Nobody is to have the files (the drag was cancelled, or a memory view took the entries): the
    // copy stops, its files go, and a target asking later gets none.
    void Discard();
    // Runs then once the copy has ended (at once when it has).
    void WhenEnded(std::function<void()> then);
    // Runs then with the entries whose files a drop target was given (at once when it was).
    void WhenTaken(std::function<void(const std::vector<RowId>&)> then);

signals:
    void Ended();

private:
    void RemoveFiles();

    bool ended_ = false;
    bool discarded_ = false;
    bool taken_ = false;
    QString folder_;
    std::function<void()> cancel_;
    QStringList files_;
    std::vector<RowId> fetched_;
    std::vector<std::function<void()>> whenEnded_;
    std::vector<std::function<void(const std::vector<RowId>&)>> whenTaken_;
};

}  // namespace zanto::memview
