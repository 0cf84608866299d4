// Dropping files, web links, shortcut files and entries of the other memory onto a view, and
// reordering by dragging rows inside one view.
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "common/Paths.h"
#include "memview/window/DragOutData.h"
#include "memview/window/MediaMemoryBlock.h"
#include "memview/window/MemoryRows.h"
#include "memview/window/tests/MemViewFixture.h"

namespace zanto::memview::testing {
namespace {

class DropTest : public MemViewTest {
protected:
    // Enters, moves over row (the place just below the last row when row is the row count) and
    // drops; returns whether the drop was taken.
    bool DropAt(CMediaMemoryView* view, QMimeData* mime, int row) {
        QWidget* rows = view->List()->viewport();
        QPoint at;
        const int count = view->List()->ItemCount();
        if (count == 0) {
            at = QPoint(20, 4);
        } else if (row >= count) {
            at = view->List()->GetItemRectEx(count - 1, ui::MxListCtrlEx::kBounds).bottomLeft() + QPoint(20, 4);
        } else {
            at = view->List()->GetItemRectEx(row, ui::MxListCtrlEx::kBounds).topLeft() + QPoint(20, 2);
        }
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
        lastMark_ = view->List()->InsertionMark();
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }
    CMediaMemoryView* LoadedView(MemoryType type, uint32_t flags = 3) {
        CMediaMemoryFrm* frame = Open(flags);
        CMediaMemoryView* view = frame->ViewOf(type);
        frame->Activate(view);
        EXPECT_TRUE(Read(view));
        return view;
    }
    int lastMark_ = -2;
};

TEST_F(DropTest, DroppedFilesGoBeforeTheRowUnderThePointer) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000)});
    CMediaMemoryView* view = LoadedView(MemoryType::Internal);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Mp3("x.mp3", 9000))),
                  QUrl::fromLocalFile(QString::fromStdString(dir_.Path()))});  // a folder is skipped
    EXPECT_TRUE(DropAt(view, &mime, 1));
    EXPECT_EQ(lastMark_, 1);
    EXPECT_EQ(view->List()->InsertionMark(), -1);
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "x.mp3", "b.mp3"}));
    EXPECT_EQ(view->List()->ItemImage(1), kIconWaiting);
    EXPECT_EQ(view->List()->DisplayedLabel(2).left(6), QStringLiteral(" 3. b."));
    EXPECT_EQ(DownloadNow(view), DeviceError::None);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "x.mp3", "b.mp3"}));
}

TEST_F(DropTest, AViewNotReadYetTakesNoDrop) {
    CMediaMemoryFrm* frame = Open(1);
    CMediaMemoryView* view = frame->Views()[0];
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Mp3("x.mp3", 9000)))});
    EXPECT_FALSE(DropAt(view, &mime, 0));
    EXPECT_TRUE(view->Queues().localPaths.empty());
    EXPECT_FALSE(view->AcceptsData(&mime));
}

TEST_F(DropTest, LinksAndShortcutFilesBecomeWebEntries) {
    CMediaMemoryView* view = LoadedView(MemoryType::Internal);
    const std::string shortcut = dir_.Path() + "/Night Drive.url";
    std::ofstream(shortcut) << "[InternetShortcut]\r\nURL=http://radio.example\\songs\\Night%20Drive.mp3\r\n";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(shortcut)), QUrl(QStringLiteral("https://h.example/dir/Track%20Two.mp3"))});
    EXPECT_TRUE(view->AcceptsData(&mime));
    EXPECT_TRUE(DropAt(view, &mime, 0));
    ASSERT_EQ(RowNames(view), (std::vector<std::string>{"Night Drive.mp3", "Track Two.mp3"}));
    EXPECT_EQ(view->List()->ItemImage(0), kIconWaiting);
    EXPECT_EQ(view->List()->ItemText(0, 1), QString());  // no size for an address
    EXPECT_EQ(view->Sources().Texts()[view->Device().Entry(0)->hostSlot], "http://radio.example/songs/Night Drive.mp3");

    // A browser's own link format.
    QMimeData moz;
    const std::u16string text = u"http://h.example/Track%20Three.mp3\nThree";
    moz.setData(QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char*>(text.data()), qsizetype(text.size() * 2)));
    EXPECT_TRUE(DropAt(view, &moz, 2));
    EXPECT_EQ(RowNames(view).back(), "Track Three.mp3");
}

