/*
 * Implements the Options dialog. It offers a choice of four parallel ports or a virtual player
 * folder, misc switches, conversion settings and a proxy. Settings are loaded on first show and
 * written back when OK passes its checks. Outside actions go through Services, whose empty members
 * Complete fills in: the hardware search, skinned message boxes, the plug-in registration dialog,
 * a default folder and the ZANTO_VIRTUAL_PLAYER value. When that value is set, the run is bound to
 * that virtual player, the port controls are locked and no port or folder choice is saved.
 * RunOptionsDialog runs the dialog modally and forwards rescanned plug-ins.
 */
#include "zantodesk/shell/options/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/convert/ConvertOptions.h"
#include "common/ui/SkinCallbacks.h"
#include "memview/link/device/FindMxDevice.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "plugins/host/PluginHost.h"
#include "skin/SkinMessageBox.h"
#include "zantodesk/shell/options/ConversionGroup.h"
#include "zantodesk/shell/options/RegisterPluginDialog.h"
#include "zantodesk/windows/WindowKinds.h"

namespace zanto::shell {
namespace {

// Set by SetPluginListReceiver; RunOptionsDialog skips it while it is null.
PluginListReceiver g_receiver = nullptr;

OptionsDialog::Services Complete(OptionsDialog::Services s) {
    if (!s.search) {
        // Given the four-element portValues_ array, the search fills in port values. Find calls it
        // with null and compares its return value against those ports.
        s.search = [](uint32_t* values) { return FindMxDevice(values, HardwarePortDriver()); };
    }
    if (!s.message) {
        s.message = [](QWidget* owner, const QString& text, unsigned type) { return skin::SkinMessageBox(text, owner, type); };
    }
    if (!s.registerPlugins) {
        s.registerPlugins = [](QWidget* owner, std::vector<std::string>& plugins, std::string& filter) {
            RegisterPluginDialog dialog(owner);
            if (dialog.exec() != QDialog::Accepted) return false;
            plugins = dialog.Plugins();
            filter = dialog.FilterText();
            return true;
        };
    }
    if (s.virtualPlayerDefault.empty()) s.virtualPlayerDefault = DataFolder() + "/virtual-player";
    // An empty environment value becomes an empty string, which means no bound virtual player.
    // After this step the member holds a value, which Opening and Ok dereference.
    if (!s.runVirtualPlayer) {
        const char* run = std::getenv("ZANTO_VIRTUAL_PLAYER");
        s.runVirtualPlayer = run != nullptr ? run : "";
    }
    return s;
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* owner, Services services) : QDialog(owner), services_(Complete(std::move(services))) {
    setWindowTitle(QStringLiteral("Options"));
    auto* portBox = new QGroupBox(QStringLiteral(" &Communication Port "), this);
    auto* portLayout = new QGridLayout(portBox);
    group_ = new QButtonGroup(this);
    // Ports take group ids 0 to 3 and the virtual player takes id 4. Ok relies on this numbering,
    // and SelectedPort returns the same ids.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QStringLiteral(":LPT&%1").arg(i + 1), portBox);
        radio->setObjectName(QStringLiteral("radio%1").arg(kIdLpt1 + i));
        group_->addButton(radio, i);
        portLayout->addWidget(radio, i / 2, i % 2);
        ports_[static_cast<size_t>(i)] = radio;
    }
    auto* find = new QPushButton(QStringLiteral("&Find"), portBox);
    find_ = find;
    portLayout->addWidget(find, 0, 2);
    virtual_ = new QRadioButton(QStringLiteral("&Virtual player"), portBox);
    group_->addButton(virtual_, 4);
    virtualFolder_ = new QLineEdit(portBox);
    virtualFolder_->setToolTip(QStringLiteral("The folder that holds the virtual player's memory"));
    portLayout->addWidget(virtual_, 2, 0);
    portLayout->addWidget(virtualFolder_, 2, 1, 1, 2);
    virtualFolder_->setEnabled(false);
    // The folder field is editable only while the virtual player is the checked choice.
    connect(virtual_, &QRadioButton::toggled, virtualFolder_, &QWidget::setEnabled);
    connect(find, &QPushButton::clicked, this, &OptionsDialog::Find);
    find->setAutoDefault(false);  // Enter is OK's, wherever the focus is but on Cancel or Help

