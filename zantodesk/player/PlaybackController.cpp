/*
 * Drives playback without blocking: commands send requests to the plug-in worker, and its Opened
 * and Polled signals bring the results back into OnOpened and OnPolled. Each request yields a
 * token; an answer whose token differs from loadToken_ or itemToken_ is dropped, so late replies
 * after Stop or a newer load have no effect. generation_ rises with each command that starts or
 * ends playback, and a question's continuation acts only if it still matches. The prompt shows one
 * question at a time, and later ones wait in waiting_. The 500 ms timer scrolls the title and
 * polls, and each poll answer refreshes the display and detects the end of the item.
 */
#include "zantodesk/player/PlaybackController.h"

#include <QPointer>
#include <algorithm>

#include "common/Paths.h"
#include "common/ui/SkinCallbacks.h"
#include "zantodesk/player/PlayerStrings.h"
#include "zantodesk/player/TimeText.h"

namespace zanto::player {

PlaybackController::PlaybackController(PlayQueue& queue, PluginWorker& worker, InfoDisplay& display,
                                       PlaybackPrompt& prompt, QObject* parent)
    : QObject(parent), queue_(queue), worker_(worker), display_(display), prompt_(prompt) {
    timer100_.setInterval(kPlaybackTimerMs);
    connect(&timer100_, &QTimer::timeout, this, &PlaybackController::TickPlayback);
    connect(&worker_, &PluginWorker::Opened, this, &PlaybackController::OnOpened);
    connect(&worker_, &PluginWorker::Polled, this, &PlaybackController::OnPolled);
}

// Repeated calls with the same state emit nothing.
void PlaybackController::SetState(PlayState state) {
    if (state == state_) return;
    state_ = state;
    emit StateChanged();
}

void PlaybackController::ResetDisplay() {
    display_.Reset();
    emit DisplayChanged(true, true, true);
}

// While playing, Play does nothing; the same button calls Pause instead.
void PlaybackController::Play() {
    if (state_ == kPaused) {
        StartPlaying(true);
    } else if (state_ == kStopped) {
        BeginLoad(StepKind::None, queue_.Mode());
    }
}

void PlaybackController::Pause() {
    worker_.Pause();
    SetState(kPaused);
}

// The generation bump voids pending question continuations, and clearing both tokens makes late
// open and poll answers fall through their token checks. The state becomes kStopped before
// Refresh, so Refresh clears the play mark and, with no open item, shows the no-time digits.
void PlaybackController::Stop() {
    ++generation_;
    loadToken_ = 0;
    timer100_.stop();
    worker_.Close();
    itemOpen_ = false;
    itemToken_ = 0;
    pollPending_ = false;
    SetState(kStopped);
    Refresh();
    display_.RestartScroll();
    emit DisplayChanged(true, false, false);
    volumeReadable_ = false;
    emit ControlsChanged();
}

void PlaybackController::Next() { StepAndPlay(StepKind::Forward, kPlayRepeatAll); }
void PlaybackController::Previous() { StepAndPlay(StepKind::Backward, kPlayRepeatAll); }

void PlaybackController::StepAndPlay(StepKind step, PlayMode t) {
    Stop();
    BeginLoad(step, t);
}

// Position -1 with ByOrder starts the queue from its beginning; Play then loads from there and
// steps forward when the current entry is not marked.
void PlaybackController::Start() {
    Stop();
    if (!pluginsPresent_) return;
    queue_.SetPosition(-1, IndexKind::ByOrder);
    queue_.SetChanged(true);
    Play();
}

// The display is cleared first only when nothing is marked or the current entry is unmarked. Every
// early return leaves loadToken_ at 0, so Loading() reports false.
void PlaybackController::BeginLoad(StepKind step, PlayMode t) {
    ++generation_;
    loadToken_ = 0;
    if (queue_.CountMarked() == 0 || (queue_.CurrentFlags() & kEntryMarked) == 0) ResetDisplay();
    if (step == StepKind::Backward) {
        if (queue_.StepBackward(t) < 0) return;
    } else if (step == StepKind::Forward) {
        if (queue_.StepForward(t) < 0) return;
    } else if (queue_.CountMarked() == 0 ||
               ((queue_.CurrentFlags() & kEntryMarked) == 0 && queue_.StepForward(queue_.Mode()) < 0)) {
        return;
    }
    // The entry is remembered by id and not by index, because the queue can change while the open
    // is pending; OnOpened looks the index up again.
    loadEntryId_ = queue_.Entries()[size_t(queue_.CurrentEntry())].id;
    loadPath_ = queue_.CurrentPath();
    loadStep_ = step;
    loadT_ = t;
    loadToken_ = worker_.Open(loadPath_, volume_, true);
}

void PlaybackController::OnOpened(const PluginOpenResult& result) {
    if (result.token != loadToken_) return;  // superseded by a later command
    loadToken_ = 0;
    const int entry = queue_.IndexOfId(loadEntryId_);
    // Result 1 opens the item, 3 stops with the plug-in's error text, and any other value asks
    // whether to go on without the entry.
    if (result.result == 1) {
        if (entry < 0) {
            // The entry left the queue while it was being opened.
            Stop();
            return;
        }
        itemOpen_ = true;
        itemToken_ = result.token;
        position_ = 0;
        duration_ = result.duration;
        ShowLoaded(entry, loadPath_, result);
        StartPlaying(false);
        return;
    }
    if (result.result == 3) {
        Stop();
        Message(QString::fromStdString(result.errorText));
        return;
    }
    Ask({loadEntryId_, QString::fromLatin1(kCannotOpenText).arg(QString::fromStdString(FileNameOf(loadPath_))),
         generation_, loadStep_, loadT_});
}

// An entryId of 0 marks a plain message: it gets an OK box, and its answer removes nothing.
void PlaybackController::Message(const QString& text) { Ask({0, text, generation_, StepKind::None, kPlayNormal}); }

void PlaybackController::Ask(Question question) {
    if (questionUp_) {
        // One box at a time. Of those waiting only the newest of each kind stays: an older
        // "cannot open" question loses its continuation to the newer load anyway, and its entry
        // leaves the queue whatever the answer would have been.
        const bool isQuestion = question.entryId != 0;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if ((it->entryId != 0) != isQuestion) {
                ++it;
                continue;
            }
            if (isQuestion) queue_.Remove(queue_.IndexOfId(it->entryId), IndexKind::ByEntry);
            it = waiting_.erase(it);
        }
        waiting_.push_back(std::move(question));
        return;
    }
    questionUp_ = true;
    // A non-zero entry id gets Yes/No, because its answer decides whether the load goes on.
    const unsigned type = question.entryId != 0 ? ui::kMbYesNo : ui::kMbOk;
    QPointer<PlaybackController> self(this);
    const QString text = question.text;
    prompt_.Ask(text, type, [self, question = std::move(question)](int answer) {
        // The continuation runs from the event loop, whoever called the answer.
        if (self) QMetaObject::invokeMethod(self, [self, question, answer] {
            if (self) self->Answered(question, answer);
        }, Qt::QueuedConnection);
    });
}

