/*
 * Adds text/uri-list to the formats QMimeData already carries, but only when a fetch is attached.
 * Asking for that format hands over the fetch's files, waiting here until the copy has ended.
 */
#include "memview/window/DragOutData.h"

#include <QUrl>

#include "memview/window/DragOutFetch.h"

namespace zanto::memview {

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

QStringList DragOutData::formats() const {
    QStringList f = QMimeData::formats();
    if (files_ && !f.contains(kUriList)) f << kUriList;
    return f;
}

bool DragOutData::hasFormat(const QString& mimeType) const {
    return (files_ && mimeType == kUriList) || QMimeData::hasFormat(mimeType);
}

void DragOutData::DiscardFiles() const {
    if (files_) files_->Discard();
}

QVariant DragOutData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kUriList || !files_) return QMimeData::retrieveData(mimeType, type);
    QList<QUrl> files;
    for (const QString& path : files_->Await()) files << QUrl::fromLocalFile(path);
    // Text requests get the encoded URLs one per line, each ended by CR LF. Other types get a list
    // of QUrl variants, which is empty when the fetch was discarded.
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString) {
        QByteArray text;
        for (const QUrl& u : files) text += u.toEncoded() + "\r\n";
        return text;
    }
    QList<QVariant> urls;
    for (const QUrl& u : files) urls << u;
    return urls;
}

}  // namespace zanto::memview
