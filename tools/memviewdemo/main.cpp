// memviewdemo [--player DIR] [--scene NAME]: opens the memory window on the virtual player kept
// in DIR (made, with a few files, when it does not exist) with the program's skin. Scenes set the
// window up to be looked at: "views" (default), "card" (the card view in front), "download" (a
// download in progress), "initialize" (the initialize question), "drag" (files dragged over the
// list, showing the insertion mark), "many" (a play list longer than the rows area), "scrolled"
// (the same scrolled to the right), "initializebox" and "downloadbox" (the boxes of those jobs
// halfway).
#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QTimer>
#include <QScrollBar>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/Settings.h"
#include "common/ui/MxListCtrlEx.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/port/PortDriver.h"
#include "memview/link/port/VirtualPlayer.h"
#include "memview/link/port/VirtualPortDriver.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferTexts.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemViewExports.h"
#include "memview/window/TransferDialog.h"
#include "zantodesk/skin/SkinMessageBox.h"
#include "zantodesk/skin/SkinStore.h"

using namespace zanto;

namespace {

// A file of MPEG audio frames (silence at 128 kbit/s, 44.1 kHz), seconds long.
std::string WriteMp3(const std::string& folder, const std::string& name, int seconds) {
    // An existing file at the path is replaced, write failures go unreported, and the path is
    // returned either way.
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    // Integer division rounds down: 185 s gives 8158500 / 1152 = 7082 frames, and 21 s gives 803.
    const int frames = seconds * 44100 / 1152;
    // Every frame is these same 417 bytes: the four header bytes set below, then zeros.
    std::vector<char> frame(417, 0);
    frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0x44);
    for (int i = 0; i < frames; ++i) out.write(frame.data(), std::streamsize(frame.size()));
    return path;
}

// Answers every question yes, ignores file names and prints errors to stderr, so the batches in
// Fill run with no dialog.
class QuietUi final : public TransferUi {
public:
    void ShowFile(const std::string&, const std::string&) override {}
    bool Ask(const std::string&) override { return true; }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "memviewdemo: %s\n", text.c_str()); }
};

