/*
 * Makes carrier pictures and a separate, plain version of the bit embedding. A text becomes a list
 * of bits, which go into the lowest bit of red, green and blue, pixel by pixel down each column
 * from the top left; referenceCipherFile does this on file bytes and plantStream on colours in
 * memory. Bits beyond the picture's capacity are dropped, and channels past the end of the stream
 * keep their value.
 */
#include "carrier_fixtures.h"

#include "bmp/bmp_writer.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "temp_dir.h"

#include <stdexcept>

namespace mirelith::testing {
namespace {

std::uint32_t readLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace

std::vector<ColorRef> noisyColours(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::vector<ColorRef> colours(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (ColorRef& c : colours) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Masks only the stored colour, whose top byte stays zero; the generator goes on with all
        // 32 bits of state.
        c = state & 0xFFFFFFu;
    }
    return colours;
}

std::vector<std::uint8_t> writeBmp24(const std::string& path, std::int32_t width, std::int32_t height,
                                     const std::vector<ColorRef>& colours) {
    const Bitmap picture = Bitmap::fromColours(width, height, 24, colours);
    if (Status saved = saveBmpFile(picture, path); !saved) {
        throw std::runtime_error(saved.message());
    }
    return readBytes(path);
}

std::vector<int> streamBitsOf(const std::string& text) {
    std::vector<int> bits;
    for (unsigned char c : text) {
        for (int j = 0; j < 8; ++j) {
            // 'A' is 65, binary 01000001, and gives 1 0 0 0 0 0 1 0.
            bits.push_back((c >> j) & 1);
        }
    }
    return bits;
}

std::vector<std::uint8_t> referenceCipherFile(const std::vector<std::uint8_t>& file, const std::string& stream) {
    std::vector<std::uint8_t> out = file;
    const std::size_t offset = readLe32(file, 10);
    const auto width = static_cast<std::int32_t>(readLe32(file, 18));
    const auto height = static_cast<std::int32_t>(readLe32(file, 22));
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::vector<int> bits = streamBitsOf(stream);
    std::size_t k = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            // The file starts with the bottom row, so y = 0 is the last one stored. With width 3,
            // stride is 12 and the pixel at x = 2 starts 6 bytes into its row.
            std::uint8_t* bgr = out.data() + offset + static_cast<std::size_t>(height - 1 - y) * stride + 3u * x;
            for (int channel : {2, 1, 0}) { // red, green, blue
                if (k < bits.size()) {
                    // 201 with bit 0 becomes 200, and 200 with bit 1 becomes 201.
                    bgr[channel] = static_cast<std::uint8_t>((bgr[channel] & 254) + bits[k]);
                    ++k;
                }
            }
        }
    }
    return out;
}

void plantStream(std::vector<ColorRef>& colours, std::int32_t width, std::int32_t height, const std::string& stream) {
    const std::vector<int> bits = streamBitsOf(stream);
    std::size_t k = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            // The walk goes down columns but colours is stored by rows: with width 4, x = 1 and y
            // = 2 is entry 9.
            ColorRef& c = colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            for (int shift : {0, 8, 16}) {
                if (k < bits.size()) {
                    c = (c & ~(ColorRef{1} << shift)) | (static_cast<ColorRef>(bits[k]) << shift);
                    ++k;
                }
            }
        }
    }
}

CommandOutcome hideOn(CommandState& state, CommandHost& host, const std::string& outputPath) {
    return runHide(state.strImagePath, state.strPayload, state.intBits, state.commandRunning, host, outputPath);
}

CommandOutcome revealOn(CommandState& state, CommandHost& host) {
    return runReveal(state.strCipherPath, state.intBits, state.commandRunning, host);
}

} // namespace mirelith::testing
