/*
 * Drives the picture cache against a scripted HTTP server and files on disk, checking where a
 * picture came from, at what size and format, and who is told. The fixture's load starts a request
 * and returns a shared record that the completion fills in later, from the event loop, so tests
 * spin waitFor before reading the picture. The server's request counts and
 * HttpClient::pendingCount show whether the network was used. A second ImageCache object plays the
 * program after a restart: it finds the same disk directory but starts with empty memory. The disk
 * fixture builds on this by storing files through a temporary cache. The loadInto tests work with
 * the shared cache, whose memory they clear first.
 */
#include "tests/support/PlatformTest.h"
#include "tests/support/ScriptedServer.h"

#include "platform/foundation/HttpClient.h"
#include "platform/ui/Idle.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace ui;
using testing_support::ScriptedServer;

namespace {

// Encodes in memory, so the same arguments give the same bytes and a test can compare a stored
// file with a second call. The image is ARGB32, so the PNG carries an alpha channel even though
// the default red is opaque; the format expected of downloaded pictures depends on that.
std::string pngBody(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A delay holds the answer back, which keeps the download under way while a test joins or cancels
// it.
ScriptedServer::Answer png(int width, int height, int delayMs = 0) {
    return {200, pngBody(width, height), "image/png", delayMs};
}

// Works out the file name apart from the cache: the URL's UTF-8 bytes, hashed with MD5, as hex
// digits without an extension. If the cache named its files otherwise, the tests that look for
// them or overwrite them would miss.
QString expectedDiskPath(const QString& url) {
    const QByteArray md5 = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
    return ImageCache::diskDirectory() + u'/' + QString::fromLatin1(md5);
}

// Keeps one server and one cache per test, with helpers that turn completions into records a test
// can wait on.
class ImageCacheTest : public testing_support::PlatformTest {
  protected:
    // Counts calls rather than setting a flag, so that a dropped completion (0) and a doubled one
    // (2) both show.
    struct Result {
        int calls = 0;
        QImage image;
        bool fromCache = false;
        QString url;
    };

    // The completion shares ownership of the record, so one that arrives late still writes to live
    // memory. The receiver is not captured: the caller must hold it for as long as it wants the
    // answer, and tests drop it on purpose to play a receiver that died.
    std::shared_ptr<Result> load(ImageCache& cache, const QString& url,
                                 const std::shared_ptr<void>& receiver) {
        auto result = std::make_shared<Result>();
        cache.loadImage(url, receiver,
                        [result](const QImage& image, bool fromCache, const QString& u) {
                            ++result->calls;
                            result->image = image;
                            result->fromCache = fromCache;
                            result->url = u;
                        });
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(result->calls, 0) << "completions never run inside loadImage";
        return result;
    }

    /// Loads for a fresh receiver and waits for the completion.
    Result loadAndWait(ImageCache& cache, const QString& url) {
        // Held here until the wait is over; a receiver that went earlier would take its completion
        // with it. On a timeout the failure is recorded and the caller gets a record with no calls
        // and a null image.
        const auto receiver = std::make_shared<int>(0);
        const auto result = load(cache, url, receiver);
        EXPECT_TRUE(waitFor([&] { return result->calls > 0; })) << url.toStdString();
        return *result;
    }

    // Takes the path without its leading slash, which the base URL already ends with, while
    // server_.answer and server_.count want it with one: "a.png" here is "/a.png" there.
    QString url(const char* path) const {
        return QString::fromStdString(server_.baseURL()) + QString::fromUtf8(path);
    }

    // Declared before the cache, so it is destroyed after it: members go in reverse order, and the
    // server is still there while the cache shuts down.
    ScriptedServer server_;
    std::unique_ptr<ImageCache> cache_ = std::make_unique<ImageCache>();
};

// Walks one URL through the places it can be answered from: network, memory, disk, and the network
// again once its file is spoilt. The request count stays at 1 until that last step makes it 2.
TEST_F(ImageCacheTest, DownloadsOnceThenAnswersFromMemoryThenFromDisk) {
    server_.answer("/a.png", png(8, 6));
    const QString a = url("a.png");

    const Result first = loadAndWait(*cache_, a);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.image.size(), QSize(8, 6));
    EXPECT_FALSE(first.fromCache);
    EXPECT_EQ(first.url, a);
    QFile stored(expectedDiskPath(a));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll().toStdString(), pngBody(8, 6)) << "the downloaded bytes as they came";

