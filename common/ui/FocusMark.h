#pragma once
// The keyboard focus of a picture control that has no picture for it (latching buttons, sliders):
// a dotted frame inside its edge. Only Tab gives these controls the focus, so the mouse user
// never sees it.
#include <QPainter>
#include <QRect>

namespace zanto::ui {

inline void DrawFocusMark(QPainter& painter, const QRect& box) {
    painter.save();
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace zanto::ui
