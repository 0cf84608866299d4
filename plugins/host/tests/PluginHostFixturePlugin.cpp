// A decoder plug-in with scripted answers for the host's tests. Every call is appended to the file
// named by ZANTO_FIXTURE_LOG (one "<plug-in> <call>" a line), loading and unloading included, and
// to the one named by ZANTO_FIXTURE_THREAD_LOG as "<calling thread's name><tab><call>".
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "plugins/contract/HmaPlugin.h"

#ifndef FX_NAME
// Each fixture is built with its own values. FX_EXT and FX_FILTER have no default, so every build
// has to supply them.
#define FX_NAME ""
#endif
#ifndef FX_CAN_BE_OPEN
#define FX_CAN_BE_OPEN 1
#endif
#ifndef FX_PROBE_ANSWER
#define FX_PROBE_ANSWER 1
#endif
#ifndef FX_UNKNOWN_DURATIONS
#define FX_UNKNOWN_DURATIONS 0
#endif
#ifndef FX_DURATION
#define FX_DURATION 1000
#endif

namespace {

// An unset or empty variable turns logging off. The file is opened in append mode for each line,
// so lines from every loaded copy end up in call order.
void Append(const char* variable, const std::string& line) {
    const char* path = std::getenv(variable);
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void Log(const std::string& call) {
    Append("ZANTO_FIXTURE_LOG", std::string(FX_EXT) + " " + call);
    // The buffer starts zeroed, so the name stays empty if pthread_getname_np fails.
    char thread[32] = {};
    pthread_getname_np(pthread_self(), thread, sizeof thread);
    Append("ZANTO_FIXTURE_THREAD_LOG", std::string(thread) + "\t" + call);
}

// State for one open handle; Open allocates it and Clear deletes it.
struct Item {
    int32_t state = HMA_STATE_STOPPED;
    int32_t pos = 0;
    // Counts GetDuration calls, so that the first FX_UNKNOWN_DURATIONS of them can report an
    // unknown duration.
    int32_t durationAsks = 0;
    int32_t volume = 50;
};

// Shared by every handle of this library and never cleared. It is set only by an error answer in
// CanBeOpen or by a failing Open.
std::string lastError;

// Copies the text with its NUL only if all of it fits, and returns 1; otherwise it copies nothing
// and returns 0. For example, "FIX" needs size 4.
int32_t Text(void* buffer, int32_t size, const char* text) {
    size_t n = std::strlen(text) + 1;
    if (!buffer || size < 0 || n > size_t(size)) return 0;
    std::memcpy(buffer, text, n);
    return 1;
}

Item* ItemOf(HMA_HANDLE h) { return static_cast<Item*>(h); }

// These run when the library is mapped and unmapped. The tests count the resulting load and unload
// lines to see that every library loaded was unloaded.
__attribute__((constructor)) void Loaded() { Log("load"); }
__attribute__((destructor)) void Unloaded() { Log("unload"); }

}  // namespace

extern "C" {

int32_t CanBeOpen(CMediaStream* stream) {
    // A probe without a stream returns before logging, so probing leaves only the load and unload
    // lines in the log.
    if (!stream) return FX_PROBE_ANSWER;
    std::string path = stream->GetPath();
    Log("CanBeOpen");
    // Reads a byte, so the host must set the stream back for the next plug-in.
    char byte;
    stream->Read(&byte, 1);
    std::string ext = FX_EXT;
    // The extension must match the end of the path exactly, including case; any other path is a
    // no.
    if (path.size() < ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
        return HMA_OPEN_NO;
#ifdef FX_THROWS
    throw std::runtime_error("a plug-in that lets an error through");
#endif
    // An error answer also leaves "busy <ext>" for GetLastErrorString to report.
    if (FX_CAN_BE_OPEN == HMA_OPEN_ERROR) lastError = std::string("busy ") + FX_EXT;
    return FX_CAN_BE_OPEN;
}

HMA_HANDLE Open(CMediaStream* stream) {
    Log("Open");
    // Accepts only a stream at position 1, where this library's CanBeOpen left it after reading
    // one byte from the start.
    if (stream->GetPosition() != 1) return nullptr;  // the stream as the last CanBeOpen left it
#ifdef FX_OPEN_FAILS
    lastError = "cannot open";
    return nullptr;
#else
    return new Item;
#endif
}

void Clear(HMA_HANDLE h) {
    Log("Clear");
    delete ItemOf(h);
}

void Play(HMA_HANDLE h) {
    Log("Play");
    if (h) ItemOf(h)->state = HMA_STATE_PLAYING;
}

void Stop(HMA_HANDLE h) {
    Log("Stop");
    if (h) ItemOf(h)->state = HMA_STATE_STOPPED;
}

void Pause(HMA_HANDLE h) {
    Log("Pause");
    if (h) ItemOf(h)->state = HMA_STATE_PAUSED;
}

int32_t GetDuration(HMA_HANDLE h) {
    Log("GetDuration");
    if (!h) return 0;
    // The first FX_UNKNOWN_DURATIONS calls give -1, later ones FX_DURATION. For example, with 2
    // the answers are -1, -1 and then the duration.
    return ItemOf(h)->durationAsks++ < FX_UNKNOWN_DURATIONS ? -1 : FX_DURATION;
}

int32_t GetState(HMA_HANDLE h) {
    Log("GetState");
    return h ? ItemOf(h)->state : 0;
}

int32_t GetPos(HMA_HANDLE h) {
    Log("GetPos");
    return h ? ItemOf(h)->pos : 0;
}

#ifndef FX_WITHOUT_SETPOS
void SetPos(HMA_HANDLE h, int32_t ms) {
    Log("SetPos " + std::to_string(ms));
    if (h) ItemOf(h)->pos = ms;
}
#endif

int32_t GetData(HMA_HANDLE h, int32_t code, void* buffer, int32_t size) {
    // The filter and the name are answered without a handle and without logging, since probing
    // asks for them before any Open.
    if (code == HMA_DATA_FILTER) return Text(buffer, size, FX_FILTER);
    if (code == HMA_DATA_NAME) return *FX_NAME ? Text(buffer, size, FX_NAME) : 0;
    if (!h) return 0;
    Log("GetData " + std::to_string(code) + " " + std::to_string(size));
    // The type is given only for a buffer of at least 5 bytes, although "FIX" itself needs 4.
    if (code == HMA_DATA_TYPE) return size >= 5 ? Text(buffer, size, "FIX") : 0;
    if (code == HMA_DATA_VOLUME && size >= 4) {
        std::memcpy(buffer, &ItemOf(h)->volume, 4);
        return 1;
    }
    return 0;
}

int32_t SetData(HMA_HANDLE h, int32_t code, void* buffer, int32_t size) {
    // Logs before checking the handle, and returns 1 for any code once a handle is given.
    Log("SetData " + std::to_string(code) + " " + std::to_string(size));
    if (!h) return 0;
    if (code == HMA_DATA_VOLUME) std::memcpy(&ItemOf(h)->volume, buffer, 4);
    return 1;
}

void* GetStream(HMA_HANDLE) { return nullptr; }

void SetSpectrumArea(HMA_HANDLE, int32_t, int32_t) { Log("SetSpectrumArea"); }

// Logs whether a handle was passed and the buffer size. It returns the length of the copied text
// with its NUL, which is shorter when snprintf had to cut the text.
int32_t GetLastErrorString(HMA_HANDLE h, char* buffer, int32_t size) {
    Log(std::string("GetLastErrorString ") + (h ? "handle" : "none") + " " + std::to_string(size));
    if (lastError.empty() || size <= 0) return 0;
    std::snprintf(buffer, size_t(size), "%s", lastError.c_str());
    return int32_t(std::strlen(buffer) + 1);
}
}
