/*
 * Tests the batch jobs that move files between the host and the player. DownloadBatch writes
 * waiting entries to the player, UploadBatch copies entries into a host folder, AddressListBatch
 * fetches web lists, and Additions turns local paths and web addresses into new entries. Each test
 * adds items through Additions, which records each entry's source text in the SourceList, and then
 * runs a batch against a RecordingUi. The RecordingUi captures every file, question, error and end
 * code the batch shows, in order, so the test can compare them with exact expected sequences.
 * Results are checked against what the player itself lists afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "memview/link/transfer/Additions.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/tests/transfer/LoopbackHttpServer.h"
#include "memview/link/tests/transfer/TransferTestKit.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// Records everything a batch shows and answers questions from a script.
struct RecordingUi : TransferUi {
    // Name and count-text pairs, one per ShowFile call, in the order the batch announced them.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> questions, errors, statuses;
    std::vector<int> written;
    std::vector<DeviceError> ended;
    std::string folder;
    std::vector<bool> answers;  // taken in order; No when they run out
    bool showErrors = true;
    std::function<void(int)> onWritten;
    // Batches read this flag: with it false, the tests expect no questions and no errors, and the
    // batch ends at the first failure.
    bool ShowsErrors() const override { return showErrors; }
    void ShowFile(const std::string& name, const std::string& count) override {
        files.emplace_back(name, count);
    }
    void ShowFolder(const std::string& f) override { folder = f; }
    void ShowStatus(const std::string& s) override { statuses.push_back(s); }
    // Records the question, then consumes the front scripted answer. An empty script answers No,
    // so an unexpected question ends up taking the refusing branch.
    bool Ask(const std::string& q) override {
        questions.push_back(q);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    // The onWritten hook runs synchronously inside the batch's loop. This lets a test cancel the
    // batch right after a chosen entry has been committed.
    void EntryWritten(int index) override {
        written.push_back(index);
        if (onWritten) onWritten(index);
    }
    // Each batch is expected to report its end exactly once, which is why the tests compare
    // against a one-element vector.
    void Ended(DeviceError e) override { ended.push_back(e); }
};

class TransferBatchesTest : public ::testing::Test {
protected:
    // Proxy variables are cleared so requests to the loopback server are made directly. A quick
    // initialization and a refresh then give every test an empty directory to start from.
    void SetUp() override {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        ASSERT_TRUE(dev().InitializeQuick());
        ASSERT_TRUE(dev().Refresh());
    }
    MemoryDevice& dev() { return *rig.device; }
    // Writes the bytes under the rig's folder and returns the full path. A failed write is
    // recorded as a non-fatal failure, so the test carries on with the path.
    std::string File(const std::string& name, const Bytes& bytes) {
        std::string path = rig.dir() / name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Adds through the addition rules, as the window's Open and the tool's put do.
    void AddLocal(const std::vector<std::string>& paths, int row = -1) {
        // A fresh Additions is built per call, over the shared device, source list and interface.
        Additions add(dev(), sources, ui);
        add.insertionRow = row;
        for (const auto& p : paths) add.localPaths.push_back(p);
        // A failing ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(add.Process());
    }
    // Runs a whole download synchronously on the calling thread. Each entry's source is taken from
    // the source texts indexed by its host slot.
    DeviceError Download() {
        DownloadBatch batch(dev(), engine, sources.Texts(), ui);
        return batch.Run();
    }
    // Names come from the player's own listing rather than the loaded directory, so only committed
    // entries appear.
    std::vector<std::string> PlayerNames() {
        std::vector<std::string> names;
        for (auto& l : ListPlayer(rig, false)) names.push_back(l.name);
        return names;
    }

    // Members are initialised in declaration order, so rig.device already exists when engine is
    // built from it.
    DeviceRig rig;
    TransferEngine engine{*rig.device};
    SourceList sources;
    RecordingUi ui;
};

TEST_F(TransferBatchesTest, DownloadTakesWaitingEntriesInOrderWithTheirCountTexts) {
    const Bytes a = Mp3Bytes(40000, 1), c = Mp3Bytes(50000, 3), web = Mp3Bytes(35000, 2);
    LoopbackHttpServer server([&](const HttpRequestSeen&) {
        return HttpAnswer::Body(std::string(web.begin(), web.end()));
    });
    std::string aPath = File("a.mp3", a), cPath = File("c.mp3", c);
    AddLocal({aPath, cPath});
    // c goes to the data list; the web address joins the play list.
    ASSERT_TRUE(dev().MoveEntry(1, kDataListStart));
    Additions add(dev(), sources, ui);
    add.webAddresses.push_back("http://" + server.HostPort() + "/dir/b.mp3");
    ASSERT_TRUE(add.Process());
    // Waiting entries are counted across both lists: two local entries plus one web entry make 3.
    ASSERT_EQ(DownloadBatch::CountWaiting(dev()), 3);

    EXPECT_EQ(Download(), DeviceError::None);
    // Play rows are taken before data rows. Each count reads "(i/n)", with " HTTP" added for a web
    // source.
    EXPECT_EQ(ui.files, (std::vector<std::pair<std::string, std::string>>{
                            {"a.mp3", "(1/3)"}, {"b.mp3", "(2/3 HTTP)"}, {"c.mp3", "(3/3)"}}));
    // The data-list entry is reported by its own index, kDataListStart, and not by its position in
    // the batch.
    EXPECT_EQ(ui.written, (std::vector<int>{0, 1, kDataListStart}));
    EXPECT_EQ(ui.ended, std::vector<DeviceError>{DeviceError::None});
    EXPECT_TRUE(ui.errors.empty());
    // A new device re-reads the player, proving the entries were committed there and not only in
    // the loaded image.
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh());
    ASSERT_EQ(fresh->PlayCount(), 2);
    EXPECT_EQ(fresh->Entry(1)->name, "b.mp3");
    ASSERT_EQ(fresh->DataCount(), 1);
    EXPECT_EQ(fresh->Entry(kDataListStart)->name, "c.mp3");
    // With these arguments the count text ends with a different tag after the bracket instead of "
    // HTTP".
    EXPECT_EQ(DownloadBatch::CountText(4, 2, 5), "(2/5) MEDIA");
}

// A source that cannot be read: the question names it (renamed when the entry's name differs),
// Yes goes on with the next entry, No or a silent window ends the batch with FileRead.
TEST_F(TransferBatchesTest, UnreadableSourceAsksWhetherToContinue) {
    // One row per outcome: the scripted answers, the expected end code, the names the player
    // should list and how many errors should be shown.
    struct Case {
        const char* what;
        bool showErrors;
        bool rename;
        std::vector<bool> answers;
        DeviceError end;
        std::vector<std::string> listed;
        size_t errorsShown;
    };
    const Case cases[] = {
        {"yes", true, false, {true}, DeviceError::None, {"one.mp3", "three.mp3"}, 0},
        {"no", true, false, {false}, DeviceError::FileRead, {"one.mp3"}, 1},
        {"renamed", true, true, {true}, DeviceError::None, {"one.mp3", "three.mp3"}, 0},
        {"silent", false, false, {}, DeviceError::FileRead, {"one.mp3"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // State is rebuilt for every case, so questions, answers and entries from one case never
        // leak into the next.
        ASSERT_TRUE(dev().InitializeQuick());
        ASSERT_TRUE(dev().Refresh());
        sources.Clear();
        ui = RecordingUi();
        ui.answers = c.answers;
        ui.showErrors = c.showErrors;
        std::string one = File("one.mp3", Mp3Bytes(40000, 1));
        std::string two = File("two.mp3", Mp3Bytes(40000, 2));
        std::string three = File("three.mp3", Mp3Bytes(40000, 3));
        AddLocal({one, two, three});
        if (c.rename) {
            // Entry 1 is two.mp3. Renaming it makes its name differ from its source, so the
            // question adds the "(renamed to …)" part.
            ASSERT_TRUE(dev().RenameEntry(1, "renamed.mp3"));
        }
        // The file is removed after Additions accepted it, so the read failure only shows up
        // during the download.
        std::filesystem::remove(two);  // disappears before its turn

        EXPECT_EQ(Download(), c.end);
        // Only a window that shows errors is asked. The silent case ends the batch without a
        // question.
        if (c.showErrors) {
            ASSERT_EQ(ui.questions.size(), 1u);
            std::string expected = c.rename ? "Cannot open or read file,\n " + two +
                                                  "(renamed to renamed.mp3).\n\nContinue?"
                                            : "Cannot open or read file,\n " + two +
                                                  ".\n\nContinue?";
            EXPECT_EQ(ui.questions[0], expected);
        } else {
            EXPECT_TRUE(ui.questions.empty());
        }
        // Only the "no" case shows the File read error text. With Yes the batch goes on silently,
        // and the silent window shows nothing.
        EXPECT_EQ(ui.errors.size(), c.errorsShown);
        if (c.errorsShown) {
            EXPECT_EQ(ui.errors[0], "File read error.");
        }
        EXPECT_EQ(ui.ended, std::vector<DeviceError>{c.end});
        // After Yes, three.mp3 is still written and the failed entry leaves no name behind. After
        // No, the batch stops having written only one.mp3.
        EXPECT_EQ(PlayerNames(), c.listed);
        // Whatever the end code, the batch leaves the device's last error at None.
        EXPECT_EQ(dev().LastError(), DeviceError::None);
    }
}

TEST_F(TransferBatchesTest, CancelDuringADownloadKeepsTheFilesCompletedBefore) {
    std::vector<std::string> paths;
    // At 70000 bytes each file spans several blocks, so the files are not trivially small.
    for (int i = 0; i < 4; ++i) paths.push_back(File("s" + std::to_string(i) + ".mp3", Mp3Bytes(70000, uint8_t(i))));
    AddLocal(paths);
    DownloadBatch batch(dev(), engine, sources.Texts(), ui);
    // The hook captures the batch by reference, so it is set after the batch exists. It cancels
    // once entry 1 has been committed.
    ui.onWritten = [&](int index) {
        if (index == 1) batch.Cancel();
    };
    EXPECT_EQ(batch.Run(), DeviceError::Cancelled);
    EXPECT_EQ(ui.ended, std::vector<DeviceError>{DeviceError::Cancelled});
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(ui.questions.empty());
    // The two files completed before the cancel stay on the player; s2 and s3 are never written.
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"s0.mp3", "s1.mp3"}));
}

TEST_F(TransferBatchesTest, NotMpegIsDroppedQuietlyAndAClosedLinkEndsAtOnce) {
    std::string good = File("good.mp3", Mp3Bytes(40000, 1));
    std::string plain = File("plain.mp3", PlainBytes(40000, 2));
    AddLocal({good});
    // Passed the addition's check, but the file changed before the download.
    ASSERT_GE(dev().AddFile(plain), 0);
    dev().SetHostSlot(1, sources.Append(plain));
    ASSERT_TRUE(WriteFile(plain, PlainBytes(40000, 2)));
    FileEntry e = *dev().Entry(1);
    // With the header field zeroed, the engine has to judge the data itself. As in the engine's
    // non-MPEG test, plain bytes are removed without any error being shown.
    e.header = 0;
    dev().Image().StoreEntry(1, e);
    EXPECT_EQ(Download(), DeviceError::None);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(PlayerNames(), std::vector<std::string>{"good.mp3"});

    // The player refuses the link: the batch ends with that error, shown once.
    AddLocal({File("later.mp3", Mp3Bytes(40000, 4))});
    ui = RecordingUi();
    // The player refuses the link's greeting, so the batch fails before any file is announced and
    // shows the error text once.
    rig.player().SetGreetingRefused(true);
    EXPECT_EQ(Download(), DeviceError::HandshakeFailed);
    EXPECT_TRUE(ui.files.empty());
    EXPECT_EQ(ui.errors, std::vector<std::string>{DeviceErrorText(DeviceError::HandshakeFailed)});
    rig.player().SetGreetingRefused(false);
}

TEST_F(TransferBatchesTest, UploadNamesNeverLeaveOrOverwriteTheFolder) {
    const Bytes song = Mp3Bytes(40000, 1), readme = Mp3Bytes(33000, 2), evil = Mp3Bytes(3000, 3);
    // song.mp3, readme and evil.mp3 become rows 0, 1 and 2 after the download.
    AddLocal({File("song.mp3", song), File("readme", readme), File("evil.mp3", evil)});
    ASSERT_EQ(Download(), DeviceError::None);
    ASSERT_TRUE(dev().Refresh());
    // A name as a damaged or hostile directory could hold it.
    ASSERT_TRUE(dev().RenameEntry(2, "../evil.mp3"));

    std::string parent = rig.dir() / "out";
    std::string folder = parent + "/inner";
    std::filesystem::create_directories(folder);
    // These existing files force numbered names. song.mp3 and song(1).mp3 are taken, so the copy
    // becomes song(2).mp3. The extensionless readme becomes "readme(1).", with a dot added after
    // the number.
    ASSERT_TRUE(WriteFile(folder + "/song.mp3", Bytes{1}));
    ASSERT_TRUE(WriteFile(folder + "/song(1).mp3", Bytes{2}));
    ASSERT_TRUE(WriteFile(folder + "/readme", Bytes{3}));
    ui = RecordingUi();
    // Uploads the listed entry indices into the folder; the folder is reported to the interface
    // through ShowFolder.
    UploadBatch upload(dev(), {0, 1, 2}, folder, ui);
    EXPECT_EQ(upload.Run(), DeviceError::None);
    EXPECT_EQ(ui.folder, folder);
    EXPECT_EQ(ui.files, (std::vector<std::pair<std::string, std::string>>{
                            {"song.mp3", "(1/3)"}, {"readme", "(2/3)"}, {".._evil.mp3", "(3/3)"}}));
    // The "/" in "../evil.mp3" is replaced by "_", giving ".._evil.mp3", which stays inside the
    // folder.
    EXPECT_EQ(upload.Written(), (std::vector<std::string>{folder + "/song(2).mp3",
                                                          folder + "/readme(1).",
                                                          folder + "/.._evil.mp3"}));
    EXPECT_EQ(ReadAll(folder + "/song(2).mp3"), song);
    EXPECT_EQ(ReadAll(folder + "/readme(1)."), readme);
    EXPECT_EQ(ReadAll(folder + "/.._evil.mp3"), evil);
    EXPECT_EQ(ReadAll(folder + "/song.mp3"), Bytes{1});
    // Nothing was written beside the folder.
    EXPECT_FALSE(std::filesystem::exists(parent + "/evil.mp3"));
    // The parent holds only the "inner" folder, so exactly one entry proves nothing was written
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(parent),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(ui.ended, std::vector<DeviceError>{DeviceError::None});

    // A folder that cannot be written: CannotOpenFile, shown once.
    ui = RecordingUi();
    UploadBatch nowhere(dev(), {0}, rig.dir() / "no/such/folder", ui);
    EXPECT_EQ(nowhere.Run(), DeviceError::CannotOpenFile);
    EXPECT_EQ(ui.errors.size(), 1u);
}

// Cancel while the second file is copied: the first is there, the second leaves no partial file.
TEST_F(TransferBatchesTest, CancelDuringAnUploadLeavesNoPartialFile) {
    const Bytes one = Mp3Bytes(70000, 1), two = Mp3Bytes(200000, 2);
    AddLocal({File("one.mp3", one), File("two.mp3", two)});
    ASSERT_EQ(Download(), DeviceError::None);
    ASSERT_TRUE(dev().Refresh());
    std::string folder = rig.dir() / "up";
    std::filesystem::create_directories(folder);

    // The progress override cancels only once the second file is being shown and some of its bytes
    // have been copied.
    struct CancellingUi : RecordingUi {
        UploadBatch* batch = nullptr;
        void PostProgress(int percent) override {
            if (files.size() == 2 && percent > 0 && batch) batch->Cancel();
        }
    } cancelling;
    UploadBatch upload(dev(), {0, 1}, folder, cancelling);
    // The pointer is set after construction, because the batch needs the interface when it is
    // built.
    cancelling.batch = &upload;
    EXPECT_EQ(upload.Run(), DeviceError::Cancelled);
    EXPECT_EQ(cancelling.ended, std::vector<DeviceError>{DeviceError::Cancelled});
    EXPECT_TRUE(cancelling.errors.empty());
    // Written() lists only the completed copy, and no partial two.mp3 is left in the folder.
    EXPECT_EQ(upload.Written(), std::vector<std::string>{folder + "/one.mp3"});
    EXPECT_EQ(ReadAll(folder + "/one.mp3"), one);
    EXPECT_FALSE(std::filesystem::exists(folder + "/two.mp3"));
}

TEST_F(TransferBatchesTest, AddressListFailureIsShownAndEndsTheFetching) {
    LoopbackHttpServer server([](const HttpRequestSeen& req) {
        // The 5000-byte body is cut off after 10 bytes, so the list fetch fails. Every other
        // target, never.m3u included, would answer with a one-line list.
        if (req.target == "/bad.m3u") return HttpAnswer::Body(std::string(5000, 'x')).Drop(10);
        return HttpAnswer::Body("http://h/a.mp3\n");
    });
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        ui = RecordingUi();
        ui.showErrors = show;
        std::string base = "http://" + server.HostPort();
        // The three lists are processed in order. The failure on the second one stops the batch
        // before never.m3u is requested.
        AddressListBatch batch(dev(), engine,
                               {base + "/good.m3u", base + "/bad.m3u", base + "/never.m3u"}, ui);
        // Only the good list's address is returned; the failed list contributes nothing.
        EXPECT_EQ(batch.Run(), std::vector<std::string>{"http://h/a.mp3"});
        EXPECT_EQ(ui.files, (std::vector<std::pair<std::string, std::string>>{
                                {"good.m3u", "(1/3 HTTP)"}, {"bad.m3u", "(2/3 HTTP)"}}));
        // Shown whatever the show-errors flag says.
        EXPECT_EQ(ui.errors, std::vector<std::string>{"File read error."});
        EXPECT_EQ(dev().LastError(), DeviceError::None);
    }
}

TEST_F(TransferBatchesTest, InitializationRunsAndReports) {
    std::string one = File("one.mp3", Mp3Bytes(40000, 1));
    AddLocal({one});
    ASSERT_EQ(Download(), DeviceError::None);
    // The choice asks through the batch's interface.
    ui = RecordingUi();
    ui.answers = {true};
    // The initialization questions are routed through the recording interface, so the scripted Yes
    // answers the warning.
    UiInitializeQuestions questions(ui);
    const InitializeKind kind = ChooseInitialization(dev(), &questions);
    EXPECT_EQ(kind, InitializeKind::Quick);
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Initializing will delete all data. \nContinue?"});
    // Runs the chosen quick initialization. It shows one status text, ends with None and leaves
    // the player empty.
    ASSERT_TRUE(RunInitializeJob(dev(), kind, ui));
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"Initializing Zanto KP50.\nPlease wait..."});
    EXPECT_EQ(ui.ended, std::vector<DeviceError>{DeviceError::None});
    EXPECT_TRUE(PlayerNames().empty());
    // Through an interface that shows no errors nothing is asked: every answer is Yes.
    ui = RecordingUi();
    ui.showErrors = false;
    // With showErrors false, nothing is asked and the choice is still Quick.
    EXPECT_EQ(ChooseInitialization(dev(), &questions), InitializeKind::Quick);
    EXPECT_TRUE(ui.questions.empty());

    struct Case {
        bool showErrors;
        size_t errorsShown;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        ui = RecordingUi();
        ui.showErrors = c.showErrors;
        // The link drops immediately, so the scan fails. An error is shown only when the interface
        // shows errors.
        rig.player().DisconnectAfter(0);
        EXPECT_FALSE(RunInitializeJob(dev(), InitializeKind::Scan, ui));
        ASSERT_EQ(ui.ended.size(), 1u);
        EXPECT_NE(ui.ended[0], DeviceError::None);
        EXPECT_EQ(ui.errors.size(), c.errorsShown);
        EXPECT_EQ(dev().LastError(), DeviceError::None);
        rig.player().Reconnect();
    }
    ui = RecordingUi();
    // A declined initialization returns false without any job being run.
    EXPECT_FALSE(RunInitializeJob(dev(), InitializeKind::Declined, ui));
}

TEST_F(TransferBatchesTest, AdditionsCheckNamesRegionsAndPlace) {
    std::string a = File("a.mp3", Mp3Bytes(40000, 1)), b = File("b.mp3", Mp3Bytes(40000, 2)),
                c = File("c.mp3", Mp3Bytes(40000, 3)), plain = File("p.mp3", PlainBytes(5000, 1));
    std::vector<std::string> skipped;
    // Lists play rows first, then data rows prefixed with "data:", so one vector captures both
    // lists.
    auto names = [&] {
        std::vector<std::string> n;
        for (int i = 0; i < dev().PlayCount(); ++i) n.push_back(dev().Entry(i)->name);
        for (int i = 0; i < dev().DataCount(); ++i) n.push_back("data:" + dev().Entry(kDataListStart + i)->name);
        return n;
    };
    {
        Additions add(dev(), sources, ui);
        add.onSkipped = [&](const std::string& item, const std::string&) { skipped.push_back(item); };
        // p.mp3 holds plain bytes and is reported through onSkipped instead of being added. An
        // insertion row of -1 comes back unchanged.
        add.localPaths = {a, b, plain};
        ASSERT_TRUE(add.Process());
        EXPECT_EQ(add.insertionRow, -1);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(skipped, std::vector<std::string>{plain});
    // Inserted before row 1; the name check finds "A.MP3" and, answered Yes, replaces it (the
    // insertion row moves up with the removed row above it).
    std::string upper = File("A.MP3", Mp3Bytes(40000, 4));
    {
        ui.answers = {true};
        Additions add(dev(), sources, ui);
        // Trace: a, b plus c inserted at row 1 gives a, c, b, and the row becomes 2. Replacing
        // a.mp3 removes row 0, so the row drops back to 1 and A.MP3 lands there, giving c, A.MP3,
        // b.
        add.insertionRow = 1;
        add.localPaths = {c, upper};
        ASSERT_TRUE(add.Process());
        EXPECT_EQ(ui.questions, std::vector<std::string>{"File 'A.MP3' already exist.\nOverwrite it?"});
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"c.mp3", "A.MP3", "b.mp3"}));
    // The host slot of row 1 points to the new upper-case path's text in the source list.
    EXPECT_EQ(sources.Texts()[*dev().HostSlot(1)], upper);
    EXPECT_EQ(sources.Texts()[0], "");  // a.mp3's text went with its entry
    // No to the question skips the item and leaves the queue going.
    {
        ui = RecordingUi();
        ui.answers = {false};
        Additions add(dev(), sources, ui);
        // b.mp3 already exists, and the scripted No skips it, so the count stays at 3.
        add.localPaths = {b};
        ASSERT_TRUE(add.Process());
        EXPECT_EQ(names().size(), 3u);
    }
    // Web addresses go into the data list when aimed there; local files are not added there.
    ASSERT_TRUE(dev().MoveEntry(2, kDataListStart));  // b.mp3 into the data list
    {
        Additions add(dev(), sources, ui);
        add.localPaths = {File("d.mp3", Mp3Bytes(40000, 5))};
        ASSERT_TRUE(add.Process());
        ASSERT_TRUE(dev().MoveEntry(2, kDataListStart + 1));  // rows: c, A | b, d
    }
    {
        Additions add(dev(), sources, ui);
        add.insertionRow = 3;  // the data row of d.mp3 (row 2, the play list's end, is b.mp3)
        add.webAddresses = {"https://host/x/w.mp3"};
        add.localPaths = {File("e.mp3", Mp3Bytes(40000, 6))};
        skipped.clear();
        add.onSkipped = [&](const std::string& item, const std::string&) { skipped.push_back(item); };
        ASSERT_TRUE(add.Process());
        // The web address is inserted before d.mp3 in the data list, and the insertion row
        // advances from 3 to 4.
        EXPECT_EQ(add.insertionRow, 4);
    }
    // The local file aimed at the data list is skipped, not added.
    EXPECT_EQ(skipped, std::vector<std::string>{rig.dir() / "e.mp3"});
    EXPECT_EQ(names(),
              (std::vector<std::string>{"c.mp3", "A.MP3", "data:b.mp3", "data:w.mp3", "data:d.mp3"}));
    // Same state value as the engine test sees for entries added from a web address.
    EXPECT_EQ(dev().Entry(kDataListStart + 1)->state, 6);
    EXPECT_EQ(sources.Texts()[*dev().HostSlot(kDataListStart + 1)], "https://host/x/w.mp3");

    // A full play list stops the processing and keeps what is still queued.
    {
        Additions add(dev(), sources, ui);
        // Twelve addresses are left queued, so 48 were taken before the play list filled. Process
        // then reports TooManyFiles.
        for (int i = 0; i < 60; ++i) add.webAddresses.push_back("http://h/n" + std::to_string(i) + ".mp3");
        EXPECT_FALSE(add.Process());
        EXPECT_EQ(dev().LastError(), DeviceError::TooManyFiles);
        EXPECT_EQ(add.webAddresses.size(), 12u);
        // The device error is cleared so it does not carry over into later checks.
        dev().ClearError();
    }
}

TEST_F(TransferBatchesTest, PlaylistsExpandLocallyAndFromTheWeb) {
    std::string a = File("a.mp3", Mp3Bytes(40000, 1)), b = File("b.mp3", Mp3Bytes(40000, 2));
    LoopbackHttpServer server([&](const HttpRequestSeen& req) {
        if (req.target == "/web.m3u")
            return HttpAnswer::Body("#EXTM3U\nhttp://h/one.mp3\n# note\nhttps://h/two.mp3\n");
        // Any other target, upper.mp3 included, gets a 404 answer.
        return HttpAnswer::Body("").Status(404, "Not Found");
    });
    std::string web = "http://" + server.HostPort() + "/web.m3u";
    std::string inner = rig.dir() / "inner.m3u";
    // The upper-case extension still marks this file as a list.
    std::string outer = rig.dir() / "outer.M3U";
    ASSERT_TRUE(WriteFile(inner, [&] {
        Bytes t;
        // Relative to the list, a web address (fetched as a list too), and a loop.
        Append(t, "b.mp3\r\nHTTP://" + server.HostPort() + "/upper.mp3\r\n" + outer + "\r\n");
        return t;
    }()));
    ASSERT_TRUE(WriteFile(outer, [&] {
        Bytes t;
        // missing.mp3 resolves to a file that does not exist under the rig's folder.
        Append(t, a + "\nmissing.mp3\n" + inner + "\n" + web + "\n");
        return t;
    }()));
    Additions add(dev(), sources, ui);
    add.localPaths = {outer, "/not/a/list.mp3"};
    add.ExpandPlaylists(engine);
    // The non-list path stays and the missing file is dropped. b.mp3 is resolved against the inner
    // list's folder.
    EXPECT_EQ(add.localPaths, (std::deque<std::string>{"/not/a/list.mp3", a, rig.dir() / "b.mp3"}));
    EXPECT_EQ(add.webAddresses,
              (std::deque<std::string>{"http://h/one.mp3", "https://h/two.mp3"}));
    auto requests = server.Requests();
    // Each web list is fetched once and the loop back to outer causes no further request. The 404
    // shows no error.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/web.m3u");
    EXPECT_EQ(requests[1].target, "/upper.mp3");
    EXPECT_TRUE(ui.errors.empty());
}

}  // namespace

// A deferred overwrite question's answer belongs to the item that stopped at it: when the queue was
// replaced before the answer came (another program's download), the answer touches neither the
// entry it named nor the items queued since, which are checked afresh.
TEST_F(TransferBatchesTest, ADeferredAnswerAppliesOnlyToItsOwnItem) {
    const std::string a = File("a.mp3", Mp3Bytes(40000, 1)), b = File("b.mp3", Mp3Bytes(40000, 2));
    // a.mp3 and b.mp3 are already on the player, so newA, named a.mp3, clashes with an existing
    // entry.
    AddLocal({a, b});
    ASSERT_EQ(Download(), DeviceError::None);
    ASSERT_TRUE(dev().Refresh());
    std::filesystem::create_directories(rig.dir() / "new");
    const std::string newA = File("new/a.mp3", Mp3Bytes(30000, 3)), newB = File("new/b.mp3", Mp3Bytes(30000, 4));
    struct Case {
        const char* what;
        std::deque<std::string> queuedMeanwhile;
        std::vector<std::string> names;
        size_t questions;  // asked in all
    };
    const Case cases[] = {
        {"the same item answered", {}, {"b.mp3", "a.mp3"}, 1},
        {"another item queued meanwhile", {newB}, {"a.mp3", "b.mp3"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dev().Refresh());
        sources.Clear();
        ui = RecordingUi();
        Additions add(dev(), sources, ui);
        // With deferQuestions set, Process stops at a clash and exposes PendingQuestion instead of
        // calling the interface's Ask.
        add.deferQuestions = true;
        size_t asked = 0;
        add.localPaths = {newA};
        ASSERT_TRUE(add.Process());
        ASSERT_TRUE(add.PendingQuestion().has_value());
        ++asked;
        // Replacing the queue before answering simulates items queued while the question was open.
        if (!c.queuedMeanwhile.empty()) add.localPaths = c.queuedMeanwhile;
        add.Answer(true);
        ASSERT_TRUE(add.Process());
        // In the second case, newB clashes with b.mp3 and is asked afresh; the No leaves both
        // original entries in place.
        if (add.PendingQuestion()) {  // a fresh question for another item, answered No
            ++asked;
            add.Answer(false);
            ASSERT_TRUE(add.Process());
        }
        std::vector<std::string> names;
        for (int i = 0; i < dev().PlayCount(); ++i) names.push_back(dev().Entry(i)->name);
        // Yes on the original item removes the old a.mp3 and appends the new one, giving b, a.
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(asked, c.questions);
        EXPECT_TRUE(ui.questions.empty());  // deferred questions never reach the interface
    }
}
