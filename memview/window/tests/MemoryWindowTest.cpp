// The memory window on a virtual player: opening and finding frames, the first read, rows and
// their texts, the commands with their questions, closing.
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <functional>
#include <cstring>

#include "common/ui/BitmapButton.h"
#include "memview/link/device/StringTable.h"
#include "memview/window/MemoryRows.h"
#include "memview/window/TransferDialog.h"
#include "memview/window/tests/MemViewFixture.h"
#include "resources/Pictures.h"

namespace zanto::memview::testing {
namespace {

using ui::kIdNo;
using ui::kIdYes;

// The frame is found by its memory bits. 7 and 11 differ only in the values 4 and 8, so both find
// this frame, while 1 names another set of memories and opens a new frame.
TEST_F(MemViewTest, OpeningWithTheSameMemoryBitsFindsTheSameFrame) {
    CMediaMemoryFrm* frame = Open(7);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Views().size(), 2u);
    EXPECT_EQ(frame->Views()[0]->Type(), MemoryType::Card);  // the card view comes first
    EXPECT_EQ(frame->ActiveView()->Type(), MemoryType::Internal);
    // Opening 7 again restores the minimised frame. Opening 11, which adds the value 8, minimises
    // it again, as a command from another program does.
    frame->showMinimized();
    EXPECT_EQ(Open(7), frame);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(Open(11), frame);  // bits 2 and 3 take no part
    EXPECT_TRUE(frame->isMinimized());
    CMediaMemoryFrm* internalOnly = Open(1);
    EXPECT_NE(internalOnly, frame);
    ASSERT_EQ(internalOnly->Views().size(), 1u);
    // Once deleted, the frame is no longer found: 7 opens a new frame, which is not the
    // internal-only one either.
    delete frame;
    CMediaMemoryFrm* again = Open(7);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, internalOnly);
    EXPECT_EQ(OpenMediaWindow(&main_, 4), nullptr);  // no memory named
}

// Another program's command opens the window minimised; while a person answers a dialog of the
// window (Open's file dialog, a question) the window stays, or the dialog would vanish with it and,
// being modal, keep every other window of the program from the person.
TEST_F(MemViewTest, ACommandLeavesAWindowWithAnOpenDialogAsItIs) {
    // A modal dialog is open over the active view. 11 still finds the frame but leaves it
    // unminimised while the dialog is visible.
    CMediaMemoryFrm* frame = Open(7);
    frame->show();
    auto* dialog = new QDialog(frame->ActiveView());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    EXPECT_EQ(Open(11), frame);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(dialog->isVisible());
    // The dialog deletes itself when closed; processing events lets it go before 11 is tried
    // again, and this time 11 minimises the frame.
    dialog->close();
    QApplication::processEvents();
    EXPECT_EQ(Open(11), frame);
    EXPECT_TRUE(frame->isMinimized());
}

