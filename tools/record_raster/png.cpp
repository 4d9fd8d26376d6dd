#include "tools/record_raster/png.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace record_raster {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = crc_table()[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put_be32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t be32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    put_be32(out, crc32(body));
}

// A reader of deflate's bit stream, least significant bit first.
class Bits {
public:
    explicit Bits(std::string_view data) : data_(data) {}
    bool failed() const { return failed_; }
    uint32_t take(uint32_t count) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (at_ >= data_.size()) {
                failed_ = true;
                return 0;
            }
            v |= ((static_cast<uint8_t>(data_[at_]) >> bit_) & 1u) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return v;
    }
    void align() {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    std::string_view bytes(size_t n) {
        if (at_ + n > data_.size()) {
            failed_ = true;
            return {};
        }
        auto s = data_.substr(at_, n);
        at_ += n;
        return s;
    }

private:
    std::string_view data_;
    size_t at_ = 0;
    uint32_t bit_ = 0;
    bool failed_ = false;
};

// A canonical Huffman code by its code lengths.
struct Huffman {
    std::array<uint16_t, 16> counts{};
    std::vector<uint16_t> symbols;

    bool build(const uint8_t* lengths, size_t n) {
        counts.fill(0);
        for (size_t i = 0; i < n; ++i) ++counts[lengths[i]];
        counts[0] = 0;
        int32_t left = 1;
        for (size_t len = 1; len < 16; ++len) {
            left = left * 2 - counts[len];
            if (left < 0) return false;
        }
        std::array<uint16_t, 16> offsets{};
        for (size_t len = 1; len < 15; ++len) offsets[len + 1] = offsets[len] + counts[len];
        symbols.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if (lengths[i] != 0) symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
        }
        return true;
    }

    // The next symbol, or -1 for a code the table lacks.
    int32_t decode(Bits& in) const {
        int32_t code = 0, first = 0, index = 0;
        for (size_t len = 1; len < 16; ++len) {
            code |= static_cast<int32_t>(in.take(1));
            if (in.failed()) return -1;
            const int32_t count = counts[len];
            if (code - count < first) return symbols[static_cast<size_t>(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr std::array<uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                              15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                              67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase{1,    2,    3,    4,    5,    7,     9,     13,
                                            17,   25,   33,   49,   65,   97,    129,   193,
                                            257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                            4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

std::expected<void, std::string> inflate_block(Bits& in, std::string& out, const Huffman& lit,
                                               const Huffman& dist, size_t limit) {
    for (;;) {
        const int32_t sym = lit.decode(in);
        if (sym < 0) return std::unexpected("a bad literal code");
        if (sym < 256) {
            out.push_back(static_cast<char>(sym));
        } else if (sym == 256) {
            return {};
        } else {
            const size_t li = static_cast<size_t>(sym - 257);
            if (li >= kLengthBase.size()) return std::unexpected("a bad length code");
            const size_t len = kLengthBase[li] + in.take(kLengthExtra[li]);
            const int32_t ds = dist.decode(in);
            if (ds < 0 || ds >= 30) return std::unexpected("a bad distance code");
            const size_t d = kDistBase[static_cast<size_t>(ds)] + in.take(kDistExtra[static_cast<size_t>(ds)]);
            if (in.failed()) return std::unexpected("the data ends early");
            if (d > out.size()) return std::unexpected("a distance before the start");
            const size_t from = out.size() - d;
            for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        }
        if (out.size() > limit) return std::unexpected("more data than the image holds");
    }
}

// The zlib stream's deflate data.
std::expected<std::string, std::string> inflate(std::string_view z, size_t limit) {
    if (z.size() < 6) return std::unexpected("the image data is too short");
    if ((static_cast<uint8_t>(z[0]) & 0x0F) != 8) return std::unexpected("not deflate data");
    Bits in(z.substr(2));
    std::string out;
    for (;;) {
        const uint32_t last = in.take(1);
        const uint32_t type = in.take(2);
        if (in.failed()) return std::unexpected("the data ends early");
        if (type == 0) {
            in.align();
            auto header = in.bytes(4);
            if (in.failed()) return std::unexpected("the data ends early");
            const uint32_t len = static_cast<uint8_t>(header[0]) | (static_cast<uint8_t>(header[1]) << 8);
            const uint32_t nlen = static_cast<uint8_t>(header[2]) | (static_cast<uint8_t>(header[3]) << 8);
            if ((len ^ 0xFFFFu) != nlen) return std::unexpected("a stored block's length is damaged");
            out += in.bytes(len);
            if (in.failed()) return std::unexpected("the data ends early");
        } else if (type == 1) {
            static const auto fixed = [] {
                std::array<uint8_t, 288> l{};
                for (size_t i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
                std::array<uint8_t, 30> d{};
                d.fill(5);
                std::pair<Huffman, Huffman> codes;
                codes.first.build(l.data(), l.size());
                codes.second.build(d.data(), d.size());
                return codes;
            }();
            if (auto r = inflate_block(in, out, fixed.first, fixed.second, limit); !r) return std::unexpected(r.error());
        } else if (type == 2) {
            const uint32_t hlit = in.take(5) + 257, hdist = in.take(5) + 1, hclen = in.take(4) + 4;
            static constexpr std::array<uint8_t, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
            std::array<uint8_t, 19> cl{};
            for (uint32_t i = 0; i < hclen; ++i) cl[kOrder[i]] = static_cast<uint8_t>(in.take(3));
            Huffman clh;
            if (in.failed() || !clh.build(cl.data(), cl.size())) return std::unexpected("a bad code-length code");
            std::array<uint8_t, 320> lengths{};
            uint32_t n = 0;
            while (n < hlit + hdist) {
                const int32_t sym = clh.decode(in);
                if (sym < 0) return std::unexpected("a bad code length");
                if (sym < 16) {
                    lengths[n++] = static_cast<uint8_t>(sym);
                    continue;
                }
                uint8_t value = 0;
                uint32_t repeat = 0;
                if (sym == 16) {
                    if (n == 0) return std::unexpected("a repeat with nothing before it");
                    value = lengths[n - 1];
                    repeat = 3 + in.take(2);
                } else if (sym == 17) {
                    repeat = 3 + in.take(3);
                } else {
                    repeat = 11 + in.take(7);
                }
                if (n + repeat > hlit + hdist) return std::unexpected("too many code lengths");
                while (repeat-- > 0) lengths[n++] = value;
            }
            Huffman lit, dist;
            if (!lit.build(lengths.data(), hlit) || !dist.build(lengths.data() + hlit, hdist)) {
                return std::unexpected("a bad Huffman code");
            }
            if (auto r = inflate_block(in, out, lit, dist, limit); !r) return std::unexpected(r.error());
        } else {
            return std::unexpected("a reserved block type");
        }
        if (out.size() > limit) return std::unexpected("more data than the image holds");
        if (last) return out;
    }
}

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::string encode_png(const Rgba8Image& image) {
    std::string out(kSignature);
    std::string header;
    put_be32(header, image.width);
    put_be32(header, image.height);
    header += std::string{char(8), char(6), char(0), char(0), char(0)};
    put_chunk(out, "IHDR", header);

    std::string raw;
    const size_t row = size_t{image.width} * 4;
    raw.reserve((row + 1) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(image.pixels.data()) + y * row, row);
    }
    std::string z{char(0x78), char(0x01)};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, (b << 16) | a);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", "");
    return out;
}

std::expected<Rgba8Image, std::string> decode_png(std::string_view file) {
    if (file.substr(0, 8) != kSignature) return std::unexpected("not a PNG file");
    size_t at = 8;
    Rgba8Image image;
    uint8_t colour_type = 0;
    std::string z;
    bool header = false;
    while (at + 12 <= file.size()) {
        const uint32_t len = be32(file, at);
        if (len > file.size() - at - 12) return std::unexpected("a chunk runs past the file");
        const std::string_view type = file.substr(at + 4, 4);
        const std::string_view data = file.substr(at + 8, len);
        if (crc32(file.substr(at + 4, len + 4)) != be32(file, at + 8 + len)) {
            return std::unexpected("a chunk's checksum does not match");
        }
        at += 12 + len;
        if (type == "IHDR") {
            if (len != 13) return std::unexpected("a bad header");
            image.width = be32(data, 0);
            image.height = be32(data, 4);
            colour_type = static_cast<uint8_t>(data[9]);
            if (data[8] != 8 || data[12] != 0 || (colour_type != 0 && colour_type != 2 && colour_type != 6)) {
                return std::unexpected("only non-interlaced 8-bit grey, RGB and RGBA images are read");
            }
            if (image.width == 0 || image.height == 0 ||
                uint64_t{image.width} * image.height > kMaxPngPixels) {
                return std::unexpected("the image size is out of range");
            }
            header = true;
        } else if (type == "IDAT") {
            z += data;
        } else if (type == "IEND") {
            break;
        }
    }
    if (!header) return std::unexpected("no header");
    const size_t channels = colour_type == 6 ? 4 : colour_type == 2 ? 3 : 1;
    const size_t row = size_t{image.width} * channels;
    const size_t expected = (row + 1) * image.height;
    auto raw = inflate(z, expected);
    if (!raw) return std::unexpected(raw.error());
    if (raw->size() != expected) return std::unexpected("the image data has the wrong size");
    std::vector<uint8_t> cur(row), prev(row, 0);
    image.pixels.resize(size_t{image.width} * image.height * 4);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t filter = static_cast<uint8_t>((*raw)[y * (row + 1)]);
        const auto* in = reinterpret_cast<const uint8_t*>(raw->data()) + y * (row + 1) + 1;
        for (size_t i = 0; i < row; ++i) {
            const int a = i >= channels ? cur[i - channels] : 0;
            const int b = prev[i];
            const int c = i >= channels ? prev[i - channels] : 0;
            int v = in[i];
            switch (filter) {
                case 0: break;
                case 1: v += a; break;
                case 2: v += b; break;
                case 3: v += (a + b) / 2; break;
                case 4: v += paeth(a, b, c); break;
                default: return std::unexpected("an unknown row filter");
            }
            cur[i] = static_cast<uint8_t>(v);
        }
        for (uint32_t x = 0; x < image.width; ++x) {
            uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
            const uint8_t* s = &cur[x * channels];
            p[0] = s[0];
            p[1] = channels >= 3 ? s[1] : s[0];
            p[2] = channels >= 3 ? s[2] : s[0];
            p[3] = channels == 4 ? s[3] : 255;
        }
        std::swap(cur, prev);
    }
    return image;
}

}  // namespace record_raster
