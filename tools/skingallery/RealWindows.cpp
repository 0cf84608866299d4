/*
 * Draws real application windows filled with sample data and saves a picture of each. Each builder
 * sets up its window's data, shows it, lets pending events run so the window is laid out and
 * painted, then hands it to Save. Save writes the grab as a plain PNG and as a pixel-doubled @2x
 * copy, and it leaves transparent every pixel outside a shaped window's mask. The playlist and CD
 * windows are parented to one main widget that RealWindows owns and never shows; the options
 * dialog and about box have no parent. Every builder returns how many pictures it failed to write,
 * and RealWindows adds them up.
 */
#include "tools/skingallery/RealWindows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "common/cd/CDDevice.h"
#include "common/cd/CDPlayerIni.h"
#include "common/cd/PrivateProfile.h"
#include "common/testing/DiscImage.h"
#include "common/ui/MxListCtrlEx.h"
#include "zantodesk/cd/CdTrackFrame.h"
#include "zantodesk/cd/CdTrackView.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/playlist/PlaylistDialogs.h"
#include "zantodesk/playlist/PlaylistFrame.h"
#include "zantodesk/playlist/PlaylistView.h"
#include "zantodesk/shell/about/AboutBox.h"
#include "zantodesk/shell/options/OptionsDialog.h"

