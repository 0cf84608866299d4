#pragma once
// The player on a D-Bus connection as an MPRIS 2 media player: the object /org/mpris/MediaPlayer2
// with its two interfaces and the bus name org.mpris.MediaPlayer2.zantodesk.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace zanto::player {
class PlayerControl;
}

namespace zanto::mpris {

class MprisPlayer;

inline constexpr char kServiceName[] = "org.mpris.MediaPlayer2.zantodesk";
inline constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    MprisService(player::PlayerControl& control, QDBusConnection bus, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the object and claims the name; false (and nothing left on the bus) when the
    // connection is not there. When another player holds the name, this one takes an instance
    // name beside it, as the desktop's controllers expect.
    bool Start();
    // The bus name claimed by Start; empty before.
    QString ServiceName() const { return serviceName_; }
    // Answers the bus call being served with an error (the interfaces' calls arrive here).
    void FailCall(const QString& name, const QString& message);

private:
    QDBusConnection bus_;
    QString serviceName_;
};

}  // namespace zanto::mpris
