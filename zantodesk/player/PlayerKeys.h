#pragma once
// The player's keys. The media keys are the bottom row of letters, left to right: Z Previous,
// X Play, C Pause (again: go on), V Stop, B Next; they work in every window of the program (not
// in text fields or over a dialog) and stand in the right-click menu with their keys. Space plays
// or pauses (a focused button takes Space for itself); with a slider focused, Left and Right seek
// 5 seconds and Up and Down change the volume by 5. Each key does what its button does, and only
// when the button is enabled.
#include <QObject>

class QKeyEvent;
class QMenu;

namespace zanto::player {

class CPlayerView;

struct PlayerKey {
    Qt::Key key;
    int command;  // the player's button command
    const char* text;
};

extern const PlayerKey kPlayerKeys[5];
inline constexpr int kSeekStepMs = 5000;
inline constexpr int kVolumeStep = 5;

class PlayerKeys : public QObject {
    Q_OBJECT
public:
    // Adds the media commands to view as its actions, with their keys.
    explicit PlayerKeys(CPlayerView& view);

    // Runs a media command as its button would (when the button is enabled).
    void Run(int command);
    // Whether Run(command) does something now.
    bool Available(int command) const;
    // The media commands with their keys, each enabled when it can run now.
    void AddTo(QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Key(QKeyEvent* key);

    CPlayerView& view_;
};

}  // namespace zanto::player
