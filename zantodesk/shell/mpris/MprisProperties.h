#pragma once
// org.freedesktop.DBus.Properties of the MPRIS object, answered here instead of by the bus library,
// so that a write is checked before anything converts it: a value of another D-Bus type than the
// property's is refused with InvalidArgs (the library would coerce it, or answer InternalError),
// as are writes to read-only and unknown properties. The setters then refuse values outside what
// their property takes. Reads serve the properties of the host's other adaptors.
#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QVariantMap>

namespace zanto::mpris {

class MprisService;

class MprisProperties : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // The connection describes this standard interface itself; an empty description keeps it
    // from being listed twice.
    Q_CLASSINFO("D-Bus Introspection", "")

public:
    explicit MprisProperties(MprisService* host);

public slots:
    QDBusVariant Get(const QString& interface, const QString& property);
    QVariantMap GetAll(const QString& interface);
    void Set(const QString& interface, const QString& property, const QDBusVariant& value);

private:
    struct Found {
        QObject* adaptor = nullptr;
        int index = -1;  // of the property in the adaptor's meta-object
    };
    // The adaptor serving interface (any one that has the property when interface is empty) and
    // the property in it; answers the call with an error and returns nothing when there is none.
    Found Find(const QString& interface, const QString& property);
    // The host's other adaptors; only the one serving interface when that is not empty.
    QList<QObject*> Adaptors(const QString& interface) const;
    void FailUnknownInterface(const QString& interface);

    MprisService& host_;
};

}  // namespace zanto::mpris
