#include "common/ui/WorkThread.h"

#include <QMetaObject>

namespace zanto::ui {

WorkThread::WorkThread(const QString& name) : context_(new QObject) {
    thread_.setObjectName(name);
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

WorkThread::~WorkThread() {
    // Told to stop behind what is queued, so nothing queued is dropped half-way.
    Post([this] { thread_.quit(); });
    thread_.wait();
}

void WorkThread::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace zanto::ui
