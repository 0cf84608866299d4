// Rows stay bound to the entries they show: after an overwrite, a question answered late, or any
// sequence of commands, every row shows the entry the directory holds at its place, and a command
// on a row acts on that entry.
#include <QTimer>
#include <filesystem>
#include <random>

#include "memview/link/device/StringTable.h"
#include "memview/link/directory/EntryText.h"
#include "memview/window/MemoryRows.h"
#include "memview/window/TransferDialog.h"
#include "memview/window/tests/MemViewFixture.h"

namespace zanto::memview::testing {
namespace {

using ui::kIdNo;
using ui::kIdYes;

// Every row shows the entry the loaded directory holds at its place: name, size, icon, number.
::testing::AssertionResult RowsMatchDirectory(CMediaMemoryView* view) {
    MemoryDevice& d = view->Device();
    ui::MxListCtrlEx* list = view->List();
    if (list->ItemCount() != RowCount(d))
        return ::testing::AssertionFailure() << list->ItemCount() << " rows for " << RowCount(d) << " entries";
    for (int row = 0; row < list->ItemCount(); ++row) {
        const int index = EntryOfRow(d, row);
        const FileEntry entry = *d.Entry(index);
        if (list->ItemText(row, 0).toStdString() != entry.name || list->ItemText(row, 1).toStdString() != EntrySizeText(entry) ||
            list->ItemData(row) != index + 1 || list->ItemImage(row) != IconOf(entry.state, index < kDataListStart) ||
            view->Rows().IndexOfId(view->Rows().IdOfRow(row)) != index)
            return ::testing::AssertionFailure() << "row " << row << " shows " << list->ItemText(row, 0).toStdString()
                                                 << " where the directory holds " << entry.name;
    }
    return ::testing::AssertionSuccess();
}

int RowShowing(CMediaMemoryView* view, const std::string& name) {
    for (int row = 0; row < view->List()->ItemCount(); ++row)
        if (view->List()->ItemText(row, 0).toStdString() == name) return row;
    return -1;
}

void SelectOnly(CMediaMemoryView* view, std::initializer_list<int> rows) {
    view->List()->clearSelection();
    for (int r : rows) view->List()->SetItemSelected(r, true);
}

TEST_F(MemViewTest, AfterAnOverwriteUploadAndDeleteActOnTheRowsTheyShow) {
    PutOnPlayer(MemoryType::Internal, {Mp3("A.mp3", 40000), Mp3("B.mp3", 50000, 2), Mp3("C.mp3", 60000, 3), Mp3("D.mp3", 70000, 4)});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    // Yes to "already exist": the old B goes, the new one waits at the end of the play list.
    std::filesystem::create_directories(dir_.Path() + "/new");
    const std::string newB = dir_.Path() + "/new/B.mp3";
    std::filesystem::copy_file(Mp3("b-new.mp3", 33000, 5), newB);
    view->Queues().localPaths = {newB};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Boxes::Get().Saw("File 'B.mp3' already exist.\nOverwrite it?"));
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"A.mp3", "C.mp3", "D.mp3", "B.mp3"}));
    EXPECT_TRUE(RowsMatchDirectory(view));

    // Upload of the row that shows C copies C.
    const std::string out = dir_.Path() + "/out";
    std::filesystem::create_directories(out);
    SelectOnly(view, {RowShowing(view, "C.mp3")});
    UploadNow(view, out);
    ASSERT_TRUE(std::filesystem::exists(out + "/C.mp3"));
    EXPECT_EQ(std::filesystem::file_size(out + "/C.mp3"), 60000u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 1);

    // Delete of the row that shows C removes C from the player and nothing else.
    SelectOnly(view, {RowShowing(view, "C.mp3")});
    view->OnCommand(kCmdDelete);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"A.mp3", "D.mp3"}));
    EXPECT_TRUE(RowsMatchDirectory(view));
    EXPECT_EQ(DownloadNow(view), DeviceError::None);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"A.mp3", "D.mp3", "B.mp3"}));
    auto device = NewDevice(MemoryType::Internal);
    ASSERT_TRUE(device->Refresh());
    EXPECT_EQ(device->Entry(1)->size, 70000u);
    EXPECT_EQ(device->Entry(2)->size, 33000u);
}

