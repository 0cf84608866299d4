#include "memview/window/MemViewExports.h"

#include "common/ui/SkinCallbacks.h"
#include "memview/link/port/FindMxDevice.h"

// The window side is not built yet: no frame opens, and with none open every close succeeds.
extern "C" {

int MediaPreTranslateMessage(QObject*, QEvent*) { return 0; }
QWidget* OpenMediaWindow(QWidget*, uint32_t) { return nullptr; }
int CloseAllMediaWindows() { return 1; }
void SetSkinRgnProc(zanto::ui::SkinRgnProc proc) { zanto::ui::SetSkinRgnProc(proc); }
void SetSkinBitmapProc(zanto::ui::SkinBitmapProc proc) { zanto::ui::SetSkinBitmapProc(proc); }
void SetSkinFontProc(zanto::ui::SkinFontProc proc) { zanto::ui::SetSkinFontProc(proc); }
void SetMessageBoxProc(zanto::ui::MessageBoxProc proc) { zanto::ui::SetMessageBoxProc(proc); }
uint32_t FindMxDevice(void*) { return zanto::FindMxDevice(nullptr); }

}  // extern "C"
