// Channel switches of the TV player beside a bare GStreamer pipeline on the same live streams of
// the local content server (in-process), run by hand: zovelle-channel-switch-bench [SWITCHES].
//
// The bare side is zovelle-bare-pipeline (tests/bench/BarePipeline.cpp), found beside this program
// and run as a process of its own that links GStreamer alone, so that its playbin plays with
// GStreamer's own HTTP source, not the client's, which the media engine registers in this
// process; it is told each block on its standard input and answers with the block's figures. It
// switches as a plain program would: it takes the old pipeline (playbin, frames to an application
// sink, sound to the automatic sink, or to a clocked fake sink where no sound device opens) down
// to the null state, which waits for its threads, then starts a new one; it times the tear-down
// and, from the new pipeline's start, its first frame. The client's side is the player the TV page
// drives (the player controller over the media engine's player): the switch is `setContentURL` and
// `play` on the main thread, timed as the stall it costs, and the longest the main thread is then
// kept from its events until the new channel's first frame is shown, timed from the switch.
// Channels alternate over three. The two sides take turns in blocks of a few switches, each block
// from a channel started unmeasured and ending with its pipeline down, so that a change in the
// machine's load moves both. Prints the medians and worst cases and the ratio of the client's first
// frame to the bare tear-down plus first frame (goal: at most 2), and the stalls (goal: none over
// 16 ms).

#include "components/KRVideoPlayerController.h"
#include "devserver/DevServer.h"
#include "media/LiveStreams.h"
#include "media/LiveTVPage.h"
#include "platform/av/MediaEngine.h"
#include "platform/av/MoviePlayer.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kChannels = 3;
constexpr int kBlock = 4;             // switches of one side before the other takes its turn
constexpr double kFrameTimeout = 60;  // a channel's first request also makes its programme

double msSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Series {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    [[nodiscard]] double median() const {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    [[nodiscard]] double worst() const {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

// The signed addresses of the first channels, as the TV page makes them.
std::vector<QUrl> channelAddresses(int port) {
    QFile settings(QStringLiteral(ZOVELLE_SOURCE_DIR "/config/zovelle.dev.json"));
    if (!settings.open(QIODevice::ReadOnly)) return {};
    const QString salt =
        QJsonDocument::fromJson(settings.readAll()).object().value("tvStreamSalt").toString();
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString expiry =
        QString::number(QDateTime::currentSecsSinceEpoch() + media::kStreamExpirySeconds);
    std::vector<QUrl> urls;
    for (int i = 0; i < kChannels; ++i) {
        const QString key = media::liveChannels()[static_cast<std::size_t>(i)].streamKey;
        urls.push_back(media::signedStreamURL(QStringLiteral("127.0.0.1:%1").arg(port), key,
                                              media::streamToken(salt, key, expiry, device), device,
                                              expiry, 1000 + i));
    }
    return urls;
}

struct BareFigures {
    Series teardown;
    Series firstFrame;  // from the new pipeline's start
};

// The bare side: zovelle-bare-pipeline beside this program, in switch mode on the channels, a
// process of its own that never loads the media engine's module, so that playbin plays with
// GStreamer's own HTTP source. Owned by main(); the process is ended with it.
class BareSide {
  public:
    explicit BareSide(const std::vector<QUrl>& urls) {
        QStringList arguments{QStringLiteral("switch")};
        for (const QUrl& url : urls) arguments << QString::fromUtf8(url.toEncoded());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() + "/zovelle-bare-pipeline",
                       arguments);
    }
    ~BareSide() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    [[nodiscard]] bool started() { return process_.waitForStarted(); }

    /// GStreamer's HTTP source that the bare side's playbin made (known after its first block).
    [[nodiscard]] const QString& source() const { return source_; }

    /// Runs `switches` bare switches over the channels from `first` on, adding to `figures`
    /// when given: the first channel is started unmeasured, and the last pipeline is taken down
    /// at the end.
    bool measure(int first, int switches, BareFigures* figures) {
        process_.write(QStringLiteral("block %1 %2\n").arg(first).arg(switches).toUtf8());
        for (;;) {
            const QByteArray line = readLine();
            if (line.isNull()) {
                std::fprintf(stderr, "bare pipeline: no answer\n");
                return false;
            }
            if (line == "done") return true;
            if (line.startsWith("source: ")) {
                source_ = QString::fromUtf8(line.mid(8));
            } else if (line.startsWith("switch ")) {
                const QList<QByteArray> words = line.split(' ');
                if (figures != nullptr && words.size() == 3) {
                    figures->teardown.add(words[1].toDouble());
                    figures->firstFrame.add(words[2].toDouble());
                }
            } else if (line.startsWith("failed")) {
                std::fprintf(stderr, "bare pipeline: %s\n", line.constData());
                return false;
            }
        }
    }

  private:
    // The next line of the program's output without its end; null when none comes in time (the
    // program gives a frame up after kFrameTimeout itself, and says so).
    QByteArray readLine() {
        QElapsedTimer clock;
        clock.start();
        while (!process_.canReadLine()) {
            const qint64 left = static_cast<qint64>(2 * kFrameTimeout * 1000) - clock.elapsed();
            if (left <= 0 || process_.state() == QProcess::NotRunning) return {};
            process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 1000)));
        }
        return process_.readLine().trimmed();
    }

    QProcess process_;
    QString source_;
};

