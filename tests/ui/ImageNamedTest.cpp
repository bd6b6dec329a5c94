/*
 * Tests that pictures named by the caller are found in the images folder of the resource
 * directory, scaled, kept in memory and reported when missing, and that a launch list lets worker
 * threads decode some of them ahead. The fixtures point the process-wide resource directory at a
 * temporary one and put the old one back afterwards. The launch fixture also installs a hook that
 * records, under a mutex, the names the workers decoded. A typical launch test writes a list,
 * builds a LaunchImages on it, asks for pictures while that object lives, then checks the names or
 * the rewritten list. Setting the resource directory again, even to the same path, makes later
 * requests read the files afresh.
 */
#include "tests/support/PlatformTest.h"

#include "platform/ui/ImageNamed.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace ui;

namespace {

// A GIF of solid frames in the colours red, green, blue and white (palette indexes 0 to 3).
// Each pixel is coded right after a clear code, so the code width stays at 3 bits.
QByteArray solidGif(int width, int height, const std::vector<int>& frameColours) {
    QByteArray gif("GIF89a");
    // GIF stores 16-bit numbers low byte first, so a width of 300 (0x012c) becomes 2c 01.
    const auto word = [&gif](int value) {
        gif.append(static_cast<char>(value & 0xff));
        gif.append(static_cast<char>((value >> 8) & 0xff));
    };
    word(width);
    word(height);
    gif.append(static_cast<char>(0xf1));  // global table of 4 colours
    gif.append('\0');
    gif.append('\0');
    gif.append(
        QByteArray::fromHex("ff0000"
                            "00ff00"
                            "0000ff"
                            "ffffff"));
    for (const int colour : frameColours) {
        gif.append(QByteArray::fromHex("21f904000a000000"));  // 0.1 s per frame
        gif.append(',');
        word(0);
        word(0);
        word(width);
        word(height);
        // A zero here means no colour table of the frame's own and no interlacing, so the indexes
        // refer to the global table and rows come top to bottom.
        gif.append('\0');
        // With a minimum code size of 2, codes 0 to 3 are the colours, 4 is clear and 5 is the
        // end, and codes start out 3 bits wide.
        gif.append('\2');  // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        // Packs 3-bit codes from the lowest bit up and moves each full byte to data. At most 7
        // bits stay behind between calls, so bits never holds more than 10. Clear (4) followed by
        // blue (2) gives 4 + (2 << 3) = 20, with 6 bits waiting.
        const auto put = [&](int code) {
            bits |= static_cast<quint32>(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(static_cast<char>(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < width * height; ++i) {
            put(4);  // clear
            put(colour);
        }
        put(5);  // end of information
        // The last code rarely ends on a byte edge: a 3 by 2 frame takes 6 * 6 + 3 = 39 bits,
        // which is four full bytes and 7 bits that would be lost without this.
        if (count > 0) data.append(static_cast<char>(bits & 0xff));
        // Each sub-block starts with its length in one byte, so it can carry at most 255 bytes.
        // The zero byte after the loop ends the frame's data.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(static_cast<char>(block.size()));
            gif.append(block);
        }
        gif.append('\0');
    }
    gif.append(';');
    return gif;
}

class ImageNamedTest : public testing_support::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(resources_.isValid());
        QDir().mkpath(resources_.path() + "/images");
        // Kept before the change, because the directory is shared by the whole process and
        // TearDown has to restore it for later tests.
        previous_ = resourceDirectory();
        setResourceDirectory(resources_.path());
    }

    void TearDown() override {
        setResourceDirectory(previous_);
        // The launch tests' hooks capture the fixture or local variables, so none may stay
        // installed once the test is over.
        LaunchImages::setDecodedAheadHook({});
        PlatformTest::TearDown();
    }

    // The suffix of fileName picks the format that is written. A failed save marks the test as
    // failed but returns only from this helper, so the test body goes on.
    void writeImage(const QString& fileName, QSize size, QColor colour = Qt::red) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(resources_.path() + "/images/" + fileName));
    }

    void writeFile(const QString& fileName, const QByteArray& bytes) {
        QFile file(resources_.path() + "/images/" + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Matches any part of a line, so a bare prefix counts the lines of all names together.
    int logCount(const QString& text) const {
        return static_cast<int>(
            std::count_if(logLines_.begin(), logLines_.end(),
                          [&](const QString& line) { return line.contains(text); }));
    }

    QTemporaryDir resources_;
    QString previous_;
};

// The pictures of a launch: the list file, and the names the workers decoded ahead.
class LaunchImagesTest : public ImageNamedTest {
  protected:
    void SetUp() override {
        ImageNamedTest::SetUp();
        listFile_ = dataDir_.path() + "/launch-images.txt";
        // The hook runs on the worker threads, so the list of names is touched only under the
        // mutex.
        LaunchImages::setDecodedAheadHook([this](const QString& name) {
            const std::lock_guard lock(mutex_);
            decodedAhead_.append(name);
        });
    }

    void writeList(const QByteArray& bytes) {
        QFile file(listFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Returns a copy made under the lock, so a test can go through it while workers are still
    // adding names.
    QStringList decodedAhead() {
        const std::lock_guard lock(mutex_);
        return decodedAhead_;
    }

    // Waits (at most 10 s) until the workers have decoded `count` names.
    bool waitForDecodedAhead(qsizetype count) {
        // Polls up to 1000 times, 10 ms apart. The hook reports a name before its picture is
        // handed over, so reaching the count means the files have been read, while a request may
        // still have to wait briefly for the picture.
        for (int i = 0; i < 1000 && decodedAhead().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return decodedAhead().size() >= count;
    }

    QString listFile_;
    std::mutex mutex_;
    QStringList decodedAhead_;
};

// A picture of random pixels (alpha too, for the formats that have it), so that any difference
// in decoding or conversion shows.
QImage noise(QSize size, QImage::Format format) {
    QImage image(size, QImage::Format_ARGB32);
    // The generator is seeded differently in each run, so the tests may compare two decodings of
    // the same picture but cannot expect fixed pixel values.
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, random->generate());
    }
    return image.convertToFormat(format);
}

TEST(DrawableImageTest, ConvertsInPlaceWhereTheFormatAllows) {
    const QImage::Format formats[] = {QImage::Format_ARGB32,   QImage::Format_RGB888,
                                      QImage::Format_Indexed8, QImage::Format_Grayscale8,
                                      QImage::Format_RGB32,    QImage::Format_ARGB32_Premultiplied};
    for (const QImage::Format format : formats) {
        // A width of 17 makes the rows of the 8-bit and 24-bit formats end in padding (17 bytes
        // padded to 20, 51 to 52), so a conversion that took rows as contiguous would show.
        QImage image = noise({17, 9}, format);
        const QImage copied = drawableImage(image);
        // constBits leaves the buffer alone, whereas bits would make a private copy if it were
        // shared with the image returned above, and the address comparison would then mean
        // nothing.
        const uchar* buffer = image.constBits();
        const QImage moved = drawableImage(std::move(image));
        EXPECT_EQ(moved, copied) << format;
        EXPECT_EQ(moved.format(), copied.format()) << format;
        EXPECT_TRUE(moved.format() == QImage::Format_RGB32 ||
                    moved.format() == QImage::Format_ARGB32_Premultiplied)
            << format;
        // Only these formats already use 32 bits per pixel, so their result fits the same buffer.
        // The 8-bit and 24-bit ones need a larger one, and no address is expected of them.
        if (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 ||
            format == QImage::Format_ARGB32_Premultiplied) {
            EXPECT_EQ(moved.constBits(), buffer) << format << ": converted without a second buffer";
        }
    }
}

TEST_F(ImageNamedTest, FilesAreTriedInOrderAndScaledToPoints) {
    writeImage("both@2x.png", {40, 20});
    writeImage("both.png", {7, 7});
    writeImage("single.png", {7, 9});
    writeImage("triple@3x.png", {30, 60});
    writeImage("triple.jpg", {5, 5});
    writeImage("photo.jpg", {12, 8});
    writeImage("Arrow@2x.png", {16, 16});
    writeFile("anim.gif", solidGif(3, 2, {2, 0}));
    struct Case {
        const char* name;
        QSizeF points;
        qreal scale;
    };
    const Case cases[] = {
        {"both", {20, 10}, 2},    {"single", {7, 9}, 1},     {"triple", {10, 20}, 3},
        {"photo", {12, 8}, 1},    {"anim", {3, 2}, 1},       {"single.png", {7, 9}, 1},
        {"Arrow.png", {8, 8}, 2}, {"photo.jpg", {12, 8}, 1},
    };
    for (const Case& c : cases) {
        const QImage image = namedImage(c.name);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.deviceIndependentSize(), c.points) << c.name;
        EXPECT_EQ(image.devicePixelRatio(), c.scale) << c.name;
    }
    EXPECT_EQ(namedImage("anim").pixelColor(0, 0), QColor(Qt::blue)) << "a GIF's first frame";
}

// Whether an image format plugin is mapped into this process.
bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // If the map cannot be opened the answer is false, and the test below then checks only the
    // pixel.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// A PNG is read by its name's format alone: a reader left to find the format loads every image
// plugin installed (and the libraries behind each) to ask it first. Checked in a process of its
// own, which no other test has made load a plugin; the file is written as bytes, since writing
// a picture through Qt may load them too.
TEST_F(ImageNamedTest, APngIsReadWithoutLoadingImagePlugins) {
    writeFile("plain@2x.png",
              QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000000200000002080600000072b6"
                                  "0d240000001149444154789c63f8cfc0f01f8419600c0047ca07f967596e"
                                  "b70000000049454e44ae426082"));
    // The threadsafe style starts the test program anew for the child, which runs this test from
    // its beginning. A plain fork would inherit the plugins that earlier tests had mapped.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 2 if a plugin was mapped before the picture was read, with 1 if the
    // pixel is wrong or reading mapped a plugin, and with 0 otherwise.
    EXPECT_EXIT(
        {
            if (imagePluginLoaded()) std::exit(2);
            const QImage image = namedImage("plain");
            std::exit(image.pixelColor(0, 0) == QColor(Qt::red) && !imagePluginLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ImageNamedTest, ImagesStayInMemoryUntilTheDirectoryChanges) {
    writeImage("kept.png", {4, 4}, Qt::green);
    EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::green));
    // The file changes on disk but the directory is not set again, so the green picture in memory
    // must still be the answer.
    writeImage("kept.png", {4, 4}, Qt::blue);
    EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::green));
    // Setting the same path again is enough to drop the pictures held in memory.
    setResourceDirectory(resources_.path());
    EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ImageNamedTest, MissingAndUnsafeNamesGiveNullAndAreLoggedOnce) {
    // This lands beside the images folder and really exists, so a null result for "../outside"
    // comes from refusing the name and not from a missing file.
    writeImage("../outside.png", {4, 4});
    for (const QString name : {"nothing", "../outside", "/etc/passwd"}) {
        EXPECT_TRUE(namedImage(name).isNull()) << name.toStdString();
        EXPECT_TRUE(namedImage(name).isNull()) << name.toStdString();
        EXPECT_EQ(logCount("image not found: " + name), 1) << name.toStdString();
    }
    EXPECT_TRUE(namedImage("").isNull());
    // The bare prefix matches the one line of each of the three names above, so a fourth would
    // have come from the empty name.
    EXPECT_EQ(logCount("image not found: "), 3) << "an empty name asks for no picture";
    EXPECT_TRUE(namedGifFrames("nothing").empty());
    EXPECT_EQ(logCount("image not found: nothing"), 2) << "once as a picture, once as an animation";
}

