#pragma once
// org.mpris.MediaPlayer2.Player over the player window's control interface. Every call goes
// through the player's own commands; the player's change signals (never a poll) drive the
// PropertiesChanged and Seeked signals. Times on the bus are microseconds. Writes arrive through
// MprisProperties, already of the property's type; the setters refuse values it does not take.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace zanto::player {
class PlayerControl;
}

namespace zanto::mpris {

class MprisService;

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    // host is the object registered at the MPRIS path on bus.
    MprisPlayer(MprisService* host, player::PlayerControl& control, QDBusConnection bus, QString path);

    QString PlaybackStatus() const;
    QString LoopStatus() const;
    void SetLoopStatus(const QString& status);
    // Only normal speed exists.
    double Rate() const { return 1.0; }
    double MinimumRate() const { return 1.0; }
    double MaximumRate() const { return 1.0; }
    void SetRate(double rate);
    bool Shuffle() const;
    void SetShuffle(bool shuffle);
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

    // The object path that names the current track ("NoTrack" when there is none).
    QDBusObjectPath TrackId() const;

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong Position);

private:
    // The properties that announce their changes, as they are now.
    QVariantMap Announced() const;
    // Sends PropertiesChanged with what differs from the last announcement.
    void AnnounceChanges();
    void Fail(const QString& name, const QString& message);

    MprisService& host_;
    player::PlayerControl& control_;
    QDBusConnection bus_;
    QString path_;
    QVariantMap last_;
};

}  // namespace zanto::mpris