    auto* miscBox = new QGroupBox(QStringLiteral(" &Misc "), this);
    auto* miscLayout = new QHBoxLayout(miscBox);
    quick_ = new QCheckBox(QStringLiteral("&Quick Mode"), miscBox);
    m3u_ = new QCheckBox(QStringLiteral("Process .m3&u"), miscBox);
    auto* plugIn = new QPushButton(QStringLiteral("&PlugIn"), miscBox);
    miscLayout->addWidget(quick_);
    miscLayout->addWidget(m3u_);
    miscLayout->addStretch();
    miscLayout->addWidget(plugIn);
    connect(plugIn, &QPushButton::clicked, this, &OptionsDialog::PlugIn);
    plugIn->setAutoDefault(false);

    auto* proxyLabel = new QLabel(QStringLiteral("Proxy &server:"), this);
    proxy_ = new QLineEdit(this);
    proxy_->setMaxLength(static_cast<int>(kProxyBufferSize) - 1);
    proxyLabel->setBuddy(proxy_);
    auto* proxyRow = new QHBoxLayout;
    proxyRow->addWidget(proxyLabel);
    proxyRow->addWidget(proxy_, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &OptionsDialog::reject);
    // Help does nothing when no help opener was supplied.
    connect(help, &QPushButton::clicked, this, [this] {
        if (services_.openHelp) services_.openHelp(kHelpOptions);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    conversion_ = new ConversionGroup(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(portBox);
    layout->addWidget(miscBox);
    layout->addWidget(conversion_);
    layout->addLayout(proxyRow);
    layout->addLayout(buttons);
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opening sets opened_, so settings load only on the first show and later shows keep unsaved
    // edits.
    if (!opened_) Opening();
}

void OptionsDialog::Select(QRadioButton* button) {
    // Null clears every choice, and OK then refuses until a choice is made.
    if (button == nullptr) {
        // An exclusive group never lets its last choice go on its own.
        group_->setExclusive(false);
        for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    button->setChecked(true);
}

// -1 when no button is checked.
int OptionsDialog::SelectedPort() const { return group_->checkedId(); }

void OptionsDialog::Opening() {
    opened_ = true;
    // Zeroed so that any port the search leaves unset counts as absent and is disabled.
    portValues_ = {};
    services_.search(portValues_.data());
    for (size_t i = 0; i < 4; ++i) ports_[i]->setEnabled(portValues_[i] != 0);
    const std::string& run = *services_.runVirtualPlayer;
    // The folder comes from the bound run first, then from the stored setting; only an empty
    // result shows the default folder.
    const std::string folder = run.empty() ? settings::ReadVirtualPlayer() : run;
    virtualFolder_->setText(QString::fromStdString(folder.empty() ? services_.virtualPlayerDefault : folder));
    QRadioButton* chosen = nullptr;
    if (!run.empty()) {
        // This run talks to the virtual player it was started on, whatever is chosen here; the
        // choice shows it and stays as it is.
        chosen = virtual_;
        for (QAbstractButton* b : group_->buttons()) b->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(virtual_), static_cast<QWidget*>(virtualFolder_)})
            w->setToolTip(QString::fromLatin1(kRunVirtualTip));
        find_->setEnabled(false);
    } else if (!folder.empty()) {
        chosen = virtual_;
    } else {
        const uint32_t port = static_cast<uint32_t>(settings::ReadPort());
        // Matches the stored port against the detected values. A zero value is skipped, so an
        // absent port is never chosen, even when the stored port is 0.
        for (size_t i = 0; i < 4 && chosen == nullptr; ++i) {
            if (portValues_[i] != 0 && portValues_[i] == port) chosen = ports_[i];
        }
    }
    Select(chosen);
    if (chosen != nullptr) chosen->setFocus();
    quick_->setChecked(settings::ReadQuick());
    m3u_->setChecked(settings::ReadM3u());
    proxy_->setText(QString::fromStdString(settings::ReadProxy()));
    conversion_->Show(convert::ReadConvertSettings());
    if (!run.empty()) {
        virtualFolder_->setEnabled(false);  // checking the choice enabled it
    } else if (portValues_ == std::array<uint32_t, 4>{}) {
        services_.message(this, QString::fromLatin1(kPortProblemText), ui::kMbOk);
    }
}

void OptionsDialog::Find() {
    const uint32_t found = services_.search(nullptr);
    for (size_t i = 0; i < 4; ++i) {
        // Only a port that was detected when the dialog opened can be selected; otherwise the user
        // is told the player was not found.
        if (portValues_[i] != 0 && portValues_[i] == found) {
            Select(ports_[i]);
            return;
        }
    }
    services_.message(this, QString::fromLatin1(kPlayerNotFoundText), ui::kMbOk);
}

void OptionsDialog::PlugIn() {
    std::vector<std::string> plugins;
    std::string filter;
    if (!services_.registerPlugins(this, plugins, filter)) return;
    plugins_ = std::move(plugins);
    // The all-files filter is appended to the filter the user entered. rescanned_ tells
    // RunOptionsDialog to save the filter and pass on the new list.
    filterText_ = filter + PluginHost::kAllFilesFilter;
    rescanned_ = true;
}

std::string OptionsDialog::VirtualFolderProblem(const std::string& folder) {
    // An empty string means the folder is usable. MakeFolders creates any missing folders, and
    // access then checks read, write and search rights; each message takes errno from the call
    // that failed.
    if (folder.empty() || folder.front() != '/') return "Enter the folder's full path, beginning with \"/\".";
    if (!MakeFolders(folder)) return std::string("It cannot be made: ") + std::strerror(errno) + ".";
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) return std::string("It cannot be written: ") + std::strerror(errno) + ".";
    return {};
}

bool OptionsDialog::Ok() {
    const bool runVirtual = !services_.runVirtualPlayer->empty();
    const int port = SelectedPort();
    const std::string proxy = proxy_->text().trimmed().toStdString();
    const std::string folder = virtualFolder_->text().trimmed().toStdString();
    // Without a bound run, a missing choice (-1) or the virtual player with no folder is refused.
    if (!runVirtual && (port < 0 || (port == 4 && folder.empty()))) {
        services_.message(this, QString::fromLatin1(kPortProblemText), ui::kMbOk);
        return false;
    }
    // A non-empty proxy needs a colon, as in "host:8080"; an empty proxy is accepted.
    if (!proxy.empty() && proxy.find(':') == std::string::npos) {
        services_.message(this, QString::fromLatin1(kProxyFormText), ui::kMbOk);
        return false;
    }
    if (!runVirtual && port == 4) {
        if (const std::string problem = VirtualFolderProblem(folder); !problem.empty()) {
            services_.message(this,
                              QStringLiteral("The folder %1 cannot hold the virtual player.\n%2")
                                  .arg(QString::fromStdString(folder), QString::fromStdString(problem)),
                              ui::kMbOk);
            return false;
        }
    }
    settings::WriteQuick(quick_->isChecked());
    settings::WriteProxy(proxy);
    if (runVirtual) {
        // The run's player came from its command line; the stored choice is left for later runs.
    } else if (port == 4) {
        // The port choice for real players stays as it was.
        settings::WriteVirtualPlayer(folder);
    } else {
        // Stores the detected port value, not the index. Clearing the folder matters because
        // Opening prefers a stored folder over the stored port.
        settings::WritePort(static_cast<int32_t>(portValues_[static_cast<size_t>(port)]));
        settings::WriteVirtualPlayer({});
    }
    settings::WriteM3u(m3u_->isChecked());
    convert::WriteConvertSettings(conversion_->Chosen());
    QDialog::accept();
    return true;
}

// OK and the default button both arrive here, so the dialog closes only when Ok's checks pass and
// everything is saved.
void OptionsDialog::accept() { Ok(); }

void SetPluginListReceiver(PluginListReceiver receiver) { g_receiver = receiver; }

bool RunOptionsDialog(QWidget* owner, HelpOpener openHelp) {
    OptionsDialog::Services services;
    services.openHelp = std::move(openHelp);
    OptionsDialog dialog(owner, std::move(services));
    // The stored filter goes in before the dialog runs. If the dialog is cancelled, any plug-ins
    // rescanned inside it are discarded.
    std::string filter = settings::ReadSfmt();
    dialog.SetFilterText(filter);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.PluginsRescanned()) {
        settings::WriteSfmt(dialog.FilterText());
        if (g_receiver != nullptr) g_receiver(dialog.Plugins(), dialog.FilterText());
    }
    return true;
}

}  // namespace zanto::shell
