// What emberwick-release reads from the players it packs (ELF and PE
// dependency tables), the rules it holds them to, its options, its info text,
// and how it writes an archive: whole under its name or not at all.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "release/elf_file.h"
#include "release/info_text.h"
#include "release/library_rules.h"
#include "release/pe_file.h"
#include "release/release_archive.h"
#include "release/release_options.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which is why
// callers assert the result is non-empty.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every prefix cut at `points` evenly spread lengths must be refused without
// reading past its end (the sanitizer build checks the reading).
template <typename Read>
void expectEveryCutRefused(const std::vector<unsigned char>& whole, std::size_t through, Read read) {
    // The step is 1 + through/211, so about 211 cuts are tried whatever the length. For 65536
    // bytes the step is 311 (cuts at 0, 311, 622, ...), and for 0x234 bytes it is 3. Every cut is
    // strictly shorter than `through`.
    for (std::size_t cut = 0; cut < through; cut += 1 + through / 211) {
        const std::vector<unsigned char> prefix(whole.begin(), whole.begin() + cut);
        EXPECT_FALSE(read(prefix)) << "cut at " << cut;
    }
}

TEST(ElfFile, ReadsWhatTheLoaderReadsFromTheReleasePlayer) {
    // Reads the Linux player built into the release kit, so this test depends on that build having
    // run first.
    const std::vector<unsigned char> bytes = fileBytes(EMBERWICK_BINARY_DIR "/release-kit/linux-x86_64/emberwick");
    ASSERT_FALSE(bytes.empty());
    ElfFile elf;
    std::string error;
    ASSERT_TRUE(readElfFile(bytes, elf, error)) << error;
    // The player looks for its bundled libraries in `lib` beside itself, through DT_RPATH rather
    // than DT_RUNPATH.
    EXPECT_EQ(elf.rpath, "$ORIGIN/lib");
    EXPECT_EQ(elf.runpath, "");
    EXPECT_EQ(elf.soname, "");
    for (const char* library : {"libSDL-1.2.so.0", "libIL.so.1", "libc.so.6"})
        EXPECT_NE(std::find(elf.needed.begin(), elf.needed.end(), library), elf.needed.end()) << library;
    // `rfind(prefix, 0) == 0` is a prefix test: some version need on libc.so.6 must name a
    // GLIBC_2.x version.
    bool asksLibc = false;
    for (const ElfVersionNeed& need : elf.versions)
        asksLibc = asksLibc || (need.library == "libc.so.6" && need.version.rfind("GLIBC_2.", 0) == 0);
    EXPECT_TRUE(asksLibc);

    // A file cut anywhere before its dynamic tables, or with its program
    // headers moved out of it, is refused.
    expectEveryCutRefused(bytes, std::min<std::size_t>(bytes.size(), 1 << 16), [](const std::vector<unsigned char>& cut) {
        ElfFile file;
        std::string why;
        return readElfFile(cut, file, why);
    });
    std::vector<unsigned char> moved = bytes;
    const std::uint64_t far = moved.size() + 1000;
    // Offset 32 in a 64-bit ELF header is e_phoff. Pointing it 1000 bytes past the end must be
    // refused rather than followed.
    std::memcpy(moved.data() + 32, &far, sizeof far);  // e_phoff
    EXPECT_FALSE(readElfFile(moved, elf, error));
    // A four-byte input that begins with the DOS "MZ" mark fails the ELF check, and the exact
    // reason text is compared.
    EXPECT_FALSE(readElfFile(std::vector<unsigned char>{'M', 'Z', 0, 0}, elf, error));
    EXPECT_EQ(error, "not a 64-bit x86-64 ELF file");
}

