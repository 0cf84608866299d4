/*
 * Implements the skinned frame and view, the skin-font list setup and the list drag starter. The
 * frame asks its region callback for its shape in Fit and whenever its window state changes to
 * anything but minimised. The view fetches its background and hit mask through the bitmap
 * callback, in ApplyBackground and again on each paint. CreateButtons must run before
 * ApplyBackground, which finds each spec's button by id. ListDragStarter filters a list's
 * viewport, turning a left press on a row plus a long enough move into one call of its start
 * function.
 */
#include "common/ui/SkinnedForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "common/ui/BitmapButton.h"
#include "common/ui/KeyboardNavigation.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"

namespace zanto::ui {

SkinnedFrame::SkinnedFrame(QWidget* parent, int region, SkinRgnProc regions)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), region_(region), regions_(regions) {}

void SkinnedFrame::Fit(QWidget* view) {
    // Placing the view at the origin makes the frame's size and the view's size the same area;
    // call it after the view has its size.
    view->move(0, 0);
    resize(view->size());
    ApplyShape();
}

void SkinnedFrame::ApplyShape() {
    QRegion shape;
    // With no callback, or an empty region, the mask is left as it was, so the frame keeps its
    // earlier shape or stays rectangular.
    if (regions_ != nullptr) regions_(region_, &shape);
    if (!shape.isEmpty()) setMask(shape);
}

void SkinnedFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Cleared while minimised and set again on any other state change.
    if (isMinimized()) clearMask();
    else ApplyShape();
}

SkinnedView::SkinnedView(QWidget* parent, int background, int hitMask, SkinBitmapProc bitmaps)
    : QWidget(parent), background_(background), hitMask_(hitMask), bitmaps_(bitmaps) {
    // Escape closes the window as its Close button does.
    keyboard_ = new KeyboardNavigation(this, [this] { window()->close(); });
}

void SkinnedView::ApplyBackground() {
    const QPixmap* picture = nullptr;
    const QPixmap* mask = nullptr;
    if (bitmaps_ != nullptr) {
        // Only the picture is asked for; the null palette and position outs are skipped by the
        // callback's contract.
        bitmaps_(background_, &picture, nullptr, nullptr);
        bitmaps_(hitMask_, &mask, nullptr, nullptr);
    }
    // A missing or null picture leaves the view's size unchanged.
    if (picture != nullptr && !picture->isNull()) resize(picture->size());
    // Kept as a QImage for pixel reads on each press; a missing mask keeps the previous one.
    if (mask != nullptr) mask_ = mask->toImage();
    for (const SkinButtonSpec& entry : specs_) {
        // Buttons whose spec has no picture are hidden; the rest get their picture and place from
        // ApplySkinButton.
        if (entry.skin == SkinButtonSpec::kHidden) buttons_[entry.id]->hide();
        else ApplySkinButton(buttons_[entry.id], entry.skin, bitmaps_);
    }
}

void SkinnedView::CreateButtons(std::vector<SkinButtonSpec> specs) {
    specs_ = std::move(specs);
    for (const SkinButtonSpec& entry : specs_) {
        auto* button = new BitmapButton(this);
        button->SetKeyboardFocusOnly();
        button->setToolTip(QString::fromLatin1(entry.caption));
        // The caption serves as tooltip and accessible name alike, so a reader names the button
        // the same either way.
        button->setAccessibleName(QString::fromLatin1(entry.caption));
        const int id = entry.id;
        // The id is captured by value, so each button reports its own command. A repeated id
        // replaces the earlier button in buttons_, while both stay connected.
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        buttons_[id] = button;
    }
}

BitmapButton* SkinnedView::Button(int id) const {
    const auto it = buttons_.find(id);
    // Null for an id that CreateButtons never made.
    return it == buttons_.end() ? nullptr : it->second;
}

void SkinnedView::paintEvent(QPaintEvent*) {
    const QPixmap* picture = nullptr;
    // The picture is fetched at paint time; without a callback or picture nothing is drawn.
    if (bitmaps_ != nullptr) bitmaps_(background_, &picture, nullptr, nullptr);
    if (picture == nullptr) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *picture);
}

void SkinnedView::mousePressEvent(QMouseEvent* event) {
    // A left press that DragFromHitMask takes moves the window and goes no further; any other
    // press reaches QWidget as usual.
    if (event->button() == Qt::LeftButton && DragFromHitMask(window(), mask_, event->position().toPoint())) return;
    QWidget::mousePressEvent(event);
}

void ApplySkinList(MxListCtrlEx* list, int n, SkinFontProc fonts) {
    list->InitExtras();
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->SetOwnerDraw(true);
    list->SetShowSelectionAlways(true);
    // Without a font service the list keeps its styling but its font, colours and geometry stay as
    // they were.
    if (fonts == nullptr) return;
    const QFont* font = nullptr;
    QRgb text = 0;
    QRgb back = 0;
    uint32_t box[2] = {0, 0};
    fonts(n, &font, &text, &back, box);
    if (font != nullptr) list->setFont(*font);
    list->SetTextColour(QColor(text));
    list->SetTextBackColour(QColor(back));
    list->SetBackColour(QColor(back));
    // The box words pack two 16-bit halves: box[0] = 0x00C8000A and box[1] = 0x0064001E give x 10,
    // width 200, y 30, height 100.
    list->setGeometry(int(box[0] & 0xFFFF), int(box[1] & 0xFFFF), int(box[0] >> 16), int(box[1] >> 16));
}

ListDragStarter::ListDragStarter(MxListCtrlEx* list, std::function<void(int)> start)
    : QObject(list), list_(list), viewport_(list->viewport()), start_(std::move(start)) {
    viewport_->installEventFilter(this);
}

bool ListDragStarter::eventFilter(QObject* watched, QEvent* event) {
    // Only viewport events are looked at, and none but the drag-starting move is consumed.
    if (watched != viewport_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        pressAt_ = e->position().toPoint();
        const int row = list_->HitTestEx(pressAt_, MxListCtrlEx::kBounds);
        // A press with another button, or on a hit at or past ItemCount, leaves pressRow_ at -1,
        // which the move branch ignores.
        pressRow_ = e->button() == Qt::LeftButton && row < list_->ItemCount() ? row : -1;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A release before the drag distance is reached cancels the drag.
        pressRow_ = -1;
    } else if (event->type() == QEvent::MouseMove && pressRow_ >= 0) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The left button must still be held. Pressed at (5, 5) and moved to (9, 8), the distance
        // is 4 + 3 = 7, below a drag distance of 10, so nothing starts yet.
        if ((e->buttons() & Qt::LeftButton) != 0 &&
            (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = pressRow_;
            // Reset before start runs, so events arriving while start is still running cannot
            // start a second drag.
            pressRow_ = -1;
            start_(row);
            // The move is eaten so the list does not also act on it.
            return true;
        }
    }
    return false;
}

}  // namespace zanto::ui
