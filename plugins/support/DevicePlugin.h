#pragma once
// A plug-in that plays through the playback device (the WAVE and the MIDI plug-in), described for
// the exports template (plugins/contract/PluginExports.h). The two differ only in their texts and
// in what the plug-in class derived from DevicePlugin<ThatClass> gives:
//   kTexts, kTextNoDevice, kTextBusy     as the template takes them (kTexts without a type: the
//                                        type is answered for a live handle only)
//   kItemTexts                           what a handle answers besides (DeviceItemTexts)
//   bool RecognisesFile(path)            the file is of the plug-in's kind (read by the plug-in)
//   bool OutputFree()                    the test open of the output device it will need
//   DevicePlayerSetup Setup()            the player's setup for a file
//   std::string Title(path)              the title the file's own data gives; empty: none
// and optionally bool HasOutput() in place of the sound output's own check.
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/contract/HmaPlugin.h"
#include "plugins/contract/LiveHandles.h"
#include "plugins/contract/PluginExports.h"
#include "plugins/support/DevicePlayer.h"

namespace zanto::playback {

struct DeviceItemTexts {
    const char* typeText;   // GetData 5
    bool answersWaveFacts;  // GetData 3, 4 and 7
};

// The object behind a handle: the device's player over one file and the texts it answers.
class DeviceItem {
public:
    DeviceItem(DevicePlayerSetup setup, DeviceItemTexts texts);

    // Opens the file (or starts opening it in the background) and takes its facts.
    void OpenFile(const std::string& path);
    // The title the file's own data gives (GetData 2); empty: none, the host shows the file name.
    void SetTitle(std::string title) { title_ = std::move(title); }

    void Play() { player_.Play(); }
    void Stop() { player_.Stop(); }
    void Pause() { player_.Pause(); }
    void SetPos(int32_t ms) { player_.SetPos(ms); }
    int32_t Duration() { return player_.Duration(); }
    // A file the device could not open records the device's text as the library's error.
    int32_t State();
    int32_t Position() { return player_.Position(); }
    int32_t GetData(int32_t code, void* buffer, int32_t size);
    int32_t SetData(int32_t code, void* buffer, int32_t size);
    bool OutputFailed() { return player_.OutputFailed(); }

private:
    DevicePlayer player_;
    DeviceItemTexts texts_;
    std::string sampleRateText_;
    std::string bitRateText_;
    std::string title_;
};

template <class Plugin>
struct DevicePlugin {
    using Item = DeviceItem;
    // A text stays until another replaces it; with none recorded, nothing is written.
    static constexpr hma::ErrorTextRules kErrorTexts{.emptyTextWritten = false, .emptiedByReading = false};

    static bool Recognises(CMediaStream& stream) {
        const char* path = stream.GetPath();
        return path != nullptr && Plugin::RecognisesFile(path);
    }

    static std::unique_ptr<Item> Open(CMediaStream& stream) {
        const char* path = stream.GetPath();
        if (!path) return nullptr;
        auto item = std::make_unique<Item>(Plugin::Setup(), Plugin::kItemTexts);
        item->OpenFile(path);
        item->SetTitle(Plugin::Title(path));
        return item;
    }

    // Playing without a sound output to play on: the output is taken by another program.
    static void Play(Item& item) {
        item.Play();
        if (item.OutputFailed()) hma::LastErrorText() = Plugin::kTextBusy;
    }
    static void SetPos(Item& item, int32_t ms) {
        item.SetPos(ms);
        if (item.OutputFailed()) hma::LastErrorText() = Plugin::kTextBusy;
    }
};

// True when the file at path is a regular file that begins with the four bytes magic.
bool FileBeginsWith(const std::string& path, const char magic[4]);

}  // namespace zanto::playback