TEST_F(MemViewTest, FirstReadAfterOpeningShowsRowsAndSizeLines) {
    // The read bit makes the frame read both memories from a timer after opening, so nothing is
    // loaded at once; the pump waits for both reads.
    PutOnPlayer(MemoryType::Internal, {Mp3("one.mp3", 40000), Mp3("two.mp3", 70000)});
    CMediaMemoryFrm* frame = Open(7);
    CMediaMemoryView* internal = frame->ViewOf(MemoryType::Internal);
    EXPECT_FALSE(internal->Loaded());  // nothing read before the timer
    ASSERT_TRUE(Pump([&] { return internal->Loaded() && frame->ViewOf(MemoryType::Card)->Loaded(); }));
    EXPECT_EQ(frame->ReportBits() & 3, 3u);
    ASSERT_EQ(RowNames(internal), (std::vector<std::string>{"one.mp3", "two.mp3"}));
    // Row labels are numbered as NumberedName numbers them, so row 1 shows ' 2. '. Column 1 holds
    // the byte size and column 3 the property text read from the file.
    EXPECT_EQ(internal->List()->DisplayedLabel(1).left(9), QStringLiteral(" 2. two.m"));
    EXPECT_EQ(internal->List()->ItemText(0, 1), QStringLiteral("40000"));
    EXPECT_EQ(internal->List()->ItemText(0, 3).toStdString(), "00:02 128Kbps 44.1KHz");
    EXPECT_EQ(internal->List()->ItemImage(0), kIconStoredPlay);
    // The internal memory's total line equals TotalSizeText(1536), and a good read shows no box.
    EXPECT_EQ(internal->TotalText(), QStringLiteral(" Total Size: 49152KB"));
    EXPECT_TRUE(internal->RemainText().startsWith(QStringLiteral(" Remain Size: ")));
    EXPECT_TRUE(Boxes::Get().texts.empty());

    // Opened without the read bit the lists stay empty until Refresh.
    CMediaMemoryFrm* quiet = Open(1);
    // A 300 ms pump whose condition never holds gives any first-read timer time to fire. The view
    // must still be unloaded, with Open disabled and only Refresh enabled.
    QApplication::processEvents();
    CMediaMemoryView* view = quiet->Views()[0];
    Pump([] { return false; }, 300);
    EXPECT_FALSE(view->Loaded());
    EXPECT_FALSE(view->Button(kCmdOpen)->isEnabled());
    EXPECT_TRUE(view->Button(kCmdRefresh)->isEnabled());
    EXPECT_TRUE(Read(view));
    EXPECT_EQ(view->List()->ItemCount(), 2);
}

TEST_F(MemViewTest, SizesStayClearOfTheScrollBar) {
    std::vector<std::string> files;
    // Sizes run from 1000000 to 1000011 bytes, so the widest size text is '1000011'; twelve rows
    // make the list scroll.
    for (int i = 0; i < 12; ++i) files.push_back(Mp3("song" + std::to_string(i) + ".mp3", 1000000 + size_t(i)));
    PutOnPlayer(MemoryType::Internal, files);
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    for (int rows : {12, 3}) {
        SCOPED_TRACE(rows);
        // The second pass deletes rows 3 to 11 from the loaded image, which leaves three rows, and
        // the scroll bar must then be hidden.
        if (rows == 3) {
            for (int r = 3; r < 12; ++r) view->List()->SetItemSelected(r, true);
            view->DeleteEntries(view->SelectedIds());
        }
        ui::MxListCtrlEx* list = view->List();
        // The bar shows once the list has laid out its rows.
        EXPECT_TRUE(Pump([&] { return list->verticalScrollBar()->isVisible() == (rows == 12); }, 2000));
        // The Size column's right edge must lie inside the viewport and at most one pixel short of
        // it, with the bar shown or hidden. The column must be wide enough for '1000011' plus 12
        // pixels.
        const int sizeRight = list->header()->sectionViewportPosition(1) + list->header()->sectionSize(1);
        EXPECT_LE(sizeRight, list->viewport()->width());
        EXPECT_GE(sizeRight, list->viewport()->width() - 1);  // no room wasted either
        EXPECT_GE(list->header()->sectionSize(1), QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("1000011")) + 12);
    }
}

