#pragma once
// A thread of its own for work that must not hold the interface thread (plug-in calls, probing a
// library). Work runs there in the order it was queued. The thread ends cooperatively: when the
// object goes, the work already queued runs to its end, then the thread stops and is joined.
#include <QString>
#include <QThread>
#include <functional>

namespace zanto::ui {

class WorkThread {
public:
    explicit WorkThread(const QString& name);
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    void Post(std::function<void()> work);

private:
    QThread thread_;
    QObject* context_;  // lives on thread_: queued work runs there
};

}  // namespace zanto::ui
