/*
 * TerminalTransferUi draws a one-line progress bar on stderr, but only when stderr is a terminal,
 * and answers questions from stdin or from --yes. ShowFile starts a file and PostProgress moves
 * its percent. EntryWritten and Ended add the file's hinted size to the bytes done, which drive
 * the rate and the time left. The bar line is cleared before anything else is printed, so output
 * never lands inside it. InterruptCancel blocks SIGINT and SIGTERM for its lifetime and turns them
 * into a callback on a watcher thread; its destructor stops that thread and restores the earlier
 * signal mask.
 */
#include "tools/kp50/TransferTerminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "tools/kp50/Command.h"

namespace kp50 {

using namespace zanto;

namespace {

// Falls back to 80 columns when stderr has no window size or is narrower than 40 columns.
size_t TerminalWidth() {
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) return ws.ws_col;
    return 80;
}

// For example, 1572864 bytes per second prints "1.5 MB/s" and 51200 prints "50 KB/s".
std::string Rate(double bytesPerSecond) {
    char buf[32];
    if (bytesPerSecond >= 1048576)
        std::snprintf(buf, sizeof buf, "%.1f MB/s", bytesPerSecond / 1048576);
    else
        std::snprintf(buf, sizeof buf, "%.0f KB/s", bytesPerSecond / 1024);
    return buf;
}

// A negative time means unknown. Seconds are rounded, so 3725.4 gives "1:02:05" and 65 gives
// "01:05".
std::string Duration(double seconds) {
    if (seconds < 0) return "--:--";
    long s = long(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

TerminalTransferUi::TerminalTransferUi(const char* command, bool yes, Clock& clock)
    : command_(command), yes_(yes), terminal_(isatty(STDERR_FILENO)), clock_(clock),
      start_(clock.Now()) {}

TerminalTransferUi::~TerminalTransferUi() { ClearLine(); }

std::string TerminalTransferUi::BarLine(const std::string& name, const std::string& count,
                                        int percent, double bytesPerSecond, double secondsLeft,
                                        size_t width) {
    char pct[16];
    std::snprintf(pct, sizeof pct, "%3d%%", percent < 0 ? 0 : percent);
    const std::string tail = " " + count + " " + pct + " " +
                             (bytesPerSecond > 0 ? Rate(bytesPerSecond) : std::string("-- KB/s")) +
                             " " + Duration(secondsLeft);
    // A width of 60 or more gets a 20-cell bar; for example, 45% fills 45 * 20 / 100 = 9 cells.
    const size_t barWidth = width >= 60 ? 20 : 10;
    std::string bar = "[";
    const size_t filled = percent <= 0 ? 0 : size_t(percent) * barWidth / 100;
    bar += std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
    // When the tail and bar leave no room, the name still gets 8 columns and the line may wrap.
    size_t room = width > tail.size() + bar.size() + 2 ? width - tail.size() - bar.size() - 2 : 8;
    std::string shown = name;
    // A long name keeps room - 3 characters plus "...".
    if (shown.size() > room) shown = shown.substr(0, room > 3 ? room - 3 : 0) + "...";
    return shown + " " + bar + tail;
}

void TerminalTransferUi::Draw() {
    if (!terminal_) return;
    const double elapsed = std::chrono::duration<double>(clock_.Now() - start_).count();
    // The current file's bytes are estimated from its percent; for example, 2000000 bytes at 30%
    // counts as 600000 done.
    const uint64_t fileDone =
        percent_ > 0 && fileBytes_ ? fileBytes_ * uint64_t(percent_) / 100 : 0;
    const double done = double(doneBytes_ + fileDone);
    // The rate stays 0 for the first 0.2 s, so the bar shows "-- KB/s" rather than a wild early
    // figure.
    const double rate = elapsed > 0.2 ? done / elapsed : 0;
    const double left =
        rate > 0 && batchBytes_ >= doneBytes_ + fileDone ? (double(batchBytes_) - done) / rate : -1;
    const std::string line =
        BarLine(TerminalText(name_), count_, percent_, rate, left, TerminalWidth() - 1);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalTransferUi::ClearLine() {
    if (terminal_ && drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

void TerminalTransferUi::ShowFile(const std::string& name, const std::string& countText) {
    name_ = name;
    count_ = countText;
    percent_ = 0;
    // Without a hint fileBytes_ keeps the 0 that FinishFile left, so the file adds nothing to the
    // bytes done.
    if (fileBytesHint) fileBytes_ = fileBytesHint();
    Draw();
}

void TerminalTransferUi::PostProgress(int percent) {
    // An unchanged percent redraws nothing.
    if (percent == percent_) return;
    percent_ = percent;
    Draw();
}

void TerminalTransferUi::FinishFile() {
    doneBytes_ += fileBytes_;
    fileBytes_ = 0;
}

void TerminalTransferUi::EntryWritten(int index) {
    FinishFile();
    if (onEntryWritten) {
        // The bar is cleared before the callback prints, so a result line never mixes with the
        // bar.
        ClearLine();
        onEntryWritten(index);
    }
}

void TerminalTransferUi::Ended(DeviceError) {
    FinishFile();
    ClearLine();
}

bool TerminalTransferUi::Ask(const std::string& question) {
    if (yes_) return true;
    ClearLine();
    std::string text = question;
    std::fprintf(stderr, "%s [y/N] ", text.c_str());
    std::fflush(stderr);
    if (!isatty(STDIN_FILENO)) {
        std::fputs("N (no terminal; --yes answers Yes)\n", stderr);
        return false;
    }
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

void TerminalTransferUi::ShowError(const std::string& text) {
    ClearLine();
    std::string oneLine = text;
    // The error is folded onto one line for Fail.
    for (char& c : oneLine)
        if (c == '\n') c = ' ';
    Fail(command_, oneLine);
}

namespace {

// Ends the watcher at once when its owner goes, so a command never waits for it at its end: a
// signal of the process's own, blocked and waited for with the others.
int WakeSignal() { return SIGRTMIN; }

}  // namespace

InterruptCancel::InterruptCancel(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, WakeSignal());
    // The signals are blocked in this thread before the watcher starts, so the new thread inherits
    // the mask and receives them only through sigwait.
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
    watcher_ = std::thread([this, set] {
        while (true) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            // The wake signal from the destructor ends the loop, because finished_ is set before
            // it is sent.
            if (finished_) return;
            if (signal == SIGINT || signal == SIGTERM) {
                interrupted_ = true;
                if (onSignal_) onSignal_();
            }
        }
    });
}

InterruptCancel::~InterruptCancel() {
    finished_ = true;
    pthread_kill(watcher_.native_handle(), WakeSignal());
    watcher_.join();
    // A signal that came in meanwhile stays pending; it is dropped rather than ending the
    // process after the batch has reported.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGINT) || sigismember(&pending, SIGTERM)) {
        sigset_t set;
        sigemptyset(&set);
        if (sigismember(&pending, SIGINT)) sigaddset(&set, SIGINT);
        if (sigismember(&pending, SIGTERM)) sigaddset(&set, SIGTERM);
        int signal;
        sigwait(&set, &signal);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace kp50
