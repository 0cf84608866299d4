#include "common/ui/ReaderText.h"

namespace zanto::ui {

ReaderText::ReaderText(const QString& name, QWidget* parent) : QLabel(parent) {
    setAccessibleDescription(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

// The window draws the text from its pictures; the label only carries it.
void ReaderText::paintEvent(QPaintEvent*) {}

}  // namespace zanto::ui
