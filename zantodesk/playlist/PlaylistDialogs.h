#pragma once
// The file dialogs of the playlist editor behind an interface, so the commands run the same with
// the desktop's dialogs and with answers a test gives.
#include <QString>
#include <QStringList>

class QWidget;

namespace zanto::playlist {

class PlaylistDialogs {
public:
    virtual ~PlaylistDialogs() = default;
    // A playlist to open (existing file); empty on Cancel.
    virtual QString OpenPlaylist(QWidget* owner, const QString& folder) = 0;
    // A name to save the playlist as (".pst" added when no extension is given); empty on Cancel.
    virtual QString SavePlaylist(QWidget* owner, const QString& folder) = 0;
    // Existing files to add, in the dialog's order; empty on Cancel.
    virtual QStringList AddFiles(QWidget* owner, const QString& folder, const QStringList& nameFilters) = 0;
};

// The playlist files' filter: ".pst" and ".m3u".
inline constexpr const char* kPlaylistFilter = "Playlist (*.pst)|*.pst|M3U Files (*.m3u)|*.m3u||";

// The desktop's file dialogs.
class DesktopPlaylistDialogs final : public PlaylistDialogs {
public:
    QString OpenPlaylist(QWidget* owner, const QString& folder) override;
    QString SavePlaylist(QWidget* owner, const QString& folder) override;
    QStringList AddFiles(QWidget* owner, const QString& folder, const QStringList& nameFilters) override;
};

}  // namespace zanto::playlist
