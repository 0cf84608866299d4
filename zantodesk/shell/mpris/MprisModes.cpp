/*
 * Translates play modes to the desktop's LoopStatus and Shuffle switches and back; each setter
 * first reads from the current mode the switch it leaves alone, so WithLoopStatus keeps Shuffle
 * except for "Track", and WithShuffle keeps the mode looping.
 */
#include "zantodesk/shell/mpris/MprisModes.h"

namespace zanto::mpris {

using namespace player;

QString LoopStatusOf(PlayMode mode) {
    switch (mode) {
        case kPlayRepeat: return QStringLiteral("Track");
        case kPlayRepeatAll:
        case kPlayRandomRepeat: return QStringLiteral("Playlist");
        default: return QStringLiteral("None");
    }
}

bool ShuffleOf(PlayMode mode) { return mode == kPlayRandom || mode == kPlayRandomRepeat; }

std::optional<PlayMode> WithLoopStatus(PlayMode mode, const QString& loopStatus) {
    const bool shuffle = ShuffleOf(mode);
    if (loopStatus == QLatin1String("None")) return shuffle ? kPlayRandom : kPlayNormal;
    if (loopStatus == QLatin1String("Playlist")) return shuffle ? kPlayRandomRepeat : kPlayRepeatAll;
    if (loopStatus == QLatin1String("Track")) return kPlayRepeat;
    return std::nullopt;
}

PlayMode WithShuffle(PlayMode mode, bool shuffle) {
    const bool loops = mode == kPlayRepeat || mode == kPlayRepeatAll || mode == kPlayRandomRepeat;
    if (shuffle) return loops ? kPlayRandomRepeat : kPlayRandom;
    // Example: Shuffle off on random repeat gives repeat all, while repeat stays repeat.
    return loops ? (mode == kPlayRepeat ? kPlayRepeat : kPlayRepeatAll) : kPlayNormal;
}

}  // namespace zanto::mpris
