#pragma once
// The About box: the program's version, the web address (opened in the desktop's browser when
// clicked) and the support address on a rounded picture; a Control-click on its corner mark runs
// the credits.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "zantodesk/shell/about/Credits.h"

namespace zanto::ui {
class BitmapButton;
}

namespace zanto::shell {

// The version line, and the web and mail addresses that whoever ships the program sets.
inline constexpr const char* kVersionFormat = "Zanto KP50\n    Version %d.%d.%d.%d";
inline constexpr const char* kWebAddress = "www.zanto.example";
inline constexpr const char* kMailAddress = "support@zanto.example";
inline constexpr QPoint kScrollerAt{17, 30};
inline const QRect kCreditsHotSpot{QPoint(234, 128), QPoint(309, 144)};

// "Zanto KP50", a line break, four blanks, "Version" and the four numbers.
QString VersionText(int major, int minor, int patch, int build);

class AboutBox : public QDialog {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;
    // opener: how the web address is opened (the desktop's browser by default).
    explicit AboutBox(QWidget* owner, UrlOpener opener = {});
    ~AboutBox() override;

    QLabel* VersionLabel() const { return version_; }
    QLabel* WebLabel() const { return web_; }
    QLabel* MailLabel() const { return mail_; }
    ui::BitmapButton* OkButton() const { return ok_; }
    CreditsScroller& Scroller() { return *scroller_; }
    // The credits timer running now (0: none), and one tick of it.
    int CreditsTimer() const { return scroller_->Timer(); }
    void CreditsTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTexts(bool shown);
    void Schedule(int timer);

    QPixmap background_;
    UrlOpener opener_;
    QLabel* version_;
    QLabel* web_;
    QLabel* mail_;
    ui::BitmapButton* ok_;
    std::unique_ptr<CreditsScroller> scroller_;
    QTimer timer_;
};

// The main frame's slot: the box run modally, owned by owner.
void RunAboutBox(QWidget* owner);

}  // namespace zanto::shell