TEST_F(ImageNamedTest, GifFramesComeInOrder) {
    writeFile("wave.gif", solidGif(2, 2, {0, 1, 2, 3}));
    for (const QString name : {"wave", "wave.gif"}) {
        const std::vector<QImage> frames = namedGifFrames(name);
        ASSERT_EQ(frames.size(), 4u) << name.toStdString();
        const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].size(), QSize(2, 2));
            EXPECT_EQ(frames[i].pixelColor(1, 1), expected[i]) << i;
        }
    }
}

TEST_F(LaunchImagesTest, PicturesDecodedAheadAreTheOnesDecodedOnDemand) {
    // The files cover alpha, opaque, palette, grey and JPEG pictures, at scales 1 to 3. The two
    // decodings are compared with each other and not with these images, since JPEG does not give
    // back the exact pixels.
    const struct {
        const char* file;
        QImage image;
    } pictures[] = {
        {"alpha@2x.png", noise({40, 30}, QImage::Format_ARGB32)},
        {"opaque.png", noise({21, 13}, QImage::Format_RGB32)},
        {"palette.png", noise({16, 16}, QImage::Format_Indexed8)},
        {"grey@3x.png", noise({30, 12}, QImage::Format_Grayscale8)},
        {"photo.jpg", noise({24, 16}, QImage::Format_RGB32)},
    };
    for (const auto& picture : pictures)
        ASSERT_TRUE(picture.image.save(resources_.path() + "/images/" + picture.file));
    writeFile("anim.gif", solidGif(3, 2, {2, 0}));
    const QStringList names = {"alpha", "opaque", "palette.png", "grey", "photo.jpg", "anim"};
    writeList(names.join(u'\n').toUtf8());

    std::map<QString, QImage> ahead;
    {
        const LaunchImages launch(listFile_);
        ASSERT_TRUE(waitForDecodedAhead(names.size()));
        // With the files gone, the pictures can only come from the workers.
        const QString moved = dataDir_.path() + "/moved";
        ASSERT_TRUE(QDir().mkpath(moved));
        ASSERT_TRUE(QDir().rename(resources_.path() + "/images", moved + "/images"));
        for (const QString& name : names) ahead[name] = namedImage(name);
        // Drops the pictures taken from the workers and points at the moved files, so the requests
        // after this block have to decode them on demand.
        setResourceDirectory(moved);
    }
    // Counted after the second directory was set: still one decoding ahead for each listed name.
    EXPECT_EQ(decodedAhead().size(), names.size()) << decodedAhead().join(u' ').toStdString();
    for (const QString& name : names) {
        const QImage& early = ahead[name];
        const QImage onDemand = namedImage(name);
        ASSERT_FALSE(early.isNull()) << name.toStdString();
        EXPECT_EQ(early, onDemand) << name.toStdString();
        EXPECT_EQ(early.format(), onDemand.format()) << name.toStdString();
        EXPECT_EQ(early.devicePixelRatio(), onDemand.devicePixelRatio()) << name.toStdString();
    }
}

