#pragma once

#include "bmp/bitmap.h"
#include "carrier/command_host.h"
#include "carrier/command_outcome.h"
#include "carrier/command_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirelith::testing {

// width * height colours, top row first, from a fixed-seed generator.
std::vector<ColorRef> noisyColours(std::int32_t width, std::int32_t height, std::uint32_t seed = 1);

// Writes an uncompressed bottom-up 24-bit BMP and returns its bytes.
std::vector<std::uint8_t> writeBmp24(const std::string& path, std::int32_t width, std::int32_t height,
                                     const std::vector<ColorRef>& colours);

// What the embedding algorithm makes of a bottom-up 24-bit file, done the long way: every pixel
// visited in column order, every channel put through (channel AND 254) + bit.
std::vector<std::uint8_t> referenceCipherFile(const std::vector<std::uint8_t>& file, const std::string& stream);

// Puts the bits of stream into the low bits of colours in carrier order, the long way.
void plantStream(std::vector<ColorRef>& colours, std::int32_t width, std::int32_t height, const std::string& stream);

// The bits of text, eight a character, least significant first.
std::vector<int> streamBitsOf(const std::string& text);

// Hide and Reveal on the fields of state they read and write, as the window hands them over.
CommandOutcome hideOn(CommandState& state, CommandHost& host, const std::string& outputPath = {});
CommandOutcome revealOn(CommandState& state, CommandHost& host);

} // namespace mirelith::testing