// Refresh reads the player on a thread of its own: the window goes on while the link is slow, and
// shows the result when it arrives.
// A Date or Property cell too narrow for its text, or cut by the rows area's right edge, ends
// in "..." rather than mid-letter.
TEST_F(MemViewTest, NarrowDateAndPropertyCellsEndInAnEllipsis) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    ui::MxListCtrlEx* list = view->List();
    ASSERT_EQ(list->ItemCount(), 1);
    constexpr int kDate = 2, kProperty = 3;
    const QFontMetrics metrics(list->font());
    for (int c : {kDate, kProperty}) {
        SCOPED_TRACE(c);
        const QString full = list->ItemText(0, c);
        ASSERT_GT(metrics.horizontalAdvance(full), 30) << full.toStdString();
        // Each column is set 12 pixels wider than its full text, then to half the text's width
        // plus 12. The first shows the whole text. The second shows a prefix ending in '...' that
        // still leaves 12 pixels spare. The column is then reset to 100.
        list->header()->resizeSection(c, metrics.horizontalAdvance(full) + 12);
        EXPECT_EQ(list->DisplayedCell(0, c), full) << "a cell wide enough shows the whole text";
        list->header()->resizeSection(c, metrics.horizontalAdvance(full) / 2 + 12);
        const QString shown = list->DisplayedCell(0, c);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("..."))) << shown.toStdString();
        EXPECT_TRUE(full.startsWith(shown.chopped(3))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown) + 12, list->header()->sectionSize(c));
        list->header()->resizeSection(c, 100);
    }
    // The Property column starting 40 pixels before the rows area's right edge, and running past it.
    list->header()->resizeSection(0, 60);
    list->header()->resizeSection(1, 50);
    list->header()->resizeSection(kDate, list->viewport()->width() - 40 - list->header()->sectionViewportPosition(kDate));
    const int propertyLeft = list->header()->sectionViewportPosition(kProperty);
    ASSERT_EQ(propertyLeft, list->viewport()->width() - 40);
    // The Property column runs 200 pixels past the edge. Its text plus 12 needs more than the 40
    // visible pixels, so the shown text must end in '...' and fit before the edge with 6 pixels
    // left over.
    list->header()->resizeSection(kProperty, list->viewport()->width() - propertyLeft + 200);
    const QString cut = list->DisplayedCell(0, kProperty);
    ASSERT_GT(metrics.horizontalAdvance(list->ItemText(0, kProperty)) + 12, 40);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
    EXPECT_LE(propertyLeft + metrics.horizontalAdvance(cut) + 6, list->viewport()->width())
        << cut.toStdString() << " from " << propertyLeft << " in " << list->viewport()->width();
}

// The texts of the transfer boxes keep clear of what the picture and the bar draw: the download
// box's file line (and the upload box's folder line) ends before the chip picture, the initialize box's bar lies below its text.
TEST_F(MemViewTest, TransferBoxTextsStayClearOfTheChipPictureAndTheBar) {
    // The chip picture: the bright green strokes of a box's background, at its right.
    auto chipOf = [](const TransferDialogLook& look) {
        // A pixel counts as chip when green is at least 0x80 and red and blue each stay below half
        // the green plus 0x20. (0x40, 0xC0, 0x40) counts, since 0x40 < 0x60 + 0x20. The chip
        // rectangle is the union of all such pixels.
        const QImage background = resources::LoadPlainPicture(look.background).toImage();
        QRect chip;
        for (int y = 0; y < background.height(); ++y)
            for (int x = 0; x < background.width(); ++x) {
                const QColor c = background.pixelColor(x, y);
                if (c.green() >= 0x80 && c.red() < c.green() / 2 + 0x20 && c.blue() < c.green() / 2 + 0x20)
                    chip |= QRect(x, y, 1, 1);
            }
        EXPECT_GT(chip.left(), background.width() / 2) << "the chip stands at the right";
        return chip;
    };

    // Both ways the box shows the chip, at the right of its file and folder lines.
    for (const TransferDialogLook& look : {kDownloadLook, kUploadLook}) {
        SCOPED_TRACE(look.folderLine ? "upload" : "download");
        // A 204-character name is shown, and for the upload look also as a folder line. The pump
        // waits until the file text is set and a folder text exists exactly when the look has a
        // folder line.
        TransferDialog box(&main_, look, false);
        const QRect chip = chipOf(look);
        ASSERT_FALSE(chip.isEmpty());
        const std::string longName = std::string(200, 'W') + ".mp3";
        box.Ui().ShowFile(longName, "(1/1)");
        if (look.folderLine) box.Ui().ShowFolder("/" + longName);
        ASSERT_TRUE(Pump([&] { return !box.FileText().isEmpty() && box.FolderText().isEmpty() != look.folderLine; }));
        int lines = 0;
        // Only labels showing the file or folder text are checked. Each must be elided with '...',
        // fit its own width and miss the chip, and the count proves that every expected line was
        // found.
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text().isEmpty() || (label->text() != box.FileText() && label->text() != box.FolderText())) continue;
            ++lines;
            EXPECT_TRUE(label->text().contains(QStringLiteral("..."))) << label->text().toStdString();
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
            EXPECT_FALSE(label->geometry().intersects(chip))
                << label->text().toStdString() << ": line ends at " << label->geometry().right() << ", chip from "
                << chip.left();
        }
        EXPECT_EQ(lines, look.folderLine ? 2 : 1);
    }

    TransferDialog initialize(&main_, kInitializeLook, false);
    const QString wait = QStringLiteral("Initializing Zanto KP50.\nPlease wait...");
    initialize.Ui().ShowStatus(wait.toStdString());
    ASSERT_TRUE(Pump([&] { return initialize.StatusText() == wait; }));
    QLabel* status = nullptr;
    for (QLabel* label : initialize.findChildren<QLabel*>())
        if (label->text() == wait) status = label;
    ASSERT_NE(status, nullptr);
    // The two-line status text's rectangle is computed with the label's alignment, then moved into
    // dialog coordinates by the label's position.
    const QRect text = QFontMetrics(status->font())
                           .boundingRect(status->rect(), int(status->alignment()), wait)
                           .translated(status->pos());
    auto* bar = initialize.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // The text must fit its label. The bar must miss both the text and the label and lie inside
    // the dialog, and the text must miss this look's chip.
    EXPECT_TRUE(status->geometry().contains(text)) << "the two lines fit their label";
    EXPECT_FALSE(bar->geometry().intersects(text)) << "bar top " << bar->geometry().top() << " text bottom "
                                                   << text.bottom();
    EXPECT_FALSE(bar->geometry().intersects(status->geometry()));
    EXPECT_TRUE(initialize.rect().contains(bar->geometry()));
    EXPECT_FALSE(text.intersects(chipOf(kInitializeLook)));
}

