#include "tests/support/PlatformTest.h"

#include "platform/ui/ImageNamed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ui;

namespace {

// A GIF of solid frames in the colours red, green, blue and white (palette indexes 0 to 3).
// Each pixel is coded right after a clear code, so the code width stays at 3 bits.
QByteArray solidGif(int width, int height, const std::vector<int>& frameColours) {
    QByteArray gif("GIF89a");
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
        gif.append('\0');
        gif.append('\2');  // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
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
        if (count > 0) data.append(static_cast<char>(bits & 0xff));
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
        previous_ = resourceDirectory();
        setResourceDirectory(resources_.path());
    }

    void TearDown() override {
        setResourceDirectory(previous_);
        PlatformTest::TearDown();
    }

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

    int logCount(const QString& text) const {
        return static_cast<int>(
            std::count_if(logLines_.begin(), logLines_.end(),
                          [&](const QString& line) { return line.contains(text); }));
    }

    QTemporaryDir resources_;
    QString previous_;
};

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

TEST_F(ImageNamedTest, ImagesStayInMemoryUntilTheDirectoryChanges) {
    writeImage("kept.png", {4, 4}, Qt::green);
    EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::green));
    writeImage("kept.png", {4, 4}, Qt::blue);
    EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::green));
    setResourceDirectory(resources_.path());
    EXPECT_EQ(namedImage("kept").pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ImageNamedTest, MissingAndUnsafeNamesGiveNullAndAreLoggedOnce) {
    writeImage("../outside.png", {4, 4});
    for (const QString name : {"nothing", "../outside", "/etc/passwd"}) {
        EXPECT_TRUE(namedImage(name).isNull()) << name.toStdString();
        EXPECT_TRUE(namedImage(name).isNull()) << name.toStdString();
        EXPECT_EQ(logCount("image not found: " + name), 1) << name.toStdString();
    }
    EXPECT_TRUE(namedImage("").isNull());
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

}  // namespace
