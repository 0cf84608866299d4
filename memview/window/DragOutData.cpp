#include "memview/window/DragOutData.h"

#include <QUrl>

namespace zanto::memview {

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

QStringList DragOutData::formats() const {
    QStringList f = QMimeData::formats();
    if (fetchFiles_ && !f.contains(kUriList)) f << kUriList;
    return f;
}

bool DragOutData::hasFormat(const QString& mimeType) const {
    return (fetchFiles_ && mimeType == kUriList) || QMimeData::hasFormat(mimeType);
}

QVariant DragOutData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kUriList || !fetchFiles_) return QMimeData::retrieveData(mimeType, type);
    if (!fetched_) {
        fetched_ = true;
        for (const QString& path : fetchFiles_()) files_ << QUrl::fromLocalFile(path);
    }
    QList<QVariant> urls;
    for (const QUrl& u : files_) urls << u;
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString) {
        QByteArray text;
        for (const QUrl& u : files_) text += u.toEncoded() + "\r\n";
        return text;
    }
    return urls;
}

}  // namespace zanto::memview
