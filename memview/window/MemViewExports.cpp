#include "memview/window/MemViewExports.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <vector>

#include "common/ui/RegisteredEvents.h"
#include "common/ui/SkinCallbacks.h"
#include "common/ui/TextUtil.h"
#include "memview/link/device/StringTable.h"
#include "memview/link/device/FindMxDevice.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/OpenMessage.h"

namespace {

using zanto::memview::CMediaMemoryFrm;

// The open memory frames in opening order; closed ones drop out at the next walk.
std::vector<QPointer<CMediaMemoryFrm>>& FrameList() {
    static std::vector<QPointer<CMediaMemoryFrm>> frames;
    return frames;
}

QString MemviewText(int id) { return QString::fromUtf8(zanto::MemviewString(static_cast<unsigned>(id))); }

// The names both files of the process register, so they agree on the numbers.
void RegisterNames() {
    static const bool done = [] {
        for (auto name : {zanto::ui::kMxCreateFrame, zanto::ui::kMxZantoInterface, zanto::ui::kMxZantoCommandStatus,
                          zanto::ui::kMxZantoCommandAnswer, zanto::ui::kMxListCtrlEx})
            zanto::ui::RegisteredEventType(name);
        zanto::ui::SetStringLookup(&MemviewText);
        return true;
    }();
    (void)done;
}

// A dialog of the frame is up: a person is answering it.
bool DialogOpen(const CMediaMemoryFrm* frame) {
    for (const QDialog* dialog : frame->findChildren<QDialog*>())
        if (dialog->isVisible()) return true;
    return false;
}

void ShowFrame(CMediaMemoryFrm* frame, uint32_t flags) {
    if (flags & zanto::memview::kMediaOpenMinimized) {
        // Minimised, the frame would take a dialog a person is answering with it, and a modal one
        // would still hold every other window of the program: the frame stays as it is then.
        if (frame->isVisible() && !frame->isMinimized() && DialogOpen(frame)) return;
        frame->showMinimized();
    } else {
        frame->showNormal();
    }
}

}  // namespace

extern "C" {

int MediaPreTranslateMessage(QObject* receiver, QEvent* event) {
    // Qt delivers events to their targets itself. The one key a memory window needs first is
    // Delete in its list while a rename editor is not open, which the list forwards on its own.
    (void)receiver;
    (void)event;
    return 0;
}

QWidget* OpenMediaWindow(QWidget* parent, uint32_t flags) {
    RegisterNames();
    auto& frames = FrameList();
    constexpr uint32_t kMemoryBits = zanto::memview::kMediaOpenInternal | zanto::memview::kMediaOpenExternal;
    for (size_t i = 0; i < frames.size();) {
        CMediaMemoryFrm* frame = frames[i].data();
        if (frame == nullptr) {
            frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if ((frame->Flags() & kMemoryBits) == (flags & kMemoryBits)) {
            ShowFrame(frame, flags);
            return frame;
        }
        ++i;
    }
    if ((flags & kMemoryBits) == 0) return nullptr;
    auto* frame = new CMediaMemoryFrm(parent, flags);
    frames.emplace_back(frame);
    ShowFrame(frame, flags);
    return frame;
}

int CloseAllMediaWindows() {
    auto& frames = FrameList();
    bool idle = true;
    for (auto it = frames.begin(); it != frames.end();) {
        if (it->isNull()) {
            it = frames.erase(it);
            continue;
        }
        // Open boxes go first (their questions change nothing), then the transfers are told to stop.
        CloseOpenMessages(it->data());
        if (!(*it)->CancelAll()) idle = false;
        ++it;
    }
    if (!idle) return 0;
    for (auto& frame : frames)
        if (frame) frame->close();
    return 1;
}

void SetSkinRgnProc(zanto::ui::SkinRgnProc proc) { zanto::ui::SetSkinRgnProc(proc); }
void SetSkinBitmapProc(zanto::ui::SkinBitmapProc proc) { zanto::ui::SetSkinBitmapProc(proc); }
void SetSkinFontProc(zanto::ui::SkinFontProc proc) { zanto::ui::SetSkinFontProc(proc); }
void SetMessageBoxProc(zanto::ui::MessageBoxProc proc) { zanto::ui::SetMessageBoxProc(proc); }
void SetMessageBoxMakeProc(zanto::ui::MessageBoxMakeProc proc) { zanto::ui::SetMessageBoxMakeProc(proc); }
uint32_t FindMxDevice(void*) { return zanto::FindMxDevice(nullptr); }

}  // extern "C"
