#pragma once
// A memory window on a virtual player in a fresh folder: its own settings file, the program's
// skin lent through the exports, a message box that records every text and answers from a
// script, and helpers that put files on the player the way the tool does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/Settings.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/ui/CopyData.h"
#include "common/ui/ZantoCommandRequest.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/SkinCallbacks.h"
#include "memview/link/testing/SilentUi.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "memview/link/virtual/VirtualPlayer.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferEngine.h"
#include "memview/window/MediaCommand.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemViewExports.h"
#include "skin/SkinStore.h"

namespace zanto::memview::testing {

// The message box of the tests: every text it was asked to show, and scripted answers (Yes/OK
// when the script is empty).
struct Boxes {
    static Boxes& Get() {
        static Boxes b;
        return b;
    }
    std::vector<std::string> texts;
    std::deque<int> answers;
    // Runs while a box is up, before it is answered: what happens meanwhile.
    std::function<void(const std::string&)> meanwhile;
    static int Show(const char* text, QWidget*, unsigned type) {
        Boxes& b = Get();
        std::string t = text ? text : "";
        const size_t a = t.find_first_not_of(" \t\r\n");
        if (a == std::string::npos) return ui::kIdOk;
        b.texts.push_back(t);
        if (auto during = std::exchange(b.meanwhile, nullptr)) during(t);
        if (!b.answers.empty()) {
            const int answer = b.answers.front();
            b.answers.pop_front();
            return answer;
        }
        return (type & ui::kMbTypeMask) == ui::kMbYesNo ? ui::kIdYes : ui::kIdOk;
    }
    // The boxes the windows open without waiting: recorded and scripted alike, answered in a later
    // turn of the event loop (what happens meanwhile runs first), or left open while holdOpen.
    bool holdOpen = false;
    int open = 0;
    static QDialog* Make(const char* text, QWidget* owner, unsigned type) {
        Boxes& b = Get();
        std::string t = text ? text : "";
        if (t.find_first_not_of(" \t\r\n") == std::string::npos) return nullptr;
        b.texts.push_back(t);
        auto* box = new QDialog(owner);
        box->setWindowTitle(QString::fromStdString(t));
        ++b.open;
        QObject::connect(box, &QObject::destroyed, [] { --Get().open; });
        if (b.holdOpen) return box;
        int answer = (type & ui::kMbTypeMask) == ui::kMbYesNo ? ui::kIdYes : ui::kIdOk;
        if (!b.answers.empty()) {
            answer = b.answers.front();
            b.answers.pop_front();
        }
        QTimer::singleShot(0, box, [box, answer, t] {
            if (auto during = std::exchange(Get().meanwhile, nullptr)) during(t);
            box->done(answer);
        });
        return box;
    }
    bool Saw(const std::string& text) const {
        for (const auto& t : texts)
            if (t == text) return true;
        return false;
    }
};

// Stands for another program on the command socket: the status words and the later answers it
// receives.
class ProgramSender : public QObject {
public:
    std::vector<uint32_t> statuses;
    std::vector<uint32_t> answers;
    bool event(QEvent* e) override {
        if (auto* status = ui::MxZantoCommandStatusEvent::As(e, ui::kMxZantoCommandStatus)) {
            statuses.push_back(status->request.word);
            return true;
        }
        if (auto* later = ui::MxZantoCommandAnswerEvent::As(e, ui::kMxZantoCommandAnswer)) {
            answers.push_back(later->request.word);
            return true;
        }
        return QObject::event(e);
    }
};

// A memory command as the command socket hands it to the frame: the answer word, or
// kMxAnswerLater when it comes to sender later.
inline ui::ZantoCommandAnswer PostCommand(CMediaMemoryFrm* frame, QObject* sender, uint32_t command, uint32_t memory,
                                          const std::string& path = {}, uint32_t kind = ui::kMediaCopyDataId) {
    const std::string raw = EncodeMediaCommand(command, memory, path);
    ui::MxZantoInterfaceEvent event(ui::kMxZantoInterface, {kind, QByteArray::fromStdString(raw), sender});
    QApplication::sendEvent(frame, &event);
    return event.answer;
}

// The clock of the player and the devices: it never waits, but a test can hold the transfer
// threads at their next sleep (the player's pacing) to act while a transfer is surely under way.
class TestClock final : public Clock {
public:
    Duration Now() override { return fake_.Now(); }
    int64_t CalendarSeconds() override { return fake_.CalendarSeconds(); }
    void Sleep(Duration d) override {
        if (std::this_thread::get_id() != window_) {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return !held_; });
        }
        fake_.Sleep(d);
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    FakeClock fake_;
    const std::thread::id window_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

class MemViewTest : public ::testing::Test {
protected:
    MemViewTest() : settings_("ZANTO_SETTINGS", dir_.Path() + "/settings.reg") {
        testkit::QtApp();
        std::string error;
        folder_ = dir_.Path() + "/player";
        if (!VirtualPlayer::Create(folder_, VirtualPlayer::DefaultInternalCodes(), VirtualPlayer::DefaultCardCodes(), &error))
            throw std::runtime_error(error);
        // The player and every device share one clock that never waits: the link's pauses and the
        // player's pacing cost no real time, and both sides agree on how much has passed.
        SetProcessDeviceClock(&clock_);
        player_ = std::make_shared<VirtualPlayer>(folder_, clock_);
        InstallPortDriver(std::make_shared<VirtualPortDriver>(player_));
        settings::WritePort(kVirtualPortBase);
        settings::WriteWarning(true);
        settings::WriteQuick(false);
        static bool skinBuilt = false;
        if (!skinBuilt) {
            skin::TheSkinStore().Build();
            skinBuilt = true;
        }
        ::SetSkinRgnProc(&skin::GetSkinRegion);
        ::SetSkinBitmapProc(&skin::GetSkinBitmap);
        ::SetSkinFontProc(&skin::GetSkinFont);
        ::SetMessageBoxProc(&Boxes::Show);
        ::SetMessageBoxMakeProc(&Boxes::Make);
        Boxes::Get() = Boxes();
        for (MemoryType type : {MemoryType::Internal, MemoryType::Card}) {
            auto device = NewDevice(type);
            if (!device->InitializeQuick()) throw std::runtime_error("initialize failed");
        }
    }

