#pragma once
// The CD drive on a thread of its own: every call to the drive runs there, one job after another,
// so a drive spinning up or a slow disc image never holds the interface thread. A job's answer
// comes back to the interface thread as a continuation.
//
// The window retires its worker when it goes, rather than deleting it: work not yet begun is
// dropped, an answer still on its way is dropped (the window it was for is gone), the drive is let
// go on its thread, and only then is the thread joined, from the event loop. So closing the window
// never waits on a busy drive. A worker still busy when the program ends is joined as the
// application goes (it is the application's child).
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "common/ui/WorkThread.h"
#include "zantodesk/cd/CdDriveAccess.h"

namespace zanto::cd {

class CdDriveWorker : public QObject {
public:
    explicit CdDriveWorker(std::unique_ptr<CdDriveAccess> drive);
    ~CdDriveWorker() override;
    CdDriveWorker(const CdDriveWorker&) = delete;
    CdDriveWorker& operator=(const CdDriveWorker&) = delete;

    // What to do with a job's answer, on the interface thread.
    using Answer = std::function<void()>;
    // work runs on the drive's thread and returns its answer.
    void Run(std::function<Answer(CdDriveAccess&)> work);
    // The owner goes: see above. The worker deletes itself once its thread is idle.
    void Retire();

private:
    std::unique_ptr<CdDriveAccess> drive_;  // used on the drive's thread only
    std::atomic<bool> retired_{false};
    // Last: it ends, after the job in hand, before the drive goes.
    ui::WorkThread thread_{QStringLiteral("cd drive")};
};

}  // namespace zanto::cd
