#include "resources/Pictures.h"

#include <QImage>
#include <QImageReader>

// The pictures are compiled into a static library, so their registration is called explicitly.
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace zanto::resources {
namespace {

void EnsureRegistered() {
    static const bool registered = [] {
        RegisterPictures();
        return true;
    }();
    (void)registered;
}

QString Path(const char* kind, int number) { return QStringLiteral(":/zanto/%1/%2").arg(QLatin1String(kind)).arg(number); }

// Read as PNG without asking the image plug-ins: they are asked before the built-in readers, and
// asking loads every one of them (with the libraries they need) for the program's whole run.
QImage Read(const char* kind, int number) {
    QImageReader reader(Path(kind, number), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

bool LoadPicture(Picture id, QPixmap* picture, ui::SkinPalette* palette) {
    EnsureRegistered();
    QImage image = Read("bitmap", Number(id));
    if (image.isNull()) {
        return false;
    }
    if (palette != nullptr) {
        palette->entries.clear();
        for (QRgb entry : image.colorTable()) {
            palette->entries.push_back(qRgb(qRed(entry), qGreen(entry), qBlue(entry)));
        }
    }
    if (picture != nullptr) {
        *picture = QPixmap::fromImage(std::move(image));
    }
    return true;
}

QPixmap LoadPlainPicture(Picture id) {
    EnsureRegistered();
    return QPixmap::fromImage(Read("bitmap", Number(id)));
}

QPixmap LoadIcon(Icon id) {
    EnsureRegistered();
    return QPixmap::fromImage(Read("icon", Number(id)));
}

}  // namespace zanto::resources
