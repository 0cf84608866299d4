#pragma once
// The Register Plug-In dialog: scans the plug-in folder and probes one library every 50 ms,
// listing the display name of each plug-in; OK becomes possible once every library was probed.
// The dialog's own plug-in list and filter text are what OK hands back. A probe loads the library
// (and what it links, a codec library can take a good part of a second), so it runs on a thread of
// the dialog's own and its answer comes back to the dialog.
#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

#include "common/ui/WorkThread.h"

class QListWidget;
class QPushButton;

namespace zanto::shell {

inline constexpr int kProbeIntervalMs = 50;

class RegisterPluginDialog : public QDialog {
    Q_OBJECT
public:
    // folder: where the ".hma" files are (the program's "Plug-in" folder by default).
    explicit RegisterPluginDialog(QWidget* owner, std::string folder = {});

    // One tick of the probing timer: starts probing the next library, or enables OK when all are
    // done. The timer is armed again when the probe's answer has come.
    void Tick();
    bool Done() const { return done_; }
    bool Probing() const { return probing_; }

    const std::vector<std::string>& Plugins() const { return plugins_; }
    const std::string& FilterText() const { return filterText_; }
    QListWidget* Names() const { return names_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void Probed(bool usable, const std::string& filter, const std::string& name);

    std::vector<std::string> plugins_;
    std::string filterText_;
    size_t counter_ = 0;
    bool done_ = false;
    bool probing_ = false;
    QTimer timer_;
    QListWidget* names_;
    QPushButton* ok_;
    // Last: it ends, after the probe in hand, before the rest of the dialog goes.
    ui::WorkThread probes_{QStringLiteral("plug-in probe")};
};

}  // namespace zanto::shell
