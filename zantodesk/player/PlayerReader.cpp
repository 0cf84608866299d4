/*
 * Keeps four screen-reader texts in step with the view's information area. Each Refresh copies the
 * display's title, time, play state and format texts, and lays each one over the rectangle where
 * the display paints it. It refreshes on construction, on the view's state and track signals and
 * on every paint of the view.
 */
#include "zantodesk/player/PlayerReader.h"

#include <QEvent>
#include <QStringList>

#include "common/ui/ReaderText.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/player/TimeText.h"

namespace zanto::player {
namespace {

// Setting only what differs keeps a repaint with no change from announcing the same text again.
void Put(ui::ReaderText* text, const QString& value, const QRect& box) {
    if (text->text() != value) text->setText(value);
    if (text->geometry() != box) text->setGeometry(box);
}

}  // namespace

PlayerReader::PlayerReader(CPlayerView& view)
    : QObject(&view), view_(view), title_(new ui::ReaderText(QStringLiteral("Title"), &view)),
      time_(new ui::ReaderText(QStringLiteral("Time"), &view)), state_(new ui::ReaderText(QStringLiteral("State"), &view)),
      format_(new ui::ReaderText(QStringLiteral("Format"), &view)) {
    view.installEventFilter(this);
    connect(&view, &CPlayerView::StateChanged, this, &PlayerReader::Refresh);
    connect(&view, &CPlayerView::TrackChanged, this, &PlayerReader::Refresh);
    Refresh();
}

void PlayerReader::Refresh() {
    const InfoDisplay& display = view_.Display();
    Put(title_, display.Title(), display.TitleRect());
    Put(time_, QString::fromStdString(DigitsShown(display.TimeText().toStdString())), display.DigitsRect());
    static const char* const kStates[] = {"Playing", "Stopped", "Paused"};
    Put(state_, QString::fromLatin1(kStates[view_.State()]), display.MarksRect());
    QStringList format;
    // Empty parts are left out, so no doubled or trailing spaces appear in the joined text.
    for (const QString& part : {display.TypeText(), display.BitRateText(), display.SampleRateText()}) {
        if (!part.isEmpty()) format << part;
    }
    Put(format_, format.join(QLatin1Char(' ')), display.TextsRect());
}

bool PlayerReader::eventFilter(QObject* watched, QEvent* event) {
    // The view repaints its information area whenever a part of it changes.
    if (watched == &view_ && event->type() == QEvent::Paint) Refresh();
    // Returning false lets the paint go on as usual.
    return false;
}

}  // namespace zanto::player
