/*
 * Hides an encrypted message in the lowest bits of an uncompressed 24-bit picture, reads it back,
 * and measures how much a picture holds and how flat it is. Concealing draws a salt, derives two
 * keys from it and the passphrase, encrypts, collects the values whose lowest bit has to flip and
 * writes a copy with those moved by one. Uncovering has to go in a fixed order: the salt gives the
 * keys, the keys give the header, the header's length gives the body's code, and only then can the
 * body be gathered and its tag checked. Both ways share the same slot numbering and group
 * arithmetic, so a change to either has to be made for both.
 */
#include "conceal/concealing.h"

#include "base/atomic_file.h"
#include "base/posix_io.h"
#include "bmp/bmp_reader.h"
#include "bmp/paged_file.h"
#include "conceal/concealed_layout.h"
#include "conceal/keyed_permutation.h"
#include "conceal/stepped_copy.h"
#include "conceal/value_pass.h"
#include "seal/passphrase_key.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace mirelith::conceal {
namespace {

// The cipher calls below take bare pointers, so a size that differed from the library's would read
// or write past these buffers.
static_assert(kSaltBytes == seal::kSaltBytes);
static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kMacBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

// The context and the two key numbers are part of the format: with another value here, pictures
// already written no longer open. The extra byte holds the string's terminator.
constexpr char kKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "mlcncl01";
constexpr std::uint64_t kPositionsKeyId = 1;
constexpr std::uint64_t kEncryptionKeyId = 2;
// Pixels that equal their left neighbour, from which share on a picture is called flat: no
// photograph measured in bench/detect.md reaches it, every drawing and screenshot there does.
constexpr int kFlatPerMille = 750;
// Together these bound the sample at 256 * 65536 pixels, 48 MiB of reading, however large the
// picture is.
constexpr std::int32_t kFlatSampleRows = 256;
constexpr std::size_t kFlatSamplePixels = 65536;

// One answer for a picture too small, a length that cannot be and a tag that fails, so the error
// does not tell these cases apart.
Error nothingOpens() {
    return Error{std::string(kNothingOpens), ErrorKind::Format};
}

// Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1. setBit uses the same order,
// which is what makes the two ways agree.
int bitOf(std::span<const std::uint8_t> bytes, std::uint64_t bit) {
    return (bytes[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1;
}

// Only ever sets, so the bytes have to start at zero.
void setBit(std::span<std::uint8_t> bytes, std::uint64_t bit) {
    bytes[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

// An opened picture that can carry a concealed message: uncompressed 24-bit, paged.
struct Carrier {
    Bitmap picture;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Above zero in a carrier that openCarrier returned.
    std::uint64_t values = 0;

    // Relies on openCarrier having checked the storage kind; std::get throws on another one.
    const PagedFile24& paged() const { return std::get<PagedFile24>(picture.storage()); }
    // With a width of 10, value 47 is pixel 15, so x = 5, y = 1, and byte 2 of it, red. The order
    // of rows in the file is left to rows.offset.
    std::uint64_t offsetOf(std::uint32_t value) const {
        const std::uint32_t pixel = value / 3;
        const auto x = static_cast<std::int32_t>(pixel % static_cast<std::uint32_t>(width));
        const auto y = static_cast<std::int32_t>(pixel / static_cast<std::uint32_t>(width));
        return paged().rows.offset(x, y) + value % 3;
    }
    // One byte at a time, for the scattered reads of salt and header; the body is read in whole
    // rows by syndromesOf.
    std::uint8_t valueAt(std::uint32_t value) const { return paged().file->byte(offsetOf(value)); }
};

Result<Carrier> openCarrier(const std::string& path, const Pump& pump, const DecodeLimits& decodeLimits = {}) {
    // Other kinds are refused before any pixel is decoded: an empty corner decodes none.
    Result<Bitmap> loaded = loadBmpFile(path, pump, LoadMode::Paged, Corner{0, 0}, decodeLimits);
    if (!loaded) {
        return loaded.error();
    }
    Carrier carrier{std::move(loaded.value())};
    if (!std::holds_alternative<PagedFile24>(carrier.picture.storage()) || carrier.picture.bitsPerPixel() != 24) {
        return pathError(path, "a concealed message needs an uncompressed 24-bit picture", ErrorKind::Format);
    }
    carrier.width = carrier.picture.width();
    carrier.height = carrier.picture.height();
    carrier.values = valueCount(carrier.width, carrier.height);
    if (carrier.values == 0) {
        return pathError(path, "too many pixels to conceal a message in", ErrorKind::Limit);
    }
    return carrier;
}

// Two keys from one master: positions orders the data slots, encryption serves the cipher, so
// neither does the other's work.
struct Keys {
    seal::SecretBytes positions;
    seal::SecretBytes encryption;
};

// The empty passphrase and the limits are refused before any derivation starts. The limits are not
// written into the picture, so whoever uncovers it has to supply them.
Result<Keys> deriveKeys(const seal::SecretBytes& passphrase, const std::array<std::uint8_t, kSaltBytes>& salt,
                        seal::Limits limits) {
    if (passphrase.empty()) {
        return Error{"the passphrase is empty", ErrorKind::Usage};
    }
    if (Status ok = seal::checkLimits(limits, seal::kMostLimits); !ok) {
        return ok.error();
    }
    Result<seal::SecretBytes> master = seal::derivePassphraseKey(passphrase, salt, limits);
    if (!master) {
        return master.error();
    }
    Result<seal::SecretBytes> positions = seal::SecretBytes::allocate(32);
    Result<seal::SecretBytes> encryption = seal::SecretBytes::allocate(32);
    if (!positions || !encryption) {
        return Error{"no memory for a key", ErrorKind::Other};
    }
    positions->resize(32);
    encryption->resize(32);
    crypto_kdf_derive_from_key(positions->data(), 32, kPositionsKeyId, kKeyContext, master->data());
    crypto_kdf_derive_from_key(encryption->data(), 32, kEncryptionKeyId, kKeyContext, master->data());
    return Keys{std::move(positions.value()), std::move(encryption.value())};
}

// A view, not a copy: the key has to hold at least 32 bytes and outlive the span.
std::span<const std::uint8_t, 32> key32(const seal::SecretBytes& key) {
    return std::span<const std::uint8_t, 32>(key.data(), 32);
}

// The body's groups: how many, their size and where their slots start.
struct Code {
    int bits = 0;
    std::uint32_t slots = 0;
    std::uint64_t groups = 0;
    // Counts the header's slots too, so it is also the first slot after the last group.
    std::uint64_t usedSlots = 0;
};

// Rounds up, so the last group may be partly padding: 176 bytes at 7 bits are 1408 bits, hence 202
// groups of 127 slots, the last with one real bit, and usedSlots is 224 + 25654 = 25878.
Code codeOf(int bits, std::uint64_t bodyBytes) {
    Code code;
    code.bits = bits;
    code.slots = (std::uint32_t{1} << bits) - 1;
    code.groups = (bodyBytes * 8 + static_cast<std::uint64_t>(bits) - 1) / static_cast<std::uint64_t>(bits);
    code.usedSlots = kHeaderSlots + code.groups * code.slots;
    return code;
}

__extension__ using Wide = unsigned __int128;

// XORs each group's syndrome together from the values' lowest bits, in one pass over the file.
// Only values whose bit is 1 add to a syndrome, so only they are traced back to their slot, a
// row's worth at a time and without a branch on the bits.
struct SyndromeVisitor {
    // The references are borrowed from syndromesOf and its caller, and have to outlive the
    // visitor.
    const SaltValues& salt;
    const KeyedPermutation& permutation;
    const Code& code;
    std::uint64_t divisor; // for slot / code.slots by multiplication
    // One entry a group; 16 bits are enough as no code has more than 12.
    std::vector<std::uint16_t>& syndromes;
    // Kept between rows so that their memory is used again.
    std::vector<std::uint32_t> ranks{};
    std::vector<std::uint32_t> scratch{};

    // Here first is the number of the row's first value. The salt values below it are counted once
    // by search and then as they are passed, so that value minus count is the rank, the reverse of
    // SaltValues::unrank.
    void row(std::uint32_t first, const std::uint8_t* bytes, std::size_t count) {
        const std::span<const std::uint32_t> sorted = salt.sorted();
        auto nextSalt = std::lower_bound(sorted.begin(), sorted.end(), first);
        auto saltBefore = static_cast<std::uint32_t>(nextSalt - sorted.begin());
        ranks.resize(count);
        std::size_t ones = 0;
        for (std::size_t i = 0; i < count;) {
            // Up to the next salt value (or the row's end) every value is a data slot.
            const std::size_t plainEnd =
                nextSalt != sorted.end() && *nextSalt - first < count ? *nextSalt - first : count;
            for (; i < plainEnd; ++i) {
                // Written every time but kept only when the bit is 1: with bits 1, 0, 1 at ranks
                // 10, 11, 12 the 11 is overwritten and 10, 12 remain. As ones never passes i, the
                // write stays inside ranks.
                ranks[ones] = first + static_cast<std::uint32_t>(i) - saltBefore;
                ones += bytes[i] & 1u;
            }
            // Stopped at a salt value: it is no data slot, and every later rank in the row drops
            // by one more.
            if (i < count) {
                ++nextSalt;
                ++saltBefore;
                ++i;
            }
        }
        const std::span<std::uint32_t> slots(ranks.data(), ones);
        // Replaces the ranks by their slots in place; the loop below reads slots, not ranks.
        permutation.inverseMany(slots, scratch);
        const std::uint64_t bodySlots = code.usedSlots - kHeaderSlots;
        for (const std::uint32_t slot : slots) {
            const std::uint32_t k = slot - kHeaderSlots; // wraps for header slots
            // One comparison drops both kinds of slot outside the body: those past the last group,
            // and the header's, whose k wraps to a number near 2^32.
            const bool inBody = k < bodySlots;
            // The high half of the product is k / code.slots. Outside the body the group is 0, so
            // that the index stays valid, and the XOR below then adds nothing to it.
            const auto group = inBody ? static_cast<std::uint32_t>((static_cast<Wide>(divisor) * k) >> 64) : 0u;
            // Places count from 1 here, as a mark of 0 would leave the syndrome unchanged. With
            // 127 slots, k = 300 lies in group 2 with mark 300 - 254 + 1 = 47.
            const auto mark = static_cast<std::uint16_t>(k - group * code.slots + 1);
            syndromes[group] ^= inBody ? mark : std::uint16_t{0};
        }
    }
};

// The syndromes of every group. The rows are shared out among threads, each with syndromes of
// its own, XORed together at the end; the calling thread takes the first share and runs the pump.
Result<std::vector<std::uint16_t>> syndromesOf(const Carrier& carrier, const SaltValues& salt,
                                               const KeyedPermutation& permutation, const Code& code,
                                               const Pump& pump) {
    const ValuePass pass(carrier.paged(), carrier.width, carrier.height);
    // 2^64 / code.slots rounded up; slots is odd and above 1, so it never divides 2^64 evenly.
    // Rounded down, exact multiples of slots would land one group too low.
    const std::uint64_t divisor = ~std::uint64_t{0} / code.slots + 1;
    const std::int32_t rows = pass.fileRows();
    // Enough rows a thread that starting one is worth it.
    constexpr std::uint64_t kValuesPerThread = std::uint64_t{4} << 20;
    // A 4000 x 3000 picture has 36000000 values, which makes 8 threads wanted.
    const auto wanted = static_cast<unsigned>(std::max<std::uint64_t>(1, carrier.values / kValuesPerThread));
    // hardware_concurrency may return 0 when it cannot tell, which the lower bound turns into 1.
    // The upper bound leaves each thread at least one row.
    const unsigned threads = std::clamp(std::min(std::thread::hardware_concurrency(), 8u), 1u,
                                        std::min(wanted, static_cast<unsigned>(rows)));
    // A full set of syndromes for each thread, since a group's slots are scattered over the whole
    // picture and any row may touch any group.
    std::vector<std::vector<std::uint16_t>> shares(threads,
                                                   std::vector<std::uint16_t>(static_cast<std::size_t>(code.groups)));
    std::vector<Status> outcomes(threads);
    std::atomic<bool> stop{false};
    auto share = [&](unsigned t, auto&& goOn) {
        SyndromeVisitor visitor{salt, permutation, code, divisor, shares[t]};
        // Each share ends where the next begins, by the same formula: 10 rows in 3 shares are 0-3,
        // 3-6 and 6-10. The product is taken in 64 bits, as rows times t could overflow 32.
        const auto begin = static_cast<std::int32_t>(static_cast<std::int64_t>(rows) * t / threads);
        const auto end = static_cast<std::int32_t>(static_cast<std::int64_t>(rows) * (t + 1) / threads);
        outcomes[t] = pass.run(begin, end, visitor, goOn);
        if (!outcomes[t]) {
            // Makes the other threads give up too, since one failed share spoils the result.
            stop = true;
        }
    };
    {
        // The block's end joins the workers, so outcomes and shares are complete and no longer
        // written when they are read below.
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t) {
            // t is captured by value because the loop goes on changing it while the worker runs.
            workers.emplace_back([&, t] { share(t, [&] { return !stop.load(); }); });
        }
        // Only the calling thread runs the pump; a pump that says no reaches the workers through
        // stop. An empty pump means go on.
        share(0, [&] { return !stop.load() && (!pump || pump()); });
    }
    // The cause, not the stop it made the other threads take.
    const Status* failed = nullptr;
    for (const Status& outcome : outcomes) {
        if (!outcome && (failed == nullptr || failed->kind() == ErrorKind::Cancelled)) {
            failed = &outcome;
        }
    }
    if (failed != nullptr) {
        return failed->error();
    }
    for (unsigned t = 1; t < threads; ++t) {
        for (std::size_t g = 0; g < shares[0].size(); ++g) {
            // XOR does not mind the order, so the result is the same for any number of threads.
            shares[0][g] ^= shares[t][g];
        }
    }
    return std::move(shares[0]);
}

// From slot to rank to value, the way back from what SyndromeVisitor does. The slot has to be
// below the number of data slots.
std::uint32_t dataValue(const SaltValues& salt, const KeyedPermutation& permutation, std::uint64_t slot) {
    return salt.unrank(permutation.forward(static_cast<std::uint32_t>(slot)));
}

// Salt byte `byte` as the picture holds it: the syndrome of its group.
std::uint8_t saltSyndrome(const Carrier& carrier, const SaltValues& salt, std::size_t byte) {
    std::uint32_t syndrome = 0;
    for (std::uint32_t t = 0; t < kSaltGroupValues; ++t) {
        // Marks run from 1 to 255 and so fit the byte: if only places 0 and 4 hold a 1, the
        // syndrome is 1 ^ 5 = 4.
        syndrome ^= (carrier.valueAt(salt.valueOf(byte, t)) & 1u) != 0 ? t + 1 : 0u;
    }
    return static_cast<std::uint8_t>(syndrome);
}

} // namespace

bool ConcealRoom::flat() const {
    return flatPerMille >= kFlatPerMille;
}

std::string flatWarning(const ConcealRoom& room) {
    return std::to_string(room.flatPerMille / 10) +
           "% of its pixels repeat their left neighbour; changes in flat areas can be found, so a photograph "
           "hides better";
}

// Goes through the same opening checks as concealFile, then reads only the sampled rows.
Result<ConcealRoom> concealRoom(const std::string& path, const Pump& pump) {
    Result<Carrier> carrier = openCarrier(path, pump);
    if (!carrier) {
        return carrier.error();
    }
    ConcealRoom room{carrier->width, carrier->height, capacityBytes(carrier->width, carrier->height)};
    const Rows24& rows = carrier->paged().rows;
    // The start of each sampled row, so a picture of one very wide row costs no more than others.
    const std::size_t rowBytes = std::min<std::size_t>(static_cast<std::size_t>(carrier->width), kFlatSamplePixels) * 3;
    const std::int32_t sampled = std::min(carrier->height, kFlatSampleRows);
    std::vector<std::uint8_t> row(rowBytes);
    std::uint64_t pairs = 0, equal = 0;
    for (std::int32_t i = 0; i < sampled; ++i) {
        // Spreads the sample over the full height: of 1000 rows, sample 1 is row 3 and sample 255
        // is row 996.
        const auto y = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * carrier->height / sampled);
        const Result<std::size_t> got = preadFull(carrier->paged().file->fd(), row, rows.offset(0, y));
        if (!got) {
            return pathError(path, got.error());
        }
        // Fewer bytes than the opened layout promised mean the file has shrunk since.
        if (got.value() < rowBytes) {
            return pathError(path, pictureChangedOnDisk());
        }
        // Starts at the second pixel, as the first has no left neighbour.
        for (std::size_t x = 3; x < rowBytes; x += 3) {
            ++pairs;
            equal += std::memcmp(&row[x], &row[x - 3], 3) == 0 ? 1u : 0u;
        }
    }
    // A picture one pixel wide has no neighbours to compare: nothing says it is flat.
    room.flatPerMille = pairs == 0 ? 0 : static_cast<int>(equal * 1000 / pairs);
    return room;
}

// Everything is worked out against the unchanged picture first; the output is written only at the
// end, in one go.
Status concealFile(const std::string& imagePath, std::span<const std::uint8_t> bytes,
                   const seal::SecretBytes& passphrase, const std::string& outputPath, const ConcealOptions& options) {
    Result<Carrier> opened = openCarrier(imagePath, options.pump);
    if (!opened) {
        return opened.error();
    }
    const Carrier& carrier = opened.value();
    const std::uint64_t capacity = capacityBytes(carrier.width, carrier.height);
    if (capacity == 0) {
        return pathError(imagePath, "too small a picture to conceal anything in", ErrorKind::Limit);
    }
    // Besides refusing the message, this bound is what lets codeBitsFor be dereferenced below.
    if (bytes.size() > capacity) {
        return pathError(imagePath,
                         std::to_string(bytes.size()) + " bytes are more than the " + std::to_string(capacity) +
                             " bytes this picture conceals",
                         ErrorKind::Limit);
    }
    // Drawn from three times, in this order: salt, nonce, directions. A repeatable source gives
    // the same output only while that order stays.
    const RandomFill random =
        options.random ? options.random : [](std::span<std::uint8_t> out) { randombytes_buf(out.data(), out.size()); };
    std::array<std::uint8_t, kSaltBytes> salt{};
    random(salt);
    Result<Keys> keys = deriveKeys(passphrase, salt, options.limits);
    if (!keys) {
        return keys.error();
    }

    // The stream: the nonce, then the length and the bytes, encrypted and tagged.
    const std::uint64_t length = bytes.size();
    Result<seal::SecretBytes> message = seal::SecretBytes::allocate(kLengthBytes + bytes.size());
    if (!message) {
        return message.error();
    }
    message->resize(kLengthBytes + bytes.size());
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        // Lowest byte first, as uncoverFile puts it together again: 300 is 44, 1, 0, 0.
        message->data()[i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    // An empty span may have a null pointer, which memcpy must not be given even for no bytes.
    if (!bytes.empty()) {
        std::memcpy(message->data() + kLengthBytes, bytes.data(), bytes.size());
    }
    std::vector<std::uint8_t> stream(kNonceBytes + message->size() + kMacBytes);
    random(std::span(stream).first(kNonceBytes));
    const std::vector<std::uint8_t> data = associatedData(carrier.width, carrier.height);
    // The ciphertext and tag go right behind the nonce. The width and height are bound in as
    // associated data, so the message does not open under other dimensions.
    crypto_aead_xchacha20poly1305_ietf_encrypt(stream.data() + kNonceBytes, nullptr, message->data(), message->size(),
                                               data.data(), data.size(), nullptr, stream.data(),
                                               keys->encryption.data());
    // Skips the nonce and the encrypted length, 28 bytes. For a message of 160 bytes the stream
    // has 204 and the body 176, tag included.
    const std::span<const std::uint8_t> body = std::span<const std::uint8_t>(stream).subspan(kHeaderSlots / 8);

    const SaltValues saltValues(carrier.width, carrier.height);
    const std::uint64_t dataSlots = carrier.values - kSaltSlots;
    const KeyedPermutation permutation(key32(keys->positions), dataSlots);
    const Code code = codeOf(*codeBitsFor(body.size(), dataSlots), body.size());

    // The values to move by one, in the order their directions are drawn: the salt's first.
    std::vector<std::uint32_t> moved;
    for (std::size_t byte = 0; byte < kSaltBytes; ++byte) {
        // The XOR of what is there and what is wanted is the mark of the one value to flip.
        // Syndrome 18 with salt byte 26 gives 8, so place 7; 0 means that the byte already stands.
        const std::uint32_t change = saltSyndrome(carrier, saltValues, byte) ^ salt[byte];
        if (change != 0) {
            moved.push_back(saltValues.valueOf(byte, change - 1));
        }
    }
    // The header goes one bit a slot, without a code, because the reader has to get the length
    // before it can know the body's code.
    for (std::uint32_t slot = 0; slot < kHeaderSlots; ++slot) {
        const std::uint32_t value = dataValue(saltValues, permutation, slot);
        if ((carrier.valueAt(value) & 1) != bitOf(stream, slot)) {
            moved.push_back(value);
        }
    }
    // The salt and header changes collected above do not disturb these syndromes, as they lie
    // outside the body's slots.
    Result<std::vector<std::uint16_t>> syndromes = syndromesOf(carrier, saltValues, permutation, code, options.pump);
    if (!syndromes) {
        return pathError(imagePath, syndromes.error());
    }
    const std::uint64_t bodyBits = body.size() * 8;
    std::vector<std::uint32_t> changedSlots;
    for (std::uint64_t group = 0; group < code.groups; ++group) {
        const std::uint16_t syndrome = syndromes.value()[static_cast<std::size_t>(group)];
        std::uint32_t target = 0;
        for (int q = 0; q < code.bits; ++q) {
            const std::uint64_t bit = group * static_cast<std::uint64_t>(code.bits) + static_cast<std::uint64_t>(q);
            // Past the end the syndrome's own bit stands, so padding costs no change.
            const int wanted = bit < bodyBits ? bitOf(body, bit) : (syndrome >> q) & 1;
            target |= static_cast<std::uint32_t>(wanted) << q;
        }
        // Flipping one value XORs its mark into the syndrome, so a single flip reaches any target.
        // Group 2 with change 47 and 127 slots is slot 224 + 254 + 46 = 524.
        const std::uint32_t change = syndrome ^ target;
        if (change != 0) {
            changedSlots.push_back(static_cast<std::uint32_t>(kHeaderSlots + group * code.slots + change - 1));
        }
    }
    std::vector<std::uint32_t> scratch;
    // Turns the slots into ranks in place; with unrank below this is dataValue done in bulk.
    permutation.forwardMany(changedSlots, scratch);
    for (const std::uint32_t rank : changedSlots) {
        moved.push_back(saltValues.unrank(rank));
    }

    // One random bit a value, rounded up to whole bytes. A step up or down flips the lowest bit
    // equally well, while overwriting that bit would only raise even values and lower odd ones, a
    // pattern that can be detected.
    std::vector<std::uint8_t> directions((moved.size() + 7) / 8);
    random(directions);
    std::vector<ValueStep> steps;
    steps.reserve(moved.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        steps.push_back(makeStep(carrier.offsetOf(moved[i]), bitOf(directions, i) != 0));
    }
    // Sorted only now, because direction bit i belongs to moved[i]. No value occurs twice, as the
    // salt, header and body slots are disjoint and each group gives at most one.
    std::sort(steps.begin(), steps.end());

    const PagedFile& source = *carrier.paged().file;
    const Status saved = replaceFile(
        outputPath,
        [&](int fd) -> Status {
            // valueAt hands back a byte and no error, so a failed read shows up here, before
            // anything is copied.
            if (source.readFailed() || !source.unchangedOnDisk()) {
                return pictureChangedOnDisk();
            }
            if (Status written = writeSteppedCopy(source.fd(), source.size(), steps, fd, options.pump); !written) {
                return written;
            }
            // A change while it was copied would leave a mix of two files.
            return source.unchangedOnDisk() ? Status::ok() : Status(pictureChangedOnDisk());
        },
        carrier.picture.sourceMode());
    // The save names the output; a picture that changed is the picture's fault.
    if (!saved && saved.kind() == ErrorKind::ChangedOnDisk) {
        return pathError(imagePath, pictureChangedOnDisk());
    }
    return saved;
}

// An altered picture and a wrong passphrase both show at the latest when the tag is checked; until
// then no length or byte is to be relied on.
Result<seal::SecretBytes> uncoverFile(const std::string& path, const seal::SecretBytes& passphrase, seal::Limits limits,
                                      const Pump& pump, const DecodeLimits& decodeLimits) {
    Result<Carrier> opened = openCarrier(path, pump, decodeLimits);
    if (!opened) {
        return opened.error();
    }
    const Carrier& carrier = opened.value();
    const std::uint64_t capacity = capacityBytes(carrier.width, carrier.height);
    if (capacity == 0) {
        return nothingOpens();
    }
    const SaltValues saltValues(carrier.width, carrier.height);
    std::array<std::uint8_t, kSaltBytes> salt{};
    for (std::size_t byte = 0; byte < kSaltBytes; ++byte) {
        // Has to come first: both keys depend on the salt, and its places need no key.
        salt[byte] = saltSyndrome(carrier, saltValues, byte);
    }
    Result<Keys> keys = deriveKeys(passphrase, salt, limits);
    if (!keys) {
        return keys.error();
    }
    const std::uint64_t dataSlots = carrier.values - kSaltSlots;
    const KeyedPermutation permutation(key32(keys->positions), dataSlots);
    std::array<std::uint8_t, kHeaderSlots / 8> header{};
    for (std::uint32_t slot = 0; slot < kHeaderSlots; ++slot) {
        if ((carrier.valueAt(dataValue(saltValues, permutation, slot)) & 1) != 0) {
            setBit(header, slot);
        }
    }
    const std::uint8_t* nonce = header.data();
    std::array<std::uint8_t, kLengthBytes> lengthBytes{};
    // Decrypts the length ahead of the tag. The cipher spends block 0 on the tag's key and starts
    // the message at block 1, hence the counter of 1.
    crypto_stream_xchacha20_xor_ic(lengthBytes.data(), header.data() + kNonceBytes, kLengthBytes, nonce, 1,
                                   keys->encryption.data());
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        length |= static_cast<std::uint64_t>(lengthBytes[i]) << (8 * i);
    }
    // A wrong passphrase gives an arbitrary length, most often caught here. The bound also limits
    // the memory asked for below and ensures that a code fits.
    if (length > capacity) {
        return nothingOpens();
    }
    const std::uint64_t bodyBytes = length + kMacBytes;
    // The same byte count and slots as in concealFile give the same code, so it need not be
    // stored.
    const Code code = codeOf(*codeBitsFor(bodyBytes, dataSlots), bodyBytes);
    Result<std::vector<std::uint16_t>> syndromes = syndromesOf(carrier, saltValues, permutation, code, pump);
    if (!syndromes) {
        return pathError(path, syndromes.error());
    }
    // The ciphertext: the length's four bytes from the header, the rest from the syndromes.
    std::vector<std::uint8_t> box(kLengthBytes + bodyBytes, 0);
    std::memcpy(box.data(), header.data() + kNonceBytes, kLengthBytes);
    const std::span<std::uint8_t> body = std::span(box).subspan(kLengthBytes);
    const std::uint64_t bodyBits = bodyBytes * 8;
    for (std::uint64_t group = 0; group < code.groups; ++group) {
        const std::uint16_t syndrome = syndromes.value()[static_cast<std::size_t>(group)];
        for (int q = 0; q < code.bits; ++q) {
            const std::uint64_t bit = group * static_cast<std::uint64_t>(code.bits) + static_cast<std::uint64_t>(q);
            // Bits past the body are the last group's padding; setting them would write beyond
            // box.
            if (bit < bodyBits && ((syndrome >> q) & 1) != 0) {
                setBit(body, bit);
            }
        }
    }
    Result<seal::SecretBytes> message = seal::SecretBytes::allocate(kLengthBytes + length);
    if (!message) {
        return message.error();
    }
    const std::vector<std::uint8_t> data = associatedData(carrier.width, carrier.height);
    // Checks the tag over the length, the bytes and the picture's dimensions, so the length used
    // so far is confirmed here too.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(message->data(), nullptr, nullptr, box.data(), box.size(),
                                                   data.data(), data.size(), nonce, keys->encryption.data()) != 0) {
        return nothingOpens();
    }
    Result<seal::SecretBytes> plain = seal::SecretBytes::allocate(length);
    if (!plain) {
        return plain.error();
    }
    plain->resize(static_cast<std::size_t>(length));
    // A concealed message of no bytes is a success and returns an empty buffer.
    if (length > 0) {
        std::memcpy(plain->data(), message->data() + kLengthBytes, static_cast<std::size_t>(length));
    }
    return plain;
}

} // namespace mirelith::conceal
