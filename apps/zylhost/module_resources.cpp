/*
 * Reads the resource records a plug-in library carries in its resource section, straight from the
 * ELF file's bytes. readModuleResources loads the whole file (at most 2 GiB) into a string and
 * hands it to parseModuleResources. parseModuleResources checks the ELF identity and byte order,
 * picks 32- or 64-bit headers, finds the section with findSection and walks its records with
 * readRecords. Every checked read goes through Bytes, which refuses ranges outside the file, so
 * bad offsets give an error text. On failure the resource list is left empty.
 */
#include "module_resources.h"

#include <elf.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "zyl_abi.h"

namespace zylhost {
namespace {

// Libraries larger than this are not read into memory.
constexpr std::uintmax_t kLargestModule = std::uintmax_t(1) << 31;
// Each record starts at a multiple of 8 bytes from the section's start.
constexpr std::size_t kRecordAlignment = 8;

// A view of the file's bytes in which every read is bounds-checked.
class Bytes {
public:
    // Keeps a reference, so the string must outlive the Bytes.
    explicit Bytes(const std::string& data) : data(data) {}
    std::size_t size() const { return data.size(); }
    bool contains(std::uint64_t offset, std::uint64_t length) const {
        // Checked as offset <= size, then length <= size - offset, so no sum can wrap: an offset
        // of 2^64-1 with length 2 would wrap to 1 in offset + length.
        return offset <= data.size() && length <= data.size() - offset;
    }
    template <typename T>
    std::optional<T> read(std::uint64_t offset) const {
        // memcpy reads values from any offset, aligned or not.
        if (!contains(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, data.data() + offset, sizeof value);
        return value;
    }
    // Unchecked; callers first prove the range with contains.
    const char* at(std::uint64_t offset) const { return data.data() + offset; }

private:
    const std::string& data;
};

struct Section {
    std::uint64_t offset;
    std::uint64_t size;
};

// Finds the section called `name` in an ELF file of class Ehdr/Shdr; its file range
// is inside the file when found. Sets `error` for a corrupt file.
template <typename Ehdr, typename Shdr>
std::optional<Section> findSection(const Bytes& file, const char* name, std::string& error) {
    const std::optional<Ehdr> header = file.read<Ehdr>(0);
    if (!header) {
        error = "truncated ELF header";
        return std::nullopt;
    }
    if (header->e_shoff == 0) {
        error = "the file has no section table";
        return std::nullopt;
    }
    // Every later header is found by stepping sizeof(Shdr), so any other entry size would misread
    // the table.
    if (header->e_shentsize != sizeof(Shdr)) {
        error = "corrupt ELF file (section header size)";
        return std::nullopt;
    }
    const std::optional<Shdr> first = file.read<Shdr>(header->e_shoff);
    if (!first) {
        error = "corrupt ELF file (section table outside the file)";
        return std::nullopt;
    }
    // Large section counts and string table indices live in the first section header.
    std::uint64_t count = header->e_shnum != 0 ? header->e_shnum : first->sh_size;
    std::uint64_t namesIndex = header->e_shstrndx != SHN_XINDEX ? header->e_shstrndx
                                                                 : first->sh_link;
    // Comparing count with file.size() / sizeof(Shdr) first keeps count * sizeof(Shdr) from
    // overflowing in the range check.
    if (count > file.size() / sizeof(Shdr) ||
        !file.contains(header->e_shoff, count * sizeof(Shdr)) || namesIndex >= count) {
        error = "corrupt ELF file (section table)";
        return std::nullopt;
    }
    // The whole table was checked above, so this read cannot come back empty.
    const Shdr names = *file.read<Shdr>(header->e_shoff + namesIndex * sizeof(Shdr));
    // A SHT_NOBITS section has no bytes in the file to read names from.
    if (names.sh_type == SHT_NOBITS || !file.contains(names.sh_offset, names.sh_size)) {
        error = "corrupt ELF file (section names)";
        return std::nullopt;
    }
    const std::size_t nameLength = std::strlen(name);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Shdr section = *file.read<Shdr>(header->e_shoff + i * sizeof(Shdr));
        // The name must lie, with its terminating zero, inside the names section.
        if (section.sh_name >= names.sh_size || names.sh_size - section.sh_name <= nameLength)
            continue;
        const char* candidate = file.at(names.sh_offset + section.sh_name);
        // Comparing the terminating zero too keeps a longer name with the same prefix from
        // matching.
        if (std::memcmp(candidate, name, nameLength + 1) != 0) continue;
        if (section.sh_type == SHT_NOBITS || !file.contains(section.sh_offset, section.sh_size)) {
            error = std::string("corrupt ELF file (section ") + name + " outside the file)";
            return std::nullopt;
        }
        return Section{section.sh_offset, section.sh_size};
    }
    // readRecords reads nothing from a zero-size section, so a library without resources gives
    // true and an empty list.
    return Section{0, 0};  // no such section: an empty one
}

bool readRecords(const Bytes& file, const Section& section,
                 std::vector<ModuleResource>& resources, std::string& error) {
    std::uint64_t at = 0;
    // Runs while a whole record header still fits in the rest of the section.
    while (section.size - at >= sizeof(zyl::ResourceRecordHeader)) {
        const auto header = *file.read<zyl::ResourceRecordHeader>(section.offset + at);
        if (header.magic != zyl::kResourceMagic) {
            // Skips one alignment step at a time until a header with the magic value turns up.
            at += kRecordAlignment;  // padding between the records of two objects
            continue;
        }
        const std::uint64_t dataAt = at + sizeof header;
        // Compared with the bytes left after the header, so the subtraction cannot wrap; dataAt <=
        // section.size holds here.
        if (header.size > section.size - dataAt) {
            error = "corrupt resource section (a record runs past its end)";
            return false;
        }
        // The type field must hold a zero, so building a std::string from it stops inside the
        // array.
        if (std::memchr(header.type, '\0', sizeof header.type) == nullptr) {
            error = "corrupt resource section (a resource type is not terminated)";
            return false;
        }
        resources.push_back(ModuleResource{header.type, header.id,
                                           std::string(file.at(section.offset + dataAt),
                                                       header.size)});
        // Rounds the data size up to a multiple of 8: size 13 gives 16.
        const std::uint64_t padded = (std::uint64_t(header.size) + kRecordAlignment - 1) /
                                     kRecordAlignment * kRecordAlignment;
        // The record just read ended within the section, but its padding would not, so no other
        // record can follow.
        if (padded > section.size - dataAt) break;  // the last record, unpadded
        at = dataAt + padded;
    }
    return true;
}

}  // namespace

bool readModuleResources(const std::string& path, std::vector<ModuleResource>& resources,
                         std::string& error) {
    resources.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is whatever the failed open left; ENOENT gets a short message of its own.
        error = path + ": " + (errno == ENOENT ? "no such file" : std::strerror(errno));
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // tellg gives -1 when it cannot report a position.
    if (length < 0 || static_cast<std::uintmax_t>(length) > kLargestModule) {
        error = path + ": not a readable library file";
        return false;
    }
    in.seekg(0);
    std::string data(static_cast<std::size_t>(length), '\0');
    if (!in.read(data.data(), length)) {
        error = path + ": cannot be read";
        return false;
    }

    // The problem text carries no file name, so the path is put in front here.
    if (!parseModuleResources(data, resources, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool parseModuleResources(const std::string& data, std::vector<ModuleResource>& resources,
                          std::string& problem) {
    resources.clear();
    const Bytes file(data);
    // A file shorter than EI_NIDENT bytes fails here as "not an ELF file".
    const auto ident = file.read<std::array<unsigned char, EI_NIDENT>>(0);
    if (!ident || std::memcmp(ident->data(), ELFMAG, SELFMAG) != 0) {
        problem = "not an ELF file";
        return false;
    }
    // Fields are copied with memcpy and used without byte swapping, so only little-endian files
    // are accepted.
    if ((*ident)[EI_DATA] != ELFDATA2LSB) {
        problem = "not a little-endian ELF file";
        return false;
    }
    std::optional<Section> section;
    switch ((*ident)[EI_CLASS]) {
    case ELFCLASS64:
        section = findSection<Elf64_Ehdr, Elf64_Shdr>(file, zyl::kResourceSectionName, problem);
        break;
    case ELFCLASS32:
        section = findSection<Elf32_Ehdr, Elf32_Shdr>(file, zyl::kResourceSectionName, problem);
        break;
    // section stays empty, so the check below returns false with this problem.
    default:
        problem = "unknown ELF class";
        break;
    }
    // Clears records that readRecords kept before it hit a corrupt one.
    if (!section || !readRecords(file, *section, resources, problem)) {
        resources.clear();
        return false;
    }
    return true;
}

// A linear search returning the first resource with that type and id. The pointer points into
// `resources` and is valid only while that vector is unchanged.
const ModuleResource* findModuleResource(const std::vector<ModuleResource>& resources,
                                         const std::string& type, std::uint32_t id) {
    for (const ModuleResource& resource : resources)
        if (resource.type == type && resource.id == id) return &resource;
    return nullptr;
}

}  // namespace zylhost
