/*
 * Declares the root MPRIS adaptor. Its fixed capability answers are inline constants: it can quit
 * and raise, but has no fullscreen and no track list. Raise and Quit are handed to the player
 * control, which is held by reference and so must outlive the adaptor.
 */
#pragma once
// org.mpris.MediaPlayer2: who the player is and the window-level commands (Raise, Quit).
#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace zanto::player {
class PlayerControl;
}

namespace zanto::mpris {

class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // host becomes the adaptor's parent and is the object whose registration exports this
    // interface.
    MprisRoot(QObject* host, player::PlayerControl& control);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    // The reference is not owned by the adaptor.
    player::PlayerControl& control_;
};

}  // namespace zanto::mpris
