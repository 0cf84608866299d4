#include "zantodesk/shell/mpris/MprisRoot.h"

#include "zantodesk/player/PlayerControl.h"

namespace zanto::mpris {

MprisRoot::MprisRoot(QObject* host, player::PlayerControl& control)
    : QDBusAbstractAdaptor(host), control_(control) {}

QString MprisRoot::Identity() const { return QStringLiteral("Zanto"); }

// The basename of the installed desktop entry, so the desktop finds the icon and name.
QString MprisRoot::DesktopEntry() const { return QStringLiteral("zantodesk"); }

QStringList MprisRoot::SupportedUriSchemes() const { return {QStringLiteral("file")}; }

// The types the desktop entry opens with the player: MP3, WAVE, MIDI, M3U and ".pst" playlists.
QStringList MprisRoot::SupportedMimeTypes() const {
    return QStringLiteral("audio/mpeg;audio/x-mp3;audio/mp3;audio/x-wav;audio/wav;audio/vnd.wave;"
                          "audio/midi;audio/x-midi;audio/x-mpegurl;audio/mpegurl;audio/x-zanto-playlist")
        .split(u';');
}

void MprisRoot::Raise() { control_.Raise(); }

void MprisRoot::Quit() { control_.Quit(); }

}  // namespace zanto::mpris
