#pragma once
// A text that a window paints itself (from skin pictures), given to screen readers: an invisible
// label over the painted area. Setting a new text announces it.
#include <QLabel>

namespace zanto::ui {

class ReaderText : public QLabel {
    Q_OBJECT
public:
    // name: what the text is ("Title", "Time"), the label's description.
    ReaderText(const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zanto::ui
