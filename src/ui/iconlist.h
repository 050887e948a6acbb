#pragma once
// The shared 16 x 16 image list of the tree and the clip list, by icon number: 0 category,
// 2 default category, 3 Trash, 15 root; 8 text-like clip, 9 bitmap, 10 clip with a URL,
// 16 dropped files. The pictures are drawn, so no image files need to ship.

#include <QIcon>

namespace scrapwell {

class IconList {
public:
    // A null icon for numbers without a picture.
    static QIcon icon(int number);
};

} // namespace scrapwell
