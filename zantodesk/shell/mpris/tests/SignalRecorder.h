/*
 * Subscribes one bus connection to the PropertiesChanged and Seeked signals of a given service and
 * path. It appends each payload to a public vector, which tests poll while they serve the bus.
 */
#pragma once
// Keeps the MPRIS signals a client sees on the bus.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace zanto::testkit {

class SignalRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QVariantMap> changes;  // the changed properties of each PropertiesChanged
    std::vector<qlonglong> seeks;

    // True only if both subscriptions succeed; the Seeked subscription is not attempted when the
    // first one fails.
    bool Listen(QDBusConnection bus, const QString& service, const QString& path) {
        return bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(OnChanged(QString, QVariantMap, QStringList))) &&
               bus.connect(service, path, QStringLiteral("org.mpris.MediaPlayer2.Player"),
                           QStringLiteral("Seeked"), this, SLOT(OnSeeked(qlonglong)));
    }

public slots:
    void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        // Changes on other interfaces, such as the root interface, are dropped, and the
        // invalidated names are ignored.
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player")) changes.push_back(changed);
    }
    void OnSeeked(qlonglong position) { seeks.push_back(position); }
};

}  // namespace zanto::testkit
