#pragma once
// How the desktop's two switches, LoopStatus ("None", "Track", "Playlist") and Shuffle, stand for
// the player's five play modes, and how setting one switch moves the mode:
//   normal: None, off    repeat: Track, off    repeat all: Playlist, off
//   random: None, on     random repeat: Playlist, on
// There is no shuffled repeat of one track, so "Track" turns Shuffle off and Shuffle on turns
// "Track" into "Playlist" (the mode keeps repeating).
#include <QString>
#include <optional>

#include "zantodesk/queue/PlayQueue.h"

namespace zanto::mpris {

using player::PlayMode;

QString LoopStatusOf(PlayMode mode);
bool ShuffleOf(PlayMode mode);
// The mode after the desktop sets LoopStatus; nothing for a value that is not one of the three.
std::optional<PlayMode> WithLoopStatus(PlayMode mode, const QString& loopStatus);
PlayMode WithShuffle(PlayMode mode, bool shuffle);

}  // namespace zanto::mpris
