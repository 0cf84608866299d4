#pragma once
// What the skinned frames and views of the program share: a frame without caption or border that
// takes its skin region (dropping it while minimised), a view that paints its skin background and
// moves the frame from the black pixels of its hit mask, a list set up from a skin font, and the
// start of a drag out of a list.
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "common/ui/SkinCallbacks.h"

namespace zanto::ui {

class BitmapButton;
class KeyboardNavigation;
class MxListCtrlEx;

// A picture button of a view: its command, its skin picture (0: hidden, never shown) and its
// caption, which is its tooltip.
struct SkinButtonSpec {
    static constexpr int kHidden = 0;  // skin: the button has no picture and stays hidden
    int id;
    int skin;
    const char* caption;
};

class SkinnedFrame : public QWidget {
    Q_OBJECT
public:
    // A top-level window of parent shaped by skin region.
    SkinnedFrame(QWidget* parent, int region, SkinRgnProc regions);
    // Sizes the frame to view (placed at 0, 0) and gives it its shape.
    void Fit(QWidget* view);

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyShape();
    int region_;
    SkinRgnProc regions_;
};

class SkinnedView : public QWidget {
    Q_OBJECT
public:
    SkinnedView(QWidget* parent, int background, int hitMask, SkinBitmapProc bitmaps);
    // Takes the size of the background picture, reads the hit mask and gives the buttons their
    // pictures and places.
    void ApplyBackground();

    // A button's or menu's command.
    virtual void OnCommand(int id) { Q_UNUSED(id); }
    BitmapButton* Button(int id) const;
    KeyboardNavigation& Keyboard() const { return *keyboard_; }

protected:
    // Creates the view's buttons; a click runs OnCommand with the button's id.
    void CreateButtons(std::vector<SkinButtonSpec> specs);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int background_;
    int hitMask_;
    SkinBitmapProc bitmaps_;
    QImage mask_;
    std::vector<SkinButtonSpec> specs_;
    std::map<int, BitmapButton*> buttons_;
    KeyboardNavigation* keyboard_ = nullptr;
};

// Font n's face, colours and box for list, flat and owner-drawn, selection always shown.
void ApplySkinList(MxListCtrlEx* list, int n, SkinFontProc fonts);

// Watches a list's rows area and calls start when the left button, pressed on a row, has moved
// the drag distance; the move that starts the drag is used up.
class ListDragStarter : public QObject {
public:
    ListDragStarter(MxListCtrlEx* list, std::function<void(int pressedRow)> start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MxListCtrlEx* list_;
    // Kept apart from the list: the viewport still has events while the list is being destroyed,
    // when the list can no longer be asked for it.
    QObject* viewport_;
    std::function<void(int)> start_;
    QPoint pressAt_;
    int pressRow_ = -1;
};

}  // namespace zanto::ui
