// Any bytes as a picture, uncovered under one passphrase at Argon2id's least cost: a picture that is
// not an uncompressed 24-bit one is refused for what it is, as the reader refuses it; every 24-bit
// one opens or gives the one answer, kNothingOpens, whatever its bits; and what opens fits the
// picture's capacity.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "conceal/concealed_layout.h"
#include "conceal/concealing.h"
#include "fuzz_check.h"
#include "fuzz_limits.h"
#include "memory_file.h"
#include "seal/sealed_format.h"
#include "seal/secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace mirelith;
using mirelith::testing::holds;

// The passphrase of tests/conceal/known_answer.py, under which its seeds open.
constexpr std::string_view kPassphrase = "F\xc3\xbcnf Uhr, am alten Brunnen";

const seal::SecretBytes& passphrase() {
    static const seal::SecretBytes secret = std::move(seal::SecretBytes::copyOf(kPassphrase).value());
    return secret;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    const Result<Bitmap> decoded = decodeBmp(input, "input", fuzz::inputLimits);

    const int fd = fuzz::memoryFile(input);
    FUZZ_CHECK(fd >= 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const Result<seal::SecretBytes> opened =
        conceal::uncoverFile(path, passphrase(), seal::kLeastLimits, {}, fuzz::inputLimits);
    ::close(fd);

    const std::string notACarrier = path + ": a concealed message needs an uncompressed 24-bit picture";
    if (!decoded) {
        // The reader's own refusal; or, for other kinds, whose pixels uncover never decodes, the
        // refusal of the kind.
        FUZZ_CHECK(!opened);
        FUZZ_CHECK(opened.message() == path + decoded.message().substr(5) || opened.message() == notACarrier);
        return 0;
    }
    if (!holds<FileBytes24>(decoded.value())) {
        FUZZ_CHECK(!opened && opened.kind() == ErrorKind::Format && opened.message() == notACarrier);
        return 0;
    }
    const std::int32_t width = decoded->width(), height = decoded->height();
    if (conceal::valueCount(width, height) == 0) {
        FUZZ_CHECK(!opened && opened.kind() == ErrorKind::Limit);
        return 0;
    }
    if (!opened) {
        // A wrong passphrase, nothing concealed and a changed bit look alike.
        FUZZ_CHECK(opened.kind() == ErrorKind::Format && opened.message() == conceal::kNothingOpens);
        return 0;
    }
    FUZZ_CHECK(opened->size() <= conceal::capacityBytes(width, height));
    return 0;
}