TEST_F(DropTest, EntriesCopyBetweenTheMemoriesAndDownloadFromTheOther) {
    const std::string a = Mp3("a.mp3", 40000, 5), b = Mp3("b.mp3", 70000, 6);
    PutOnPlayer(MemoryType::Internal, {a, b});
    CMediaMemoryFrm* frame = Open(3);
    CMediaMemoryView* internal = frame->ViewOf(MemoryType::Internal);
    CMediaMemoryView* card = frame->ViewOf(MemoryType::Card);
    ASSERT_TRUE(Read(internal));
    ASSERT_TRUE(Read(card));
    internal->List()->SetItemSelected(0, true);
    internal->List()->SetItemSelected(1, true);
    QMimeData fromInternal;
    fromInternal.setData(QString::fromLatin1(kMediaMemoryMime), internal->SelectedBlock());
    frame->Activate(card);
    EXPECT_TRUE(DropAt(card, &fromInternal, 0));
    ASSERT_EQ(RowNames(card), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(card->Device().EntryStateOf(0), 4);
    EXPECT_EQ(DownloadNow(card), DeviceError::None);
    EXPECT_EQ(PlayerNames(MemoryType::Card), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    const std::string back = dir_.Path() + "/back";
    std::filesystem::create_directories(back);
    card->List()->SetItemSelected(1, true);
    UploadNow(card, back);
    EXPECT_EQ(testkit::Bytes(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(back + "/b.mp3", std::ios::binary)), {}),
              testkit::Bytes(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(b, std::ios::binary)), {}));

    // From the card onto the internal view: refused on entering, offered over the list.
    card->List()->clearSelection();
    card->List()->SetItemSelected(0, true);
    QMimeData fromCard;
    fromCard.setData(QString::fromLatin1(kMediaMemoryMime), card->SelectedBlock());
    frame->Activate(internal);
    EXPECT_FALSE(internal->AcceptsData(&fromCard));
    settings::WriteWarning(false);
    internal->List()->clearSelection();
    internal->List()->SetItemSelected(0, true);
    internal->OnCommand(kCmdDelete);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(DropAt(internal, &fromCard, 1));
    EXPECT_EQ(RowNames(internal), (std::vector<std::string>{"b.mp3", "a.mp3"}));
}

TEST_F(DropTest, DraggingRowsInsideAViewReordersThem) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000), Mp3("c.mp3", 9000), Mp3("d.mp3", 9000)});
    CMediaMemoryView* view = LoadedView(MemoryType::Internal);
    struct Case {
        std::vector<int> selected;
        int row;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{2, 3}, 0, {"c.mp3", "d.mp3", "a.mp3", "b.mp3"}},   // above: in front, order kept
        {{0, 1}, 4, {"c.mp3", "d.mp3", "a.mp3", "b.mp3"}},   // just below the last row: to the end
        {{0, 3}, 2, {"b.mp3", "a.mp3", "d.mp3", "c.mp3"}},   // from both sides of the drop row
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Read(view));
        view->List()->clearSelection();
        for (int r : c.selected) view->List()->SetItemSelected(r, true);
        // The row the drag started from has the focus, and keeps it wherever its entry goes.
        const int dragged = c.selected.back();
        view->List()->SetFocusedItem(dragged);
        const std::string focused = RowNames(view)[size_t(dragged)];
        QMimeData mime;
        mime.setData(QString::fromLatin1(kMediaMemoryMime), view->SelectedBlock());
        EXPECT_TRUE(DropAt(view, &mime, c.row));
        EXPECT_EQ(RowNames(view), c.after) << "drop at " << c.row;
        const int current = view->List()->indexOfTopLevelItem(view->List()->currentItem());
        ASSERT_GE(current, 0);
        EXPECT_EQ(RowNames(view)[size_t(current)], focused) << "drop at " << c.row;
        EXPECT_TRUE(view->Device().ImageChanged());
    }
    // A drop where there is no row and not just below the last one changes nothing.
    ASSERT_TRUE(Read(view));
    view->List()->SetItemSelected(0, true);
    view->ReorderSelected(-1);
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
}

}  // namespace
}  // namespace zanto::memview::testing