TEST_F(LaunchImagesTest, QueuedNamesAreDecodedByTheAskerAndRunningOnesWaitedFor) {
    QStringList names;
    // Each worker stops in the hook at its first picture, so eight names in front keep up to eight
    // workers away from "later". The test needs more of these names if there can be more workers.
    for (int i = 0; i < 8; ++i) names << QStringLiteral("busy%1").arg(i);
    names << "later";
    for (int i = 0; i < 4; ++i) names << QStringLiteral("tail%1").arg(i);
    for (const QString& name : names) writeImage(name + ".png", {4, 4}, Qt::red);
    writeList(names.join(u'\n').toUtf8());
    // Every worker stops after its first picture, before handing it over, until released.
    std::promise<void> firstDecoded;
    std::promise<void> release;
    // Several workers wait for the same release, which a plain future does not allow, so the hook
    // holds a shared one.
    std::shared_future<void> released = release.get_future().share();
    LaunchImages::setDecodedAheadHook([&, released](const QString& name) {
        {
            const std::lock_guard lock(mutex_);
            decodedAhead_.append(name);
        }
        // A promise can be set only once, so this also relies on "busy0" being decoded ahead a
        // single time.
        if (name == "busy0") firstDecoded.set_value();
        released.wait();
    });
    std::atomic<bool> releasedYet = false;
    std::promise<void> laterTaken;
    std::thread releaser([&, taken = laterTaken.get_future()] {
        // The time limit keeps the test from hanging: if the request for "later" wrongly waited
        // for a worker, the release would come after 10 s and the check of releasedYet would fail.
        taken.wait_for(std::chrono::seconds(10));
        // Gives the main thread time to ask for "busy0" while its worker is still held.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Set before the release, so whoever is woken by a worker's picture is sure to see it as
        // true.
        releasedYet = true;
        release.set_value();
    });

    {
        const LaunchImages launch(listFile_);
        ASSERT_EQ(firstDecoded.get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready);
        // The hook has already reported "busy0", so the worker has read the red file and this
        // change cannot reach its picture.
        writeImage("busy0.png", {4, 4}, Qt::blue);  // read again, it would be blue

        const QImage later = namedImage("later");
        laterTaken.set_value();
        EXPECT_FALSE(releasedYet) << "a name no worker started is decoded at once";
        EXPECT_EQ(later.pixelColor(0, 0), QColor(Qt::red));

        const QImage busy = namedImage("busy0");
        EXPECT_TRUE(releasedYet) << "a name being decoded is waited for";
        EXPECT_EQ(busy.pixelColor(0, 0), QColor(Qt::red)) << "the worker's picture, not a second";
        releaser.join();
        // The workers go on past "later" to the names after it.
        EXPECT_TRUE(waitForDecodedAhead(names.size() - 1));
    }
    const QStringList decoded = decodedAhead();
    EXPECT_FALSE(decoded.contains("later"));
    EXPECT_EQ(decoded.count("busy0"), 1);
    EXPECT_EQ(QSet<QString>(decoded.begin(), decoded.end()).size(), decoded.size())
        << "no name decoded twice: " << decoded.join(u' ').toStdString();
}

