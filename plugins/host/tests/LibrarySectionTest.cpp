// Reading a plug-in's declared file kinds from its library file, also from damaged files.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/testing/TempDir.h"
#include "plugins/contract/Recognises.h"
#include "plugins/host/LibrarySection.h"

using namespace zanto;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, since
// inserting the unopened buffer yields no characters.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LibrarySection, ReadsTheDeclarationAndSurvivesDamagedFiles) {
    testkit::TempDir dir;
    const std::string library = Read(RASTREAM_PLUGIN);
    // The damaged copies below overwrite the first sizeof(Elf64_Ehdr) bytes in place, so the
    // library must be longer than one 64-bit ELF header.
    ASSERT_GT(library.size(), sizeof(Elf64_Ehdr));
    // The section holds two extensions, each ended by a newline, plus a closing NUL: 9 bytes. The
    // length is passed explicitly so that the NUL stays in the string.
    const std::string declared(".ra\n.RMF\0", 9);
    EXPECT_EQ(ReadLibrarySection(RASTREAM_PLUGIN, kHmaRecognisesSection), declared);
    // With a limit of 4 bytes the 9-byte section does not fit, and the read gives nothing rather
    // than a cut piece.
    EXPECT_EQ(ReadLibrarySection(RASTREAM_PLUGIN, kHmaRecognisesSection, 4), std::nullopt) << "too large";
    EXPECT_EQ(ReadLibrarySection(MPEGAUD_PLUGIN, kHmaRecognisesSection), std::nullopt) << "declares nothing";
    EXPECT_EQ(ReadLibrarySection(dir / "missing.hma", kHmaRecognisesSection), std::nullopt);

    Elf64_Ehdr header;
    std::memcpy(&header, library.data(), sizeof header);
    // Each variant is a full copy of the library with only its header replaced by a changed copy
    // of the intact one.
    auto withHeader = [&](auto change) {
        Elf64_Ehdr h = header;
        change(h);
        std::string bytes = library;
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    };
    // Variants: empty, cut within e_ident, header only, half, one byte short; a section table
    // offset past the end or inside the header; a huge section count; a name-table index equal to
    // the count; an entry size below the 64 bytes of Elf64_Shdr; and the class marked 32-bit.
    const std::string damaged[] = {
        "",
        library.substr(0, 16),
        library.substr(0, sizeof(Elf64_Ehdr)),
        library.substr(0, library.size() / 2),
        library.substr(0, library.size() - 1),
        withHeader([](Elf64_Ehdr& h) { h.e_shoff = ~0ull; }),
        withHeader([](Elf64_Ehdr& h) { h.e_shoff = 1; }),
        withHeader([](Elf64_Ehdr& h) { h.e_shnum = 0xFFFF; }),
        withHeader([](Elf64_Ehdr& h) { h.e_shstrndx = static_cast<Elf64_Half>(h.e_shnum); }),
        withHeader([](Elf64_Ehdr& h) { h.e_shentsize = 12; }),
        withHeader([](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; }),
    };
    // Each variant is written to its own file because ReadLibrarySection takes a path. The loop
    // requires only that the call returns, and that any result equals the real declaration.
    for (size_t i = 0; i < std::size(damaged); ++i) {
        const std::string path = dir / ("damaged" + std::to_string(i) + ".hma");
        std::ofstream(path, std::ios::binary) << damaged[i];
        auto got = ReadLibrarySection(path, kHmaRecognisesSection);
        // Whatever is left readable may still be found; nothing else comes out.
        if (got) {
            EXPECT_EQ(*got, declared) << i;
        }
    }
}

}  // namespace
