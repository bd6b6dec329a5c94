#pragma once
// Images by resource name, read from the images folder of the resource directory and kept in
// memory by name. A name is tried as "<name>@2x.png", "<name>.png", "<name>@3x.png",
// "<name>.jpg" and "<name>.gif" (a name that already ends in .png, .jpg or .gif is taken as
// it is, after its "@2x" form for PNG). Images from "@2x"/"@3x" files carry that device pixel
// ratio, so their size in points is right. Main thread only.

#include <QImage>
#include <QString>

#include <vector>

namespace ui {

/// Sets the resource directory (the folder that holds "images/") and forgets cached images.
void setResourceDirectory(const QString& dir);
/// The resource directory; by default the source tree's resources folder.
[[nodiscard]] QString resourceDirectory();

/// The image of a resource name (the first frame of a GIF); a null image when no file of that
/// name exists or it does not decode. A missing name is logged once.
[[nodiscard]] QImage namedImage(const QString& name);

/// The picture in a format the painter draws without converting every pixel on every draw
/// (premultiplied alpha, or RGB32 without alpha); pictures already in one come back as they are.
/// Named pictures are kept this way. Safe on any thread.
[[nodiscard]] QImage drawableImage(const QImage& image);

/// Every frame of the animated GIF "<name>.gif" (or of `name` itself when it ends in .gif), in
/// order; empty when there is no such file. A missing name is logged once.
[[nodiscard]] std::vector<QImage> namedGifFrames(const QString& name);

}  // namespace ui
