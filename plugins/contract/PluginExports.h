#pragma once
// The fifteen exports of a plug-in, written once: a plug-in describes itself in a class and
// instantiates them with HMA_DEFINE_EXPORTS(ThatClass) in one source file of its library.
// Header-only, so every plug-in library carries its own copy.
//
// What the exports take from the class P (all static):
//   using Item = ...;  the object behind a handle: Play, Stop, Pause, SetPos(ms), Duration, State,
//                      Position, GetData(code, buffer, size), SetData(code, buffer, size); a
//                      Shutdown() is called before it is deleted, a Drain() (notifications taken
//                      in) at the start of every export given its handle
//   kTexts             the texts answered with or without a handle (FixedTexts)
//   kErrorTexts        how GetLastErrorString hands out the library's text (ErrorTextRules)
//   kTextNoDevice      recorded when there is no sound output at all
//   kTextBusy          recorded when the output exists but cannot be opened after a file was
//                      recognised; null: the plug-in makes no such test
//   bool Recognises(CMediaStream&)                 the file is of the plug-in's kind
//   std::unique_ptr<Item> Open(CMediaStream&)      null: refused (after recording a text of its own)
// and optionally:
//   kTextNoMemory      recorded when Open fails on an exception
//   void Play(Item&), void SetPos(Item&, int32_t)  in place of the item's own
//   bool HasOutput(), bool OutputFree()            in place of the sound output's own checks (is
//                      there one; can it be opened), for a plug-in that plays on another device
#include <cstdint>
#include <memory>
#include <string>

#include "common/audio/AudioDevice.h"
#include "plugins/contract/HmaPlugin.h"
#include "plugins/contract/LiveHandles.h"
#include "plugins/contract/TextAnswers.h"

namespace hma {

// Texts a plug-in answers whatever the handle (GetData codes 8, 9 and, where set, 5).
struct FixedTexts {
    const char* filter;
    const char* name;
    const char* type = nullptr;  // null: the type is the item's own and needs a handle
};

// How GetLastErrorString hands out the library's text.
struct ErrorTextRules {
    bool emptyTextWritten;  // with nothing recorded: an empty text with its NUL (else nothing, 0)
    bool emptiedByReading;  // a text handed out is gone, so a failure is reported once
};

template <class P>
struct Exports {
    using Item = typename P::Item;

    static LiveHandles<Item>& Handles() { return Live<Item>(); }

    static int32_t CanBeOpen(CMediaStream* stream) {
        if (!stream) return HMA_OPEN_YES;
        try {
            if (!HasOutput()) {
                LastErrorText() = P::kTextNoDevice;
                return HMA_OPEN_ERROR;
            }
            if (!P::Recognises(*stream)) return HMA_OPEN_NO;
            if (P::kTextBusy != nullptr && !OutputFree()) {
                LastErrorText() = P::kTextBusy;
                return HMA_OPEN_ERROR;
            }
            return HMA_OPEN_YES;
        } catch (...) {  // a stream that fails is a file of another kind
            return HMA_OPEN_NO;
        }
    }

    static HMA_HANDLE Open(CMediaStream* stream) {
        if (!stream) return nullptr;
        try {
            std::unique_ptr<Item> item = P::Open(*stream);
            if (!item) return nullptr;
            Handles().Insert(item.get());
            return item.release();
        } catch (...) {  // std::bad_alloc, or no thread could be started
            if constexpr (requires { P::kTextNoMemory; }) LastErrorText() = P::kTextNoMemory;
            return nullptr;
        }
    }

    static void Clear(HMA_HANDLE handle) {
        Item* item = Handles().Take(handle);
        if (!item) return;
        Handles().Erase(item);
        if constexpr (requires { item->Shutdown(); }) Guarded([&] { item->Shutdown(); });
        delete item;
    }

    static void Play(HMA_HANDLE handle) {
        Item* item = Handles().Take(handle);
        if (!item) return;
        if constexpr (requires { P::Play(*item); })
            Guarded([&] { P::Play(*item); });
        else
            Guarded([&] { item->Play(); });
    }

    static void Stop(HMA_HANDLE handle) {
        if (Item* item = Handles().Take(handle)) Guarded([&] { item->Stop(); });
    }

    static void Pause(HMA_HANDLE handle) {
        if (Item* item = Handles().Take(handle)) Guarded([&] { item->Pause(); });
    }

    static int32_t GetDuration(HMA_HANDLE handle) { return Handles().Ask(handle, &Item::Duration); }
    static int32_t GetState(HMA_HANDLE handle) { return Handles().Ask(handle, &Item::State); }
    static int32_t GetPos(HMA_HANDLE handle) { return Handles().Ask(handle, &Item::Position); }