// Puts files onto one memory of the virtual player through the same steps the window uses:
// Additions turns the paths into sources, then a download batch sends them. It goes through
// whatever port driver is installed, so main calls it only after InstallPortDriver.
void Fill(MemoryType type, const std::vector<std::string>& paths) {
    MemoryDevice device(ProcessPortDriver(), ProcessDeviceClock());
    device.SetPort(kVirtualPortBase);
    device.SetMemoryType(type);
    // If the memory cannot be initialized or read, nothing is added and the function returns
    // quietly.
    if (!device.InitializeQuick() || !device.Refresh()) return;
    SourceList sources;
    QuietUi ui;
    Additions add(device, sources, ui);
    add.silent = true;
    add.localPaths.assign(paths.begin(), paths.end());
    add.Process();
    TransferEngine engine(device);
    // The batch takes the sources' texts as Process left them, so it must run after Process.
    DownloadBatch(device, engine, sources.Texts(), ui).Run();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string folder = "/tmp/memviewdemo-player";
    std::string scene = "views";
    // Options are read in pairs: an unknown option is skipped along with its value, and a final
    // option with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--player") folder = argv[i + 1];
        else if (a == "--scene") scene = argv[i + 1];
    }
    // The player counts as new only while internal.flash is missing; only then are the starter
    // files written and copied onto it, so a rerun shows the player as the last run left it.
    const bool fresh = !std::filesystem::exists(folder + "/internal.flash");
    if (fresh) {
        std::string error;
        if (!VirtualPlayer::Create(folder, VirtualPlayer::DefaultInternalCodes(), VirtualPlayer::DefaultCardCodes(), &error)) {
            std::fprintf(stderr, "memviewdemo: %s\n", error.c_str());
            return 1;
        }
    }
    auto player = std::make_shared<VirtualPlayer>(folder, ProcessDeviceClock());
    // The driver is installed for the whole process and the port setting written before Fill runs
    // and before the window opens, so both find this player on kVirtualPortBase.
    InstallPortDriver(std::make_shared<VirtualPortDriver>(player));
    settings::WritePort(kVirtualPortBase);
    const std::string files = folder + "/files";
    // Made on every run, not just the first, because the scenes below write more files into it.
    std::filesystem::create_directories(files);
    if (fresh) {
        Fill(MemoryType::Internal, {WriteMp3(files, "Harbour Lights.mp3", 185), WriteMp3(files, "Signal Fires.mp3", 241),
                                    WriteMp3(files, "Copper Wire.mp3", 170), WriteMp3(files, "Northbound.mp3", 206),
                                    WriteMp3(files, "Glass Cathedral (extended night mix).mp3", 402)});
        Fill(MemoryType::Card, {WriteMp3(files, "Low Tide.mp3", 150), WriteMp3(files, "Still Water.mp3", 222)});
    }

    // The skin is built and all five skin hooks are set before any window exists, so the memory
    // window and its message boxes draw with the skin from the start.
    skin::TheSkinStore().Build();
    ::SetSkinRgnProc(&skin::GetSkinRegion);
    ::SetSkinBitmapProc(&skin::GetSkinBitmap);
    ::SetSkinFontProc(&skin::GetSkinFont);
    ::SetMessageBoxProc(&skin::SkinMessageBoxProc);
    ::SetMessageBoxMakeProc(&skin::MakeSkinMessageBoxProc);
    QWidget main;
    // If the window opened is not a CMediaMemoryFrm, the demo ends with 1; otherwise it is placed
    // at 40,40.
    auto* frame = qobject_cast<memview::CMediaMemoryFrm*>(OpenMediaWindow(&main, 7));
    if (frame == nullptr) return 1;
    frame->move(40, 40);

    // Runs once from the event loop, 600 ms after the loop starts. The locals it captures by
    // reference live until app.exec() returns. The "views" scene and any unknown name match no
    // branch and leave the window as opened.
    QTimer::singleShot(600, [&] {
        memview::CMediaMemoryView* internal = frame->ViewOf(MemoryType::Internal);
        if (scene == "card") {
            frame->Activate(frame->ViewOf(MemoryType::Card));
        } else if (scene == "download") {
            internal->Queues().localPaths = {WriteMp3(files, "Ferryman.mp3", 600), WriteMp3(files, "Coastal Radio.mp3", 300)};
            // ProcessAdditions turns the queued paths into play-list entries before kCmdDownload
            // sends them.
            internal->ProcessAdditions(-1);
            // The limit slows the transfer so the download of the 600 s and 300 s files is still
            // in progress when the window is looked at.
            player->SetSpeedLimit(150000);
            internal->OnCommand(memview::kCmdDownload);
        } else if (scene == "many" || scene == "scrolled") {
            std::deque<std::string> more;
            // Nine more tracks, 21 to 29 seconds long, make the list longer than its rows area.
            for (int i = 1; i <= 9; ++i) more.push_back(WriteMp3(files, "Track " + std::to_string(i) + ".mp3", 20 + i));
            internal->Queues().localPaths = more;
            internal->ProcessAdditions(-1);
            // Cleared so that no row shows as selected after the additions.
            internal->List()->clearSelection();
            if (scene == "scrolled") {
                QScrollBar* bar = internal->List()->horizontalScrollBar();
                // Scrolls to half of the range: for example, a maximum of 300 gives 150.
                bar->setValue(bar->maximum() / 2);
            }
        } else if (scene == "initializebox" || scene == "downloadbox") {
            const bool init = scene == "initializebox";
            // The box shows the job's look without a real transfer: the job reports a status or a
            // file name, sets the progress to 45 and then waits.
            auto* box = new memview::TransferDialog(internal, init ? memview::kInitializeLook : memview::kDownloadLook, false);
            // Shared by the job and the cancel callback: the job checks it every 20 ms and only
            // cancelling sets it, so the box stays at 45 until it is cancelled.
            auto stop = std::make_shared<std::atomic<bool>>(false);
            box->OpenJob([init, stop](TransferUi& ui) {
                if (init)
                    ui.ShowStatus(texts::kInitializing);
                else
                    ui.ShowFile("Glass Cathedral (extended night mix, remastered).mp3", "(1/2)");
                ui.PostProgress(45);
                while (!*stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }, [stop] { *stop = true; }, {});
        } else if (scene == "initialize") {
            internal->OnCommand(memview::kCmdInitialize);
        } else if (scene == "drag") {
            auto* mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(WriteMp3(files, "Ferryman.mp3", 60)))});
            QWidget* rows = internal->List()->viewport();
            // The drag enters at the centre of row 2, then moves near that row's top edge, 30 px
            // in and 3 px down, so the list shows its insertion mark for that spot.
            const QRect second = internal->List()->GetItemRectEx(2, ui::MxListCtrlEx::kBounds);
            QDragEnterEvent enter(second.center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            // Both events go straight to the viewport, where the list takes drops, and no real
            // drag is started.
            QApplication::sendEvent(rows, &enter);
            QDragMoveEvent move(second.topLeft() + QPoint(30, 3), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &move);
        }
    });
    return app.exec();
}
