/*
 * Answers Get, GetAll and Set of the Properties interface by reading the Qt meta-objects of the
 * host's other adaptors. Find turns an interface and property name into an adaptor and property
 * index, or answers the call with an error through the host. Only properties declared by the
 * adaptor classes themselves count; the ones inherited from QDBusAbstractAdaptor sit below
 * FirstProperty and are skipped. Set compares the D-Bus signature of the incoming value with the
 * property's before writing, so a setter only receives its own type.
 */
#include "zantodesk/shell/mpris/MprisProperties.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMetaProperty>

#include "zantodesk/shell/mpris/MprisService.h"

namespace zanto::mpris {

namespace {

const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// Reads the "D-Bus Interface" class info; an adaptor without it yields an empty name.
QString InterfaceOf(const QObject* adaptor) {
    const QMetaObject* mo = adaptor->metaObject();
    const int i = mo->indexOfClassInfo("D-Bus Interface");
    return i < 0 ? QString() : QString::fromLatin1(mo->classInfo(i).value());
}

// The properties an adaptor declares itself (not QObject's objectName).
int FirstProperty() { return QDBusAbstractAdaptor::staticMetaObject.propertyCount(); }

// The D-Bus signature of what a variant carries as it came off the bus.
QString SignatureOf(const QVariant& value) {
    // Compound values arrive still marshalled as QDBusArgument, which reports its own signature.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    // Qt D-Bus returns null for a type it cannot marshal, which becomes an empty string.
    const char* signature = QDBusMetaType::typeToSignature(value.metaType());
    return signature ? QString::fromLatin1(signature) : QString();
}

QString SignatureOf(const QMetaProperty& property) {
    const char* signature = QDBusMetaType::typeToSignature(property.metaType());
    return signature ? QString::fromLatin1(signature) : QString();
}

}  // namespace

MprisProperties::MprisProperties(MprisService* host) : QDBusAbstractAdaptor(host), host_(*host) {}

// Scans the host's children each time it is called, so the order in which the adaptors were
// created does not matter.
QList<QObject*> MprisProperties::Adaptors(const QString& interface) const {
    QList<QObject*> adaptors;
    for (QObject* child : parent()->children())
        if (child != this && qobject_cast<QDBusAbstractAdaptor*>(child) &&
            (interface.isEmpty() || InterfaceOf(child) == interface))
            adaptors << child;
    return adaptors;
}

MprisProperties::Found MprisProperties::Find(const QString& interface, const QString& property) {
    const QList<QObject*> adaptors = Adaptors(interface);
    // No adaptor serves that interface, so the call is answered with UnknownInterface.
    if (adaptors.isEmpty()) {
        FailUnknownInterface(interface);
        return {};
    }
    const QByteArray name = property.toUtf8();
    for (QObject* adaptor : adaptors) {
        const int index = adaptor->metaObject()->indexOfProperty(name.constData());
        // A missing property returns -1 and an inherited one such as objectName has a low index;
        // both are passed over.
        if (index >= FirstProperty()) return {adaptor, index};
    }
    // For example "no property org.mpris.MediaPlayer2.Player.Foo on this object", or just "Foo"
    // when the interface is empty.
    host_.FailCall(kUnknownProperty, QStringLiteral("no property %1%2%3 on this object")
                                         .arg(interface, interface.isEmpty() ? QString() : QStringLiteral("."), property));
    return {};
}

void MprisProperties::FailUnknownInterface(const QString& interface) {
    host_.FailCall(kUnknownInterface, QStringLiteral("no interface %1 on this object").arg(interface));
}

QDBusVariant MprisProperties::Get(const QString& interface, const QString& property) {
    const Found found = Find(interface, property);
    // The error reply has already answered the call; the empty value is not what the caller gets.
    if (!found.adaptor) return {};
    return QDBusVariant(found.adaptor->metaObject()->property(found.index).read(found.adaptor));
}

QVariantMap MprisProperties::GetAll(const QString& interface) {
    const QList<QObject*> adaptors = Adaptors(interface);
    // After the error the loop has no adaptors to visit, and an empty map is returned.
    if (adaptors.isEmpty()) FailUnknownInterface(interface);
    QVariantMap values;
    for (QObject* adaptor : adaptors) {
        const QMetaObject* mo = adaptor->metaObject();
        for (int i = FirstProperty(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            // Properties whose type has no D-Bus signature could not be sent, so they are left
            // out.
            if (p.isReadable() && !SignatureOf(p).isEmpty())
                values.insert(QString::fromLatin1(p.name()), p.read(adaptor));
        }
    }
    return values;
}

void MprisProperties::Set(const QString& interface, const QString& property, const QDBusVariant& value) {
    const Found found = Find(interface, property);
    if (!found.adaptor) return;
    const QMetaProperty p = found.adaptor->metaObject()->property(found.index);
    if (!p.isWritable()) {
        host_.FailCall(kReadOnly, QStringLiteral("%1 is read-only").arg(property));
        return;
    }
    // Every writable property is of a basic type, which arrives as itself (never marshalled), so
    // an equal signature means the variant already holds the property's type.
    const QString expected = SignatureOf(p);
    const QString given = SignatureOf(value.variant());
    // For example, writing a string to Volume fails with "Volume takes a value of type 'd', not
    // 's'".
    if (given != expected) {
        host_.FailCall(kInvalidArgs, QStringLiteral("%1 takes a value of type '%2', not '%3'")
                                         .arg(property, expected, given));
        return;
    }
    // The setter can still refuse the value, e.g. LoopStatus text that names no mode.
    p.write(found.adaptor, value.variant());
}

}  // namespace zanto::mpris
