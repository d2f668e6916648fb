#include "carrier/box_pictures.h"

namespace mirelith {

Status BoxPictures::load(PictureBox box, const std::string& path, const Pump& pump, LoadMode mode) {
    Result<Bitmap> loaded = loadBmpFile(path, pump, mode);
    if (!loaded) {
        return loaded.error();
    }
    picture(box) = std::move(loaded).value();
    return {};
}

Status BoxPictures::save(PictureBox box, const std::string& path, const Pump& pump) const {
    return saveBmpFile(picture(box), path, pump);
}

} // namespace mirelith