TEST_F(MemViewTest, RefreshReadsThePlayerWhileTheWindowGoesOn) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(1);
    CMediaMemoryView* view = frame->Views()[0];
    // With a speed limit, the player's pacing calls Sleep on the device thread, and the held clock
    // blocks it there until Release. The window thread is never held.
    player_->SetSpeedLimit(2'000'000);  // the pacing sleeps, where the clock holds the read
    clock_.Hold();
    view->OnCommand(kCmdRefresh);
    EXPECT_TRUE(view->Busy());
    EXPECT_FALSE(view->Loaded());
    // A 1 ms timer reaching three ticks shows that the event loop keeps running while the read is
    // held.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    EXPECT_TRUE(Pump([&] { return ticks >= 3; }, 2000));  // the event loop runs meanwhile
    EXPECT_TRUE(view->Busy());
    EXPECT_EQ(CloseAllMediaWindows(), 0);  // nor does the program end under a running read
    clock_.Release();
    ASSERT_TRUE(Pump([&] { return !view->Busy(); }));
    EXPECT_TRUE(view->Loaded());
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

TEST_F(MemViewTest, AFailedReadBlanksTheViewAndSaysWhy) {
    // DisconnectAfter(0) drops the link at once, so the read fails. The view is blanked, with its
    // remain line a single space, and exactly one box shows the text of LastError.
    player_->DisconnectAfter(0);
    CMediaMemoryFrm* frame = Open(3);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    EXPECT_FALSE(Read(view));
    EXPECT_FALSE(view->Loaded());
    EXPECT_EQ(view->RemainText(), QStringLiteral(" "));
    ASSERT_EQ(Boxes::Get().texts.size(), 1u);
    EXPECT_EQ(Boxes::Get().texts[0], DeviceErrorText(view->LastError()));
    EXPECT_NE(view->LastError(), DeviceError::None);
}

