/*
 * Reads one named section's bytes straight from a 64-bit ELF file with positioned reads, so the
 * library is never loaded. ReadLibrarySection opens the file and hands the descriptor to Find.
 * Find checks the ELF header, reads the section header table and then the section-name table, and
 * returns the first section whose name matches. Every read goes through ReadAt, and the descriptor
 * is closed whatever Find returns.
 */
#include "plugins/host/LibrarySection.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/RegularFile.h"

namespace zanto {

namespace {

// Keeps calling pread until size bytes have arrived, since one call may return fewer. EINTR is
// retried, while an error or end of file (0 bytes) before the buffer is full fails the whole read.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

std::optional<std::string> Find(int fd, const std::string& wanted, size_t maxBytes) {
    Elf64_Ehdr header{};
    if (!ReadAt(fd, 0, &header, sizeof header)) return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    const unsigned char order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    // Only the host's byte order is accepted, because the header fields are read as native
    // integers. A section header size other than Elf64_Shdr would misplace every entry after the
    // first.
    if (header.e_ident[EI_DATA] != order || header.e_shentsize != sizeof(Elf64_Shdr)) return std::nullopt;
    // A library has a few dozen sections; a count far beyond is a damaged file.
    if (header.e_shnum == 0 || header.e_shnum > 4096 || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return std::nullopt;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // The name table is capped at 1 MiB before a buffer of that size is allocated for it.
    if (names.sh_size > (1u << 20)) return std::nullopt;
    std::string nameTable(names.sh_size, '\0');
    if (!ReadAt(fd, names.sh_offset, nameTable.data(), nameTable.size())) return std::nullopt;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= nameTable.size()) continue;
        const char* name = nameTable.c_str() + s.sh_name;
        // The length bound keeps a name that runs to the table's end from being measured past it.
        // Equal length plus equal text means an exact match, so "abc" does not match a section
        // named "abcd".
        if (strnlen(name, nameTable.size() - s.sh_name) != wanted.size() || wanted != name) continue;
        // Only the first section with the wanted name decides. If it has no file bytes
        // (SHT_NOBITS) or is larger than maxBytes, nothing is returned, even if a later section of
        // that name would fit.
        if (s.sh_type == SHT_NOBITS || s.sh_size > maxBytes) return std::nullopt;
        std::string bytes(s.sh_size, '\0');
        if (!ReadAt(fd, s.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadLibrarySection(const std::string& path, const std::string& section,
                                              size_t maxBytes) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    auto bytes = Find(fd, section, maxBytes);
    ::close(fd);
    return bytes;
}

}  // namespace zanto
