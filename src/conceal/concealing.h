#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bmp_reader.h"
#include "seal/sealed_format.h"
#include "seal/secret_bytes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace mirelith::conceal {

// What every picture that does not open says: a wrong passphrase, a picture that carries
// nothing and a changed bit cannot be told apart, and telling them apart would help only an
// attacker.
inline constexpr std::string_view kNothingOpens = "no concealed message opens with this passphrase";

// Fills bytes with random ones; tests fix them.
using RandomFill = std::function<void(std::span<std::uint8_t>)>;

struct ConcealOptions {
    seal::Limits limits = seal::kDefaultLimits;
    // The salt (16 bytes), then the nonce (24), then one bit per changed value, 1 for up.
    RandomFill random;
    Pump pump;
};

// What a picture offers: its size, how much it conceals and whether its lowest bits look like
// noise.
struct ConcealRoom {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t capacityBytes = 0;
    // Share of sampled pixels equal to their left neighbour, in 1/1000.
    int flatPerMille = 0;
    bool flat() const;
};

// What a flat picture's warning says, "62% of its pixels repeat ...": where no embedding stays
// unseen.
std::string flatWarning(const ConcealRoom& room);

// The room of the uncompressed 24-bit picture at path; other pictures are refused.
Result<ConcealRoom> concealRoom(const std::string& path, const Pump& pump = {});

// Conceals bytes under passphrase in the picture at imagePath and saves the result at
// outputPath (see replaceFile). Refuses more than the picture's capacity before any key is
// derived.
Status concealFile(const std::string& imagePath, std::span<const std::uint8_t> bytes,
                   const seal::SecretBytes& passphrase, const std::string& outputPath,
                   const ConcealOptions& options = {});

// The bytes concealed in the picture at path under passphrase; kNothingOpens (a Format error)
// when none open. The layout has no room for the derivation's cost, so limits must be what the
// conceal used: the default, but in tests and the fuzz target. decodeLimits caps the picture read.
Result<seal::SecretBytes> uncoverFile(const std::string& path, const seal::SecretBytes& passphrase,
                                      seal::Limits limits = seal::kDefaultLimits, const Pump& pump = {},
                                      const DecodeLimits& decodeLimits = {});

} // namespace mirelith::conceal