TEST_F(LaunchImagesTest, BadListsDoNoHarm) {
    writeImage("kept.png", {4, 4}, Qt::green);
    writeImage("../outside.png", {4, 4});
    QByteArray binary;
    // As 7 is odd, each run of 256 bytes holds every byte value once, and i / 256 shifts each run
    // by one (the second starts at 1). Line ends, zeros and invalid UTF-8 therefore all occur, in
    // 16 different arrangements.
    for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 7 + i / 256) & 0xff));
    // Where a list has a "kept" line, it comes after the bad ones, once with a carriage return. In
    // all cases a request for "kept" must still give the green picture.
    const struct {
        const char* what;
        QByteArray list;
        bool noFile;
    } cases[] = {
        {"no file", {}, true},
        {"empty", "", false},
        {"unknown names", "nothing\nnot-there.png\n\n\nkept\n", false},
        {"names leaving the folder",
         "../outside\n/etc/passwd\nsub/../../outside\n..\\outside\nkept\r\n", false},
        {"binary", binary, false},
        {"over long", QByteArray(1 << 20, 'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(listFile_);
        if (!c.noFile) writeList(c.list);
        {
            const LaunchImages launch(listFile_);
            EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::green));
        }
        for (const QString& name : decodedAhead()) {
            EXPECT_FALSE(name.contains("..") || name.startsWith(u'/') || name.contains(u'\\'))
                << name.toStdString();
        }
        // The log is not cleared between cases, so this covers the earlier ones as well.
        EXPECT_FALSE(logged("image not found")) << "names not asked for are not reported";
        const std::lock_guard lock(mutex_);
        decodedAhead_.clear();
        // Forgets "kept", so that the next case cannot answer from memory.
        setResourceDirectory(resources_.path());
    }
}

