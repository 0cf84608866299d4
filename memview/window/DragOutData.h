#pragma once
// The data of rows dragged out of a memory view: the entries for other memory views, and - only
// when a drop target asks for files, as file managers do - the files themselves, copied off the
// player into a folder of their own (DragOutFetch).
#include <QMimeData>
#include <memory>

namespace zanto::memview {

class DragOutFetch;

class DragOutData : public QMimeData {
    Q_OBJECT
public:
    explicit DragOutData(std::shared_ptr<DragOutFetch> files) : files_(std::move(files)) {}

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // A memory view took the entries: the files are not wanted.
    void DiscardFiles() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<DragOutFetch> files_;
};

}  // namespace zanto::memview
