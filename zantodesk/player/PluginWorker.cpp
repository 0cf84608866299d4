/*
 * Runs every plug-in call as a task posted to one work thread, and only that thread touches the
 * host and openToken_. Each Open takes a new token from the atomic latest_, and Close bumps it
 * too. A queued open whose token is no longer the latest gives up after closing the host, so only
 * the newest request opens anything. Answers leave the thread as the Opened, Polled and
 * Initialised signals.
 */
#include "zantodesk/player/PluginWorker.h"

#include <QMetaObject>

namespace zanto::player {

namespace {

void AskRates(PluginHost& host, PluginItemInfo& info) {
    info.sampleRate.clear();
    info.bitRate.clear();
    info.sampleRateAnswered = host.TextItem(HMA_DATA_SAMPLERATE, info.sampleRate);
    info.bitRateAnswered = host.TextItem(HMA_DATA_BITRATE, info.bitRate);
}

// The *Answered flags keep a missing answer apart from an empty text. channel is 1 when the
// plug-in reports a nonzero stereo value, 0 for zero, and 2 when it gives no number.
PluginItemInfo AskInfo(PluginHost& host) {
    PluginItemInfo info;
    info.titleAnswered = host.TextItem(HMA_DATA_TITLE, info.title);
    info.typeAnswered = host.TextItem(HMA_DATA_TYPE, info.type);
    int32_t stereo = 0;
    info.channel = host.NumberItem(HMA_DATA_STEREO, stereo) ? (stereo != 0 ? 1 : 0) : 2;
    AskRates(host, info);
    int32_t volume = 0;
    info.volumeReadable = host.NumberItem(HMA_DATA_VOLUME, volume);
    return info;
}

}  // namespace

PluginWorker::PluginWorker(std::string pluginFolder, QObject* parent)
    : QObject(parent), host_(std::move(pluginFolder)) {
    // Registering the result types lets them travel in queued signals across threads.
    qRegisterMetaType<PluginOpenResult>();
    qRegisterMetaType<PluginStatus>();
}

PluginWorker::~PluginWorker() {
    // Opens still queued give up; the open item is closed on the thread, which then ends and is
    // joined. Closing it here instead would make this thread wait on the plug-in and its sound
    // device.
    Close();
    latest_ = ~uint64_t{0};
}

uint64_t PluginWorker::Open(const std::string& path, int volume, bool play) {
    const uint64_t token = ++latest_;
    thread_.Post([this, token, path, volume, play] {
        // The host is closed even for a superseded request, so an older item stops as soon as any
        // later open is served.
        host_.Close();
        openToken_ = 0;
        // A newer request is queued: this one would only be closed again.
        if (token != latest_.load()) return;
        PluginOpenResult r;
        r.token = token;
        r.result = host_.OpenFile(path);
        // Result 3 carries the plug-in's reason; only result 1 marks the item open and sets it up.
        if (r.result == 3) {
            host_.ErrorText(r.errorText);
        } else if (r.result == 1) {
            openToken_ = token;
            r.info = AskInfo(host_);
            r.duration = host_.Duration();
            host_.SetNumberItem(volume, HMA_DATA_VOLUME);
            if (play) host_.Play();
        }
        emit Opened(r);
    });
    return token;
}

void PluginWorker::Close() {
    ++latest_;  // a pending open is no longer wanted
    thread_.Post([this] {
        host_.Close();
        openToken_ = 0;
    });
}

void PluginWorker::Play() {
    thread_.Post([this] { host_.Play(); });
}

void PluginWorker::Pause() {
    thread_.Post([this] { host_.Pause(); });
}

void PluginWorker::MoveTo(int32_t ms) {
    thread_.Post([this, ms] {
        if (host_.IsOpen()) host_.MoveTo(ms);
    });
}

void PluginWorker::SetVolume(int volume) {
    thread_.Post([this, volume] {
        if (host_.IsOpen()) host_.SetNumberItem(volume, HMA_DATA_VOLUME);
    });
}

void PluginWorker::Poll(bool askInfo) {
    thread_.Post([this, askInfo] {
        PluginStatus s;
        // The token lets the receiver match the status to the open request it belongs to. It is 0
        // when nothing was opened since the last close.
        s.token = openToken_;
        s.open = host_.IsOpen();
        if (s.open) {
            if (askInfo) {
                s.infoAsked = true;
                AskRates(host_, s.info);
            }
            s.state = host_.State();
            s.position = host_.Position();
            s.duration = host_.Duration();
            if (s.state == HMA_STATE_ERROR) host_.ErrorText(s.errorText);
        }
        emit Polled(s);
    });
}

void PluginWorker::Initialise() {
    thread_.Post([this] {
        std::string text;
        host_.Initialise(&text);
        emit Initialised(host_.HasPlugins(), QString::fromStdString(text));
    });
}

void PluginWorker::RunOnHost(std::function<void(PluginHost&)> work, std::function<void()> done) {
    thread_.Post([this, work = std::move(work), done = std::move(done)] {
        work(host_);
        // The call is queued on this object, so done runs on the thread the worker lives on, after
        // work has finished.
        if (done) QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

}  // namespace zanto::player