TEST_F(LaunchImagesTest, TheListHoldsThePicturesOfTheFirstFrame) {
    for (const char* name : {"first", "second", "after"})
        writeImage(QString(name) + ".png", {2, 2});
    // Tells a list that was replaced by a new file from one left in place. It gives 0 if the file
    // cannot be examined.
    const auto inode = [this] {
        struct stat info {};
        return ::stat(QFile::encodeName(listFile_).constData(), &info) == 0 ? info.st_ino : 0;
    };
    // "stale" is not asked for in this launch and must vanish, while "second" must move behind
    // "first", because the new list follows the order of the requests.
    writeList("stale\nsecond\n");
    {
        const LaunchImages launch(listFile_);
        (void)namedImage("first");
        (void)namedImage("second");
        (void)namedImage("nothing");
        (void)namedImage("first");
        LaunchImages::firstFrameShown();
        (void)namedImage("after");
    }
    QFile list(listFile_);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The repeated "first" is listed once and "nothing", which has no file, not at all. "after"
    // was asked for past the first frame, in a launch that never settled, so it is missing too.
    EXPECT_EQ(list.readAll(), QByteArray("first\nsecond\n"));
    list.close();

    // The next start decodes them ahead, and leaves the unchanged list as it is.
    setResourceDirectory(resources_.path());
    decodedAhead_.clear();
    const auto written = inode();
    {
        const LaunchImages launch(listFile_);
        EXPECT_TRUE(waitForDecodedAhead(2));
        EXPECT_FALSE(namedImage("first").isNull());
        EXPECT_FALSE(namedImage("second").isNull());
        LaunchImages::firstFrameShown();
    }
    QStringList decoded = decodedAhead();
    // Several workers may finish in either order, so the names are sorted before the comparison.
    decoded.sort();
    EXPECT_EQ(decoded, QStringList({"first", "second"}));
    EXPECT_EQ(inode(), written);
}

