#pragma once
// The player's information area for screen readers: the title, the time, the play state and the
// format as texts over the places where the view paints them, renewed whenever the view repaints
// or its state or item changes; a new text is announced.
#include <QObject>

namespace zanto::ui {
class ReaderText;
}

namespace zanto::player {

class CPlayerView;

class PlayerReader : public QObject {
    Q_OBJECT
public:
    explicit PlayerReader(CPlayerView& view);

    // Takes the texts from the view's display now.
    void Refresh();

    ui::ReaderText* Title() const { return title_; }
    ui::ReaderText* Time() const { return time_; }
    ui::ReaderText* State() const { return state_; }
    ui::ReaderText* Format() const { return format_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPlayerView& view_;
    ui::ReaderText* title_;
    ui::ReaderText* time_;
    ui::ReaderText* state_;
    ui::ReaderText* format_;
};

}  // namespace zanto::player
