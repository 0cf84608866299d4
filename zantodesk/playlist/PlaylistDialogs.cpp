/*
 * Carries out the playlist editor's dialog interface with Qt's file dialogs. The playlist filter
 * text is turned into Qt name filters first. Each method returns an empty string or list when the
 * user cancels.
 */
#include "zantodesk/playlist/PlaylistDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "common/ui/FileFilter.h"

namespace zanto::playlist {

QString DesktopPlaylistDialogs::OpenPlaylist(QWidget* owner, const QString& folder) {
    // The static call takes every filter in one string, so the filters are joined with ";;". The
    // ReadOnly option is passed to the dialog.
    return QFileDialog::getOpenFileName(owner, QString(), folder, ui::DialogNameFilters(kPlaylistFilter).join(QStringLiteral(";;")),
                                        nullptr, QFileDialog::ReadOnly);
}

QString DesktopPlaylistDialogs::SavePlaylist(QWidget* owner, const QString& folder) {
    // A dialog object is used here instead of the static call, so a default suffix can be set: a
    // name typed without an extension is saved as ".pst".
    QFileDialog dialog(owner, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(ui::DialogNameFilters(kPlaylistFilter));
    dialog.setDefaultSuffix(QStringLiteral("pst"));
    dialog.setFileMode(QFileDialog::AnyFile);
    // A rejected dialog, or one with no selected file, gives the empty string that callers take as
    // Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

QStringList DesktopPlaylistDialogs::AddFiles(QWidget* owner, const QString& folder, const QStringList& nameFilters) {
    // The caller's filters are joined with ";;" into the single string the static call takes.
    return QFileDialog::getOpenFileNames(owner, QString(), folder, nameFilters.join(QStringLiteral(";;")));
}

}  // namespace zanto::playlist