namespace zanto::gallery {
namespace {

// Setting the pixel ratio to 1 makes the saved picture exactly the grabbed pixel size. The @2x
// copy uses FastTransformation, so every pixel becomes a hard 2x2 block. If the first file cannot
// be written, the @2x file is not attempted; either failure returns 1.
int Save(const QDir& out, QWidget* widget, const QString& name) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    if (!widget->mask().isEmpty()) {
        QImage shaped(image.size(), QImage::Format_ARGB32);
        shaped.fill(Qt::transparent);
        QPainter p(&shaped);
        const qreal scale = widget->devicePixelRatioF();
        // The mask is in widget units, so it is scaled by the pixel ratio to fit the grabbed
        // image; pixels outside it stay transparent.
        p.setClipRegion(QTransform::fromScale(scale, scale).map(widget->mask()));
        p.drawImage(0, 0, image);
        p.end();
        image = shaped;
    }
    const QImage doubled = image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (image.save(out.filePath(name + QStringLiteral(".png")), "PNG") &&
        doubled.save(out.filePath(name + QStringLiteral("@2x.png")), "PNG")) {
        return 0;
    }
    std::fprintf(stderr, "skingallery: cannot write %s.png\n", qPrintable(name));
    return 1;
}

// Answers every file request with an empty result and opens no window.
struct NoDialogs : playlist::PlaylistDialogs {
    QString OpenPlaylist(QWidget*, const QString&) override { return {}; }
    QString SavePlaylist(QWidget*, const QString&) override { return {}; }
    QStringList AddFiles(QWidget*, const QString&, const QStringList&) override { return {}; }
};

struct Silent : playlist::PlaylistMessages {
    // Answers every message with kAnswerOk and shows nothing.
    int Show(const std::string&, unsigned) override { return playlist::kAnswerOk; }
};

int Playlist(const QDir& out, QWidget* main) {
    const char* titles[] = {"Harbour Lights.mp3", "Signal Fires.mp3", "Copper Wire.wav", "Glass Cathedral (extended night mix).mp3",
                            "Northbound.mid", "Low Tide.mp3", "Still Water.mp3", "Ferryman.ra", "Lanterns.mp3", "Salt Road.mp3"};
    player::PlayQueue queue;
    // The list holds 60 entries cycling through the 10 titles. Entries 3, 7, 11 and so on (15 of
    // them) have their flags set to 0.
    for (int i = 0; i < 60; ++i) {
        queue.Add(std::string("/music/") + titles[i % 10]);
        if (i % 4 == 3) queue.SetFlags(i, 0, player::IndexKind::ByEntry);
    }
    queue.SetPosition(2, player::IndexKind::ByEntry);
    NoDialogs dialogs;
    Silent messages;
    playlist::PlaylistFrame frame(main, queue, &dialogs, &messages);
    frame.View()->UpdateRows();
    frame.View()->UpdateRows();
    frame.View()->UpdateButtons();
    frame.show();
    // Runs pending events so the frame is laid out before it is grabbed.
    QApplication::processEvents();
    return Save(out, &frame, QStringLiteral("window_playlist"));
}

int Cd(const QDir& out, QWidget* main) {
    // The temporary folder, with the disc image and track cache, is removed when this function
    // returns.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    std::vector<testkit::ImageTrack> tracks;
    // Integer arithmetic: 187 gives 75*187/10 = 1402.
    for (int seconds : {187, 281, 750, 178, 312, 213}) tracks.push_back({true, 75 * seconds / 10});
    const testkit::DiscImage image = testkit::WriteDiscImage(folder, tracks);
    // The sample's names come from the track cache, as a known disc's do.
    const std::string ini = folder + "/CDPLAYER.INI";
    qputenv("ZANTO_CDPLAYER_INI", QByteArray::fromStdString(ini));
    {
        // This block closes the device before the frame opens the same image. Names are written
        // only if the disc opens and reads; otherwise the window is shown without them.
        CCDDevice device(Clock::System(), image.cue, cd::DefaultSinkFactory(), folder + "/probe.lock");
        CDDiscInfo info;
        if (device.Open(0) == 1 && device.GetDiscInfo(info) == 1) {
            const std::string section = cd::DiscSectionName(info.discId);
            cd::WriteProfileString(ini, section, "Artist", "The Lantern Quartet");
            cd::WriteProfileString(ini, section, "Title", "Coastal Radio Sessions");
            cd::WriteProfileString(ini, section, "Numtracks", "6");
            const char* names[] = {"Low Tide", "Signal Fires", "Copper Wire", "Northbound", "Still Water", "Ferryman"};
            for (int i = 0; i < 6; ++i) cd::WriteProfileString(ini, section, cd::TrackKey(i), names[i]);
        }
    }
    cd::CdTrackFrame frame(main, cd::MakeDeviceDrive(image.cue), folder + "/tracks");
    frame.View()->Refresh();
    // The drive is read on its own thread; the window shows the disc once it answers.
    while (frame.View()->DriveBusy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    frame.View()->UpdateButtons();
    frame.View()->List()->SetItemSelected(2, true);
    frame.show();
    QApplication::processEvents();
    return Save(out, &frame, QStringLiteral("window_cd"));
}

int Options(const QDir& out) {
    shell::OptionsDialog::Services services;
    services.search = [](uint32_t* values) {
        if (values != nullptr) {
            // The search fills four slots with two ports and two empty ones, and returns the first
            // port.
            values[0] = 0x378;
            values[1] = 0x278;
            values[2] = values[3] = 0;
        }
        return 0x378u;
    };
    // Every message is answered with 1, without a window.
    services.message = [](QWidget*, const QString&, unsigned) { return 1; };
    services.virtualPlayerDefault = "/home/user/.local/share/zanto/virtual-player";
    shell::OptionsDialog dialog(nullptr, services);
    dialog.Opening();
    dialog.PortButton(0)->setChecked(true);
    dialog.ProxyEdit()->setText(QStringLiteral("proxy.example.net:8080"));
    // Resizes the dialog to fit the texts set above before it is shown and grabbed.
    dialog.adjustSize();
    dialog.show();
    QApplication::processEvents();
    return Save(out, &dialog, QStringLiteral("window_options"));
}

int About(const QDir& out) {
    shell::AboutBox box(nullptr, [](const QUrl&) {});
    box.show();
    QApplication::processEvents();
    int failures = Save(out, &box, QStringLiteral("window_about"));
    // Control-click on the mark, then the reveal, the pause and sixty rising ticks.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(250, 135), QPointF(250, 135), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QCoreApplication::sendEvent(&box, &press);
    // The loop runs 72 ticks in all: 11, then 1, then 60.
    for (int i = 0; i < 11 + 1 + 60; ++i) box.CreditsTick();
    failures += Save(out, &box, QStringLiteral("window_about_credits"));
    return failures;
}

}  // namespace

int RealWindows(const QDir& out) {
    QWidget main;
    // The result counts failed pictures, from 0 to 5, since About saves two and the others one
    // each.
    return Playlist(out, &main) + Cd(out, &main) + Options(out) + About(out);
}

}  // namespace zanto::gallery
