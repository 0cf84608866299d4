/*
 * Builds the Register Plug-In dialog and runs its probing loop. The constructor scans the folder
 * and arms a single-shot timer. Each Tick hands one library to the probe thread, and Probed, run
 * back on the dialog's thread, either keeps the library with its name and filter or erases it. The
 * timer is restarted only from Probed, so at most one probe is outstanding, and OK stays disabled
 * until a Tick finds the counter past the end of the list.
 */
#include "zantodesk/shell/options/RegisterPluginDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/host/PluginHost.h"

namespace zanto::shell {

RegisterPluginDialog::RegisterPluginDialog(QWidget* owner, std::string folder) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Register Plug-In"));
    auto* label = new QLabel(QStringLiteral("Registered &Plug-In"), this);
    names_ = new QListWidget(this);
    names_->setSelectionMode(QAbstractItemView::NoSelection);
    names_->setFocusPolicy(Qt::TabFocus);  // a keyboard or reader user can read the list
    label->setBuddy(names_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(names_);
    layout->addWidget(buttons);
    resize(300, 220);

    // An empty folder argument falls back to the host's default plug-in folder. The scan result is
    // the candidate list that probing then trims.
    PluginHost host(folder.empty() ? PluginHost::DefaultPluginFolder() : std::move(folder));
    host.Scan();
    plugins_ = host.Plugins();
    // OK starts disabled so the dialog cannot hand back a list that still holds unprobed
    // libraries.
    ok_->setEnabled(false);
    timer_.setSingleShot(true);
    timer_.setInterval(kProbeIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &RegisterPluginDialog::Tick);
    timer_.start();
}

void RegisterPluginDialog::Tick() {
    // The guard below also drops ticks that come after completion or while a probe is still
    // running.
    timer_.stop();
    if (done_ || probing_) return;
    if (counter_ >= plugins_.size()) {
        done_ = true;
        ok_->setEnabled(true);
        // Enter now means OK, not the Cancel that had the focus while OK was disabled.
        ok_->setDefault(true);
        ok_->setFocus();
        return;
    }
    probing_ = true;
    // The path is captured by value, so erasing from plugins_ in Probed never touches what the
    // worker is reading.
    probes_.Post([this, path = plugins_[counter_]] {
        std::string filter;
        std::string name;
        const bool usable = PluginHost::ProbeLibrary(path, &filter, &name);
        // The dialog joins this thread before it goes, so it is there for the answer.
        QMetaObject::invokeMethod(this, [this, usable, filter, name] { Probed(usable, filter, name); },
                                  Qt::QueuedConnection);
    });
}

void RegisterPluginDialog::Probed(bool usable, const std::string& filter, const std::string& name) {
    probing_ = false;
    if (usable) {
        PluginHost::AddFilterText(filterText_, filter);
        names_->addItem(QString::fromStdString(name));
        ++counter_;
    } else {
        // counter_ is not advanced here, so the next library slides into the same index. Five
        // candidates with two rejected still take five probes and leave three entries.
        plugins_.erase(plugins_.begin() + static_cast<std::ptrdiff_t>(counter_));
    }
    timer_.start();
}

}  // namespace zanto::shell
