#include "zantodesk/playlist/PlaylistFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "common/MediaProbe.h"
#include "common/MpegHeader.h"
#include "common/RegularFile.h"
#include "zantodesk/playlist/PlaylistLineReader.h"
#include "zantodesk/playlist/PlaylistNames.h"

namespace zanto::playlist {

namespace {

constexpr std::string_view kHeader = "[Playlist]";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Writes all of text; errno of the failure, 0 on success.
int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno ? errno : EIO;
        text.remove_prefix(size_t(n));
    }
    return 0;
}

// Only regular files are probed: opening a FIFO named in the list would wait for a writer.
bool IsMpegAudioFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           mpeg::IsValidHeader(ProbeMpegFile(path));
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

void PlaylistFiles::ReportFileError(const char* doing, const std::string& path, int error) {
    messages_.Show("An error occurred while " + std::string(doing) + " \"" + path + "\": " +
                       std::strerror(error) + ".",
                   kBoxOk);
}

int PlaylistFiles::ClampPosition(int position) const {
    return position < 0 || position > queue_.Count() ? queue_.Count() : position;
}

bool PlaylistFiles::InsertEntry(const std::string& path, int& position) {
    position = ClampPosition(position);
    if (queue_.Insert(position, path) < 0) {
        if (!fullReported_)
            messages_.Show("The playlist is full: it holds at most " +
                               std::to_string(player::PlayQueue::kMaxEntries) + " files.",
                           kBoxOk);
        fullReported_ = true;
        return false;
    }
    ++position;
    return true;
}

void PlaylistFiles::Save(const std::string& path) {
    const bool pst = IsPstName(path);
    if (!pst && messages_.Show(kM3uQuestion, kBoxOkCancel | kBoxDefaultButton2) != kAnswerOk)
        return;
    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return;
    off_t written = 0;  // end of the last whole line on disk
    bool first = true;
    for (const auto& entry : queue_.Entries()) {
        // A line feed inside a name cannot be told from a line end; such a name is left out
        // rather than written as two lines naming other files.
        if (entry.path.find('\n') != std::string::npos) continue;
        if (!pst && !IsMpegAudioFile(entry.path)) continue;
        std::string text;
        if (pst && first) text.append(kHeader).append("\r\n");
        first = false;
        text.append(entry.path).append("\r\n");
        if (const int error = WriteAll(fd, text)) {
            // Keep the lines written so far, without a torn one at the end.
            [[maybe_unused]] const int kept = ::ftruncate(fd, written);
            ReportFileError("writing", path, error);
            break;
        }
        written += off_t(text.size());
    }
    ::close(fd);  // a close error changes nothing for the user
}

int PlaylistFiles::LoadPlaylistFile(const std::string& path, int position) {
    fullReported_ = false;
    return Load(path, position);
}

std::unique_ptr<PlaylistFiles::Loader> PlaylistFiles::StartLoad(const std::string& path, int position) {
    fullReported_ = false;
    return std::unique_ptr<Loader>(new Loader(*this, path, position));
}

int PlaylistFiles::Load(const std::string& path, int position) {
    Loader loader(*this, path, position);
    while (loader.Step(std::numeric_limits<int>::max())) {
    }
    return loader.Position();
}

PlaylistFiles::Loader::Loader(PlaylistFiles& files, const std::string& path, int position)
    : files_(files), path_(path), position_(files.ClampPosition(position)) {
    files_.currentFile_ = path;
    fd_ = OpenRegularFile(path, O_RDONLY);
    if (fd_ >= 0) reader_ = std::make_unique<PlaylistLineReader>(fd_);
}

PlaylistFiles::Loader::~Loader() { Finish(); }

void PlaylistFiles::Loader::Finish() {
    reader_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PlaylistFiles::Loader::Step(int maxLines) {
    if (reader_ == nullptr) return false;
    PlaylistLineReader::Line line;
    for (int n = 0; n < maxLines; ++n) {
        if (!reader_->Next(line)) {
            if (reader_->Error()) files_.ReportFileError("reading", path_, reader_->Error());
            Finish();
            return false;
        }
        if (firstLine_ && line.text.starts_with(kUtf8Mark)) line.text.erase(0, kUtf8Mark.size());
        firstLine_ = false;
        if (!line.usable || line.text.empty() || line.text == kHeader) continue;
        // The name is kept as written, so saving the list writes the same line again; a relative
        // one names a file in the current folder, where opening it looks.
        struct stat st {};
        if (::stat(line.text.c_str(), &st) != 0) continue;
        // A FIFO, socket or device is no media file (and opening a FIFO to play it would wait
        // for a writer): only what adding the file by itself would take is loaded.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        if (!files_.InsertEntry(line.text, position_)) {
            Finish();
            return false;
        }
    }
    return true;
}

int PlaylistFiles::AddPath(const std::string& path, int position) {
    fullReported_ = false;
    return Add(path, position);
}

int PlaylistFiles::Add(const std::string& path, int position) {
    position = ClampPosition(position);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return position;
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* e = ::readdir(dir)) {
                if (e->d_name[0] == '.') continue;  // hidden, and "." and ".."
                names.emplace_back(e->d_name);
            }
            ::closedir(dir);
        }
        // Listing order differs between file systems; by name is what a user expects.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            const std::string full = Join(path, name);
            struct stat entry {};
            // Sub-folders are not entered; anything but a regular file is a system entry.
            if (::stat(full.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
            position = Add(full, position);
        }
        return position;
    }
    // Devices, FIFOs and sockets are system entries here as well: playing one could block.
    if (!S_ISREG(st.st_mode)) return position;
    if (IsPlaylistName(path)) return Load(path, position);
    InsertEntry(path, position);
    return position;
}

}  // namespace zanto::playlist
