#pragma once
// Images by resource name, read from the images folder of the resource directory and kept in
// memory by name. A name is tried as "<name>@2x.png", "<name>.png", "<name>@3x.png",
// "<name>.jpg" and "<name>.gif" (a name that already ends in .png, .jpg or .gif is taken as
// it is, after its "@2x" form for PNG). Images from "@2x"/"@3x" files carry that device pixel
// ratio, so their size in points is right. Main thread only.
//
// The pictures of the first screen can be decoded ahead at start-up (`LaunchImages`): the names
// decoded until the first frame make the launch list, kept in a file; at the next start the
// pictures it names are decoded on worker threads while the main thread builds the screen, and
// `namedImage` takes them from there. The names decoded in the first seconds after the first
// frame follow in the list, and are decoded ahead once the next start's first frame is shown.

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace ui {

/// Sets the resource directory (the folder that holds "images/") and forgets cached images.
void setResourceDirectory(const QString& dir);
/// The resource directory; by default the source tree's resources folder.
[[nodiscard]] QString resourceDirectory();

/// How the log line of a name looked up in vain starts; the name follows it.
inline constexpr char kImageNotFoundLog[] = "image not found: ";

/// The image of a resource name (the first frame of a GIF); a null image when no file of that
/// name exists or it does not decode. A missing name is logged once; an empty name asks for no
/// picture and is not logged.
[[nodiscard]] QImage namedImage(const QString& name);

/// The picture in a format the painter draws without converting every pixel on every draw
/// (premultiplied alpha, or RGB32 without alpha); pictures already in one come back as they are.
/// Named pictures are kept this way. Safe on any thread.
[[nodiscard]] QImage drawableImage(const QImage& image);
/// The same, converting in place where the format allows it (ARGB32 to premultiplied keeps its
/// buffer), so that a freshly decoded picture costs one buffer, not two.
[[nodiscard]] QImage drawableImage(QImage&& image);

/// Every frame of the animated GIF "<name>.gif" (or of `name` itself when it ends in .gif), in
/// order; empty when there is no such file. A missing name is logged once.
[[nodiscard]] std::vector<QImage> namedGifFrames(const QString& name);

/// Decodes ahead the pictures of the previous start's first frame, for as long as it lives (the
/// start-up of the client; one at a time). Made, it reads the launch list in `listFile` (one name
/// per line; names that are unknown are skipped, names that could leave the images folder are
/// never read) and starts decoding the pictures on a few worker threads, in the list's order.
/// `namedImage` takes a picture that is done, waits for one being decoded and decodes one not yet
/// started itself, so no picture is decoded twice; pictures not asked for stay kept as if decoded
/// on demand. Its end drops what was not started and waits for what runs (the decodes, the list
/// being written). Changing the resource directory drops the pictures decoded ahead.
class LaunchImages {
  public:
    explicit LaunchImages(const QString& listFile);
    ~LaunchImages();
    LaunchImages(const LaunchImages&) = delete;
    LaunchImages& operator=(const LaunchImages&) = delete;

    /// Called once the first frame is drawn: the names `namedImage` has decoded until now become
    /// the launch list's first part, written to the file (atomically, on a worker thread) when it
    /// changed, and the list's later part (the names of the seconds after the first frame at the
    /// previous start) starts being decoded. Does nothing when no launch is under way or after
    /// the first call.
    static void firstFrameShown();
    /// Called some seconds after the first frame: the names decoded since it become the list's
    /// later part (after an empty line), decoded ahead at the next start once its first frame is
    /// shown, so that the pictures the first touches need are not decoded on the main thread.
    /// Does nothing before `firstFrameShown` or after the first call.
    static void launchSettled();

    /// For tests: runs on the worker thread after each name is decoded ahead (its picture null
    /// when there is none), before the picture is handed over. Empty: none.
    static void setDecodedAheadHook(std::function<void(const QString& name)> hook);
};

}  // namespace ui
