#include "memview/window/OpenMessage.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "common/ui/SkinCallbacks.h"
#include "common/ui/TextUtil.h"

namespace zanto::memview {

namespace {

constexpr const char* kOpenMessageProperty = "zantoOpenMessage";

}  // namespace

void OpenMessage(QWidget* owner, const QString& text, unsigned type, std::function<void(int)> answer) {
    const ui::MessageBoxMakeProc make = ui::LentSkinServices().messageBoxMake;
    if (make == nullptr) {
        // A host that lends only the waiting box: shown from a turn of its own, not from the
        // middle of whatever asked.
        QTimer::singleShot(0, owner, [owner, text, type, answer = std::move(answer)] {
            const int code = ui::ShowMessage(text, owner, type);
            if (answer) answer(code);
        });
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    QDialog* box = make(utf8.constData(), owner, type);
    if (box == nullptr) {
        // Nothing to show: the answer a box with only OK gives.
        if (answer) QTimer::singleShot(0, owner, [answer = std::move(answer)] { answer(ui::kIdOk); });
        return;
    }
    box->setProperty(kOpenMessageProperty, true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    if (answer) QObject::connect(box, &QDialog::finished, owner, [answer = std::move(answer)](int code) { answer(code); });
    box->open();
}

int CloseOpenMessages(QWidget* window) {
    int count = 0;
    if (window == nullptr) return 0;
    for (QDialog* box : window->findChildren<QDialog*>()) {
        if (!box->property(kOpenMessageProperty).toBool() || !box->isVisible()) continue;
        box->done(ui::kIdCancel);
        ++count;
    }
    return count;
}

}  // namespace zanto::memview
