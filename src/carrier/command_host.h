#pragma once

#include "base/result.h"
#include "bmp/bitmap.h"

#include <string>

namespace mirelith {

enum class PictureBox { Plaintext, Cipher };

// Icon style of a message box; each host shows it in its own way.
enum class MessageStyle { Error, Warning, Information };

// What the Hide and Reveal commands need of their host. The Qt window, the command-line tool,
// the tests' recording fake and the fuzz targets' in-memory host each implement it.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    // The box's picture becomes the file read afresh, and the box shows it. On failure the box
    // shows what it showed (of its picture, a host may keep only the part it shows).
    virtual Status loadPictureBox(PictureBox box, const std::string& path) = 0;
    // Width, height and depth of the box's picture; zeros when it has none.
    virtual BitmapInfo readBitmapInfo(PictureBox box) = 0;
    // The box's picture, for direct pixel reads and writes until closePixelContext.
    virtual Bitmap& openPixelContext(PictureBox box) = 0;
    virtual void closePixelContext(PictureBox box) = 0;
    // The box shows its picture's current pixels.
    virtual void repaintPictureBox(PictureBox box) = 0;
    // Saves the box's picture as a BMP file at path, replacing any file there.
    virtual Status savePictureFile(PictureBox box, const std::string& path) = 0;

    virtual void showMessage(const std::string& text, const std::string& title, MessageStyle style) = 0;
    // A chance to handle pending window events, taken as often as the work likes (Hide offers
    // one a pixel): a host with events decides itself how often handling them is worth it.
    // False means the program is ending: stop now.
    virtual bool pumpEvents() = 0;

    // Single-byte texts; a line break is "\r\n".
    virtual std::string plaintextText() = 0;
    virtual void setCiphertextText(const std::string& text) = 0;
};

} // namespace mirelith
