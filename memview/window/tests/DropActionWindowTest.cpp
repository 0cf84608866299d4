// Files dragged onto a memory view from another program are answered copy, never move.
#include <QMimeData>
#include <QUrl>

#include "common/testing/DropAnswers.h"
#include "memview/window/tests/MemViewFixture.h"

namespace zanto::memview::testing {
namespace {

// Each drag from testkit::OtherProgramDrags offers its own actions and keys; the view must never
// answer move, and must take the file whenever copy is among those offered.
TEST_F(MemViewTest, DropsFromOtherProgramsAreAnsweredCopy) {
    CMediaMemoryFrm* frame = Open(3);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    frame->Activate(view);
    ASSERT_TRUE(Read(view));
    for (const auto& c : testkit::OtherProgramDrags()) {
        const int before = view->List()->ItemCount();
        QMimeData mime;
        // The file name is "x" plus the case name, so each case drops a different file.
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Mp3(std::string("x") + c.name + ".mp3", 9000)))});
        const auto answers = testkit::DragAndDrop(view->List()->viewport(), &mime, QPoint(20, 4), c.offered, c.keys);
        EXPECT_FALSE(answers.AnyMove()) << c.name;
        // When copy is not offered, only the no-move rule is checked.
        if ((c.offered & Qt::CopyAction) != 0) {
            EXPECT_EQ(answers.drop, Qt::CopyAction) << c.name;
            EXPECT_EQ(view->List()->ItemCount(), before + 1) << c.name << ": the file was taken";
        }
    }
}

}  // namespace
}  // namespace zanto::memview::testing