    EXPECT_FALSE(cache_->imageFromMemory(a).isNull());
    const Result second = loadAndWait(*cache_, a);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.image.size(), QSize(8, 6));

    // A new cache (as after a restart) and a cleared memory both find the file.
    ImageCache restarted;
    EXPECT_TRUE(restarted.imageFromMemory(a).isNull());
    EXPECT_TRUE(loadAndWait(restarted, a).fromCache);
    cache_->clearMemory();
    EXPECT_TRUE(cache_->imageFromMemory(a).isNull());
    // With memory just cleared, the size can only come from the file, and cachedImage returns it
    // at once, without a completion.
    EXPECT_EQ(cache_->cachedImage(a).size(), QSize(8, 6));
    EXPECT_EQ(server_.count("/a.png"), 1);

    // A file that no longer decodes is fetched again.
    ImageCache another;
    ASSERT_TRUE(QFile::remove(expectedDiskPath(a)));
    QFile broken(expectedDiskPath(a));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // Asked of a cache that has loaded nothing yet; one with the picture in memory could answer
    // without opening the broken file. The answer comes from the server, so fromCache is false
    // although a file was there.
    const Result refetched = loadAndWait(another, a);
    EXPECT_FALSE(refetched.fromCache);
    EXPECT_EQ(refetched.image.size(), QSize(8, 6));
    EXPECT_EQ(server_.count("/a.png"), 2);
}

// Both requests are made before the event loop runs again, so the second finds the first one's
// download under way and joins it. Each receiver still gets its own completion.
TEST_F(ImageCacheTest, ConcurrentRequestsShareOneDownload) {
    server_.answer("/shared.png", png(4, 4, 100));
    const auto one = std::make_shared<int>(1);
    const auto two = std::make_shared<int>(2);
    const auto first = load(*cache_, url("shared.png"), one);
    const auto second = load(*cache_, url("shared.png"), two);
    ASSERT_TRUE(waitFor([&] { return first->calls && second->calls; }));
    EXPECT_FALSE(first->image.isNull());
    EXPECT_FALSE(second->image.isNull());
    EXPECT_EQ(server_.count("/shared.png"), 1);
}

// Three receivers wait for one download: one cancels, one is destroyed, one stays. The one that
// stays keeps the download going, and its completion marks the moment by which the other two would
// have had theirs.
TEST_F(ImageCacheTest, CancelAndDeadReceiversDropOnlyTheirCompletions) {
    server_.answer("/c.png", png(4, 4, 200));
    const QString c = url("c.png");
    auto cancelled = std::make_shared<int>(1);
    auto dead = std::make_shared<int>(2);
    const auto kept = std::make_shared<int>(3);
    const auto ofCancelled = load(*cache_, c, cancelled);
    const auto ofDead = load(*cache_, c, dead);
    const auto ofKept = load(*cache_, c, kept);
    // Cancelling goes by the receiver's address, so it must come while the object still exists;
    // the dead receiver is simply released, with no call to the cache.
    cache_->cancel(cancelled.get());
    dead.reset();
    ASSERT_TRUE(waitFor([&] { return ofKept->calls > 0; }));
    EXPECT_FALSE(ofKept->image.isNull());
    EXPECT_EQ(ofCancelled->calls, 0);
    EXPECT_EQ(ofDead->calls, 0);

    // A memory hit cancelled before the event loop runs is dropped too; deliveries keep order.
    const auto fromMemory = load(*cache_, c, cancelled);
    cache_->cancel(cancelled.get());
    // Asked after the cancelled one, and deliveries keep their order, so once this has arrived the
    // cancelled one would have arrived too. That makes the zero below a proof and not a matter of
    // waiting too briefly.
    const auto after = load(*cache_, c, kept);
    ASSERT_TRUE(waitFor([&] { return after->calls > 0; }));
    EXPECT_EQ(fromMemory->calls, 0);
}