namespace zanto::memview::testing {
namespace {

// Rows dragged out to a file manager: their files are copied off the player on the view's device
// thread from the start of the drag; a target that asks before the copy has ended waits while the
// event loop turns. Checked against the player's memory and the temporary folder.
class DragOutTest : public MemViewTest {
protected:
    DragOutTest() {
        safety_.setSingleShot(true);
        QObject::connect(&safety_, &QTimer::timeout, [this] { clock_.Release(); });
    }
    // Holds the device thread at its next pause of the link; a safety timer lets it go should
    // something wait for it on the window's thread.
    void HoldThePlayer() {
        player_->SetSpeedLimit(2'000'000);
        clock_.Hold();
        safety_.start(3000);
    }
    void Release() {
        safety_.stop();
        clock_.Release();
    }
    CMediaMemoryView* LoadedView(MemoryType type) {
        CMediaMemoryFrm* frame = Open(3);
        CMediaMemoryView* view = frame->ViewOf(type);
        frame->Activate(view);
        EXPECT_TRUE(Read(view));
        return view;
    }
    // The drag folders left in the program's temporary folder.
    static std::vector<std::string> DragFolders() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(TempFolder()))
            if (e.path().filename().string().rfind("drag-", 0) == 0) out.push_back(e.path().string());
        return out;
    }
    static CMediaMemoryFrm* FrameOf(CMediaMemoryView* view) { return qobject_cast<CMediaMemoryFrm*>(view->parentWidget()); }
    static testkit::Bytes Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return testkit::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    QTimer safety_;
};

TEST_F(DragOutTest, TheFilesAreCopiedOnTheDeviceThreadWhileTheWindowGoesOn) {
    const std::string a = Mp3("a.mp3", 40000, 9);
    PutOnPlayer(MemoryType::Internal, {a});
    CMediaMemoryView* view = LoadedView(MemoryType::Internal);
    view->List()->SetItemSelected(0, true);
    HoldThePlayer();
    std::unique_ptr<DragOutData> data(view->DragOutOfSelection());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    // The target asks while the copy is held on the link: the loop turns until it is let go.
    int heldTurns = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (view->Busy() && ++heldTurns == 5) Release();
    });
    turns.start(1);
    const QList<QUrl> urls = data->urls();
    turns.stop();
    EXPECT_GE(heldTurns, 5);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), QStringLiteral("a.mp3"));
    EXPECT_EQ(Contents(urls[0].toLocalFile().toStdString()), Contents(a));
    EXPECT_EQ(data->urls(), urls);  // copied once
    view->DragOutEnded(Qt::CopyAction);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(QFileInfo::exists(urls[0].toLocalFile()));  // the target may still be copying it
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3"}));
    std::filesystem::remove_all(QFileInfo(urls[0].toLocalFile()).path().toStdString());
}

