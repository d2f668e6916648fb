// Pictures the command line meets that are not plain 24-bit files: paths that are no regular
// file at all, and messages carried by the palette colours of an 8-bit picture.
#include "bmp_builder.h"
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::TempDir;

ChildResult cli(const TempDir& dir, const std::vector<std::string>& args) {
    testing::ChildSetup setup;
    setup.deadlineSeconds = 10; // one that waits on its picture fails instead of hanging
    return testing::runProgram(MIRELITH_CLI, args, "HI", dir.root(), setup);
}

// A FIFO would hold an open for reading until someone writes; a socket cannot be opened at all.
TEST(NotARegularFile, EveryCommandRefusesThePictureAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.path("fifo.bmp").c_str(), 0644), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    dir.path("socket.bmp").copy(address.sun_path, sizeof address.sun_path - 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
    for (const std::string picture : {"fifo.bmp", "socket.bmp"}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"info", picture}, {"reveal", picture}, {"hide", picture, "-", "--output", "out.bmp"}}) {
            SCOPED_TRACE(args[0] + " " + picture);
            const ChildResult result = cli(dir, args);
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, "mirelith-cli: " + picture + ": not a regular file\n");
            EXPECT_EQ(result.out, "");
        }
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fifo.bmp", "socket.bmp"}));
}

// An 8-bit picture whose eight palette colours differ only in their low bits, each pixel's
// index chosen so that its colour carries the next three bits of "ScB0002HI".
std::vector<std::uint8_t> paletteCarrier(std::int32_t width, std::int32_t height) {
    std::vector<ColorRef> colours(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                  makeRgb(200, 100, 50));
    testing::plantStream(colours, width, height, "ScB0002HI");
    testing::BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = 8;
    for (unsigned i = 0; i < 8; ++i) {
        f.palette.push_back(makeRgb(200 + (i & 1), 100 + (i >> 1 & 1), 50 + (i >> 2 & 1)));
    }
    f.pixels = testing::packRows(width, height, 8, [&](std::int32_t x, std::int32_t y) {
        const ColorRef c =
            colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        return (c & 1) | (c >> 8 & 1) << 1 | (c >> 16 & 1) << 2;
    });
    return testing::buildBmp(f);
}

// info reads only the pixels of the carrier header, which lie in one column of a tall picture
// and across the first columns of a short one; reveal reads the message from the same pixels.
TEST(PaletteCarrier, InfoAndRevealFindTheMessageInAnyShape) {
    for (const auto& [width, height] : std::vector<std::pair<std::int32_t, std::int32_t>>{{40, 30}, {30, 7}, {60, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        TempDir dir;
        testing::writeBytes(dir.path("pal.bmp"), paletteCarrier(width, height));
        const ChildResult info = cli(dir, {"info", "pal.bmp"});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_EQ(info.out, "width: " + std::to_string(width) + "\nheight: " + std::to_string(height) +
                                "\nbits per pixel: 8\ncapacity: 0 characters (only 24-bit images can carry a "
                                "message)\nmessage: 2 characters\n");
        EXPECT_EQ(cli(dir, {"reveal", "pal.bmp"}).out, "HI");
    }
}

} // namespace
} // namespace mirelith