// A PE32+ GUI program of one section whose import table names `dlls`.
std::vector<unsigned char> smallPeProgram(const std::vector<std::string>& dlls) {
    // A zeroed 0x400-byte image. 0x3C holds the offset of the "PE\0\0" signature at 0x40. The
    // 20-byte COFF header follows it, then a 240-byte PE32+ optional header, then the one section
    // header.
    std::vector<unsigned char> file(0x400, 0);
    auto put16 = [&](std::size_t at, std::uint16_t value) { std::memcpy(&file[at], &value, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t value) { std::memcpy(&file[at], &value, 4); };
    put16(0, 0x5A4D);
    put32(0x3C, 0x40);
    put32(0x40, 0x00004550);
    const std::size_t coff = 0x44, optional = coff + 20, sections = optional + 240;
    // Machine 0x8664 (x86-64), one section, and characteristics 0x0022 (executable image,
    // large-address aware). The DLL flag is not set, which is what `isDll == false` checks.
    put16(coff, 0x8664);
    put16(coff + 2, 1);
    put16(coff + 16, 240);
    put16(coff + 18, 0x0022);
    // 0x20B marks PE32+. Offset 68 is the subsystem, where 2 is the Windows GUI subsystem behind
    // `guiProgram`. Offset 108 holds the count of data directories, and these start at 112 with
    // the import entry second, at 112 + 8.
    put16(optional, 0x20B);
    put16(optional + 68, 2);
    put32(optional + 108, 16);
    put32(optional + 112 + 8, 0x1000);  // the import table's RVA
    // The section maps RVA 0x1000..0x1200 onto file bytes 0x200..0x400, so an RVA becomes a file
    // offset by subtracting 0xE00.
    put32(sections + 8, 0x200);         // virtual size
    put32(sections + 12, 0x1000);       // virtual address
    put32(sections + 16, 0x200);        // raw size
    put32(sections + 20, 0x200);        // raw offset
    // Descriptors of 20 bytes from 0x200, names after them.
    std::size_t nameAt = 0x200 + 20 * (dlls.size() + 1);
    for (std::size_t i = 0; i < dlls.size(); ++i) {
        // Offset 12 in a descriptor is its name RVA: file offset 0x23C becomes RVA 0x103C. The
        // copy takes the terminating NUL, and the next name starts after it.
        put32(0x200 + 20 * i + 12, std::uint32_t(0x1000 + nameAt - 0x200));
        std::memcpy(&file[nameAt], dlls[i].c_str(), dlls[i].size() + 1);
        nameAt += dlls[i].size() + 1;
    }
    return file;
}

TEST(PeFile, ReadsTheImportsOfAProgram) {
    const std::vector<unsigned char> bytes = smallPeProgram({"KERNEL32.dll", "glew32.dll"});
    PeFile pe;
    std::string error;
    ASSERT_TRUE(readPeFile(bytes, pe, error)) << error;
    EXPECT_EQ(pe.imports, (std::vector<std::string>{"KERNEL32.dll", "glew32.dll"}));
    EXPECT_TRUE(pe.guiProgram);
    EXPECT_FALSE(pe.isDll);

    // Cuts go up to 0x234, the name field of the zeroed third descriptor, so every prefix ends
    // before the import table is complete.
    expectEveryCutRefused(bytes, 0x200 + 40 + 12, [](const std::vector<unsigned char>& cut) {
        PeFile file;
        std::string why;
        return readPeFile(cut, file, why);
    });
    // A name that points outside every section, and a name without its end.
    std::vector<unsigned char> broken = bytes;
    const std::uint32_t nowhere = 0x9000;
    // RVA 0x9000 lies past the only section (0x1000..0x1200), so the first DLL name cannot be
    // mapped to file bytes.
    std::memcpy(&broken[0x200 + 12], &nowhere, 4);
    EXPECT_FALSE(readPeFile(broken, pe, error));
    broken = bytes;
    // Fills from the first name at 0x23C to the section's end at 0x400 with 'x', so no name has a
    // NUL before the section runs out.
    std::memset(&broken[0x200 + 60], 'x', 0x200 - 60);
    EXPECT_FALSE(readPeFile(broken, pe, error));
    // An ELF file is not a Windows program.
    EXPECT_FALSE(readPeFile(std::vector<unsigned char>{0x7F, 'E', 'L', 'F'}, pe, error));
}

TEST(LibraryRules, HoldTheReleaseToAStockUbuntu2204AndWindows) {
    struct Case {
        const char* version;
        bool available;
    };
    // The versions are compared as numbers, not as text: GLIBC_2.100 sorts before 2.35 as text but
    // is refused, being newer. Private and ABI-marker versions such as GLIBC_PRIVATE are refused
    // too.
    const Case versions[] = {
        {"GLIBC_2.2.5", true},      {"GLIBC_2.35", true},      {"GLIBC_2.36", false},
        {"GLIBC_2.100", false},     {"GLIBC_PRIVATE", false},  {"GLIBC_ABI_DT_RELR", false},
        {"GLIBCXX_3.4.30", true},   {"GLIBCXX_3.4.31", false}, {"CXXABI_1.3.13", true},
        {"CXXABI_1.3.14", false},   {"CXXABI_TM_1", true},     {"GCC_12.0.0", true},
        {"GCC_13.2.0", false},      {"ZLIB_1.2.9", true},      {"PNG16_0", true},
    };
    for (const Case& c : versions) {
        std::string why;
        EXPECT_EQ(isSystemVersionAvailable(c.version, why), c.available) << c.version;
        // A reason is filled in exactly when a version is refused, and left empty when it is
        // accepted.
        EXPECT_EQ(why.empty(), c.available) << c.version << ": " << why;
    }
    for (const char* soname : {"libc.so.6", "libGL.so.1", "libxcb-shm.so.0", "libpulsecommon-16.1.so", "libgtk-3.so.0"})
        EXPECT_TRUE(isLinuxSystemLibrary(soname)) << soname;
    // Matching is on the whole soname, including its number: bare "libxcb" and libc.so.7 do not
    // match.
    for (const char* soname :
         {"libSDL-1.2.so.0", "libIL.so.1", "libGLU.so.1", "libz.so.1", "libxcb", "libc.so.7", "libOpenGL.so.0"})
        EXPECT_FALSE(isLinuxSystemLibrary(soname)) << soname;
    // Refused outright, with the reason: GLVND's libOpenGL.so.0 and a vendor's
    // own GL libraries; nothing that may be bundled or taken from the system.
    for (const char* soname : {"libOpenGL.so.0", "libGLX_nvidia.so.0", "libGL.so.1", "libSDL-1.2.so.0"}) {
        std::string why;
        // Only the two GLVND and vendor GL names are refused outright. libGL.so.1 counts as a
        // system library and libSDL as one to bundle, and neither gets a reason.
        const bool refused = soname == std::string("libOpenGL.so.0") || soname == std::string("libGLX_nvidia.so.0");
        EXPECT_EQ(isRefusedLinuxLibrary(soname, why), refused) << soname;
        EXPECT_EQ(why.find("link libGL.so.1") != std::string::npos, refused) << soname << ": " << why;
    }
    // DLL names match without regard to case ("opengl32.DLL"), but the ".dll" extension is
    // required: "kernel32" alone does not match.
    for (const char* dll : {"KERNEL32.dll", "opengl32.DLL", "api-ms-win-crt-runtime-l1-1-0.dll"})
        EXPECT_TRUE(isWindowsSystemDll(dll)) << dll;
    for (const char* dll : {"zlib1.dll", "libstdc++-6.dll", "kernel32"}) EXPECT_FALSE(isWindowsSystemDll(dll)) << dll;
}

TEST(ReleaseOptions, ReadsTheCommandLineAndRefusesNamesThatAreNotPlain) {
    ReleaseOptions options;
    std::string error;
    // With no arguments the defaults apply: a fixed name, the output folder "dist", and no
    // overwriting.
    ASSERT_TRUE(parseReleaseOptions({}, options, error));
    EXPECT_EQ(options.name, "skyloom");
    EXPECT_EQ(options.outFolder, "dist");
    EXPECT_FALSE(options.overwrite);
    // Parsing into the same `options` replaces the earlier values. The accepted name shows that
    // letters, digits, '-', '.' and '_' are allowed.
    ASSERT_TRUE(parseReleaseOptions({"--name", "Sky-2.final_1", "--info", "i.txt", "--out", "/tmp/x", "--overwrite"},
                                    options, error));
    EXPECT_EQ(options.name, "Sky-2.final_1");
    EXPECT_EQ(options.infoFile, "i.txt");
    EXPECT_EQ(options.outFolder, "/tmp/x");
    EXPECT_TRUE(options.overwrite);

    // Refused: an option with no value, an empty folder, an unknown option, names holding '/' or
    // "..", names starting with '.' or '-', a space, and non-ASCII bytes (a UTF-8 é).
    const std::vector<std::vector<std::string>> refused = {
        {"--name"}, {"--out", ""}, {"--frobnicate"}, {"--name", "../up"}, {"--name", "a/b"},
        {"--name", ".hidden"}, {"--name", "-dash"}, {"--name", "two words"}, {"--name", "caf\xC3\xA9"},
    };
    for (const auto& arguments : refused) {
        EXPECT_FALSE(parseReleaseOptions(arguments, options, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(InfoText, EndsLinesAsEachSystemExpectsAndSaysHowToStart) {
    const std::string makers = "Title\nby us\r\n\n";
    // The makers' text mixes "\n", "\r\n" and a blank line. The Windows text must turn each line
    // end into exactly one "\r\n", without doubling the one already there.
    const std::string windows = releaseInfoText(makers, "show", ReleasePlatform::Windows);
    const std::string linux = releaseInfoText(makers, "show", ReleasePlatform::Linux);
    EXPECT_EQ(windows.rfind("Title\r\nby us\r\n\r\nPlatform", 0), 0u) << windows;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i] == '\n') {
            // Every line feed in the Windows text must have a carriage return right before it.
            EXPECT_EQ(windows[i - 1], '\r') << "a bare line feed at " << i;
        }
    EXPECT_NE(windows.find("show.exe"), std::string::npos);
    EXPECT_EQ(linux.find('\r'), std::string::npos);
    // The Linux text keeps bare line feeds and shows the start command indented by four spaces.
    EXPECT_NE(linux.find("    ./show\n"), std::string::npos);
}

// Each test gets a fresh folder from `mkdtemp`, holding a 300000-byte source file that archive
// entries copy from. TearDown removes the whole folder.
class ReleaseArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/emberwick-release-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        source = folder + "/source.bin";
        std::ofstream(source, std::ios::binary) << std::string(300000, 'x');
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

    // Lists entries in archive order, in any format and filter libarchive supports. Each regular
    // file gets " 755" when its mode is exactly 0755 and " 644" otherwise, and directories are
    // listed bare. If the archive cannot be opened, the list comes back empty.
    std::vector<std::string> entriesOf(const std::string& path) {
        std::vector<std::string> names;
        archive* in = archive_read_new();
        archive_read_support_format_all(in);
        archive_read_support_filter_all(in);
        if (archive_read_open_filename(in, path.c_str(), 1 << 16) == ARCHIVE_OK) {
            archive_entry* entry = nullptr;
            while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
                names.push_back(archive_entry_pathname(entry));
                if (archive_entry_filetype(entry) == AE_IFREG)
                    names.back() += archive_entry_perm(entry) == 0755 ? " 755" : " 644";
            }
        }
        archive_read_free(in);
        return names;
    }

    // Drops names that start with a dot and are at most two characters long (this covers "." and
    // ".."), then sorts the rest so the comparisons do not depend on the order `readdir` returns.
    std::vector<std::string> folderContents() {
        std::vector<std::string> names;
        DIR* directory = opendir(folder.c_str());
        while (dirent* entry = readdir(directory))
            if (entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2) names.push_back(entry->d_name);
        closedir(directory);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder, source;
};

TEST_F(ReleaseArchiveTest, WritesBesideItsNameThenTakesIt) {
    // Entries copy from `source` or take inline text (the third field). The last field marks the
    // entry that comes out with mode 755.
    const std::vector<ArchiveFile> files = {{"show", source, "", true}, {"Data/Sound/a.mp3", source, "", false},
                                            {"show.txt", "", "hello\n", false}};
    for (ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::TarGz}) {
        const std::string final = folder + (format == ArchiveFormat::Zip ? "/out.zip" : "/out.tar.gz");
        std::string temporary, error;
        // `writeArchive` builds under a temporary name, returned in `temporary`. The final name
        // must not exist until `commitArchive` moves the file there.
        ASSERT_TRUE(writeArchive(final, format, "show", files, temporary, error)) << error;
        EXPECT_NE(access(temporary.c_str(), F_OK), -1);
        EXPECT_EQ(access(final.c_str(), F_OK), -1) << "the archive took its name before it was committed";
        ASSERT_TRUE(commitArchive(temporary, final, error)) << error;
        // Every entry sits under a top folder named after the program, with each parent folder
        // listed before what it holds.
        EXPECT_EQ(entriesOf(final), (std::vector<std::string>{"show/", "show/show 755", "show/Data/", "show/Data/Sound/",
                                                              "show/Data/Sound/a.mp3 644", "show/show.txt 644"}));
    }
    // After both commits only the two archives and the source are left, so no temporary files
    // remain.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"out.tar.gz", "out.zip", "source.bin"}));
}

TEST_F(ReleaseArchiveTest, LeavesNothingWhenItCannotWriteOrWhenAnEntryWouldLeaveItsFolder) {
    std::string temporary, error;
    // An entry that would unpack beside the folder is found when reading back.
    EXPECT_FALSE(writeArchive(folder + "/a.zip", ArchiveFormat::Zip, "show", {{"../evil", "", "x", false}}, temporary, error));
    EXPECT_NE(error.find("would unpack outside the folder show"), std::string::npos) << error;
    // A source that is gone.
    EXPECT_FALSE(writeArchive(folder + "/b.zip", ArchiveFormat::Zip, "show", {{"x", folder + "/gone", "", false}},
                              temporary, error));
    EXPECT_NE(error.find("cannot read " + folder + "/gone"), std::string::npos) << error;
    // A disk that fills: in a child whose files may grow to 64 KiB only (the
    // limit stays out of this process), which says by its status whether the
    // write failed with the system's reason.
    for (ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::TarGz}) {
        // The size limit is set in a forked child so that the test process and later tests keep
        // writing normally.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of killing
            // the child.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small;
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
            // Bytes that do not compress away.
            std::mt19937 random(7);
            std::vector<ArchiveFile> big(8);
            for (std::size_t i = 0; i < big.size(); ++i) {
                big[i].path = "f" + std::to_string(i);
                for (int j = 0; j < 100000; ++j) big[i].text += char(random());
            }
            const bool written = writeArchive(folder + "/c.zip", format, "show", big, temporary, error);
            // `_exit` keeps the child from returning into the test framework, which would run
            // TearDown and the remaining tests in the child as well. Status 0 means the write was
            // refused with the system's EFBIG text.
            _exit(!written && error.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write past the limit was not refused with its reason";
    }
    // None of the failed writes, in this process or in the children, leaves an archive or a
    // temporary file behind.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"source.bin"}));
}

}  // namespace
