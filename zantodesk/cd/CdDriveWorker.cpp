#include "zantodesk/cd/CdDriveWorker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zanto::cd {

CdDriveWorker::CdDriveWorker(std::unique_ptr<CdDriveAccess> drive) : QObject(QCoreApplication::instance()), drive_(std::move(drive)) {
    setObjectName(QStringLiteral("cd drive"));
}

CdDriveWorker::~CdDriveWorker() {
    // Reached without Retire only when the application goes: what is queued is dropped, the job
    // in hand ends, then the thread is joined.
    retired_ = true;
}

void CdDriveWorker::Run(std::function<Answer(CdDriveAccess&)> work) {
    thread_.Post([this, work = std::move(work)] {
        if (retired_) return;
        Answer answer = work(*drive_);
        QMetaObject::invokeMethod(
            this, [this, answer = std::move(answer)] {
                if (!retired_) answer();
            },
            Qt::QueuedConnection);
    });
}

void CdDriveWorker::Retire() {
    retired_ = true;
    // Queued behind the job in hand, so it runs once the drive is free; the join it asks for then
    // finds the thread idle.
    thread_.Post([this] {
        drive_.reset();
        QMetaObject::invokeMethod(this, [this] { delete this; }, Qt::QueuedConnection);
    });
}

}  // namespace zanto::cd