TEST_F(MemViewTest, DropAddsWaitingRowsAndDownloadWritesThem) {
    CMediaMemoryFrm* frame = Open(1);
    CMediaMemoryView* view = frame->Views()[0];
    ASSERT_TRUE(Read(view));
    // The missing file in the middle is left out without any box. Only a and b become waiting
    // rows, the last added row is selected and the image is marked changed.
    view->Queues().localPaths = {Mp3("a.mp3", 40000), dir_.Path() + "/missing.mp3", Mp3("b.mp3", 33000, 2)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    ASSERT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(view->List()->ItemImage(0), kIconWaiting);
    EXPECT_TRUE(view->List()->IsItemSelected(1));
    EXPECT_TRUE(view->Device().ImageChanged());
    view->UpdateButtons();
    EXPECT_TRUE(view->Button(kCmdDownload)->isEnabled());

    // Download writes the waiting rows, after which row 1 shows the stored play icon.
    EXPECT_EQ(DownloadNow(view), DeviceError::None);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(view->List()->ItemImage(1), kIconStoredPlay);
    EXPECT_FALSE(view->Busy());
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(MemViewTest, QuickModeDownloadsRightAfterTheDrop) {
    settings::WriteQuick(true);
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    view->Queues().localPaths = {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000), Mp3("c.mp3", 9000)};
    // In quick mode the drop itself starts the download. The pump waits until the view is idle and
    // its image no longer differs from the player.
    view->DropProcessing(-1);
    ASSERT_TRUE(Pump([&] { return !view->Busy() && !view->Device().ImageChanged(); }));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_FALSE(view->Device().ImageChanged());
}

TEST_F(MemViewTest, DroppedPlaylistsAreTakenApartNestedOnesToo) {
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    const std::string a = Mp3("a.mp3", 9000), b = Mp3("b.mp3", 9000);
    // inner.m3u holds b and a comment line. outer.M3U has an upper-case extension and CRLF line
    // ends, and holds a, the inner list and a file that does not exist; only a and b come out as
    // rows.
    std::ofstream(dir_.Path() + "/inner.m3u") << b << "\n# a comment\n";
    std::ofstream(dir_.Path() + "/outer.M3U") << a << "\r\n" << dir_.Path() << "/inner.m3u\r\n" << dir_.Path() << "/gone.mp3\r\n";
    view->Queues().localPaths = {dir_.Path() + "/outer.M3U"};
    view->DropProcessing(-1);
    ASSERT_TRUE(Settle());  // the lists are read behind the address-list box
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(MemViewTest, NameCheckAsksAndNoKeepsBoth) {
    PutOnPlayer(MemoryType::Internal, {Mp3("Song.mp3", 40000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // The stored Song.mp3 and the new song.MP3 differ only in case, so the overwrite question
    // comes up. No keeps Song.mp3 and drops song.MP3, while other.mp3 is still added.
    Boxes::Get().answers = {kIdNo};
    view->Queues().localPaths = {Mp3("song.MP3", 30000), Mp3("other.mp3", 30000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Boxes::Get().Saw("File 'song.MP3' already exist.\nOverwrite it?"));
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"Song.mp3", "other.mp3"}));
    // Yes on the second try puts song.MP3 in the first row, in place of Song.mp3.
    Boxes::Get().answers = {kIdYes};
    view->Queues().localPaths = {dir_.Path() + "/song.MP3"};
    ASSERT_TRUE(view->ProcessAdditions(0));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"song.MP3", "other.mp3"}));
}