// Preloading downloads what is on no disk and keeps it, even when every receiver cancels; what
// is on disk or in memory already is not asked for again.
TEST_F(ImageCacheTest, PreloadingDownloadsAndStoresWithNobodyWaiting) {
    server_.answer("/cover.png", png(5, 4, 200));
    const auto receiver = std::make_shared<int>(0);
    cache_->preload(url("cover.png"));
    const auto joined = load(*cache_, url("cover.png"), receiver);
    cache_->cancel(receiver.get());  // the last waiter goes: the preload goes on
    ASSERT_TRUE(waitFor([&] { return !cache_->imageFromMemory(url("cover.png")).isNull(); }));
    EXPECT_EQ(joined->calls, 0);
    EXPECT_EQ(server_.count("/cover.png"), 1);
    cache_->clearMemory();
    EXPECT_EQ(cache_->cachedImage(url("cover.png")).size(), QSize(5, 4));  // stored on disk
    // The file is on disk and memory is empty, so this preload only reads the picture back: it
    // turns up in memory while the request count stays at 1.
    cache_->preload(url("cover.png"));
    cache_->preload(QString());
    ASSERT_TRUE(waitFor([&] { return !cache_->imageFromMemory(url("cover.png")).isNull(); }));
    EXPECT_EQ(server_.count("/cover.png"), 1);
}

TEST_F(ImageCacheTest, CancellingTheLastReceiverStopsTheDownload) {
    // Three seconds is long enough for the request to reach the server and be cancelled while the
    // answer is still outstanding.
    server_.answer("/slow.png", png(4, 4, 3000));
    const auto receiver = std::make_shared<int>(0);
    const auto result = load(*cache_, url("slow.png"), receiver);
    ASSERT_TRUE(waitFor([&] { return !server_.received().empty(); }));
    EXPECT_EQ(foundation::HttpClient::pendingCount(), 1);
    cache_->cancel(receiver.get());
    // Checked with no wait in between: cancelling the last receiver must end the download before
    // cancel returns.
    EXPECT_EQ(foundation::HttpClient::pendingCount(), 0);
    // A new request for the URL starts a new download rather than joining the dropped one.
    const auto again = load(*cache_, url("slow.png"), receiver);
    EXPECT_EQ(foundation::HttpClient::pendingCount(), 1);
    // Leaves no download pending for the test that runs next, since the count belongs to the HTTP
    // client and not to this cache.
    cache_->cancel(receiver.get());
    EXPECT_EQ(result->calls + again->calls, 0);
}

// The limit is 4096 pixels a side, checked on width and height alike: 4096 x 1 is taken, 4097 x 1
// and 1 x 4097 are refused although they hold few pixels. A failure still calls the completion
// once, with a null image, and leaves no file behind.
TEST_F(ImageCacheTest, FailuresAndOversizedPicturesGiveANullImageAndStoreNothing) {
    server_.answer("/edge.png", png(4096, 1));
    server_.answer("/wide.png", png(4097, 1));
    server_.answer("/tall.png", png(1, 4097));
    server_.answer("/text", {200, "<html>not a picture</html>"});
    struct Case {
        const char* path;
        bool decodes;
    };
    const Case cases[] = {
        {"edge.png", true}, {"wide.png", false},    {"tall.png", false},
        {"text", false},    {"missing.png", false},  // the server answers 404
    };
    for (const Case& c : cases) {
        const Result result = loadAndWait(*cache_, url(c.path));
        EXPECT_EQ(result.calls, 1) << c.path;
        EXPECT_EQ(!result.image.isNull(), c.decodes) << c.path;
        EXPECT_FALSE(result.fromCache) << c.path;
        EXPECT_EQ(QFile::exists(expectedDiskPath(url(c.path))), c.decodes) << c.path;
        EXPECT_EQ(cache_->cachedImage(url(c.path)).isNull(), !c.decodes) << c.path;
    }
    EXPECT_TRUE(logged("image refused: 4097 x 1 pixels is too large"));
}

