#pragma once
// Reading a Windows image file as it lies on disk: its headers, sections,
// debug link and the CodeView record of its debug directory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace windows_images {

struct Section {
    std::string name;
    uint32_t virtual_address = 0, virtual_size = 0, raw_offset = 0, raw_size = 0;
};

// The build id the link wrote: the GUID and age of an "RSDS" record.
struct CodeView {
    uint8_t guid[16] = {};
    uint32_t age = 0;
    friend bool operator==(const CodeView& a, const CodeView& b) {
        return std::memcmp(a.guid, b.guid, sizeof a.guid) == 0 && a.age == b.age;
    }
};

class PeFile {
  public:
    // Reads the headers and the section table; the rest of the file is read
    // when asked for (a debug file is hundreds of megabytes).
    explicit PeFile(const std::string& path) : in_(path, std::ios::binary) {
        in_.seekg(0, std::ios::end);
        file_size_ = in_ ? uint64_t(in_.tellg()) : 0;
        bytes_ = read(0, uint32_t(std::min<uint64_t>(file_size_, kHeaderBytes)));
        if (bytes_.size() < 0x40 || u16(0) != 0x5A4D) return;
        nt_ = u32(0x3C);
        if (u32(nt_) != 0x00004550) return;  // "PE\0\0"
        const uint32_t sections = u16(nt_ + 6);
        const uint32_t optional_size = u16(nt_ + 20);
        const uint32_t table = nt_ + 24 + optional_size;
        for (uint32_t i = 0; i < sections; ++i) {
            const uint32_t at = table + i * 40;
            if (at + 40 > bytes_.size()) return;
            Section s;
            s.name = short_name(at);
            s.virtual_size = u32(at + 8);
            s.virtual_address = u32(at + 12);
            s.raw_size = u32(at + 16);
            s.raw_offset = u32(at + 20);
            // A long name is "/n", n the offset in the symbol table's strings.
            if (s.name.starts_with('/')) s.name = long_name(std::stoul(s.name.substr(1)));
            sections_.push_back(s);
        }
        valid_ = true;
    }

    bool valid() const { return valid_; }
    uint64_t size() const { return file_size_; }
    const std::vector<Section>& sections() const { return sections_; }
    uint16_t characteristics() const { return u16(nt_ + 22); }
    uint32_t time_date_stamp() const { return u32(nt_ + 8); }
    uint32_t size_of_image() const { return u32(nt_ + 24 + 56); }
    // The image version of the optional header, major in the high half.
    uint32_t image_version() const {
        return uint32_t(u16(nt_ + 24 + 44)) << 16 | u16(nt_ + 24 + 46);
    }

    const Section* section(const std::string& name) const {
        for (const Section& s : sections_)
            if (s.name == name) return &s;
        return nullptr;
    }
    // The bytes a section has in the file (none for a section of the debug
    // file whose contents were dropped).
    std::string contents(const Section& s) const {
        if (s.raw_offset == 0 || s.raw_offset + uint64_t(s.raw_size) > file_size_) return {};
        return read(s.raw_offset, s.raw_size);
    }

    // The debug link: the debug file's name and its CRC-32.
    std::optional<std::pair<std::string, uint32_t>> debug_link() const {
        const Section* s = section(".gnu_debuglink");
        if (s == nullptr) return std::nullopt;
        const std::string data = contents(*s);
        const size_t end = data.find('\0');
        if (end == std::string::npos) return std::nullopt;
        const size_t crc_at = (end + 4) & ~size_t(3);
        if (crc_at + 4 > data.size()) return std::nullopt;
        uint32_t crc = 0;
        std::memcpy(&crc, data.data() + crc_at, 4);
        return std::pair{data.substr(0, end), crc};
    }

    // The CodeView record of the debug directory.
    std::optional<CodeView> code_view() const {
        const uint32_t directory = nt_ + 24 + 96 + 6 * 8;  // the debug data directory
        const uint32_t rva = u32(directory), length = u32(directory + 4);
        const std::optional<uint32_t> at = file_offset(rva);
        if (!at || length > 28 * 64) return std::nullopt;
        const std::string entries = read(*at, length);
        for (size_t entry = 0; entry + 28 <= entries.size(); entry += 28) {
            if (le32(entries, entry + 12) != 2) continue;  // IMAGE_DEBUG_TYPE_CODEVIEW
            const std::string record = read(le32(entries, entry + 24), 24);
            if (record.size() != 24 || le32(record, 0) != 0x53445352) continue;  // "RSDS"
            CodeView cv;
            std::memcpy(cv.guid, record.data() + 4, 16);
            cv.age = le32(record, 20);
            return cv;
        }
        return std::nullopt;
    }

  private:
    uint16_t u16(size_t at) const {
        if (at + 2 > bytes_.size()) return 0;
        return uint16_t(uint8_t(bytes_[at]) | uint8_t(bytes_[at + 1]) << 8);
    }
    uint32_t u32(size_t at) const {
        if (at + 4 > bytes_.size()) return 0;
        uint32_t v = 0;
        std::memcpy(&v, &bytes_[at], 4);
        return v;
    }
    std::string short_name(size_t at) const {
        std::string name(&bytes_[at], 8);
        return name.substr(0, name.find('\0'));
    }
    std::string long_name(size_t offset) const {
        const uint32_t symbols = u32(nt_ + 12), count = u32(nt_ + 16);
        const uint64_t at = uint64_t(symbols) + uint64_t(count) * 18 + offset;
        if (symbols == 0 || at >= file_size_) return {};
        const std::string name = read(at, 256);
        return name.substr(0, name.find('\0'));
    }
    static uint32_t le32(const std::string& data, size_t at) {
        if (at + 4 > data.size()) return 0;
        uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    }
    // Up to `size` bytes of the file from `offset` (fewer at its end).
    std::string read(uint64_t offset, uint32_t size) const {
        if (offset >= file_size_) return {};
        std::string out(size_t(std::min<uint64_t>(size, file_size_ - offset)), '\0');
        in_.clear();
        in_.seekg(std::streamoff(offset));
        in_.read(out.data(), std::streamsize(out.size()));
        out.resize(size_t(in_.gcount()));
        return out;
    }
    std::optional<uint32_t> file_offset(uint32_t rva) const {
        for (const Section& s : sections_)
            if (rva >= s.virtual_address && rva < s.virtual_address + s.raw_size &&
                s.raw_offset != 0)
                return s.raw_offset + (rva - s.virtual_address);
        return std::nullopt;
    }

    static constexpr uint64_t kHeaderBytes = 0x10000;  // the headers and the section table

    mutable std::ifstream in_;
    uint64_t file_size_ = 0;
    std::string bytes_;  // the file's first kHeaderBytes
    uint32_t nt_ = 0;
    std::vector<Section> sections_;
    bool valid_ = false;
};

// The CRC-32 that a debug link records (the one of zlib and of PNG), of a
// whole file read in pieces; none when it cannot be read.
inline std::optional<uint32_t> file_crc32(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        table[i] = c;
    }
    std::vector<char> piece(1 << 20);
    uint32_t crc = 0xFFFFFFFFu;
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i)
            crc = table[(crc ^ uint8_t(piece[i])) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

}  // namespace windows_images
