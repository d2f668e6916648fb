#pragma once

#include "base/result.h"
#include "bmp/bitmap.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "carrier/command_host.h"

#include <string>

namespace mirelith {

// The pictures of the two picture boxes, with loading and saving through the BMP file code.
class BoxPictures {
public:
    Bitmap& picture(PictureBox box) { return box == PictureBox::Plaintext ? plaintext_ : cipher_; }
    const Bitmap& picture(PictureBox box) const { return box == PictureBox::Plaintext ? plaintext_ : cipher_; }

    // Replaces the picture only when the file loads.
    Status load(PictureBox box, const std::string& path, const Pump& pump = {}, LoadMode mode = LoadMode::Whole);
    Status save(PictureBox box, const std::string& path, const Pump& pump = {}) const;

private:
    Bitmap plaintext_;
    Bitmap cipher_;
};

} // namespace mirelith
