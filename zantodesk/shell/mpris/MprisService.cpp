/*
 * Builds the three adaptors as children of the service, so registering it with ExportAdaptors
 * publishes them together. Start claims the well-known name, or falls back to an instance name,
 * and undoes the object registration if both fail. The destructor unregisters only after a
 * successful Start. Adaptors report errors through FailCall, which uses this object's bus call
 * context.
 */
#include "zantodesk/shell/mpris/MprisService.h"

#include <QCoreApplication>

#include "zantodesk/shell/mpris/MprisPlayer.h"
#include "zantodesk/shell/mpris/MprisProperties.h"
#include "zantodesk/shell/mpris/MprisRoot.h"

namespace zanto::mpris {

MprisService::MprisService(player::PlayerControl& control, QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    new MprisRoot(this, control);
    new MprisPlayer(this, control, bus_, QString::fromLatin1(kObjectPath));
    new MprisProperties(this);
}

MprisService::~MprisService() {
    if (!serviceName_.isEmpty()) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

void MprisService::FailCall(const QString& name, const QString& message) {
    // Outside a bus call, e.g. a direct in-process call, no reply is sent.
    if (calledFromDBus()) sendErrorReply(name, message);
}

bool MprisService::Start() {
    // A repeated Start keeps the name already claimed.
    if (!serviceName_.isEmpty()) return true;
    if (!bus_.isConnected()) return false;
    const QString path = QString::fromLatin1(kObjectPath);
    if (!bus_.registerObject(path, this, QDBusConnection::ExportAdaptors)) return false;
    QString name = QString::fromLatin1(kServiceName);
    if (!bus_.registerService(name)) {
        // For example, process id 4242 gives org.mpris.MediaPlayer2.zantodesk.instance4242.
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus_.registerService(name)) {
            // The path is removed so a failed Start leaves nothing on the bus.
            bus_.unregisterObject(path);
            return false;
        }
    }
    serviceName_ = name;
    return true;
}

}  // namespace zanto::mpris
