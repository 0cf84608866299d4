#pragma once
// The Register Plug-In dialog: scans the plug-in folder and probes one library every 50 ms,
// listing the display name of each plug-in; OK becomes possible once every library was probed.
// The dialog's own plug-in list and filter text are what OK hands back.
#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace zanto::shell {

inline constexpr int kProbeIntervalMs = 50;

class RegisterPluginDialog : public QDialog {
    Q_OBJECT
public:
    // folder: where the ".hma" files are (the program's "Plug-in" folder by default).
    explicit RegisterPluginDialog(QWidget* owner, std::string folder = {});

    // One tick of the probing timer: probes the next library, or enables OK when all are done.
    void Tick();
    bool Done() const { return done_; }

    const std::vector<std::string>& Plugins() const { return plugins_; }
    const std::string& FilterText() const { return filterText_; }
    QListWidget* Names() const { return names_; }
    QPushButton* OkButton() const { return ok_; }

private:
    std::vector<std::string> plugins_;
    std::string filterText_;
    size_t counter_ = 0;
    bool done_ = false;
    QTimer timer_;
    QListWidget* names_;
    QPushButton* ok_;
};

}  // namespace zanto::shell
