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

    // Replaces the picture only when the file loads; see loadBmpFile for the corner.
    Status load(PictureBox box, const std::string& path, const Pump& pump = {}, LoadMode mode = LoadMode::Whole,
                Corner corner = {});
    // Keeps only the corner of the box's picture that a box of that size shows, so that the
    // next load never holds two whole pictures, while the box goes on showing the same.
    void keepShown(PictureBox box, Corner shown);
    Status save(PictureBox box, const std::string& path, const Pump& pump = {}) const;

private:
    Bitmap plaintext_;
    Bitmap cipher_;
};

} // namespace mirelith