void PlaybackController::Answered(const Question& question, int answer) {
    questionUp_ = false;
    if (question.entryId != 0) {
        // The answer applies to the entry asked about if it is still there, and otherwise to
        // nothing; the load goes on only when no other command came in between.
        const int entry = queue_.IndexOfId(question.entryId);
        if (entry >= 0) {
            queue_.Remove(entry, IndexKind::ByEntry);
            queue_.SetChanged(true);
            if (question.generation == generation_) {
                if (answer == ui::kIdYes) {
                    // The position now names the entry after the one removed: a forward step would
                    // pass over it, so go on with that entry; a backward step still goes back.
                    BeginLoad(question.step == StepKind::Forward ? StepKind::None : question.step, question.t);
                } else {
                    ResetDisplay();
                }
            }
        }
    }
    ShowNextQuestion();
}

// The loop continues past questions about entries that are gone; Ask sets questionUp_, which ends
// the loop once a box is shown.
void PlaybackController::ShowNextQuestion() {
    while (!questionUp_ && !waiting_.empty()) {
        Question next = std::move(waiting_.front());
        waiting_.pop_front();
        // Nothing to ask about an entry that is gone.
        if (next.entryId != 0 && queue_.IndexOfId(next.entryId) < 0) continue;
        Ask(std::move(next));
    }
}

// The title is the one-based entry number plus the plug-in's title, or the file name without its
// extension. For example, "track.mp3" at entry 0 shows "1. track".
void PlaybackController::ShowLoaded(int entry, const std::string& path, const PluginOpenResult& result) {
    const PluginItemInfo& info = result.info;
    QString text = QStringLiteral("%1. ").arg(entry + 1);
    if (info.titleAnswered && !info.title.empty()) {
        text += QString::fromStdString(info.title);
    } else {
        text += QString::fromStdString(FileNameOf(path));
        const int dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) text.truncate(dot);
    }
    display_.SetTitle(text);
    display_.SetType(info.typeAnswered ? QString::fromStdString(info.type) : QString());
    display_.SetChannel(info.channel);
    SetRates(info);
    volumeReadable_ = info.volumeReadable;
    emit ControlsChanged();
    emit DisplayChanged(true, true, true);
    emit TrackChanged();
}

