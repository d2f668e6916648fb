// Writes a noisy uncompressed 24-bit BMP, row by row, for the benchmarks.
// usage: make_image WIDTH HEIGHT PATH
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Low byte first, the order BMP fields use; the cast drops whatever lies above bit 15.
void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_image WIDTH HEIGHT PATH\n");
        return 2;
    }
    const std::uint32_t width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::uint32_t height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    // Rounds a row up to a multiple of four bytes, as BMP requires: width 5 gives 15 colour bytes,
    // and (15 + 3) / 4 * 4 = 16. Widening before the multiplication keeps it from wrapping at 32
    // bits.
    const std::uint64_t stride = (std::uint64_t{width} * 3 + 3) / 4 * 4;
    const std::uint64_t size = 54 + stride * height;
    // The size field holds 32 bits, so this must come before the narrowing casts below. Text that
    // is not a number parses as 0 and ends here too.
    if (width == 0 || height == 0 || size > 0xFFFFFFFFu) {
        std::fprintf(stderr, "make_image: bad size\n");
        return 2;
    }
    std::vector<std::uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    put32(header, static_cast<std::uint32_t>(size));
    put32(header, 0);
    // Pixel data starts after the 14-byte file header and the 40-byte info header.
    put32(header, 54);
    put32(header, 40);
    put32(header, width);
    put32(header, height);
    put16(header, 1);
    put16(header, 24);
    put32(header, 0);
    put32(header, static_cast<std::uint32_t>(stride * height));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, 0);
    put32(header, 0);

    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::fwrite(header.data(), 1, header.size(), out);
    std::vector<std::uint8_t> row(stride, 0);
    // A fixed seed makes equal sizes give equal files. It must not be zero, since shifts and xors
    // would keep it zero.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Takes whole groups of eight, so no write passes the row's end; at width 5, bytes 8 to 14
        // stay 0.
        for (std::uint64_t i = 0; i + 8 <= width * 3ull; i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            for (int j = 0; j < 8; ++j) {
                row[i + j] = static_cast<std::uint8_t>(state >> (8 * j));
            }
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
