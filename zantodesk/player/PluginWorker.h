#pragma once
// Plug-in work off the interface thread. One PluginHost lives on a worker thread of its own; every
// request is queued to it and every answer comes back as a queued signal, so the window never
// waits on a plug-in (opening or closing an item takes a good part of a second with some of them).
// A request to open supersedes the ones queued before it: five quick Nexts open only the last.
// The thread ends cooperatively: the open item is closed on it, then it is asked to stop and
// joined.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/WorkThread.h"
#include "plugins/host/PluginHost.h"

namespace zanto::player {

// What the player shows of an item it opened.
struct PluginItemInfo {
    bool titleAnswered = false;
    std::string title;
    bool typeAnswered = false;
    std::string type;
    int channel = 2;  // 0 one channel, 1 several, 2 not answered
    bool sampleRateAnswered = false;
    std::string sampleRate;
    bool bitRateAnswered = false;
    std::string bitRate;
    bool volumeReadable = false;
};

// The answer to an open request.
struct PluginOpenResult {
    uint64_t token = 0;
    int32_t result = 0;     // 0 failed, 1 opened, 3 the plug-in refused (errorText says why)
    std::string errorText;
    PluginItemInfo info;
    int32_t duration = 0;
};

// The state of the open item, as one poll found it.
struct PluginStatus {
    uint64_t token = 0;     // the open request the item came from
    bool open = false;
    int32_t state = HMA_STATE_STOPPED;
    int32_t position = 0;
    int32_t duration = 0;
    std::string errorText;  // with HMA_STATE_ERROR
    // Asked again only when the poll was told to (texts that were empty at open).
    bool infoAsked = false;
    PluginItemInfo info;
};

class PluginWorker : public QObject {
    Q_OBJECT
public:
    explicit PluginWorker(std::string pluginFolder, QObject* parent = nullptr);
    ~PluginWorker() override;
    PluginWorker(const PluginWorker&) = delete;
    PluginWorker& operator=(const PluginWorker&) = delete;

    // Closes what is open, then opens path with volume and, when play is set, plays it. Answered by
    // Opened with the returned token, unless a later Open superseded it first.
    uint64_t Open(const std::string& path, int volume, bool play);
    void Close();
    void Play();
    void Pause();
    void MoveTo(int32_t ms);
    void SetVolume(int volume);
    // Answered by Polled; askInfo asks the sample and bit rate texts again.
    void Poll(bool askInfo);
    // Scans the plug-in folder and, when no filter text is stored, probes the plug-ins (loading
    // each library: a good part of a second at the first start); answered by Initialised. Requests
    // queued after it are served with its list.
    void Initialise();
    // Runs work on the host's thread (tests use it to script a plug-in); done, when given, is
    // called on the calling object's thread afterwards.
    void RunOnHost(std::function<void(PluginHost&)> work, std::function<void()> done = {});
    // The latest open request (0 before the first).
    uint64_t LatestToken() const { return latest_.load(); }

signals:
    void Opened(zanto::player::PluginOpenResult result);
    void Polled(zanto::player::PluginStatus status);
    // The filter text ends with the "All Files" pair.
    void Initialised(bool hasPlugins, QString filterText);

private:
    PluginHost host_;
    std::atomic<uint64_t> latest_{0};
    uint64_t openToken_ = 0;  // worker thread only: the request the open item came from
    // Last: it ends, after the work queued on it, before the host goes.
    ui::WorkThread thread_{QStringLiteral("plug-in host")};
};

}  // namespace zanto::player

Q_DECLARE_METATYPE(zanto::player::PluginOpenResult)
Q_DECLARE_METATYPE(zanto::player::PluginStatus)
