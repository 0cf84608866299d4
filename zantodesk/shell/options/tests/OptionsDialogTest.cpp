/*
 * Tests the Options dialog against fake services. The search lambda reports the ports and the
 * player's port, the message lambda records each text instead of showing a box, and the register
 * lambda returns a fixed one-plug-in list whose OK follows registerOk. Settings go to a file in a
 * per-test temporary folder named by ZANTO_SETTINGS, so each test reads back only what it or Ok
 * stored. Tests call Opening, Find, PlugIn and Ok directly, or drive the shown dialog with key
 * events, then check the controls, the recorded messages and the stored settings.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "common/Settings.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "memview/link/device/FindMxDevice.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "memview/link/port/PortDriver.h"
#include "plugins/host/PluginHost.h"
#include "zantodesk/shell/options/ConversionGroup.h"
#include "zantodesk/shell/options/OptionsDialog.h"

using namespace zanto;
using namespace zanto::shell;

namespace {

constexpr uint32_t kLpt1 = 0x378;
constexpr uint32_t kLpt2 = 0x278;

class OptionsDialogTest : public ::testing::Test {
protected:
    // Makes sure an application object exists before any dialog is built.
    QApplication& app = testkit::QtApp();
    testkit::TempDir dir;
    // Declared after dir because it uses dir's path, and members are initialised in declaration
    // order.
    testkit::ScopedVariable settingsFile{"ZANTO_SETTINGS", dir / "settings.reg"};
    // Only the first two ports are present (0 means absent), so Opening enables PortButton(0) and
    // PortButton(1) only.
    std::array<uint32_t, 4> ports{kLpt1, kLpt2, 0, 0};
    // What the fake search answers as the player's port. 0xFFFFFFFF is the not-found answer that
    // PortSearch defines.
    uint32_t playerAt = kLpt2;
    std::vector<std::string> shown;
    // Decides whether the fake Register dialog ends with OK. PlugIn must take the list only when
    // it does.
    bool registerOk = true;

    OptionsDialog::Services Services() {
        OptionsDialog::Services s;
        s.search = [this](uint32_t* values) {
            // PortSearch fills values only when given a buffer, so the fake copies the four port
            // values only for a non-null pointer.
            if (values != nullptr) std::copy(ports.begin(), ports.end(), values);
            return playerAt;
        };
        s.message = [this](QWidget*, const QString& text, unsigned) {
            shown.push_back(text.toStdString());
            // Every message answers 1, whatever its type, so no test depends on the button code.
            return 1;
        };
        s.registerPlugins = [this](QWidget*, std::vector<std::string>& plugins, std::string& filter) {
            plugins = {"/x/mpegaud.hma"};
            filter = "MPEG (*.mp3)|*.mp3|";
            return registerOk;
        };
        // The offered virtual player folder lies inside the temporary folder and is not created
        // here.
        s.virtualPlayerDefault = dir / "vp";
        return s;
    }
};

}  // namespace

// kLpt2 is the second entry of ports, so storing it must check PortButton(1). The absent third and
// fourth ports stay disabled.
TEST_F(OptionsDialogTest, OpeningEnablesThePresentPortsAndSelectsTheStoredOne) {
    settings::WritePort(int32_t(kLpt2));
    settings::WriteQuick(true);
    settings::WriteM3u(false);
    settings::WriteProxy("cache.example.net:3128");
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    EXPECT_TRUE(dialog.PortButton(0)->isEnabled());
    EXPECT_TRUE(dialog.PortButton(1)->isEnabled());
    EXPECT_FALSE(dialog.PortButton(2)->isEnabled());
    EXPECT_FALSE(dialog.PortButton(3)->isEnabled());
    EXPECT_TRUE(dialog.PortButton(1)->isChecked());
    EXPECT_TRUE(dialog.QuickBox()->isChecked());
    EXPECT_FALSE(dialog.M3uBox()->isChecked());
    EXPECT_EQ(dialog.ProxyEdit()->text(), QStringLiteral("cache.example.net:3128"));
    // The & in the label marks the button's keyboard mnemonic.
    EXPECT_EQ(dialog.PortButton(0)->text(), QStringLiteral(":LPT&1"));
    // With ports present, opening shows no port problem.
    EXPECT_TRUE(shown.empty());
}

TEST_F(OptionsDialogTest, HelpOpensTheGuideThroughTheOpenerItWasGiven) {
    std::vector<int> opened;
    OptionsDialog::Services services = Services();
    // Records each context Help passes, which must be kHelpOptions.
    services.openHelp = [&](int context) { opened.push_back(context); };
    OptionsDialog dialog(nullptr, std::move(services));
    QPushButton* help = nullptr;
    // The Help button is found by its text, since the dialog has no accessor for it.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Help")) help = b;
    ASSERT_NE(help, nullptr);
    help->click();
    EXPECT_EQ(opened, std::vector<int>{shell::kHelpOptions});
    // Without an opener Help does nothing.
    OptionsDialog bare(nullptr, Services());
    for (QPushButton* b : bare.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Help")) b->click();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(OptionsDialogTest, WithoutPortsEveryChoiceIsOffAndOkAsksForAPort) {
    // With no ports present, Opening reports kPortProblemText once, and Ok, which has no port to
    // take, shows a second message.
    ports = {0, 0, 0, 0};
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(dialog.PortButton(i)->isEnabled());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], kPortProblemText);
    EXPECT_FALSE(dialog.Ok());
    EXPECT_EQ(shown.size(), 2u);
    // Ok stored nothing, so the reads give the empty-settings values -1 and false.
    EXPECT_EQ(settings::ReadPort(), -1);
    EXPECT_EQ(settings::ReadQuick(), false);
}

// No port was ever stored, so no radio button is checked. Opening stays silent because ports
// exist, and Ok's refusal is the only message.
TEST_F(OptionsDialogTest, PortNeverChosenSelectsNothing) {
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(dialog.PortButton(i)->isChecked());
    EXPECT_FALSE(dialog.VirtualButton()->isChecked());
    EXPECT_FALSE(dialog.Ok());
    EXPECT_EQ(shown, std::vector<std::string>{kPortProblemText});
}

TEST_F(OptionsDialogTest, FindSelectsThePlayersPortOrSaysItIsNotThere) {
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    // With playerAt equal to kLpt2, Find checks PortButton(1), the index of kLpt2 in ports.
    dialog.Find();
    EXPECT_TRUE(dialog.PortButton(1)->isChecked());
    // On the not-found answer Find shows kPlayerNotFoundText and leaves the earlier selection
    // checked.
    playerAt = 0xFFFFFFFF;
    dialog.Find();
    EXPECT_EQ(shown, std::vector<std::string>{kPlayerNotFoundText});
    EXPECT_TRUE(dialog.PortButton(1)->isChecked());
}

TEST_F(OptionsDialogTest, OkChecksTheProxyThenStoresEverything) {
    // A server with a port and an empty proxy are accepted, and each is stored as typed. A server
    // without a port is refused.
    struct {
        const char* proxy;
        bool accepted;
    } cases[] = {{"proxy.example.net:8080", true}, {"proxy.example.net", false}, {"", true}};
    for (const auto& c : cases) {
        // A known proxy is stored first so a refused case can show that Ok left it untouched.
        settings::WriteProxy("before:1");
        shown.clear();
        OptionsDialog dialog(nullptr, Services());
        dialog.Opening();
        // A port is chosen in every case so only the proxy decides the outcome.
        dialog.PortButton(0)->setChecked(true);
        dialog.M3uBox()->setChecked(true);
        dialog.ProxyEdit()->setText(QString::fromLatin1(c.proxy));
        EXPECT_EQ(dialog.Ok(), c.accepted) << c.proxy;
        if (c.accepted) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(settings::ReadProxy(), c.proxy);
            EXPECT_EQ(settings::ReadPort(), int32_t(kLpt1));
            EXPECT_TRUE(settings::ReadM3u());
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{kProxyFormText});
            EXPECT_EQ(settings::ReadProxy(), "before:1");
        }
    }
}

TEST_F(OptionsDialogTest, TheConversionGroupShowsAndStoresTheConversionSettings) {
    // Conversion settings are written before the dialog opens, so Opening must load them and
    // Chosen must equal them exactly.
    convert::ConvertOptions stored;
    stored.bitrate = 256;
    stored.resample = false;
    ASSERT_TRUE(convert::WriteConvertSettings(stored));
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    EXPECT_EQ(dialog.Conversion()->Chosen(), stored);
    EXPECT_TRUE(dialog.Conversion()->BitrateBox()->isEnabled());

    // Unchecking conversion disables the bitrate box. The bitrate item whose data is 0 is then
    // picked, and Ok must store enabled false, bitrate 0 and resample still false.
    dialog.Conversion()->ConvertBox()->setChecked(false);
    EXPECT_FALSE(dialog.Conversion()->BitrateBox()->isEnabled());
    dialog.Conversion()->BitrateBox()->setCurrentIndex(
        dialog.Conversion()->BitrateBox()->findData(0));
    dialog.PortButton(0)->setChecked(true);
    ASSERT_TRUE(dialog.Ok());
    convert::ConvertOptions want;
    want.enabled = false;
    want.bitrate = 0;
    want.resample = false;
    EXPECT_EQ(convert::ReadConvertSettings(), want);
}

// Choosing the virtual player stores its folder but keeps kLpt2 as the stored port. The process
// port driver switches away from the hardware driver, and a device search through it answers the
// value of kLpt1.
TEST_F(OptionsDialogTest, TheVirtualPlayerIsUsedAtTheNextLinkAndThePortKeepsItsMeaning) {
    settings::WritePort(int32_t(kLpt2));
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    EXPECT_EQ(dialog.VirtualFolder()->text().toStdString(), dir / "vp");
    dialog.VirtualButton()->setChecked(true);
    ASSERT_TRUE(dialog.Ok());
    EXPECT_EQ(settings::ReadVirtualPlayer(), dir / "vp");
    EXPECT_EQ(settings::ReadPort(), int32_t(kLpt2));
    PortDriver& chosen = ProcessPortDriver();
    EXPECT_NE(&chosen, &HardwarePortDriver());
    uint32_t values[4] = {};
    EXPECT_EQ(FindMxDevice(values, chosen), 0x378u);

    // Reopened, the virtual player is the choice; an LPT choice gives the ports back.
    OptionsDialog again(nullptr, Services());
    again.Opening();
    EXPECT_TRUE(again.VirtualButton()->isChecked());
    again.PortButton(0)->setChecked(true);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(settings::ReadVirtualPlayer(), "");
    EXPECT_EQ(&ProcessPortDriver(), &HardwarePortDriver());
}

// With registerOk false, PlugIn leaves the list, the filter and the rescanned flag as they were.
// With it true, all three change.
TEST_F(OptionsDialogTest, PlugInReplacesListAndFilterOnlyOnItsOk) {
    OptionsDialog dialog(nullptr, Services());
    dialog.SetFilterText("old|*.x|");
    dialog.SetPlugins({"/old.hma"});
    registerOk = false;
    dialog.PlugIn();
    EXPECT_EQ(dialog.FilterText(), "old|*.x|");
    EXPECT_EQ(dialog.Plugins(), std::vector<std::string>{"/old.hma"});
    EXPECT_FALSE(dialog.PluginsRescanned());
    registerOk = true;
    dialog.PlugIn();
    // The dialog appends PluginHost::kAllFilesFilter to the filter that the register dialog
    // returned.
    EXPECT_EQ(dialog.FilterText(), std::string("MPEG (*.mp3)|*.mp3|") + PluginHost::kAllFilesFilter);
    EXPECT_EQ(dialog.Plugins(), std::vector<std::string>{"/x/mpegaud.hma"});
    EXPECT_TRUE(dialog.PluginsRescanned());
}

// Started with --virtual-player: the dialog shows that player, fixed for the run, and OK keeps
// the stored choice for later runs.
TEST_F(OptionsDialogTest, ARunOnAVirtualPlayerShowsItAndLeavesTheStoredChoice) {
    // The run's virtual player overrides the stored port and the absent ports. Its button and
    // folder are shown checked but disabled, no port problem is reported, and Ok stores quick mode
    // while leaving the stored player and port alone.
    settings::WritePort(int32_t(kLpt2));
    ports = {0, 0, 0, 0};
    OptionsDialog::Services s = Services();
    s.runVirtualPlayer = dir / "run-player";
    OptionsDialog dialog(nullptr, s);
    dialog.Opening();
    EXPECT_TRUE(dialog.VirtualButton()->isChecked());
    EXPECT_EQ(dialog.VirtualFolder()->text().toStdString(), dir / "run-player");
    EXPECT_FALSE(dialog.VirtualButton()->isEnabled());
    EXPECT_FALSE(dialog.VirtualFolder()->isEnabled());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(dialog.PortButton(i)->isEnabled());
    EXPECT_TRUE(shown.empty()) << "no port problem: this run needs no port";
    dialog.QuickBox()->setChecked(true);
    EXPECT_TRUE(dialog.Ok());
    EXPECT_TRUE(settings::ReadQuick());
    EXPECT_EQ(settings::ReadVirtualPlayer(), "");
    EXPECT_EQ(settings::ReadPort(), int32_t(kLpt2));
}

// A folder that cannot hold a virtual player is refused with the reason, and nothing is stored.
TEST_F(OptionsDialogTest, AVirtualPlayerFolderThatCannotBeIsRefused) {
    // A regular file here means a folder path beneath it cannot be made.
    std::ofstream(dir / "a-file") << "x";
    const struct {
        std::string folder;
        const char* why;
    } cases[] = {
        {"players/vp", "full path"},
        {dir / "a-file/vp", "cannot be made"},
        {"/proc/zanto-virtual-player", "cannot be made"},
    };
    // Each bad folder is refused with one message that holds the general phrase and the case's
    // reason, and no virtual player is stored. The relative "players/vp" fails for not being a
    // full path.
    for (const auto& c : cases) {
        shown.clear();
        OptionsDialog dialog(nullptr, Services());
        dialog.Opening();
        dialog.VirtualButton()->setChecked(true);
        dialog.VirtualFolder()->setText(QString::fromStdString(c.folder));
        EXPECT_FALSE(dialog.Ok()) << c.folder;
        ASSERT_EQ(shown.size(), 1u) << c.folder;
        EXPECT_NE(shown[0].find("cannot hold the virtual player"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(c.why), std::string::npos) << shown[0];
        EXPECT_EQ(settings::ReadVirtualPlayer(), "") << c.folder;
    }
    // A full path whose parents do not exist yet is accepted: Ok makes the whole chain and stores
    // it.
    OptionsDialog dialog(nullptr, Services());
    dialog.Opening();
    dialog.VirtualButton()->setChecked(true);
    dialog.VirtualFolder()->setText(QString::fromStdString(dir / "new/vp"));
    EXPECT_TRUE(dialog.Ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new/vp"));
    EXPECT_EQ(settings::ReadVirtualPlayer(), dir / "new/vp");
}

// Changing the port with key events only: the focus starts on the stored port (never on Find),
// an arrow key moves to the other port, and Enter is OK even on Find.
TEST_F(OptionsDialogTest, ChangeThePortFromTheKeyboard) {
    // Storing kLpt1 puts the first focus on PortButton(0).
    settings::WritePort(int32_t(kLpt1));
    // The second round tabs to Find before pressing Enter, to show Enter means OK there as well.
    for (bool viaFind : {false, true}) {
        OptionsDialog dialog(nullptr, Services());
        dialog.open();
        QApplication::setActiveWindow(&dialog);
        // Waits up to 50 event rounds for the window to become active, since keyboard focus goes
        // only to an active window.
        for (int i = 0; i < 50 && !dialog.isActiveWindow(); ++i) QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), dialog.PortButton(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_TRUE(dialog.PortButton(1)->isChecked());
        if (viaFind) {
            // Tabs at most ten times until a push button has the focus. The first one reached must
            // be Find.
            for (int i = 0; i < 10 && qobject_cast<QPushButton*>(QApplication::focusWidget()) == nullptr; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            ASSERT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("&Find"));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << viaFind;
        EXPECT_EQ(uint32_t(settings::ReadPort()), kLpt2) << viaFind;
        // Restores kLpt1 so the second round starts from the same stored port.
        settings::WritePort(int32_t(kLpt1));
    }
}
