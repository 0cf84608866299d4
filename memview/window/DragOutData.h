#pragma once
// The data of rows dragged out of a memory view: the entries for other memory views, and - only
// when a drop target asks for files, as file managers do - the files themselves, copied from the
// player into a folder of their own the moment they are asked for.
#include <QMimeData>
#include <functional>

namespace zanto::memview {

class DragOutData : public QMimeData {
    Q_OBJECT
public:
    // fetchFiles copies the dragged entries off the player and returns their paths (empty on
    // failure); it runs at most once.
    explicit DragOutData(std::function<QStringList()> fetchFiles) : fetchFiles_(std::move(fetchFiles)) {}

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::function<QStringList()> fetchFiles_;
    mutable bool fetched_ = false;
    mutable QList<QUrl> files_;
};

}  // namespace zanto::memview
