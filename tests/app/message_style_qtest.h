#pragma once

#include "message_style_names.h"

#include <QTest>

namespace mirelith {

// QCOMPARE's failure output names the style.
inline char* toString(MessageStyle style) {
    return QTest::toString(styleName(style).c_str());
}

} // namespace mirelith
