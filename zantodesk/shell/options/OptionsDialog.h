#pragma once
// The Options dialog: the parallel port of the player (or, on this system, the virtual player and
// its folder), quick mode, ".m3u" processing, the proxy server, and a rescan of the decoder
// plug-ins, and the conversion of music that is not MPEG audio. OK checks the choices and stores
// "quick", "proxy", the port choice, "m3u" and the conversion settings; the opener takes the
// plug-in list and filter text back.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zantodesk/windows/WindowKinds.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zanto::shell {

class ConversionGroup;

// Control numbers of the dialog.
enum OptionsControl : int {
    kIdLpt1 = 1046,  // 1046..1049: LPT1..LPT4
    kIdFind = 1050,
    kIdM3u = 1051,
    kIdQuick = 1052,
    kIdProxy = 1053,
    kIdPlugIn = 1073,
    kIdHelp = 1071,
};

// What the dialog says about a proxy or port it cannot take.
inline constexpr const char* kProxyFormText =
    "The proxy server is not valid.\nEnter it as server:port, for example proxy.example.net:8080.";
inline constexpr const char* kPortProblemText =
    "Communication Port Problem.\nPlease be sure your parallel port is properly configured and operational.";
// The choice of player that a run on a virtual player shows, fixed for the run.
inline constexpr const char* kRunVirtualTip = "Chosen for this run with --virtual-player";
inline constexpr const char* kPlayerNotFoundText =
    "Cannot find Zanto KP50.\nPlease check all connections and verify that your parallel port is configured properly.\n";

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Searches the ports: fills values (LPT1..LPT4, 0 = absent) when given and returns the port
    // value at which the player answers, or 0xFFFFFFFF.
    using PortSearch = std::function<uint32_t(uint32_t* values)>;
    // Shows a message with the system's message-box type; answers the button code.
    using MessageProc = std::function<int(QWidget* owner, const QString& text, unsigned type)>;
    // Runs the Register Plug-In dialog; true on OK with its list and filter text.
    using RegisterProc = std::function<bool(QWidget* owner, std::vector<std::string>& plugins, std::string& filter)>;

    struct Services {
        PortSearch search;       // default: the machine's ports
        MessageProc message;     // default: the skinned message box
        RegisterProc registerPlugins;  // default: the Register Plug-In dialog
        std::string virtualPlayerDefault;  // folder offered for the virtual player
        // The virtual player this run was started on (--virtual-player, ZANTO_VIRTUAL_PLAYER);
        // empty: none. Default: the environment.
        std::optional<std::string> runVirtualPlayer;
        HelpOpener openHelp;    // what Help opens the user guide with; none: Help does nothing
    };

    explicit OptionsDialog(QWidget* owner, Services services = {});

    // What the opener hands in and reads back after OK.
    void SetFilterText(const std::string& text) { filterText_ = text; }
    const std::string& FilterText() const { return filterText_; }
    void SetPlugins(std::vector<std::string> plugins) { plugins_ = std::move(plugins); }
    const std::vector<std::string>& Plugins() const { return plugins_; }
    bool PluginsRescanned() const { return rescanned_; }

    // Reads the port values and settings into the controls (what showing the dialog does).
    void Opening();
    void Find();
    void PlugIn();
    // Checks and stores; true when the dialog closed with OK.
    bool Ok();

    QRadioButton* PortButton(int i) const { return ports_[static_cast<size_t>(i)]; }
    QRadioButton* VirtualButton() const { return virtual_; }
    QLineEdit* VirtualFolder() const { return virtualFolder_; }
    QCheckBox* QuickBox() const { return quick_; }
    QCheckBox* M3uBox() const { return m3u_; }
    QLineEdit* ProxyEdit() const { return proxy_; }
    ConversionGroup* Conversion() const { return conversion_; }
    const std::array<uint32_t, 4>& PortValues() const { return portValues_; }

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void Select(QRadioButton* button);
    int SelectedPort() const;  // 0..3, 4 the virtual player, -1 none
    // Empty when folder can hold a virtual player (made when missing), else why not.
    static std::string VirtualFolderProblem(const std::string& folder);

    Services services_;
    std::array<uint32_t, 4> portValues_{};
    std::string filterText_;
    std::vector<std::string> plugins_;
    bool rescanned_ = false;
    bool opened_ = false;
    std::array<QRadioButton*, 4> ports_{};
    QRadioButton* virtual_;
    QLineEdit* virtualFolder_;
    QButtonGroup* group_;
    QPushButton* find_;
    QCheckBox* quick_;
    QCheckBox* m3u_;
    QLineEdit* proxy_;
    ConversionGroup* conversion_;
};

// Where the player's plug-in list goes when the Options dialog ends with OK after a rescan (the
// player window sets it); the filter text is stored as "sfmt" in any case.
using PluginListReceiver = void (*)(const std::vector<std::string>& plugins, const std::string& filterText);
void SetPluginListReceiver(PluginListReceiver receiver);

// The main frame's slot: runs the dialog over the stored settings; true on OK.
bool RunOptionsDialog(QWidget* owner, HelpOpener openHelp);

}  // namespace zanto::shell
