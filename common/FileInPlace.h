#pragma once
// A new file written under a temporary name in its target folder and given its real name only
// once complete: a crash or a failed write never leaves a short file under that name. The
// temporary file is created exclusively and without following links, so a name planted in the
// folder by someone else is never opened.
#include <cstddef>
#include <string>

namespace zanto {

class FileInPlace {
public:
    explicit FileInPlace(std::string path);
    // Removes the temporary file unless it was given its name.
    ~FileInPlace();
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;

    // Creates the temporary file (mode 0666 less the umask). False with Error() set.
    bool Open();
    bool Write(const void* data, size_t size);
    // Closes the file and gives it its name. With replace an existing entry of that name (a file,
    // or a link, never what the link points at) is replaced; without it one is left alone and the
    // call fails with EEXIST.
    bool Commit(bool replace);

    // The errno of the first failure, 0 when none.
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }

private:
    bool Fail(int error);
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace zanto