// The pictures of the first seconds after the first frame (the first touches') follow in the
// list, and the next start decodes them ahead only once its own first frame is shown.
TEST_F(LaunchImagesTest, PicturesOfTheSecondsAfterTheFirstFrameFollowAndWaitForIt) {
    for (const char* name : {"first", "after", "late"}) writeImage(QString(name) + ".png", {2, 2});
    {
        const LaunchImages launch(listFile_);
        (void)namedImage("first");
        LaunchImages::firstFrameShown();
        (void)namedImage("after");
        LaunchImages::launchSettled();
        (void)namedImage("late");
    }
    QFile list(listFile_);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The empty line divides the pictures of the first frame from those asked for between it and
    // launchSettled. "late" came after that and is left out.
    EXPECT_EQ(list.readAll(), QByteArray("first\n\nafter\n"));
    list.close();

    setResourceDirectory(resources_.path());
    decodedAhead_.clear();
    {
        const LaunchImages launch(listFile_);
        ASSERT_TRUE(waitForDecodedAhead(1));
        // Held while the first frame is built (a worker would have taken it by now).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(decodedAhead(), QStringList({"first"}));
        EXPECT_FALSE(namedImage("first").isNull());
        LaunchImages::firstFrameShown();
        ASSERT_TRUE(waitForDecodedAhead(2));
        // No sorting is needed here: "after" cannot start before firstFrameShown, and by then
        // "first" was already recorded.
        EXPECT_EQ(decodedAhead(), QStringList({"first", "after"}));
        EXPECT_FALSE(namedImage("after").isNull());
        // A start that ends before it settles keeps the seconds after as they were.
    }
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QByteArray("first\n\nafter\n"));
}

TEST_F(LaunchImagesTest, ChangingTheResourceDirectoryDropsPicturesDecodedAhead) {
    writeImage("shown.png", {2, 2}, Qt::red);
    writeList("shown\n");
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.path() + "/images"));
    QImage blue(2, 2, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(other.path() + "/images/shown.png"));

    // Declared after the other directory, so it is destroyed first and the folder still exists
    // while its workers may be running.
    const LaunchImages launch(listFile_);
    ASSERT_TRUE(waitForDecodedAhead(1));
    // The red picture decoded ahead belongs to the old directory. Asking for the same name must
    // now read the blue file.
    setResourceDirectory(other.path());
    EXPECT_EQ(namedImage("shown").pixelColor(0, 0), QColor(Qt::blue));
}

}  // namespace
