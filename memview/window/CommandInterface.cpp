// The memory window's side of the command interface: another program's commands, answered in
// silent mode with the status words the callers know. A command that needs the player read or
// written is answered when that work, which runs off the window's thread, has ended.
#include <QCoreApplication>
#include <QPointer>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ui/ZantoCommandRequest.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/window/MediaCommand.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"

namespace zanto::memview {

namespace {

uint32_t ErrorWord(DeviceError e, uint32_t kind) { return (uint32_t(static_cast<uint16_t>(e)) << 16) | kind; }

// The answer word of a command that needed the player first, posted to its sender when the work
// has ended. Should the work never end (its view went first), the sender still hears: 0, the
// answer while the window cannot serve it.
class LaterAnswer {
public:
    explicit LaterAnswer(QObject* sender) : state_(std::make_shared<State>(sender)) {}
    void operator()(uint32_t word) const { state_->Send(word); }

private:
    struct State {
        explicit State(QObject* s) : sender(s) {}
        ~State() { Send(0); }
        void Send(uint32_t word) {
            if (sent) return;
            sent = true;
            if (QObject* to = sender.data())
                QCoreApplication::postEvent(to, new ui::MxZantoCommandAnswerEvent(ui::kMxZantoCommandAnswer, {word}));
        }
        QPointer<QObject> sender;
        bool sent = false;
    };
    std::shared_ptr<State> state_;
};

// Reads the player in silent mode, then runs then with whether the read succeeded.
void SilentRead(CMediaMemoryView* view, std::function<void(bool)> then) {
    view->SetSilent(true);
    view->RefreshInBackground([view, then = std::move(then)](bool ok) {
        view->SetSilent(false);
        then(ok);
    });
}

// Reads the player for a command that only asks about it; then gets the directory read. While
// the person's changes wait unsent, the directory is read aside so that the view keeps them;
// otherwise the view shows what was read.
void QueryRead(CMediaMemoryView* view, std::function<void(bool, const DirectoryImage&)> then) {
    if (!view->Device().ImageChanged()) {
        SilentRead(view, [view, then = std::move(then)](bool ok) { then(ok, view->Device().Image()); });
        return;
    }
    view->SetSilent(true);
    view->ReadAsideInBackground([view, then = std::move(then)](bool ok, const DirectoryImage& read) {
        view->SetSilent(false);
        then(ok, read);
    });
}

// True when an entry of the directory is called name, ignoring case.
bool HoldsName(const DirectoryImage& image, const std::string& name) {
    const auto named = [&](int index) {
        const std::optional<FileEntry> entry = image.Entry(index);
        return entry && strcasecmp(entry->name.c_str(), name.c_str()) == 0;
    };
    for (int i = 0; i < image.PlayCount(); ++i)
        if (named(i)) return true;
    for (int i = 0; i < image.DataCount(); ++i)
        if (named(kDataListStart + i)) return true;
    return false;
}

// The error word of a failed read (kind added), the view's error cleared.
uint32_t TakeError(CMediaMemoryView* view, uint32_t kind) {
    const DeviceError e = view->LastError();
    view->SetLastError(DeviceError::None);
    return ErrorWord(e, kind);
}

uint32_t Bytes(uint32_t command, uint64_t freeBlocks, uint64_t totalBlocks) {
    return static_cast<uint32_t>((command == kCmdMediaFreeBytes ? freeBlocks : totalBlocks) * kBlockSize);
}

}  // namespace

std::optional<uint32_t> CMediaMemoryFrm::HandleCommand(QObject* sender, const void* data, uint32_t kind, uint32_t size) {
    const std::optional<MediaCommand> command = ParseMediaCommand(data, kind, size);
    if (!command) return 0;
    CMediaMemoryView* view = ViewOf(command->internal ? MemoryType::Internal : MemoryType::Card);
    switch (command->command) {
    case kCmdMediaDownload: {
        if (AnyBusy() || view == nullptr) return kAnswerBusyOrMissing;
        // A file that is not there would be skipped without a word and the end reported as
        // success: the caller hears at once that it cannot be opened.
        struct stat st {};
        if (stat(command->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(command->path.c_str(), R_OK) != 0)
            return ErrorWord(DeviceError::CannotOpenFile, kStatusError);
        // A cancel that arrives from now on stops the download, also before it starts.
        view->Engine().ResumeJobs();
        SilentRead(view, [this, view, path = command->path, sender = QPointer<QObject>(sender), answer = LaterAnswer(sender)](bool read) {
            if (!read) {
                answer(TakeError(view, kStatusError));
                return;
            }
            view->SetSilent(true);
            Activate(view);
            view->Queues().localPaths.clear();
            view->Queues().localPaths.push_back(path);
            const int waitingBefore = DownloadBatch::CountWaiting(view->Device());
            auto processed = [this, view, sender, answer, waitingBefore](bool ok) {
                if (!ok || DownloadBatch::CountWaiting(view->Device()) == waitingBefore) {
                    // Nothing will be stored (no room, too many files, not MPEG audio): the caller
                    // hears so now, and the status command keeps saying it until another command
                    // clears it.
                    view->Queues().localPaths.clear();
                    if (ok) view->SetLastError(DeviceError::FileRead);
                    view->SetSilent(false);
                    answer(ErrorWord(view->LastError(), kStatusError));
                    return;
                }
                sender_ = sender;
                senderSet_ = true;
                setEnabled(false);
                answer(1);
                view->Download(false);
            };
            // The processing may go on later (the converter is loaded off this thread first).
            if (!view->ProcessAdditions(-1, processed) && view->Busy()) processed(false);
        });
        return std::nullopt;
    }
    case kCmdMediaStatus: {
        if (views_.empty()) return kAnswerBusyOrMissing;
        for (CMediaMemoryView* v : views_) {
            if (v->Busy()) return (uint32_t(v->Percent()) << 16) | kStatusBusy;
            const DeviceError e = v->LastError();
            if (e != DeviceError::None && e != DeviceError::Cancelled) return ErrorWord(e, kStatusError);
        }
        return kStatusDone;
    }
    case kCmdMediaFreeBytes:
    case kCmdMediaTotalBytes: {
        if (view == nullptr) return kAnswerNoBytes;
        if (view->Busy()) return Bytes(command->command, view->FreeBlocks(), view->TotalBlocks());
        // A failed read stays the view's last error: the status command reports it.
        QueryRead(view, [which = command->command, answer = LaterAnswer(sender)](bool ok, const DirectoryImage& read) {
            answer(ok ? Bytes(which, read.FreeCount(), read.Total()) : kAnswerNoBytes);
        });
        return std::nullopt;
    }
    case kCmdMediaInitialize: {
        if (view == nullptr || view->Busy()) return kAnswerBusyOrMissing;
        view->SetSilent(true);
        view->AskInitialize(0, [view, answer = LaterAnswer(sender)](InitializeResult) {
            view->SetSilent(false);
            answer(view->Loaded() ? kStatusDone : TakeError(view, kStatusError));
        });
        return std::nullopt;
    }
    case kCmdMediaCancel:
        for (CMediaMemoryView* v : views_) v->Engine().Cancel();
        return kStatusDone;
    case kCmdMediaConnected: {
        if (views_.empty()) return 0;
        if (AnyBusy()) return 1;
        CMediaMemoryView* first = views_.front();
        QueryRead(first, [first, answer = LaterAnswer(sender)](bool, const DirectoryImage&) {
            const DeviceError e = first->LastError();
            first->SetLastError(DeviceError::None);
            answer((e == DeviceError::NoPort || e == DeviceError::NotConnected) ? 0 : 1);
        });
        return std::nullopt;
    }
    case kCmdMediaFind: {
        if (view == nullptr) return kAnswerFindMissing;
        const std::string name = CommandFileName(command->path);
        // While the view works, the answer comes at once from the entries stored on the player as
        // last shown, as the byte counts do; an entry still waiting to be sent is not there yet.
        if (view->Busy()) return view->HasStoredRowNamed(name) ? 1 : 0;
        QueryRead(view, [view, name, answer = LaterAnswer(sender)](bool ok, const DirectoryImage& read) {
            answer(ok ? (HoldsName(read, name) ? 1 : 0) : TakeError(view, 0));
        });
        return std::nullopt;
    }
    default:
        return 0;
    }
}

}  // namespace zanto::memview
