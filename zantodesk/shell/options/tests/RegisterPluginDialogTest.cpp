#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "zantodesk/shell/options/RegisterPluginDialog.h"

using namespace zanto;
namespace fs = std::filesystem;

namespace {

// One tick and, when it started a probe, the probe's answer (it comes from the probing thread).
void Step(shell::RegisterPluginDialog& dialog) {
    dialog.Tick();
    ASSERT_TRUE(testkit::WaitFor([&] {
        QCoreApplication::processEvents();
        return !dialog.Probing();
    }));
}

}  // namespace

TEST(RegisterPluginDialogTest, ProbesOneLibraryPerTickAndDropsWhatIsNotAPlugin) {
    testkit::QtApp();
    testkit::TempDir dir;
    fs::copy_file(MIDISEQ_PLUGIN, dir / "a-midiseq.hma");
    fs::copy_file(PCMWAVE_PLUGIN, dir / "b-pcmwave.hma");
    fs::copy_file(MPEGAUD_PLUGIN, dir / "c-mpegaud.hma");
    fs::copy_file(NOT_A_PLUGIN, dir / "d-library.hma");
    std::ofstream(dir / "e-broken.hma") << "not a library";
    fs::create_directory(dir / "f-folder.hma");

    shell::RegisterPluginDialog dialog(nullptr, dir.Path());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Register Plug-In"));
    EXPECT_EQ(dialog.Plugins().size(), 5u);  // the folder is never listed
    int ticks = 0;
    while (!dialog.Done() && ticks < 20) {
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        Step(dialog);
        ++ticks;
    }
    ASSERT_TRUE(dialog.Done());
    EXPECT_EQ(ticks, 6);  // five probes, then the tick that finds the list done
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    ASSERT_EQ(dialog.Plugins().size(), 3u);
    std::set<std::string> kept;
    for (const auto& p : dialog.Plugins()) kept.insert(fs::path(p).filename().string());
    EXPECT_EQ(kept, (std::set<std::string>{"a-midiseq.hma", "b-pcmwave.hma", "c-mpegaud.hma"}));
    ASSERT_EQ(dialog.Names()->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(dialog.Names()->item(i)->text().isEmpty());
    // The MPEG plug-in's filter goes in front wherever the folder listed it.
    EXPECT_EQ(dialog.FilterText().rfind("MPEG", 0), 0u) << dialog.FilterText();
    EXPECT_NE(dialog.FilterText().find("*.wav"), std::string::npos);
    EXPECT_NE(dialog.FilterText().find("*.mid"), std::string::npos);
}

TEST(RegisterPluginDialogTest, AnEmptyFolderIsDoneAtTheFirstTick) {
    testkit::QtApp();
    testkit::TempDir dir;
    shell::RegisterPluginDialog dialog(nullptr, dir.Path());
    Step(dialog);
    EXPECT_TRUE(dialog.Done());
    EXPECT_TRUE(dialog.Plugins().empty());
    EXPECT_TRUE(dialog.FilterText().empty());
}

TEST(RegisterPluginDialogTest, EnterIsOkOnceTheListIsComplete) {
    testkit::QtApp();
    testkit::TempDir dir;
    fs::copy_file(PCMWAVE_PLUGIN, dir / "b-pcmwave.hma");
    shell::RegisterPluginDialog dialog(nullptr, dir.Path());
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    for (int i = 0; i < 50 && !dialog.isActiveWindow(); ++i) QApplication::processEvents();
    while (!dialog.Done()) Step(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Loading a library to probe it can take a good part of a second: it happens on the dialog's own
// thread, and the dialog's timer goes on by itself to the end of the list.
TEST(RegisterPluginDialogTest, LibrariesAreLoadedOffTheInterfaceThread) {
    testkit::QtApp();
    testkit::TempDir dir;
    fs::copy_file(FX_WAV_PLUGIN, dir / "fx_wav.hma");
    fs::copy_file(PCMWAVE_PLUGIN, dir / "pcmwave.hma");
    const std::string log = dir / "threads.log";
    testkit::ScopedVariable threads{"ZANTO_FIXTURE_THREAD_LOG", log};
    {
        shell::RegisterPluginDialog dialog(nullptr, dir.Path());
        dialog.open();
        ASSERT_TRUE(testkit::WaitFor([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return dialog.Done();
        }));
        EXPECT_EQ(dialog.Names()->count(), 2);
    }
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"plug-in probe\tload", "plug-in probe\tunload"}));
}
