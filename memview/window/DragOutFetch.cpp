#include "memview/window/DragOutFetch.h"

#include <QDir>
#include <QEventLoop>

namespace zanto::memview {

void DragOutFetch::Began(QString folder, std::function<void()> cancel) {
    folder_ = std::move(folder);
    cancel_ = std::move(cancel);
}

void DragOutFetch::Finish(QStringList files, std::vector<RowId> fetched) {
    if (ended_) return;
    ended_ = true;
    cancel_ = nullptr;  // the copy and what it used may be gone from now on
    files_ = std::move(files);
    fetched_ = std::move(fetched);
    if (discarded_ || files_.isEmpty()) RemoveFiles();
    emit Ended();
    for (auto& then : std::exchange(whenEnded_, {})) then();
}

QStringList DragOutFetch::Await() {
    if (!ended_ && !discarded_) {
        // The drop waits for its files; the windows go on being drawn and the copy's end arrives
        // meanwhile. The person's input waits: nothing they start should run inside the drop.
        const std::shared_ptr<DragOutFetch> keep = shared_from_this();
        QEventLoop loop;
        connect(this, &DragOutFetch::Ended, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (discarded_) return {};
    taken_ = true;
    for (auto& then : std::exchange(whenTaken_, {})) then(fetched_);
    return files_;
}

void DragOutFetch::Discard() {
    discarded_ = true;
    if (ended_) RemoveFiles();
    else if (cancel_) cancel_();
}

void DragOutFetch::WhenEnded(std::function<void()> then) {
    if (ended_) then();
    else whenEnded_.push_back(std::move(then));
}

void DragOutFetch::WhenTaken(std::function<void(const std::vector<RowId>&)> then) {
    if (taken_) then(fetched_);
    else if (!discarded_) whenTaken_.push_back(std::move(then));
}

void DragOutFetch::RemoveFiles() {
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

}  // namespace zanto::memview