    ~MemViewTest() override {
        // Deleting a frame deletes the boxes over it, which are top-level windows too.
        std::vector<QPointer<CMediaMemoryFrm>> frames;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<CMediaMemoryFrm*>(w)) frames.emplace_back(frame);
        for (auto& frame : frames) delete frame.data();
        QApplication::processEvents();
        clock_.Release();
        InstallPortDriver(nullptr);
        SetProcessDeviceClock(nullptr);
    }

    std::unique_ptr<MemoryDevice> NewDevice(MemoryType type) {
        auto device = std::make_unique<MemoryDevice>(ProcessPortDriver(), ProcessDeviceClock());
        device->Link().SetPort(kVirtualPortBase);
        device->Link().SetMemoryType(type);
        return device;
    }

    // An MPEG file of size bytes in the test folder.
    std::string Mp3(const std::string& name, size_t size, uint8_t seed = 1) {
        testkit::Bytes b = testkit::MpegFrames(testkit::kMp3Header, int(size / 417) + 2);
        b.resize(size);
        for (size_t i = 0; i < size; ++i)
            if (i % 417 >= 4) b[i] = uint8_t(i * 7 + seed);
        const std::string path = dir_.Path() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return path;
    }

    // Puts files on the player as the tool does (play list, in order).
    void PutOnPlayer(MemoryType type, const std::vector<std::string>& paths) {
        auto device = NewDevice(type);
        ASSERT_TRUE(device->Refresh());
        SourceList sources;
        testkit::SilentUi ui{true};
        Additions add(*device, sources, ui);
        add.silent = true;
        for (const auto& p : paths) add.localPaths.push_back(p);
        ASSERT_TRUE(add.Process());
        TransferEngine engine(*device);
        DownloadBatch batch(*device, engine, sources.Texts(), ui);
        ASSERT_EQ(batch.Run(), DeviceError::None);
    }

