/*
 * Holds one picture per box and replaces it only after a load succeeds, so a failed load leaves
 * the earlier picture in place.
 */
#include "carrier/box_pictures.h"

namespace mirelith {

Status BoxPictures::load(PictureBox box, const std::string& path, const Pump& pump, LoadMode mode, Corner corner) {
    Result<Bitmap> loaded = loadBmpFile(path, pump, mode, corner);
    if (!loaded) {
        return loaded.error();
    }
    picture(box) = std::move(loaded).value();
    return {};
}

void BoxPictures::keepShown(PictureBox box, Corner shown) {
    Bitmap& held = picture(box);
    // One side exceeding the box is enough to trim; a picture that already fits is left as it is.
    if (held.width() > shown.columns || held.height() > shown.rows) {
        held = held.corner(shown);
    }
}

Status BoxPictures::save(PictureBox box, const std::string& path, const Pump& pump) const {
    return saveBmpFile(picture(box), path, pump);
}

} // namespace mirelith