TEST_F(MemViewTest, DeleteAsksAndWritesOnlyForStoredEntries) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 40000), Mp3("b.mp3", 40000), Mp3("c.mp3", 40000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    view->List()->SetItemSelected(1, true);
    Boxes::Get().answers = {kIdNo};
    view->OnCommand(kCmdDelete);
    EXPECT_TRUE(Boxes::Get().Saw(MemviewString(19)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->List()->ItemCount(), 3);

    // The answer script is empty, so Boxes::Make answers Yes on a later turn of the event loop.
    view->OnCommand(kCmdDelete);  // Yes this time
    EXPECT_EQ(view->List()->ItemCount(), 3);  // the question is open, nothing waits for it
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    // The rows are renumbered after the delete, so c.mp3 now shows ' 2. '.
    EXPECT_EQ(view->List()->DisplayedLabel(1).left(6), QStringLiteral(" 2. c."));

    // Waiting entries go without a write to the player.
    settings::WriteWarning(false);
    view->Queues().localPaths = {Mp3("new.mp3", 20000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    view->List()->clearSelection();
    view->List()->SetItemSelected(2, true);
    // The register-write count is unchanged across the delete: the waiting row existed only in the
    // loaded image, so the player was not touched.
    const uint64_t writes = player_->RegisterWrites();
    view->OnCommand(kCmdDelete);
    EXPECT_EQ(player_->RegisterWrites(), writes);
    EXPECT_EQ(view->List()->ItemCount(), 2);
}

TEST_F(MemViewTest, AnotherWriterMeanwhileStopsTheWriteWithViewMismatch) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // The player changes after the read, so the loaded image no longer matches it. The delete
    // stops with ViewMismatch, writes nothing and shows a box; a new read then shows both files.
    PutOnPlayer(MemoryType::Internal, {Mp3("b.mp3", 9000)});  // another program wrote the player
    settings::WriteWarning(false);
    view->List()->SetItemSelected(0, true);
    view->OnCommand(kCmdDelete);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->LastError(), DeviceError::ViewMismatch);
    EXPECT_TRUE(Boxes::Get().Saw(MemviewString(1015)));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_TRUE(Read(view));
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

TEST_F(MemViewTest, MoveUpAndDownFollowTheSelection) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000), Mp3("c.mp3", 9000), Mp3("d.mp3", 9000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    auto select = [&](std::initializer_list<int> rows) {
        view->List()->clearSelection();
        for (int r : rows) view->List()->SetItemSelected(r, true);
    };
    select({0, 1});
    // Rows 0 and 1 are already at the top, so Move Up changes nothing. Rows 1 and 2 then move up
    // together, a drops below them and the selection follows the moved rows.
    view->MoveUp();
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    select({1, 2});
    view->MoveUp();
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"b.mp3", "c.mp3", "a.mp3", "d.mp3"}));
    EXPECT_TRUE(view->List()->IsItemSelected(0));
    EXPECT_TRUE(view->List()->IsItemSelected(1));
    EXPECT_FALSE(view->List()->IsItemSelected(2));
    select({0});
    // Moving b down from row 0 swaps it with c, and the selection goes with it to row 1.
    view->MoveDown();
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"c.mp3", "b.mp3", "a.mp3", "d.mp3"}));
    EXPECT_TRUE(view->List()->IsItemSelected(1));
    // Moves stay in the loaded image until Download.
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    EXPECT_EQ(DownloadNow(view), DeviceError::None);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"c.mp3", "b.mp3", "a.mp3", "d.mp3"}));
}

TEST_F(MemViewTest, RenameTrimsAndWritesStoredEntriesAtOnce) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // A name of blanks alone is ignored and the row keeps its name. A padded name is trimmed and,
    // the entry being stored, written to the player on the device thread, which Settle waits for.
    view->Rename(0, QStringLiteral("   "));
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3"}));
    view->Rename(0, QStringLiteral("  Better Name.mp3 "));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"Better Name.mp3"}));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"Better Name.mp3"}));
}

TEST_F(MemViewTest, InitializeAsksAndEmptiesTheMemory) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // No gives Unchanged after the question. The second call has an empty script and is answered
    // Yes, so the memory is emptied and the view reloads with no rows.
    Boxes::Get().answers = {kIdNo};
    EXPECT_EQ(InitializeNow(view), InitializeResult::Unchanged);
    EXPECT_TRUE(Boxes::Get().Saw(MemviewString(5)));
    EXPECT_EQ(PlayerNames(MemoryType::Internal).size(), 1u);
    EXPECT_EQ(InitializeNow(view), InitializeResult::Done);
    EXPECT_TRUE(view->Loaded());
    EXPECT_EQ(view->List()->ItemCount(), 0);
    EXPECT_TRUE(PlayerNames(MemoryType::Internal).empty());
}

// The Initialize command's confirmation opens without waiting; the answer goes on from there.
TEST_F(MemViewTest, InitializeCommandAsksWithoutWaiting) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // holdOpen keeps each question up, so the test can check that the view is idle and the player
    // untouched while it waits. It then answers the question itself, No first and Yes second.
    Boxes::Get().holdOpen = true;
    for (int answer : {kIdNo, kIdYes}) {
        view->OnCommand(kCmdInitialize);
        ASSERT_TRUE(Pump([] { return Boxes::Get().open == 1; }));  // the question is up
        EXPECT_FALSE(view->Busy());                                // and nothing waits for it
        EXPECT_EQ(PlayerNames(MemoryType::Internal).size(), 1u);
        ASSERT_TRUE(AnswerOpenBox(view, answer));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(PlayerNames(MemoryType::Internal).size(), answer == kIdYes ? 0u : 1u);
    }
    EXPECT_EQ(Boxes::Get().texts, (std::vector<std::string>{MemviewString(5), MemviewString(5)}));
    EXPECT_TRUE(view->Loaded());
}

