#pragma once
// The player-memory library's exported interface: the functions the desktop program calls, by
// name with C linkage. Their historical ordinals are kept as constants for anyone who binds by
// number; the library exports nothing else of the window code.
#include <cstdint>

#include "common/ui/SkinCallbacks.h"

class QEvent;
class QObject;
class QWidget;

namespace zanto::memview {

// MediaOpenFlags
inline constexpr uint32_t kMediaOpenInternal = 1;
inline constexpr uint32_t kMediaOpenExternal = 2;
inline constexpr uint32_t kMediaOpenRefresh = 4;
inline constexpr uint32_t kMediaOpenMinimized = 8;

inline constexpr int kOrdinalMediaPreTranslateMessage = 1;
inline constexpr int kOrdinalOpenMediaWindow = 10;
inline constexpr int kOrdinalCloseAllMediaWindows = 11;
inline constexpr int kOrdinalSetSkinRgnProc = 12;
inline constexpr int kOrdinalSetSkinBitmapProc = 13;
inline constexpr int kOrdinalSetSkinFontProc = 14;
inline constexpr int kOrdinalSetMessageBoxProc = 15;
inline constexpr int kOrdinalFindMxDevice = 16;

}  // namespace zanto::memview

extern "C" {

// Nonzero when the library consumed the event for one of its windows first (Qt delivers events
// itself, so this answers 0 unless a player-memory window needs a key before its target).
__attribute__((visibility("default"))) int MediaPreTranslateMessage(QObject* receiver, QEvent* event);
// Opens (or brings up) the player-memory frame for flags (MediaOpenFlags); parent receives the
// frame's "MxCreateFrame" requests. Null when it could not be made.
__attribute__((visibility("default"))) QWidget* OpenMediaWindow(QWidget* parent, uint32_t flags);
// Cancels every view's transfer; nonzero (and every frame closed) only when none is busy.
__attribute__((visibility("default"))) int CloseAllMediaWindows();
__attribute__((visibility("default"))) void SetSkinRgnProc(zanto::ui::SkinRgnProc proc);
__attribute__((visibility("default"))) void SetSkinBitmapProc(zanto::ui::SkinBitmapProc proc);
__attribute__((visibility("default"))) void SetSkinFontProc(zanto::ui::SkinFontProc proc);
__attribute__((visibility("default"))) void SetMessageBoxProc(zanto::ui::MessageBoxProc proc);
// Lends the maker of message boxes that the windows open without waiting for the answer (no
// ordinal: the library asks with it where it can, and falls back to the box above).
__attribute__((visibility("default"))) void SetMessageBoxMakeProc(zanto::ui::MessageBoxMakeProc proc);
// The port value of the first parallel port on which a player answers, or -1 (0xFFFFFFFF).
__attribute__((visibility("default"))) uint32_t FindMxDevice(void* reserved);

}  // extern "C"

// A frame takes another program's commands as "MxZantoInterface" (zanto::ui::MxZantoInterfaceEvent,
// common/ui/ZantoCommandRequest.h): it answers in the event, or, for a command that needs the
// player first (kMxAnswerLater), later with "MxZantoCommandAnswer" to the request's client, which
// also receives "MxZantoCommandStatus" at the end of a download the command started.
