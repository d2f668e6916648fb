// Renders the window offscreen with a picture loaded and a message hidden and revealed.
// Usage: mirelith-screenshot [OUT.png]
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace mirelith;

namespace {

// A harbour at dawn, wider and taller than the box so the clipping shows.
std::vector<ColorRef> dawnScene(int width, int height) {
    std::vector<ColorRef> colours;
    // Each factor is widened before multiplying, so the product is not formed in int.
    colours.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int horizon = height * 3 / 5;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The distance from the sun's centre, which for 600 by 320 lies at x 180, y 153.6,
            // above the horizon at 192.
            const double sun = std::hypot(x - width * 0.3, y - horizon * 0.8);
            if (y < horizon) {
                // Inside 40 pixels the sun is bright; outside, green falls from 200 at the top to
                // 81 in the last row above the horizon.
                const int glow = sun < 40 ? 255 : static_cast<int>(200 - y * 120 / horizon);
                colours.push_back(makeRgb(255, glow, static_cast<unsigned>(120 + y * 100 / horizon)));
            } else {
                // Blocks 12 wide and 5 high alternate between 0 and 20, giving a chequered sea.
                const int wave = ((x / 12 + y / 5) % 2) * 20;
                colours.push_back(makeRgb(20 + wave, 60 + wave, static_cast<unsigned>(140 + (y - horizon) / 2)));
            }
        }
    }
    return colours;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("mirelith.png");

    testing::TempDir scratch;
    const std::string image = scratch.path("harbour.bmp");
    const std::string note = scratch.path("note.txt");
    testing::writeBmp24(image, 600, 320, dawnScene(600, 320));
    std::ofstream(note, std::ios::binary) << "Meet at the old harbour at dawn.\r\nBring the maps and a lamp.";

    testing::WindowFixture f;
    f.choose("OpenImageFile", image);
    f.choose("mnuOpenPlaintext", note);
    QTest::keyClicks(f.key(), QStringLiteral("lighthouse"));
    f.click("btnEncrypt");
    f.click("Command1");
    // Emptied so that the ciphertext in the picture is what Reveal read back.
    f.ciphertext()->clear();
    f.click("btnReveal");
    // The window's message boxes are collected by the fixture, so a failed step shows only in this
    // printout.
    for (const auto& message : f.dialogs.messages) {
        std::printf("%s: %s\n", message.title.c_str(), message.text.c_str());
    }
    // Lets pending updates run before the window is grabbed.
    QApplication::processEvents();

    if (!f.window.grab().save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
