#pragma once
// The player's control interface for outside controllers, over the player view's own commands.
// The view owns it; its signals follow the view's.
#include "zantodesk/player/PlayerControl.h"

namespace zanto::player {

class CPlayerView;

class PlayerControlAdapter : public PlayerControl {
    Q_OBJECT
public:
    explicit PlayerControlAdapter(CPlayerView& view);

    void Play() override;
    void Pause() override;
    void PlayPause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    void SeekTo(int64_t ms) override;
    bool OpenFile(const QString& path) override;
    int Volume() const override;
    void SetVolume(int volume) override;
    PlayMode Mode() const override;
    void SetMode(PlayMode mode) override;
    Status State() const override;
    Track Current() const override;
    int64_t PositionMs() const override;
    bool CanGoNext() const override;
    bool CanGoPrevious() const override;
    bool CanPlay() const override;
    bool CanSeek() const override;
    void Raise() override;
    void Quit() override;

private:
    CPlayerView& view_;
};

}  // namespace zanto::player