// A move removes from the player only the entries whose files the target was given whole: a copy
// that failed part way, or a target that never asked, leaves the others where they are.
TEST_F(DragOutTest, AMoveRemovesOnlyTheEntriesWhoseFilesWereCopiedWhole) {
    const std::string a = Mp3("a.mp3", 9000, 3), b = Mp3("b.mp3", 200000, 4);
    PutOnPlayer(MemoryType::Internal, {a, b});
    // The register operations of copying a alone and a then b, to pull the cable inside b.
    auto copyCost = [&](std::vector<int> indexes) {
        auto device = NewDevice(MemoryType::Internal);
        EXPECT_TRUE(device->Refresh());
        const std::string out = dir_.Path() + "/cost";
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        testkit::SilentUi ui{true};
        player_->ResetCounters();
        UploadBatch(*device, std::move(indexes), out, ui).Run();
        return player_->RegisterReads() + player_->RegisterWrites();
    };
    const uint64_t costA = copyCost({0}), costAB = copyCost({0, 1});
    struct Case {
        const char* what;
        std::optional<uint64_t> pullAfter;  // register operations into the copy
        enum { kDuringDrag, kAfterDrag, kNever } asks;  // when the target asks for the files
        std::vector<std::string> given;      // the files it was given
        std::vector<std::string> player;     // what the player holds after the move
    };
    const Case cases[] = {
        {"copied whole", std::nullopt, Case::kDuringDrag, {"a.mp3", "b.mp3"}, {}},
        // A target in another program asks once the drag has ended here.
        {"asked after the drag", std::nullopt, Case::kAfterDrag, {"a.mp3", "b.mp3"}, {}},
        {"cable pulled inside the second file", costA + (costAB - costA) / 2, Case::kDuringDrag, {"a.mp3"}, {"b.mp3"}},
        {"player not answering", 0, Case::kDuringDrag, {}, {"a.mp3", "b.mp3"}},
        {"target never asked", std::nullopt, Case::kNever, {}, {"a.mp3", "b.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(NewDevice(MemoryType::Internal)->InitializeQuick());
        PutOnPlayer(MemoryType::Internal, {a, b});
        CMediaMemoryView* view = LoadedView(MemoryType::Internal);
        view->List()->SetItemSelected(0, true);
        view->List()->SetItemSelected(1, true);
        if (c.pullAfter) player_->DisconnectAfter(*c.pullAfter);
        std::unique_ptr<DragOutData> data(view->DragOutOfSelection());
        ASSERT_TRUE(data);
        std::vector<std::string> given;
        auto ask = [&] {
            for (const QUrl& url : data->urls()) {
                given.push_back(QFileInfo(url.toLocalFile()).fileName().toStdString());
                EXPECT_EQ(QFileInfo(url.toLocalFile()).size(), QFileInfo(QString::fromStdString(dir_.Path() + "/" + given.back())).size());
            }
        };
        if (c.asks == Case::kDuringDrag) ask();
        player_->Reconnect();
        view->DragOutEnded(Qt::MoveAction);
        if (c.asks == Case::kAfterDrag) ask();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(PlayerNames(MemoryType::Internal), c.player);
        EXPECT_EQ(RowNames(view), c.player);
        EXPECT_EQ(!Boxes::Get().texts.empty(), c.pullAfter.has_value());  // a failure is told
        Boxes::Get().texts.clear();
        delete FrameOf(view);
        for (const std::string& folder : DragFolders()) std::filesystem::remove_all(folder);
    }
}

// The files go when nobody takes them: the drag cancelled while the copy runs, or the rows
// dropped onto a memory view, which takes the entries. The copy stops at its next step.
TEST_F(DragOutTest, FilesNobodyTakesAreRemoved) {
    const std::string a = Mp3("a.mp3", 40000, 5), b = Mp3("b.mp3", 40000, 6);
    struct Case {
        const char* what;
        std::function<void(CMediaMemoryView*, DragOutData*)> end;
        std::vector<std::string> rows;  // of the internal view afterwards
    };
    const Case cases[] = {
        {"drag cancelled", [](CMediaMemoryView* view, DragOutData*) { view->DragOutEnded(Qt::IgnoreAction); },
         {"a.mp3", "b.mp3"}},
        {"dropped on the other memory", [](CMediaMemoryView* view, DragOutData* data) {
             CMediaMemoryView* card = FrameOf(view)->ViewOf(MemoryType::Card);
             card->ReadDrop(data, 0);
             EXPECT_EQ(card->Queues().otherMemory.size(), 1u);  // the entries, never the files
             EXPECT_TRUE(card->Queues().localPaths.empty());
             view->DragOutEnded(Qt::CopyAction);
         }, {"a.mp3", "b.mp3"}},
        {"dropped on its own rows", [](CMediaMemoryView* view, DragOutData* data) {
             EXPECT_TRUE(view->AcceptsData(data));  // its own drag, though the copy keeps it busy
             view->ReadDrop(data, 0);
             view->DragOutEnded(Qt::CopyAction);
         }, {"b.mp3", "a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(NewDevice(MemoryType::Internal)->InitializeQuick());
        PutOnPlayer(MemoryType::Internal, {a, b});
        CMediaMemoryView* view = LoadedView(MemoryType::Internal);
        ASSERT_TRUE(Read(FrameOf(view)->ViewOf(MemoryType::Card)));
        view->List()->SetItemSelected(1, true);
        HoldThePlayer();
        std::unique_ptr<DragOutData> data(view->DragOutOfSelection());
        ASSERT_TRUE(data);
        EXPECT_TRUE(view->Busy());
        EXPECT_EQ(DragFolders().size(), 1u);
        c.end(view, data.get());
        Release();
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(DragFolders().empty());
        EXPECT_TRUE(data->urls().isEmpty());  // a target asking late gets nothing
        EXPECT_EQ(RowNames(view), c.rows);
        EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "b.mp3"}));
        delete FrameOf(view);
    }
}

}  // namespace
}  // namespace zanto::memview::testing