struct ClientFigures {
    Series stall;         // the switch itself, on the main thread
    Series longest;       // the longest turn of the event loop until the first frame
    Series firstFrame;    // from the switch
    int turnsOver16 = 0;  // turns of the event loop over 16 ms, in all
};

// Runs `switches` client switches over the channels from `first` on, adding to `figures`: a
// player is made and its first channel started unmeasured, and it is stopped at the end.
bool measureClient(const std::vector<QUrl>& urls, int first, int switches, ClientFigures& figures) {
    const auto made = components::KRVideoPlayerController::create(
        QRectF(0, 0, 375, 241), media::LiveTVPage::playerOptions());
    components::KRVideoPlayerController& controller = *made;
    auto& player = controller.player();
    bool shown = false;
    player.onReadyForDisplayChange = [&] { shown = shown || player.isReadyForDisplay(); };
    const auto waitForFrame = [&](double* longest) {
        QElapsedTimer clock;
        clock.start();
        while (!shown) {
            if (clock.elapsed() > kFrameTimeout * 1000) return false;
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double ms = msSince(turn);
            if (longest) *longest = std::max(*longest, ms);
            if (longest && ms > 16) ++figures.turnsOver16;
            QThread::usleep(200);
        }
        return true;
    };
    controller.setContentURL(urls[static_cast<std::size_t>(first) % urls.size()]);
    controller.play();
    bool ok = waitForFrame(nullptr);
    for (int i = first + 1; ok && i <= first + switches; ++i) {
        shown = false;
        QElapsedTimer clock;
        clock.start();
        controller.setContentURL(urls[static_cast<std::size_t>(i) % urls.size()]);
        controller.play();
        figures.stall.add(msSince(clock));
        double longest = 0;
        ok = waitForFrame(&longest);
        if (!ok) {
            std::fprintf(stderr, "client: no frame\n");
            break;
        }
        figures.firstFrame.add(msSince(clock));
        figures.longest.add(longest);
    }
    controller.stop();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int switches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QGuiApplication application(argc, argv);
    QTemporaryDir dataDir;
    QTemporaryDir serverDir;
    foundation::Paths::setDataDir(dataDir.path());
    ui::Screen::configure(QSizeF(375, 667));
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();

    devserver::DevServer server(serverDir.path().toStdString());
    const int port = server.start();
    // The client's pipelines are down before the server and the process end, on every way out.
    struct EngineEnd {
        ~EngineEnd() { av::engine::endEngine(); }
    } const engineEnd;
    const std::vector<QUrl> urls = channelAddresses(port);
    if (urls.empty()) {
        std::fprintf(stderr, "no settings file\n");
        return 1;
    }
    BareSide bareSide(urls);
    if (!bareSide.started()) {
        std::fprintf(stderr, "no zovelle-bare-pipeline beside this program\n");
        return 1;
    }
    // Warm up: each channel's programme is made on its first request.
    if (!bareSide.measure(0, kChannels - 1, nullptr)) {
        std::fprintf(stderr, "no frame from the channels\n");
        return 1;
    }
    std::printf("bare side (own process): GStreamer's source %s\n", qPrintable(bareSide.source()));

    // The two sides take turns in blocks (which one goes first alternates too), so that what
    // else the machine runs weighs on both alike.
    BareFigures bare;
    ClientFigures client;
    for (int done = 0, block = 0; done < switches; done += kBlock, ++block) {
        const int count = std::min(kBlock, switches - done);
        const bool bareFirst = block % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool ok = (side == 0) == bareFirst ? bareSide.measure(done, count, &bare)
                                                     : measureClient(urls, done, count, client);
            if (!ok) return 1;
        }
    }
    const double reference = bare.teardown.median() + bare.firstFrame.median();
    std::printf(
        "channel switches: %d, over %d live streams of the local content server, in blocks of "
        "%d taking turns\n",
        switches, kChannels, kBlock);
    std::printf(
        "bare pipeline: tear-down median %.1f ms (worst %.1f), first frame median %.1f "
        "ms (worst %.1f), together %.1f ms\n",
        bare.teardown.median(), bare.teardown.worst(), bare.firstFrame.median(),
        bare.firstFrame.worst(), reference);
    std::printf(
        "client: switch on the main thread median %.2f ms (worst %.2f); longest turn of "
        "the event loop until the frame median %.2f ms (worst %.2f); first frame median "
        "%.1f ms (worst %.1f); turns of the event loop over 16 ms: %d\n",
        client.stall.median(), client.stall.worst(), client.longest.median(),
        client.longest.worst(), client.firstFrame.median(), client.firstFrame.worst(),
        client.turnsOver16);
    const double ratio = reference > 0 ? client.firstFrame.median() / reference : 0;
    std::printf("first frame ratio client / (bare tear-down + first frame): %.2f (goal <= 2)\n",
                ratio);
    const bool met = ratio > 0 && ratio <= 2 && client.stall.worst() <= 16;
    std::printf("%s\n", met ? "goals met" : "goals NOT met");
    window.reset();
    return met ? 0 : 1;
}