// A question names the entries it asks about: what changed while it was up does not redirect it.
TEST_F(MemViewTest, AnAnswerAppliesToTheEntryAskedAboutOrToNothing) {
    struct Case {
        const char* what;
        bool deleteQuestion;  // else the overwrite question for C
        bool entryGoes;       // meanwhile the asked-about entry is removed too
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"delete, rows moved meanwhile", true, false, {"D.mp3", "A.mp3", "B.mp3"}},
        {"delete, entry gone meanwhile", true, true, {"D.mp3", "A.mp3", "B.mp3"}},
        {"overwrite, rows moved meanwhile", false, false, {"D.mp3", "A.mp3", "B.mp3", "C.mp3"}},
        {"overwrite, entry gone meanwhile", false, true, {"D.mp3", "A.mp3", "B.mp3", "C.mp3"}},
    };
    const std::vector<std::string> files = {Mp3("A.mp3", 9000), Mp3("B.mp3", 9000, 2), Mp3("C.mp3", 9000, 3), Mp3("D.mp3", 9000, 4)};
    std::filesystem::create_directories(dir_.Path() + "/new");
    const std::string newC = dir_.Path() + "/new/C.mp3";
    std::filesystem::copy_file(Mp3("c-new.mp3", 12000, 6), newC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaMemoryView* view = Open(1)->Views()[0];
        ASSERT_TRUE(Read(view));
        settings::WriteWarning(true);
        view->Queues().localPaths.assign(files.begin(), files.end());  // waiting: no player write needed
        ASSERT_TRUE(view->ProcessAdditions(-1));
        Boxes::Get().meanwhile = [&](const std::string&) {
            // D moves to the top; the asked-about C is removed as well when the case says so.
            SelectOnly(view, {3});
            view->MoveUp(), view->MoveUp(), view->MoveUp();
            if (c.entryGoes) {
                SelectOnly(view, {RowShowing(view, "C.mp3")});
                view->DeleteEntries(view->SelectedIds());
            }
        };
        Boxes::Get().answers = {kIdYes};
        if (c.deleteQuestion) {
            SelectOnly(view, {2});  // C
            view->OnCommand(kCmdDelete);
            ASSERT_TRUE(Settle());
        } else {
            view->Queues().localPaths = {newC};
            ASSERT_TRUE(view->ProcessAdditions(-1));
            ASSERT_TRUE(Settle());
        }
        EXPECT_EQ(ImageNames(view), c.after);
        EXPECT_TRUE(RowsMatchDirectory(view));
        if (!c.deleteQuestion) {
            EXPECT_EQ(view->Device().Entry(3)->size, 12000u);
        }
        delete view->parentWidget();
    }
}

// A drop runs for no person's click: its overwrite question opens without waiting, the files behind
// it wait in the queue, and the answer is about the entry it names wherever that entry went.
TEST_F(MemViewTest, ADropsOverwriteQuestionOpensWithoutWaiting) {
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    view->Queues().localPaths = {Mp3("A.mp3", 9000), Mp3("B.mp3", 9000, 2)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    std::filesystem::create_directories(dir_.Path() + "/new");
    const std::string newB = dir_.Path() + "/new/B.mp3";
    std::filesystem::copy_file(Mp3("b-new.mp3", 12000, 6), newB);
    view->Queues().localPaths = {newB, Mp3("C.mp3", 9000, 3)};
    Boxes::Get().meanwhile = [&](const std::string&) {
        SelectOnly(view, {1});
        view->MoveUp();  // B goes to the top while the question is up
    };
    view->DropProcessing(-1);
    EXPECT_EQ(Boxes::Get().open, 1);
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"A.mp3", "B.mp3"}));  // nothing waited
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Boxes::Get().Saw("File 'B.mp3' already exist.\nOverwrite it?"));
    EXPECT_EQ(ImageNames(view), (std::vector<std::string>{"A.mp3", "B.mp3", "C.mp3"}));
    EXPECT_EQ(view->Device().Entry(1)->size, 12000u);
    EXPECT_TRUE(RowsMatchDirectory(view));
}

// After any sequence of commands every row shows the entry the directory holds at its place, and
// after a refresh the rows are the player's own directory.
TEST_F(MemViewTest, RowsFollowTheDirectoryThroughRandomCommands) {
    settings::WriteWarning(false);
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(Mp3("song" + std::to_string(i) + ".mp3", 3000 + 1500 * size_t(i), uint8_t(i)));
    PutOnPlayer(MemoryType::Internal, {files[0], files[1], files[2]});
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    std::mt19937 random(19);
    auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % unsigned(n)); };
    auto selectSome = [&] {
        view->List()->clearSelection();
        const int rows = view->List()->ItemCount();
        for (int k = pick(3) + 1; k > 0 && rows > 0; --k) view->List()->SetItemSelected(pick(rows), true);
    };
    for (int step = 0; step < 120; ++step) {
        const int command = pick(8);
        std::string what;
        switch (command) {
        case 0:  // add, at a random place
        case 1:  // overwrite: a file whose name is listed already
            what = command == 0 ? "add" : "overwrite";
            view->Queues().localPaths = {files[size_t(pick(int(files.size())))]};
            view->ProcessAdditions(pick(view->List()->ItemCount() + 2) - 1);
            break;
        case 2: what = "delete"; selectSome(); view->OnCommand(kCmdDelete); break;
        case 3: what = "move up"; selectSome(); view->MoveUp(); break;
        case 4: what = "move down"; selectSome(); view->MoveDown(); break;
        case 5:
            what = "rename";
            if (view->List()->ItemCount() > 0)
                view->Rename(pick(view->List()->ItemCount()), QStringLiteral("renamed%1.mp3").arg(step));
            break;
        case 6: {
            what = "refresh";
            ASSERT_TRUE(Read(view));
            EXPECT_EQ(RowNames(view), PlayerNames(MemoryType::Internal)) << "step " << step;
            break;
        }
        default: {
            what = "download, cancelled once under way";
            QTimer::singleShot(0, [] {
                if (auto* box = TransferDialog::Running()) box->Cancel();
            });
            DownloadNow(view);
            break;
        }
        }
        ASSERT_TRUE(Settle()) << "step " << step << " " << what;
        ASSERT_TRUE(RowsMatchDirectory(view)) << "step " << step << " " << what;
    }
}

}  // namespace
}  // namespace zanto::memview::testing