TEST_F(MemViewTest, CancelStopsAScanInitializeAndWritesNothing) {
    // An erased memory (no directory, nor a copy of one) is initialized with a scan for bad blocks.
    for (uint16_t block = 0; block < 1536; ++block)
        for (size_t page = 0; page < kPagesPerBlock; ++page)
            std::memset(player_->BlockPage(MemoryType::Internal, block, page), 0xFF, kPageRawSize);
    CMediaMemoryView* view = Open(1)->Views()[0];
    std::vector<uint64_t> changes;
    player_->SetSpeedLimit(2'000'000);
    QTimer poll;
    // The poll waits for the transfer box, then starts logging flash changes and cancels. The
    // result must be Failed with Cancelled, no logged change and still no directory, with only the
    // question text shown.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The memory's format is read on the device thread first; the scan starts behind its box.
        if (TransferDialog::Running() == nullptr) return;
        player_->LogFlashChanges(&changes);
        TransferDialog::Running()->Cancel();
        poll.stop();
    });
    poll.start(1);
    EXPECT_EQ(InitializeNow(view), InitializeResult::Failed);
    player_->LogFlashChanges(nullptr);
    EXPECT_EQ(view->LastError(), DeviceError::Cancelled);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(NewDevice(MemoryType::Internal)->Refresh());  // still no directory
    EXPECT_FALSE(view->Loaded());
    EXPECT_EQ(Boxes::Get().texts, std::vector<std::string>{MemviewString(5)});  // a cancel says nothing
}

TEST_F(MemViewTest, UploadCopiesSelectedFilesWithoutClobbering) {
    const std::string a = Mp3("a.mp3", 40000);
    PutOnPlayer(MemoryType::Internal, {a});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    const std::string out = dir_.Path() + "/out";
    std::filesystem::create_directories(out);
    // A four-byte file already holds the name a.mp3. The upload writes a(1).mp3 with all 40000
    // bytes and leaves the existing file at its four bytes.
    std::ofstream(out + "/a.mp3") << "mine";
    view->List()->SetItemSelected(0, true);
    UploadNow(view, out);
    EXPECT_EQ(std::filesystem::file_size(out + "/a(1).mp3"), 40000u);
    EXPECT_EQ(std::filesystem::file_size(out + "/a.mp3"), 4u);
}

