/*
 * Builds the skin store, fills the window-kind registry, then checks the about and options slots
 * and the CD and playlist kinds; each frame row must have a kind of its own, must not be the
 * memory or about kind, and must open a visible top-level window whose parent is the given main
 * widget, deleted once closed.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <set>

#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinStore.h"

using namespace zanto;

TEST(WindowKindsTest, EveryWindowIsRegisteredAndTheFramesOpenAsChildrenOfTheMainFrame) {
    testkit::QtApp();
    testkit::TempDir dir;
    // Both variables point into the temporary folder, and the cue file named there is never
    // created, so the CD window opens without a disc.
    testkit::ScopedVariable runtime("XDG_RUNTIME_DIR", dir.Path());
    testkit::ScopedVariable device("ZANTO_CD_DEVICE", dir / "none.cue");
    if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
    shell::RegisterWindowKinds();
    const shell::WindowKinds& kinds = shell::TheWindowKinds();
    EXPECT_NE(kinds.about, nullptr);
    EXPECT_NE(kinds.options, nullptr);
    // The buttons of the windows ask for these kinds by number.
    for (int kind : {shell::kFrameCd, shell::kFramePlaylist}) EXPECT_NE(kinds.Frame(kind), nullptr) << kind;
    std::set<int> seen;
    QWidget main;
    for (const shell::FrameWindow& window : kinds.frames) {
        SCOPED_TRACE(window.name);
        EXPECT_TRUE(seen.insert(window.kind).second) << "one row per kind";
        EXPECT_NE(window.kind, shell::kFrameMemory);
        EXPECT_NE(window.kind, shell::kFrameAbout);
        ASSERT_NE(window.open, nullptr);
        QPointer<QWidget> frame = window.open(&main, [](int) {});
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->parentWidget(), &main);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->isWindow());
        frame->close();
        // Closing only posts a deferred delete; delivering it here is what lets the QPointer turn
        // null before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame.isNull());  // closing deletes it
    }
}