TEST_F(ImageCacheTest, StoredImagesSurviveMemoryClearingUntilTheDiskIsCleared) {
    QImage image(3, 5, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    cache_->storeImage(image, "http://pictures.example/blue.png");
    server_.answer("/d.png", png(2, 2));
    EXPECT_FALSE(loadAndWait(*cache_, url("d.png")).image.isNull());
    // One file from storeImage and one from the download: both ways in write to the same
    // directory.
    EXPECT_EQ(QDir(ImageCache::diskDirectory()).entryList(QDir::Files).size(), 2);

    cache_->clearMemory();
    const QImage fromDisk = cache_->cachedImage("http://pictures.example/blue.png");
    EXPECT_EQ(fromDisk.size(), QSize(3, 5));
    EXPECT_EQ(fromDisk.pixelColor(1, 1), QColor(Qt::blue));

    // Memory has to go as well as the disk, because the picture read back above may be held there
    // and would still be found. The directory itself stays, only emptied.
    cache_->clearDisk();
    cache_->clearMemory();
    EXPECT_TRUE(QDir(ImageCache::diskDirectory()).exists());
    EXPECT_TRUE(QDir(ImageCache::diskDirectory()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(cache_->cachedImage("http://pictures.example/blue.png").isNull());
}

// Pictures on disk only: stored through one cache, then asked of a fresh one (as after a restart).
class ImageCacheDiskTest : public ImageCacheTest {
  protected:
    // The fill colour is converted to the format asked for, so Grayscale8 gives a grey picture.
    static QImage picture(int width, int height, QImage::Format format = QImage::Format_ARGB32) {
        QImage image(width, height, format);
        image.fill(QColor(30, 120, 200));
        return image;
    }

    // The temporary cache goes at the end of its statement and takes its memory with it, leaving
    // only the file. The cache under test must therefore read the disk, and tests count on the
    // file being complete when this returns.
    QString stored(const QString& name, const QImage& image) {
        const QString address = QStringLiteral("http://pictures.example/") + name;
        ImageCache().storeImage(image, address);
        return address;
    }
};

TEST_F(ImageCacheDiskTest, DiskReadsArriveLaterWithoutBlockingAndInTheOrderAsked) {
    // The first one takes longest to decode, so a second worker finishes the others first.
    const QString big = stored("big.png", picture(2000, 2000));
    const QString small = stored("small.png", picture(4, 4));
    const QString tiny = stored("tiny.png", picture(2, 2));
    const auto receiver = std::make_shared<int>(0);
    QStringList arrived;
    for (const QString& address : {big, small, tiny}) {
        cache_->loadImage(
            address, receiver, [&arrived](const QImage& image, bool fromCache, const QString& u) {
                // Folds name and outcome into one string, such as "big.png:ok", so a single list
                // comparison checks order, a picture that decoded and an answer from the cache.
                arrived << u.section(u'/', -1) + (image.isNull() || !fromCache ? ":wrong" : ":ok");
            });
    }
    EXPECT_TRUE(cache_->imageFromMemory(big).isNull()) << "not decoded inside loadImage";
    EXPECT_TRUE(arrived.isEmpty());
    ASSERT_TRUE(waitFor([&] { return arrived.size() == 3; }));
    EXPECT_EQ(arrived, (QStringList{"big.png:ok", "small.png:ok", "tiny.png:ok"}));
    EXPECT_FALSE(cache_->imageFromMemory(tiny).isNull());
    EXPECT_TRUE(server_.received().empty());
}

TEST_F(ImageCacheDiskTest, CancelledAndDeadReceiversOfDiskReadsGetNothingAndHoldNobodyUp) {
    const QString first = stored("first.png", picture(1500, 1500));
    const QString second = stored("second.png", picture(3, 3));
    auto cancelled = std::make_shared<int>(1);
    auto dead = std::make_shared<int>(2);
    const auto kept = std::make_shared<int>(3);
    const auto ofCancelled = load(*cache_, first, cancelled);
    const auto ofDead = load(*cache_, first, dead);
    // Waits behind the large first picture, whose receivers both go away. Since answers keep the
    // order asked, a dropped read that never gave up its turn would leave this one waiting.
    const auto ofKeptLater = load(*cache_, second, kept);
    cache_->cancel(cancelled.get());
    dead.reset();
    ASSERT_TRUE(waitFor([&] { return ofKeptLater->calls > 0; }));
    EXPECT_FALSE(ofKeptLater->image.isNull());
    // The first read may still deliver to nobody; give it the time to.
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(ofCancelled->calls, 0);
    EXPECT_EQ(ofDead->calls, 0);

    // The only receiver of a read cancelled before it ran: nothing arrives, nothing is downloaded.
    const auto again = load(*cache_, stored("third.png", picture(3, 3)), cancelled);
    cache_->cancel(cancelled.get());
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(again->calls, 0);
    EXPECT_TRUE(server_.received().empty());
}

// A picture read from disk for someone, or found in memory and handed over later, is on its way
// to be shown until its completion ran or was dropped: the client is busy meanwhile, so that a
// screenshot waits for it. A read nobody waits for (any more) keeps nobody busy.
TEST_F(ImageCacheDiskTest, PicturesOnTheirWayFromDiskOrMemoryKeepTheClientBusy) {
    const QString address = stored("onItsWay.png", picture(40, 40));
    const auto receiver = std::make_shared<int>(0);
    // The order matters: the first pass reads the file and leaves the picture in memory, which is
    // where the second pass finds it.
    for (const char* from : {"disk", "memory"}) {
        SCOPED_TRACE(from);
        const auto result = load(*cache_, address, receiver);
        EXPECT_EQ(ImageCache::decodesOnTheirWay(), 1);
        EXPECT_TRUE(ui::busyWith().value_or(QString()).contains(QStringLiteral("decoded")));
        ASSERT_TRUE(waitFor([&] { return result->calls > 0; }));
        EXPECT_EQ(ImageCache::decodesOnTheirWay(), 0);
    }
    cache_->clearMemory();
    const auto dropped = load(*cache_, address, receiver);
    EXPECT_EQ(ImageCache::decodesOnTheirWay(), 1);
    // The count falls inside cancel, without the event loop running, so a cancelled read cannot
    // hold up a screenshot.
    cache_->cancel(receiver.get());
    EXPECT_EQ(ImageCache::decodesOnTheirWay(), 0);
    EXPECT_TRUE(ui::isIdle());
}

// The second address is in no cache and on no disk, so prefetching it does nothing; the server's
// empty list at the end shows it was not asked for.
TEST_F(ImageCacheDiskTest, PrefetchReadsIntoMemoryOnlyWhatIsOnDisk) {
    const QString onDisk = stored("prefetched.png", picture(5, 5));
    const QString nowhere = url("nowhere.png");
    cache_->prefetch(onDisk);
    cache_->prefetch(nowhere);
    EXPECT_TRUE(cache_->imageFromMemory(onDisk).isNull());
    ASSERT_TRUE(waitFor([&] { return !cache_->imageFromMemory(onDisk).isNull(); }));
    // Asking while the read is under way joins it.
    const QString later = stored("joined.png", picture(6, 6));
    cache_->prefetch(later);
    const Result joined = loadAndWait(*cache_, later);
    EXPECT_TRUE(joined.fromCache);
    EXPECT_EQ(joined.image.size(), QSize(6, 6));
    EXPECT_TRUE(cache_->imageFromMemory(nowhere).isNull());
    EXPECT_TRUE(server_.received().empty()) << "prefetching never downloads";
}

// Pictures without an alpha channel, grey and indexed ones included, come out as RGB32, and those
// with one as premultiplied ARGB32. Each is checked through the loading path and through
// cachedImage of a fresh cache, which has to decode the file itself.
TEST_F(ImageCacheDiskTest, PicturesComeInFormatsDrawnWithoutConversion) {
    struct Case {
        const char* name;
        QImage image;
        QImage::Format expected;
    };
    QImage translucent = picture(4, 4);
    translucent.setPixelColor(0, 0, QColor(255, 0, 0, 128));
    const Case cases[] = {
        {"opaque.png", picture(4, 4, QImage::Format_RGB32), QImage::Format_RGB32},
        {"alpha.png", translucent, QImage::Format_ARGB32_Premultiplied},
        {"grey.png", picture(4, 4, QImage::Format_Grayscale8), QImage::Format_RGB32},
        {"indexed.png",
         picture(4, 4, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8),
         QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        const QString address = stored(c.name, c.image);
        EXPECT_EQ(loadAndWait(*cache_, address).image.format(), c.expected) << c.name;
        EXPECT_EQ(ImageCache().cachedImage(address).format(), c.expected) << c.name;
    }
    server_.answer("/downloaded.png", png(4, 4));
    // Every pixel is opaque, yet the format has alpha: the PNG's channel decides, not its pixels.
    EXPECT_EQ(loadAndWait(*cache_, url("downloaded.png")).image.format(),
              QImage::Format_ARGB32_Premultiplied);
}

// Bytes downloaded elsewhere are decoded on the workers: at the size that covers the one asked
// for, null for what is no picture, and never for a receiver that has gone. While any is on its
// way the client is busy, so a screenshot or a tap waits for the picture to be shown.
TEST_F(ImageCacheTest, DecodeLaterDecodesBytesOnTheWorkersForALivingReceiver) {
    const QByteArray bytes = QByteArray::fromStdString(pngBody(400, 300));
    const auto receiver = std::make_shared<int>(0);
    std::vector<QImage> got;
    const auto collect = [&got](const QImage& image) { got.push_back(image); };
    cache_->decodeLater(bytes, QSize(200, 100), receiver, collect);
    cache_->decodeLater(QByteArray("<html>no picture</html>"), {}, receiver, collect);
    auto gone = std::make_shared<int>(1);
    cache_->decodeLater(bytes, {}, gone, collect);
    gone.reset();
    EXPECT_TRUE(got.empty()) << "nothing is decoded inside the call";
    // Counted as soon as they are asked for, including the one whose receiver has already gone;
    // that one leaves the count later, as the wait below allows.
    EXPECT_EQ(ImageCache::decodesOnTheirWay(), 3);
    EXPECT_TRUE(ui::busyWith().value_or(QString()).contains(QStringLiteral("decoded")));
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    (void)waitFor([] { return false; }, 0.3);  // room for a wrong third
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(waitFor([] { return ImageCache::decodesOnTheirWay() == 0; }))
        << "the dropped one no longer counts either";
    // Takes whichever result is a picture, so the test holds in either order of arrival.
    const QImage& picture = got[0].isNull() ? got[1] : got[0];
    EXPECT_EQ(picture.size(), QSize(200, 150)) << "the smallest that covers 200 x 100";
    // The pixel ratio makes up for the smaller decode: 200 pixels at a ratio of 0.5 are still 400
    // points, so layout sees the full picture's size.
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(400, 300));
    EXPECT_TRUE((got[0].isNull()) != (got[1].isNull()));
}

// The size kept is the larger of the two scales that fit a side: for 200 x 100 out of 400 x 300
// these are 0.5 and 0.33, so 0.5 gives 200 x 150. Both sides are then covered and the proportions
// stay.
TEST_F(ImageCacheTest, PicturesAreDecodedAtTheSizeShownAndKeptOncePerSize) {
    server_.answer("/photo.png", png(400, 300, 150));
    const QString photo = url("photo.png");
    const auto thumb = std::make_shared<int>(1);
    const auto other = std::make_shared<int>(2);
    // Two sizes waiting for one download.
    const auto small = load(*cache_, photo, thumb);
    auto wide = std::make_shared<Result>();
    cache_->loadImage(
        photo, other,
        [wide](const QImage& image, bool, const QString&) { ++wide->calls, wide->image = image; },
        QSize(200, 100));
    ASSERT_TRUE(waitFor([&] { return small->calls && wide->calls; }));
    EXPECT_EQ(small->image.size(), QSize(400, 300)) << "no size asked: the full picture";
    // The smallest size that covers 200 x 100, in pixels, keeping the full picture's size in
    // points.
    EXPECT_EQ(wide->image.size(), QSize(200, 150));
    EXPECT_NEAR(wide->image.deviceIndependentSize().width(), 400, 0.5);
    EXPECT_NEAR(wide->image.deviceIndependentSize().height(), 300, 0.5);
    EXPECT_EQ(server_.count("/photo.png"), 1);

    // Each size is its own entry in memory; another size is read from the disk, a larger one
    // scaled up there, so that whoever draws it at that size scales nothing.
    cache_->clearMemory();
    const auto receiver = std::make_shared<int>(0);
    auto sized = std::make_shared<Result>();
    // Makes a new record per call and gives the completion its own copy of the pointer, so an
    // answer that came late could not write into the next call's record.
    const auto loadSized = [&](QSize size) {
        sized = std::make_shared<Result>();
        cache_->loadImage(
            photo, receiver,
            [result = sized](const QImage& image, bool fromCache, const QString&) {
                ++result->calls, result->image = image, result->fromCache = fromCache;
            },
            size);
        EXPECT_TRUE(waitFor([&] { return sized->calls > 0; }));
        return sized->image;
    };
    // The height decides: 80 / 300 of 400 is 106.67, cut to 106 whole pixels.
    EXPECT_EQ(loadSized(QSize(80, 80)).size(), QSize(106, 80));
    EXPECT_TRUE(sized->fromCache);
    EXPECT_TRUE(cache_->imageFromMemory(photo).isNull())
        << "the full picture is not kept for a thumbnail";
    EXPECT_EQ(cache_->imageFromMemory(photo, QSize(80, 80)).size(), QSize(106, 80));
    const QImage larger = loadSized(QSize(1000, 1000));
    // Scaled up by 1000 / 300, the width is 1333.3, cut to 1333. The lost fraction is why the size
    // in points is compared with a tolerance of 0.5.
    EXPECT_EQ(larger.size(), QSize(1333, 1000));
    EXPECT_NEAR(larger.deviceIndependentSize().width(), 400, 0.5);
    EXPECT_NEAR(larger.deviceIndependentSize().height(), 300, 0.5);
    EXPECT_EQ(larger.pixelColor(666, 500), QColor(Qt::red)) << "the same picture, scaled up";
    EXPECT_EQ(cache_->cachedImage(photo, QSize(40, 30)).size(), QSize(40, 30));
    EXPECT_EQ(server_.count("/photo.png"), 1);

    // A picture stored anew under the URL replaces every size of the old one.
    QImage replaced(10, 10, QImage::Format_RGB32);
    replaced.fill(Qt::green);
    cache_->storeImage(replaced, photo);
    // The old thumbnail must go too, or a view asking for 80 x 80 would go on showing the picture
    // that was replaced.
    EXPECT_TRUE(cache_->imageFromMemory(photo, QSize(80, 80)).isNull());
    EXPECT_EQ(cache_->imageFromMemory(photo).size(), QSize(10, 10));
}

TEST_F(ImageCacheTest, LoadIntoDecodesAtTheViewsSizeUnlessAskedForEveryPixel) {
    ImageCache::shared().clearMemory();
    server_.answer("/big.png", png(600, 400));
    const double scale = Screen::main().scale();
    // Divided by the screen's scale, so that the view covers 60 x 30 pixels on any screen. For 600
    // x 400 the scales are 0.1 and 0.075; the larger gives the 60 x 40 expected below.
    const auto view = make<View>(QRectF(0, 0, 60 / scale, 30 / scale));  // 60 x 30 pixels
    QImage shown;
    const auto apply = [&](const QImage& image) { shown = image; };
    bool done = false;
    loadInto(view, url("big.png"), QImage(), apply,
             [&](const QImage&, bool, const QString&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(shown.size(), QSize(60, 40));
    done = false;
    loadInto(
        view, url("big.png"), QImage(), apply,
        [&](const QImage&, bool, const QString&) { done = true; }, LoadSize::Full);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(shown.size(), QSize(600, 400));
    ImageCache::shared().clearMemory();
}

// One view asks for two pictures in turn. The first is delayed by 200 ms, so it is still on its
// way when the second takes its place, and neither its picture nor its completion may reach the
// view.
TEST_F(ImageCacheTest, LoadIntoShowsThePlaceholderAndOnlyTheLatestURL) {
    ImageCache::shared().clearMemory();
    server_.answer("/first.png", png(10, 10, 200));
    server_.answer("/second.png", png(20, 20));
    QImage placeholder(1, 1, QImage::Format_ARGB32);
    placeholder.fill(Qt::gray);
    const auto view = make<View>(QRectF(0, 0, 20, 20));
    std::vector<QSize> applied;
    const auto apply = [&](const QImage& image) { applied.push_back(image.size()); };
    QStringList completed;
    const auto completion = [&](const QImage& image, bool, const QString& loaded) {
        completed << loaded.section(u'/', -1) + (image.isNull() ? ":null" : ":ok");
    };

    loadInto(view, url("first.png"), placeholder, apply, completion);
    // Checked without waiting: the placeholder is applied inside the call.
    EXPECT_EQ(applied, std::vector<QSize>{QSize(1, 1)});
    loadInto(view, url("second.png"), placeholder, apply, completion);
    ASSERT_TRUE(waitFor([&] { return !completed.isEmpty(); }));
    // A placeholder for each of the two calls, then one picture. Picture and view are both square,
    // so the decoded size equals the view's size in pixels whatever the screen's scale.
    EXPECT_EQ(applied, (std::vector<QSize>{QSize(1, 1), QSize(1, 1), pixelsShown(*view)}));
    EXPECT_EQ(completed, QStringList{"second.png:ok"});

    // A failure leaves the placeholder and still reports.
    loadInto(view, url("nothing.png"), placeholder, apply, completion);
    ASSERT_TRUE(waitFor([&] { return completed.size() == 2; }));
    EXPECT_EQ(applied.back(), QSize(1, 1));
    EXPECT_EQ(completed.last(), "nothing.png:null");
    // Shows that the replaced first download was dropped and not left running.
    EXPECT_EQ(foundation::HttpClient::pendingCount(), 0);
}

}  // namespace
