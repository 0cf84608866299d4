/*
 * Turns SIGTERM, SIGINT and SIGHUP into an orderly close of the main frame using a self-pipe. The
 * handler only writes one byte to a non-blocking pipe. A socket notifier on the read end runs in
 * the event loop, drains the pipe and closes the frame if it still exists.
 */
#include "zantodesk/shell/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdlib>

namespace zanto::shell {

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(QWidget* frame) {
    // The sound library would otherwise take these signals for itself and nobody would act on them.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    // The pipe is made on the first call only; a later call reuses it and adds another notifier.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, frame);
    QPointer<QWidget> target(frame);
    QObject::connect(notifier, &QSocketNotifier::activated, frame, [target] {
        char buffer[16];
        // Reads until empty, so several signals in a burst give one close.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (target) target->close();
    });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

}  // namespace zanto::shell