    static void SetPos(HMA_HANDLE handle, int32_t ms) {
        Item* item = Handles().Take(handle);
        if (!item) return;
        if constexpr (requires { P::SetPos(*item, ms); })
            Guarded([&] { P::SetPos(*item, ms); });
        else
            Guarded([&] { item->SetPos(ms); });
    }

    // The fixed texts whatever the handle; every other code only for a live handle.
    static int32_t GetData(HMA_HANDLE handle, int32_t code, void* buffer, int32_t size) {
        Item* item = Handles().Take(handle);
        if (const char* text = FixedText(code)) return WriteText(buffer, size, text);
        return item ? item->GetData(code, buffer, size) : 0;
    }

    static int32_t SetData(HMA_HANDLE handle, int32_t code, void* buffer, int32_t size) {
        Item* item = Handles().Take(handle);
        int32_t result = 0;
        if (item) Guarded([&] { result = item->SetData(code, buffer, size); });
        return result;
    }

    // No plug-in hands out its decoded output, nor draws a spectrum.
    static void* GetStream(HMA_HANDLE handle) {
        Handles().Take(handle);
        return nullptr;
    }
    static void SetSpectrumArea(HMA_HANDLE handle, int32_t, int32_t) { Handles().Take(handle); }

    // The library's text, whatever the handle.
    static int32_t GetLastErrorString(char* buffer, int32_t size) {
        std::string& text = LastErrorText();
        const int32_t written = P::kErrorTexts.emptyTextWritten ? CopyText(buffer, size, text)
                                                                : CopyErrorText(buffer, size, text);
        if (P::kErrorTexts.emptiedByReading && written > 0) text.clear();
        return written;
    }

private:
    static bool HasOutput() {
        if constexpr (requires { P::HasOutput(); })
            return P::HasOutput();
        else
            return zanto::audio::HasOutputDevice();
    }
    static bool OutputFree() {
        if constexpr (requires { P::OutputFree(); })
            return P::OutputFree();
        else
            return zanto::audio::TestOpenDefaultDevice();
    }

    static const char* FixedText(int32_t code) {
        switch (code) {
            case HMA_DATA_FILTER: return P::kTexts.filter;
            case HMA_DATA_NAME: return P::kTexts.name;
            case HMA_DATA_TYPE: return P::kTexts.type;
            default: return nullptr;
        }
    }
};

}  // namespace hma

// The fifteen C functions over hma::Exports<P>; use once per plug-in library, at file scope.
#define HMA_DEFINE_EXPORTS(P)                                                                     \
    extern "C" {                                                                                  \
    int32_t CanBeOpen(CMediaStream* stream) { return hma::Exports<P>::CanBeOpen(stream); }        \
    HMA_HANDLE Open(CMediaStream* stream) { return hma::Exports<P>::Open(stream); }               \
    void Clear(HMA_HANDLE handle) { hma::Exports<P>::Clear(handle); }                             \
    void Play(HMA_HANDLE handle) { hma::Exports<P>::Play(handle); }                               \
    void Stop(HMA_HANDLE handle) { hma::Exports<P>::Stop(handle); }                               \
    void Pause(HMA_HANDLE handle) { hma::Exports<P>::Pause(handle); }                             \
    int32_t GetDuration(HMA_HANDLE handle) { return hma::Exports<P>::GetDuration(handle); }       \
    int32_t GetState(HMA_HANDLE handle) { return hma::Exports<P>::GetState(handle); }             \
    int32_t GetPos(HMA_HANDLE handle) { return hma::Exports<P>::GetPos(handle); }                 \
    void SetPos(HMA_HANDLE handle, int32_t ms) { hma::Exports<P>::SetPos(handle, ms); }           \
    int32_t GetData(HMA_HANDLE handle, int32_t code, void* buffer, int32_t size) {                \
        return hma::Exports<P>::GetData(handle, code, buffer, size);                              \
    }                                                                                             \
    int32_t SetData(HMA_HANDLE handle, int32_t code, void* buffer, int32_t size) {                \
        return hma::Exports<P>::SetData(handle, code, buffer, size);                              \
    }                                                                                             \
    void* GetStream(HMA_HANDLE handle) { return hma::Exports<P>::GetStream(handle); }             \
    void SetSpectrumArea(HMA_HANDLE handle, int32_t a, int32_t b) {                               \
        hma::Exports<P>::SetSpectrumArea(handle, a, b);                                           \
    }                                                                                             \
    int32_t GetLastErrorString(HMA_HANDLE, char* buffer, int32_t size) {                          \
        return hma::Exports<P>::GetLastErrorString(buffer, size);                                 \
    }                                                                                             \
    }
