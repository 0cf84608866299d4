#include <gtest/gtest.h>

#include <QPointer>

#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinStore.h"

using namespace zanto;

TEST(WindowKindsTest, EveryWindowHasItsSlotAndTheFramesOpenAsChildrenOfTheMainFrame) {
    testkit::QtApp();
    testkit::TempDir dir;
    testkit::ScopedVariable runtime("XDG_RUNTIME_DIR", dir.Path());
    testkit::ScopedVariable device("ZANTO_CD_DEVICE", dir / "none.cue");
    if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
    shell::RegisterWindowKinds();
    const shell::WindowKinds& kinds = shell::TheWindowKinds();
    ASSERT_NE(kinds.cdWindow, nullptr);
    ASSERT_NE(kinds.playlistEditor, nullptr);
    EXPECT_NE(kinds.about, nullptr);
    EXPECT_NE(kinds.options, nullptr);
    QWidget main;
    for (auto factory : {kinds.cdWindow, kinds.playlistEditor}) {
        QPointer<QWidget> frame = factory(&main);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->parentWidget(), &main);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->isWindow());
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame.isNull());  // closing deletes it
    }
}