TEST_F(MemViewTest, CloseAsksOnlyWhenSomethingChanged) {
    CMediaMemoryFrm* frame = Open(1);
    QPointer<CMediaMemoryFrm> alive(frame);
    CMediaMemoryView* view = frame->Views()[0];
    ASSERT_TRUE(Read(view));
    // The waiting row changes the image, so Close asks; No keeps the frame, as the QPointer shows.
    // The second Close is answered Yes by default, and the frame is deleted.
    view->Queues().localPaths = {Mp3("a.mp3", 9000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    Boxes::Get().answers = {kIdNo};
    view->OnCommand(kCmdClose);
    EXPECT_TRUE(Boxes::Get().Saw(MemviewString(16)));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(alive);
    view->OnCommand(kCmdClose);
    Pump([&] { return alive.isNull(); }, 2000);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(MemViewTest, CancelDuringADownloadKeepsTheFilesCompletedBefore) {
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // b.mp3 is 2000000 bytes and the speed limit makes its transfer last. That gives the poll time
    // to see its name in the box and cancel. a.mp3 stays written, b.mp3 and c.mp3 are not, and no
    // box appears.
    view->Queues().localPaths = {Mp3("a.mp3", 40000), Mp3("b.mp3", 2000000, 2), Mp3("c.mp3", 40000, 3)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    // Cancel once the second file is under way.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = TransferDialog::Running(); box && box->FileText().startsWith(QStringLiteral("b.mp3"))) {
            box->Cancel();
            poll.stop();
        }
    });
    poll.start(1);
    player_->SetSpeedLimit(4'000'000);
    EXPECT_EQ(DownloadNow(view), DeviceError::Cancelled);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3"}));
    EXPECT_TRUE(Boxes::Get().texts.empty());  // a cancel says nothing
    EXPECT_TRUE(view->Loaded());
}

TEST_F(MemViewTest, APulledCableDuringADownloadSaysSoAndLosesNothing) {
    PutOnPlayer(MemoryType::Internal, {Mp3("kept.mp3", 40000)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    view->Queues().localPaths = {Mp3("big.mp3", 1000000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    // The player drops the link during big.mp3's download, and the failure is shown in a box.
    // After reconnecting, the player still lists only kept.mp3.
    player_->DisconnectAfter(400000);
    const DeviceError e = DownloadNow(view);
    EXPECT_NE(e, DeviceError::None);
    EXPECT_FALSE(Boxes::Get().texts.empty());
    player_->Reconnect();
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"kept.mp3"}));
}

// The program ends (SIGTERM, logout) while a box of a minimised memory window waits for a person:
// closing all windows closes the box as its Cancel would, and the player keeps what it held.
TEST_F(MemViewTest, CloseAllClosesOpenBoxesAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(CMediaMemoryView*)> openBox;
        std::string text;
    };
    // Each case opens one box, which holdOpen keeps up. The first case reconnects before the close
    // so that the player can be read afterwards.
    const Case cases[] = {
        {"the error of a failed Refresh", [&](CMediaMemoryView* view) {
             player_->DisconnectAfter(0);
             EXPECT_FALSE(Read(view));
             player_->Reconnect();
         }, DeviceErrorText(DeviceError::NotConnected)},
        {"the delete question", [&](CMediaMemoryView* view) {
             ASSERT_TRUE(Read(view));
             view->List()->SetItemSelected(0, true);
             view->OnCommand(kCmdDelete);
         }, MemviewString(19)},
    };
    PutOnPlayer(MemoryType::Internal, {Mp3("kept.mp3", 40000)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is reset for each case, and the frame is opened with the value 8 added, so
        // it opens minimised.
        Boxes::Get() = Boxes();
        Boxes::Get().holdOpen = true;
        CMediaMemoryFrm* frame = Open(1 | 8);
        QPointer<CMediaMemoryFrm> alive(frame);
        c.openBox(frame->Views()[0]);
        ASSERT_EQ(Boxes::Get().texts, std::vector<std::string>{c.text});
        ASSERT_EQ(Boxes::Get().open, 1);
        // CloseAllMediaWindows returns 1 here. The pump then waits until both the frame and its
        // box are gone, and the player still holds only kept.mp3.
        EXPECT_EQ(CloseAllMediaWindows(), 1);
        ASSERT_TRUE(Pump([&] { return alive.isNull() && Boxes::Get().open == 0; }, 5000));
        EXPECT_EQ(PlayerNames(MemoryType::Internal), std::vector<std::string>{"kept.mp3"});
    }
}

TEST_F(MemViewTest, CloseAllWaitsForABusyViewAndCancelsIt) {
    CMediaMemoryFrm* frame = Open(1);
    QPointer<CMediaMemoryFrm> alive(frame);
    CMediaMemoryView* view = frame->Views()[0];
    ASSERT_TRUE(Read(view));
    view->Queues().localPaths = {Mp3("big.mp3", 3000000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    player_->SetSpeedLimit(2'000'000);  // the pacing sleeps, where the clock holds the transfer
    clock_.Hold();
    int first = -1;
    QTimer poll;
    // Once the transfer box is up, CloseAllMediaWindows returns 0 because the view is busy, yet
    // the download ends as Cancelled. Releasing the clock lets the transfer reach that cancel, and
    // a later call, with the view idle, closes the frame and returns 1.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (TransferDialog::Running() == nullptr) return;
        first = CloseAllMediaWindows();
        clock_.Release();
        poll.stop();
    });
    poll.start(1);
    DownloadNow(view);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(view->LastError(), DeviceError::Cancelled);
    EXPECT_EQ(CloseAllMediaWindows(), 1);
    Pump([&] { return alive.isNull(); }, 2000);
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace zanto::memview::testing
