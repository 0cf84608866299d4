#include "zantodesk/shell/mpris/MprisRoot.h"

#include "zantodesk/player/PlayerControl.h"

namespace zanto::mpris {

MprisRoot::MprisRoot(QObject* host, player::PlayerControl& control)
    : QDBusAbstractAdaptor(host), control_(control) {}

QString MprisRoot::Identity() const { return QStringLiteral("Zanto"); }

// The basename of the installed desktop entry, so the desktop finds the icon and name.
QString MprisRoot::DesktopEntry() const { return QStringLiteral("zantodesk"); }

QStringList MprisRoot::SupportedUriSchemes() const { return {QStringLiteral("file")}; }

// The types the decoder plug-ins and the playlist reader take, as the desktop entry lists them.
QStringList MprisRoot::SupportedMimeTypes() const {
    return {QStringLiteral("audio/mpeg"),        QStringLiteral("audio/x-wav"),
            QStringLiteral("audio/wav"),         QStringLiteral("audio/midi"),
            QStringLiteral("audio/x-mpegurl"),   QStringLiteral("audio/x-zanto-playlist")};
}

void MprisRoot::Raise() { control_.Raise(); }

void MprisRoot::Quit() { control_.Quit(); }

}  // namespace zanto::mpris