    // The names the player lists now (play list, then data list).
    std::vector<std::string> PlayerNames(MemoryType type) {
        auto device = NewDevice(type);
        std::vector<std::string> out;
        if (!device->Refresh()) return out;
        for (int i = 0; i < device->PlayCount(); ++i) out.push_back(device->Entry(i)->name);
        for (int i = 0; i < device->DataCount(); ++i) out.push_back(device->Entry(kDataListStart + i)->name);
        return out;
    }

    CMediaMemoryFrm* Open(uint32_t flags) { return qobject_cast<CMediaMemoryFrm*>(OpenMediaWindow(&main_, flags)); }

    // Lets every open box take its answer and the windows go on with it, until no view has work
    // on its device thread or behind a box.
    bool Settle() {
        return Pump([] {
            if (Boxes::Get().open != 0) return false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* frame = qobject_cast<CMediaMemoryFrm*>(w); frame != nullptr && frame->AnyBusy()) return false;
            return true;
        });
    }

    // Answers the question box open over owner as its button would; false when none is open.
    static bool AnswerOpenBox(QWidget* owner, int code) {
        for (QDialog* box : owner->findChildren<QDialog*>()) {
            if (!box->isVisible() || box->inherits("zanto::memview::TransferDialog")) continue;
            box->done(code);
            return true;
        }
        return false;
    }

    // Waits (pumping events) until done(); the limit in real time only stops a test that hangs.
    template <class F>
    bool Pump(F done, int limitMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limitMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // Shows window and waits until it is the active window, as the window system makes it.
    bool ShowActive(QWidget* window) {
        window->show();
        QApplication::setActiveWindow(window);
        return Pump([&] { return window->isActiveWindow(); });
    }

    // Reads the player as the Refresh button does and waits for the result.
    bool Read(CMediaMemoryView* view) {
        std::optional<bool> read;
        view->RefreshInBackground([&read](bool ok) { read = ok; });
        return Pump([&] { return read.has_value(); }) && *read;
    }

    // Runs a command of the view that ends with a continuation and waits for its result (None /
    // Unchanged when the command did not start).
    template <class Result, class Start>
    Result Await(Start start, Result none) {
        std::optional<Result> result;
        start([&result](Result r) { result = r; });
        Pump([&] { return result.has_value(); });
        return result.value_or(none);
    }
    DeviceError DownloadNow(CMediaMemoryView* view) {
        return Await([view](auto then) { view->Download(true, then); }, DeviceError::None);
    }
    DeviceError UploadNow(CMediaMemoryView* view, const std::string& folder) {
        return Await([view, folder](auto then) { view->UploadTo(folder, then); }, DeviceError::None);
    }
    InitializeResult InitializeNow(CMediaMemoryView* view) {
        return Await([view](auto then) { view->AskInitialize(0, then); }, InitializeResult::Unchanged);
    }

    // The entries of the view's loaded directory in row order: play list, then data list.
    static std::vector<std::string> ImageNames(CMediaMemoryView* view) {
        std::vector<std::string> out;
        MemoryDevice& d = view->Device();
        for (int i = 0; i < d.PlayCount(); ++i) out.push_back(d.Entry(i)->name);
        for (int i = 0; i < d.DataCount(); ++i) out.push_back(d.Entry(kDataListStart + i)->name);
        return out;
    }

    static std::vector<std::string> RowNames(CMediaMemoryView* view) {
        std::vector<std::string> out;
        for (int r = 0; r < view->List()->ItemCount(); ++r) out.push_back(view->List()->ItemText(r, 0).toStdString());
        return out;
    }

    bool app_ = (testkit::QtApp(), true);  // before any widget member
    testkit::TempDir dir_;
    testkit::ScopedVariable settings_;
    TestClock clock_;  // outlives the player and the windows' devices
    std::string folder_;
    std::shared_ptr<VirtualPlayer> player_;
    QWidget main_;
};

}  // namespace zanto::memview::testing