// Rates answered as empty set infoMissing_, so every later poll asks the plug-in for the item
// information again until both rates come back.
void PlaybackController::SetRates(const PluginItemInfo& info) {
    infoMissing_ = (info.sampleRateAnswered && info.sampleRate.empty()) || (info.bitRateAnswered && info.bitRate.empty());
    display_.SetSampleRate(info.sampleRateAnswered ? QString::fromStdString(info.sampleRate) : QString());
    display_.SetBitRate(info.bitRateAnswered ? QString::fromStdString(info.bitRate) : QString());
}

// The timer starts only from kStopped; a resume from pause finds it already running.
void PlaybackController::StartPlaying(bool send) {
    if (send) worker_.Play();
    const bool wasStopped = state_ == kStopped;
    SetState(kPlaying);
    Refresh();
    if (wasStopped) timer100_.start();
}

void PlaybackController::TickPlayback() {
    display_.ScrollTitle(false);
    emit DisplayChanged(true, false, false);
    // pollPending_ keeps a single poll in flight. The title scrolls even when no item is open.
    if (!itemOpen_ || pollPending_) return;
    pollPending_ = true;
    worker_.Poll(infoMissing_);
}

// pollPending_ is cleared before the token check, so a stale answer still lets the next tick poll.
void PlaybackController::OnPolled(const PluginStatus& status) {
    pollPending_ = false;
    if (!itemOpen_ || status.token != itemToken_) return;
    if (status.infoAsked) {
        SetRates(status.info);
        emit DisplayChanged(false, false, true);
    }
    position_ = status.position;
    duration_ = status.duration;
    // A stopped item whose clamped position reached its duration has ended, and playback steps
    // forward in the queue's mode; a zero duration, where Refresh returns 0, counts as ended too.
    if (status.state == HMA_STATE_STOPPED) {
        const int position = Refresh();
        if (position >= duration_) StepAndPlay(StepKind::Forward, queue_.Mode());
    } else if (status.state == HMA_STATE_ERROR) {
        Stop();
        Message(QString::fromStdString(status.errorText));
    } else {
        Refresh();
    }
}

int PlaybackController::Refresh() {
    const int32_t position = itemOpen_ ? position_ : 0;
    const int32_t duration = itemOpen_ ? duration_ : 0;
    // While paused, the mark flips on every refresh, so it blinks as poll answers arrive.
    const int mark = state_ == kPlaying ? 1 : (state_ == kStopped ? 0 : 1 - display_.PlayMark());
    if (mark != display_.PlayMark()) {
        display_.SetPlayMark(mark);
        emit DisplayChanged(false, false, true);
    }
    if (duration == 0) {
        display_.SetTimeText(QString::fromLatin1(kNoTime));
        emit DisplayChanged(false, true, false);
        return 0;
    }
    // Negative values leave the digits as they were and return -1, which never passes the
    // end-of-item test.
    if (position < 0 || duration < 0) return -1;
    const int32_t clamped = std::min(position, duration);
    if (!seekDragging_) {
        // The product is 64-bit: 30000000 ms × 100 would overflow int32. Example: 30000 of 120000
        // ms gives 25.
        seekPercent_ = static_cast<int>(static_cast<int64_t>(clamped) * 100 / duration);
        emit ControlsChanged();
    }
    display_.SetTimeText(QString::fromStdString(DigitsText(clamped, duration, showElapsed_)));
    const QString durationText = QString::fromStdString(DurationText(duration));
    if (durationText != display_.DurationText()) {
        display_.SetDurationText(durationText);
        emit DisplayChanged(true, false, false);
    }
    emit DisplayChanged(false, true, false);
    return clamped;
}

// Example: 50 percent of a 180000 ms item seeks to 90000 ms. With no open item the duration is 0,
// and SeekMs returns at once.
void PlaybackController::SeekPercent(int percent) { SeekMs(DurationMs() * percent / 100); }

void PlaybackController::SeekMs(int64_t ms) {
    if (!itemOpen_) return;
    // The position is stored locally as well, so the digits move before the next poll confirms
    // them.
    ms = std::clamp<int64_t>(ms, 0, duration_);
    worker_.MoveTo(static_cast<int32_t>(ms));
    position_ = static_cast<int32_t>(ms);
    Refresh();
    emit Seeked(ms);
}

void PlaybackController::SetVolume(int volume) {
    // The value is clamped to 0–100; for example, 130 is stored as 100.
    volume = std::clamp(volume, 0, 100);
    const bool changed = volume != volume_;
    volume_ = volume;
    // Queued behind a pending open, so the item gets it either way.
    worker_.SetVolume(volume_);
    if (changed) emit VolumeChanged();
}

void PlaybackController::ToggleTimeDisplay() {
    showElapsed_ = !showElapsed_;
    Refresh();
}

}  // namespace zanto::player
