#include "platform/automation/AutomationServer.h"

#include "platform/automation/HttpService.h"

#include "platform/av/AudioSession.h"
#include "platform/av/MoviePlayerView.h"
#include "platform/av/RemoteControl.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Idle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/WebView.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace automation {

namespace {

using ui::View;
using ui::Window;

/// How long a request waits for the main thread, beyond the time its action takes.
constexpr double kMainThreadLimit = 10.0;
constexpr int kTapHoldMs = 50;
constexpr int kSwipeStepMs = 16;
constexpr int kIdlePollMs = 20;
constexpr double kDefaultIdleTimeout = 10.0;
constexpr double kDefaultSwipeSeconds = 0.3;
constexpr double kLongestAction = 300.0;

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

Answer json(const QJsonObject& object, int status = 200) {
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()};
}

Answer ok() {
    return json({{"ok", true}});
}

Answer error(int status, const QString& message) {
    return json({{"error", message}}, status);
}

/// An answer the main thread gives once; the first one counts.
class Reply {
  public:
    Reply() : future_(promise_.get_future()) {}
    void send(Answer answer) {
        if (sent_.exchange(true)) return;
        promise_.set_value(std::move(answer));
    }
    [[nodiscard]] bool isSent() const { return sent_; }
    [[nodiscard]] std::future<Answer>& future() { return future_; }
    /// Taken by the main thread as it starts the job, or by the request as it gives up waiting
    /// for that: whichever comes first, so that a job either runs and is answered, or never runs.
    [[nodiscard]] bool start() { return claim(State::Started); }
    [[nodiscard]] bool abandon() { return claim(State::Abandoned); }

  private:
    enum class State { Waiting, Started, Abandoned };
    bool claim(State to) {
        State expected = State::Waiting;
        return state_.compare_exchange_strong(expected, to);
    }

    std::promise<Answer> promise_;
    std::future<Answer> future_;
    std::atomic<bool> sent_ = false;
    std::atomic<State> state_ = State::Waiting;
};

using ReplyPtr = std::shared_ptr<Reply>;
using Job = std::function<void(const ReplyPtr&)>;

/// A window a touch began in, followed until the touch ends even if the window goes away.
class WindowRef {
  public:
    explicit WindowRef(Window* window)
        : weak_(window->weak_from_this()), raw_(window), shared_(!weak_.expired()) {}
    [[nodiscard]] Window* get() const { return shared_ && weak_.expired() ? nullptr : raw_; }

  private:
    std::weak_ptr<View> weak_;
    Window* raw_;
    bool shared_;
};

double now() {
    return foundation::RunLoop::main().now();
}

double rounded(double value) {
    return std::round(value * 1000.0) / 1000.0;
}

bool isVisible(const View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

/// The front-most visible view of the subtree that matches: later subviews first, a view's
/// subviews before the view itself.
View* findFrontMost(View& view, const std::function<bool(const View&)>& matches) {
    if (!isVisible(view)) return nullptr;
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (View* found = findFrontMost(**it, matches)) return found;
    }
    return matches(view) ? &view : nullptr;
}

/// Lays out the visible windows, as a frame would, so that frames are current without one.
void layOutScreen() {
    for (Window* window : Window::visibleWindows()) window->layoutIfNeeded();
}

View* findOnScreen(const std::function<bool(const View&)>& matches) {
    layOutScreen();
    const auto windows = Window::visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (View* found = findFrontMost(**it, matches)) return found;
    }
    return nullptr;
}

/// Where a scroll view's offset goes along one axis so that the span [start, start + length]
/// lies within the shown span [from, from + size]: the least move, the span's start first when
/// it is longer than what shows.
double offsetShowing(double start, double length, double from, double size) {
    if (start < from || length > size) return start;
    if (start + length > from + size) return start + length - size;
    return from;
}

/// Brings a view into sight as a person does before tapping it: the scroll views that hold it,
/// innermost first, move (within their range, at once) until it lies inside their bounds.
/// Paging scroll views are left alone: a person turns their pages, and a page turned has a
/// meaning of its own to the page that holds them. Returns whether an offset moved.
bool scrollIntoSight(const View& view) {
    // Rows placed anew as a list moves may take the view or its holders out of the tree: all
    // are held until the moves are over.
    const auto kept = view.weak_from_this().lock();
    std::vector<std::shared_ptr<ui::ScrollView>> holders;
    for (View* holder = view.superview(); holder != nullptr; holder = holder->superview()) {
        auto* scroll = dynamic_cast<ui::ScrollView*>(holder);
        if (scroll == nullptr || !scroll->isScrollEnabled() || scroll->pagingEnabled) continue;
        if (auto shared =
                std::dynamic_pointer_cast<ui::ScrollView>(scroll->weak_from_this().lock()))
            holders.push_back(std::move(shared));
    }
    bool moved = false;
    for (const auto& scroll : holders) {
        if (!view.isDescendantOf(scroll.get())) break;
        const QRectF target = view.convertRectTo(view.bounds(), scroll.get());
        const QRectF shown = scroll->bounds();
        const QPointF lowest = scroll->minimumContentOffset();
        const QPointF highest = scroll->maximumContentOffset();
        const QPointF offset(
            std::clamp(offsetShowing(target.left(), target.width(), shown.left(), shown.width()),
                       lowest.x(), highest.x()),
            std::clamp(offsetShowing(target.top(), target.height(), shown.top(), shown.height()),
                       lowest.y(), highest.y()));
        if (offset == scroll->contentOffset()) continue;
        scroll->setContentOffset(offset);
        moved = true;
    }
    return moved;
}

bool isSecretKey(const QString& key) {
    const QString probe = QStringLiteral("\"%1\":\"x\"").arg(key);
    return foundation::redact(probe) != probe;
}

QJsonValue redacted(const QJsonValue& value);

QJsonObject redacted(const QJsonObject& object) {
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        result.insert(it.key(), isSecretKey(it.key()) ? QJsonValue(QStringLiteral("<redacted>"))
                                                      : redacted(it.value()));
    }
    return result;
}

QJsonValue redacted(const QJsonValue& value) {
    if (value.isObject()) return redacted(value.toObject());
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& item : value.toArray()) result.append(redacted(item));
        return result;
    }
    // Text may hold a query or a dump with secrets in it.
    if (value.isString()) return foundation::redact(value.toString());
    return value;
}

std::optional<QPointF> pointFrom(const QJsonValue& value) {
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return std::nullopt;
    return QPointF(pair[0].toDouble(), pair[1].toDouble());
}

/// Whether a transform keeps rectangles upright (no rotation or shear), so that a view's
/// bounding box is exactly what it paints.
bool isUpright(const QTransform& transform) {
    return transform.m12() == 0 && transform.m21() == 0 && transform.type() <= QTransform::TxScale;
}

/// Which visible views are fully hidden behind an opaque view drawn after them (outside their
/// own subtree): a page under a full-screen cover, a tab bar under the launch advertisement.
class Coverage {
  public:
    explicit Coverage(const std::vector<Window*>& windows) {
        for (const Window* window : windows) place(*window, QRectF(), 1.0, true);
        for (const Placed& placed : placed_) {
            if (isCovered(placed)) covered_.insert(placed.view);
        }
    }

    [[nodiscard]] bool isCovered(const View& view) const { return covered_.contains(&view); }

    /// Where a finger taps the view, as a person does, on a part of it that shows: its centre
    /// when that shows, else the showing point nearest the centre (a tile half under the tab
    /// bar is tapped on its other half); none when the screen's edges, the clips of its
    /// containers or opaque views drawn after it hide all of it.
    [[nodiscard]] std::optional<QPointF> tapPointOf(const View& view, const QRectF& screen) const {
        const auto found = std::find_if(placed_.begin(), placed_.end(),
                                        [&](const Placed& p) { return p.view == &view; });
        if (found == placed_.end()) return std::nullopt;
        const QRectF rect = found->rect.intersected(screen);
        if (rect.isEmpty()) return std::nullopt;
        const QPointF centre = view.convertRectTo(view.bounds(), nullptr).center();
        if (shows(*found, rect, centre)) return centre;
        constexpr int kSteps = 8;
        std::optional<QPointF> best;
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                // Inset by half a step, off the edges that a neighbour may share.
                const QPointF point(rect.left() + rect.width() * (i + 0.5) / (kSteps + 1),
                                    rect.top() + rect.height() * (j + 0.5) / (kSteps + 1));
                const double distance = QLineF(point, centre).length();
                if (best && distance >= QLineF(*best, centre).length()) continue;
                if (shows(*found, rect, point)) best = point;
            }
        }
        return best;
    }

  private:
    struct Placed {
        const View* view;
        QRectF rect;          ///< screen points, within the clips of its ancestors
        std::size_t index;    ///< in drawing order
        std::size_t end = 0;  ///< the index after its subtree
    };
    struct Cover {
        std::size_t index;
        QRectF horizontal;  ///< the rounded corners taken off, two bands that it surely paints
        QRectF vertical;
    };

    void place(const View& view, QRectF clip, double alpha, bool upright) {
        if (!isVisible(view)) return;
        alpha *= view.alpha();
        upright = upright && isUpright(view.transform());
        QRectF rect = view.convertRectTo(view.bounds(), nullptr);
        if (!clip.isNull()) rect = rect.intersected(clip);
        const std::size_t at = placed_.size();
        placed_.push_back({&view, rect, at});
        const QColor& background = view.backgroundColor();
        if (upright && alpha >= 0.999 && background.isValid() && background.alpha() == 255 &&
            !rect.isEmpty()) {
            const double radius = std::max(0.0, view.layer().cornerRadius);
            covers_.push_back(
                {at, rect.adjusted(0, radius, 0, -radius), rect.adjusted(radius, 0, -radius, 0)});
        }
        if (view.clipsToBounds()) clip = rect;
        for (const auto& child : view.subviews()) {
            QRectF childClip = clip;
            if (const auto own = view.clipOfSubview(child->frame())) {
                const QRectF onScreen = view.convertRectTo(*own, nullptr);
                childClip = clip.isNull() ? onScreen : clip.intersected(onScreen);
            }
            place(*child, childClip, alpha, upright);
        }
        placed_[at].end = placed_.size();
    }

    [[nodiscard]] bool isCovered(const Placed& placed) const {
        if (placed.rect.isEmpty()) return false;
        for (auto it = covers_.rbegin(); it != covers_.rend() && it->index >= placed.end; ++it) {
            if (it->horizontal.contains(placed.rect) || it->vertical.contains(placed.rect))
                return true;
        }
        return false;
    }

    /// Whether the point of the placed view's visible rectangle is not under a later cover.
    [[nodiscard]] bool shows(const Placed& placed, const QRectF& rect, const QPointF& point) const {
        if (!rect.contains(point)) return false;
        for (auto it = covers_.rbegin(); it != covers_.rend() && it->index >= placed.end; ++it) {
            if (it->horizontal.contains(point) || it->vertical.contains(point)) return false;
        }
        return true;
    }

    std::vector<Placed> placed_;
    std::vector<Cover> covers_;
    std::set<const View*> covered_;
};

/// One view and its subtree as /tree shows it.
QJsonObject describe(const View& view, const Coverage& coverage) {
    const QRectF frame = view.convertRectTo(view.bounds(), nullptr);
    QJsonObject node{
        {"class", view.className()},
        {"frame", QJsonArray{rounded(frame.x()), rounded(frame.y()), rounded(frame.width()),
                             rounded(frame.height())}},
        {"hidden", view.isHidden()},
        {"alpha", rounded(view.alpha())},
        {"covered", coverage.isCovered(view)},
        {"text", view.displayedText()},
        {"image", view.displayedImageName()},
        {"id", view.accessibilityIdentifier()},
    };
    if (const ui::ViewController* controller = view.viewController()) {
        node.insert("controller", controller->className());
    }
    if (const auto* movie = dynamic_cast<const av::MoviePlayerView*>(&view)) {
        node.insert("framesShown", movie->framesShown());
    }
    QJsonArray children;
    for (const auto& child : view.subviews()) children.append(describe(*child, coverage));
    node.insert("children", children);
    return node;
}

/// The view a touch at a window point lands on and the views holding it, up to the window:
/// "Class#id" each ("Class" for a view without an id).
QJsonArray touchedViews(Window& window, const QPointF& point) {
    QJsonArray chain;
    View* hit = window.hitTest(point);
    for (const View* view = hit != nullptr ? hit : &window; view != nullptr;
         view = view->superview()) {
        const QString id = view->accessibilityIdentifier();
        chain.append(id.isEmpty() ? view->className() : view->className() + u'#' + id);
    }
    return chain;
}

/// The visible windows, lowest level first, under a node for the screen.
QJsonObject describeScreen() {
    layOutScreen();
    const ui::Screen& screen = ui::Screen::main();
    const std::vector<Window*> shown = Window::visibleWindows();
    const Coverage coverage(shown);
    QJsonArray windows;
    for (const Window* window : shown) windows.append(describe(*window, coverage));
    return {
        {"class", "Screen"},
        {"frame", QJsonArray{0, 0, screen.width(), screen.height()}},
        {"children", windows},
    };
}

}  // namespace

struct AutomationServer::Impl {
    explicit Impl(AutomationServer& owner) : owner(owner) {}

    /// Runs a job on the main thread and waits for its answer, at most `limit` seconds.
    Answer onMain(Job job, double limit);
    /// Fails every request still waiting for the main thread.
    void failPending(const QString& message);

    void routes();
    // Main-thread actions.
    void tap(const QPointF& point, const ReplyPtr& reply);
    void swipe(const QPointF& from, const QPointF& to, double seconds, const ReplyPtr& reply);
    void waitIdle(double timeout, const ReplyPtr& reply);

    AutomationServer& owner;
    std::unique_ptr<http::Server> server;
    std::thread thread;
    int port = 0;
    int nextTouchId = 1000;
    std::mutex mutex;
    std::set<ReplyPtr> pending;
    bool stopping = false;
    // Declared last, destroyed first: queued jobs and action timers die with it.
    QObject context;
};

Answer AutomationServer::Impl::onMain(Job job, double limit) {
    auto reply = std::make_shared<Reply>();
    {
        std::lock_guard lock(mutex);
        if (stopping) return error(503, QStringLiteral("the client is stopping"));
        pending.insert(reply);
        QMetaObject::invokeMethod(
            &context,
            [reply, job = std::move(job)] {
                if (reply->start()) job(reply);
            },
            Qt::QueuedConnection);
    }
    auto waited = reply->future().wait_for(std::chrono::duration<double>(limit));
    // A job the main thread has started is waited out: its action holds the main thread as long
    // as the client's own work on it takes (a tap that opens the first web page starts the web
    // engine in that turn, many seconds on a busy machine), and the action has happened.
    if (waited != std::future_status::ready && !reply->abandon()) {
        waited = reply->future().wait_for(std::chrono::duration<double>(kLongestAction));
    }
    {
        std::lock_guard lock(mutex);
        pending.erase(reply);
    }
    if (waited != std::future_status::ready) {
        reply->send({});  // a late answer from the main thread is dropped
        return error(503, QStringLiteral("the main thread did not answer in time"));
    }
    return reply->future().get();
}

void AutomationServer::Impl::failPending(const QString& message) {
    std::lock_guard lock(mutex);
    stopping = true;
    for (const ReplyPtr& reply : pending) reply->send(error(503, message));
}

void AutomationServer::Impl::tap(const QPointF& point, const ReplyPtr& reply) {
    Window* window = Window::windowAt(point);
    if (window == nullptr) {
        reply->send(error(404, QStringLiteral("no window at the point")));
        return;
    }
    const int id = nextTouchId++;
    const QPointF local = window->convertPointFrom(point, nullptr);
    // What the touch lands on, as the window finds it: a tap that reached something else than
    // the view meant (a clear view over it, another window) says so in its answer.
    window->layoutIfNeeded();
    const QJsonArray touched = touchedViews(*window, local);
    window->touchDown(id, local, now());
    const WindowRef ref(window);
    QTimer::singleShot(kTapHoldMs, &context, [ref, id, local, reply, touched] {
        if (Window* w = ref.get()) w->touchUp(id, local, now());
        reply->send(json({{"ok", true}, {"touched", touched}}));
    });
}

void AutomationServer::Impl::swipe(const QPointF& from, const QPointF& to, double seconds,
                                   const ReplyPtr& reply) {
    Window* window = Window::windowAt(from);
    if (window == nullptr) {
        reply->send(error(404, QStringLiteral("no window at the point")));
        return;
    }
    const int id = nextTouchId++;
    const QPointF a = window->convertPointFrom(from, nullptr);
    const QPointF b = window->convertPointFrom(to, nullptr);
    const double startedAt = now();
    window->touchDown(id, a, startedAt);
    const WindowRef ref(window);
    auto* timer = new QTimer(&context);
    timer->setTimerType(Qt::PreciseTimer);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The path's samples, one a step. A step that comes late (the main thread was busy) moves
    // through every sample it missed, each stamped with when it was due, as the samples a touch
    // screen queued reach a busy program: a gesture sees the path, not a jump to its end.
    const int samples = std::max(1, static_cast<int>(std::ceil(seconds * 1000.0 / kSwipeStepMs)));
    auto sent = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const int due =
            seconds > 0 ? std::min<int>(samples, clock->elapsed() / kSwipeStepMs) : samples;
        Window* w = ref.get();
        while (w != nullptr && *sent < due) {
            const double t = static_cast<double>(++*sent) / samples;
            w->touchMove(id, a + (b - a) * t, std::min(now(), startedAt + t * seconds));
            w = ref.get();
        }
        if (*sent < samples && w != nullptr) return;
        if (w != nullptr) w->touchUp(id, b, std::min(now(), startedAt + seconds));
        timer->stop();
        timer->deleteLater();
        reply->send(ok());
    });
    timer->start(kSwipeStepMs);
}

void AutomationServer::Impl::waitIdle(double timeout, const ReplyPtr& reply) {
    if (ui::isIdle()) {
        reply->send(json({{"idle", true}}));
        return;
    }
    auto* timer = new QTimer(&context);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const auto busy = ui::busyWith();
        if (busy && static_cast<double>(clock->elapsed()) / 1000.0 < timeout) return;
        timer->stop();
        timer->deleteLater();
        // A wait that ends busy says why, so that a test failing on it can tell.
        reply->send(busy ? json({{"idle", false}, {"busy", *busy}}) : json({{"idle", true}}));
    });
    timer->start(kIdlePollMs);
}

void AutomationServer::Impl::routes() {
    // Every handler turns its answer into the response the same way.
    const auto respond = [](const Answer& answer) {
        return http::Response{answer.status, answer.body, answer.contentType};
    };
    using RequestHandler = std::function<Answer(const http::Request&)>;
    const auto get = [this, respond](const char* path, RequestHandler handler) {
        server->route("GET", path, [respond, handler](const http::Request& req) {
            return respond(handler(req));
        });
    };
    // POST bodies must be JSON objects; a handler gets the parsed object. Each is an action,
    // input to the client, noted on the main thread before the action runs there.
    using BodyHandler = std::function<Answer(const QJsonObject&)>;
    const auto post = [this, respond](const char* path, BodyHandler handler) {
        server->route("POST", path, [this, respond, handler](const http::Request& req) {
            QMetaObject::invokeMethod(
                &context, [] { ui::noteInput(); }, Qt::QueuedConnection);
            QJsonParseError parseError;
            const QJsonDocument doc =
                QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
            const bool empty = QByteArray::fromStdString(req.body).trimmed().isEmpty();
            if (!empty && !doc.isObject()) {
                return respond(error(400, QStringLiteral("the body is not a JSON object")));
            }
            return respond(handler(doc.object()));
        });
    };
    const auto simple = [this](Job job) { return onMain(std::move(job), kMainThreadLimit); };

    get("/tree", [=](const http::Request&) {
        return simple([](const ReplyPtr& reply) { reply->send(json(describeScreen())); });
    });

    post("/tap", [=, this](const QJsonObject& body) {
        if (body.value("x").isDouble() && body.value("y").isDouble()) {
            const QPointF point(body.value("x").toDouble(), body.value("y").toDouble());
            return simple([this, point](const ReplyPtr& reply) { tap(point, reply); });
        }
        std::function<bool(const View&)> matches;
        QString what;
        if (body.value("text").isString()) {
            const QString text = body.value("text").toString();
            matches = [text](const View& v) { return v.displayedText() == text; };
            what = QStringLiteral("text \"%1\"").arg(text);
        } else if (body.value("id").isString()) {
            const QString id = body.value("id").toString();
            matches = [id](const View& v) { return v.accessibilityIdentifier() == id; };
            what = QStringLiteral("id \"%1\"").arg(id);
        } else {
            return error(400, QStringLiteral("give \"x\" and \"y\", \"text\" or \"id\""));
        }
        return simple([this, matches, what](const ReplyPtr& reply) {
            View* view = findOnScreen(matches);
            if (view == nullptr) {
                reply->send(error(404, QStringLiteral("no visible view with %1").arg(what)));
                return;
            }
            const QRectF screen = ui::Screen::main().bounds();
            auto point = Coverage(Window::visibleWindows()).tapPointOf(*view, screen);
            // Nothing of it shows: the lists that hold it are scrolled until it does. A list
            // may have placed its rows anew meanwhile, so the view is looked up again.
            if (!point && scrollIntoSight(*view)) {
                view = findOnScreen(matches);
                if (view != nullptr)
                    point = Coverage(Window::visibleWindows()).tapPointOf(*view, screen);
            }
            // A tap where nothing of the view shows would reach what hides it, or nothing.
            if (!point) {
                reply->send(error(
                    404,
                    QStringLiteral("no part of the view with %1 shows on the screen").arg(what)));
                return;
            }
            tap(*point, reply);
        });
    });

    post("/swipe", [=, this](const QJsonObject& body) {
        const auto from = pointFrom(body.value("from"));
        const auto to = pointFrom(body.value("to"));
        if (!from || !to) return error(400, QStringLiteral("give \"from\" and \"to\" as [x, y]"));
        const double seconds =
            std::clamp(body.value("seconds").toDouble(kDefaultSwipeSeconds), 0.0, kLongestAction);
        return onMain([=, this](const ReplyPtr& reply) { swipe(*from, *to, seconds, reply); },
                      kMainThreadLimit + seconds);
    });

    post("/type", [=, this](const QJsonObject& body) {
        if (!body.value("text").isString()) return error(400, QStringLiteral("give \"text\""));
        const QString text = body.value("text").toString();
        return simple([this, text](const ReplyPtr& reply) {
            if (!owner.typeText) {
                reply->send(error(503, QStringLiteral("no text input is connected")));
                return;
            }
            owner.typeText(text);
            reply->send(ok());
        });
    });

    post("/shake", [=](const QJsonObject&) {
        return simple([](const ReplyPtr& reply) {
            Window* window = Window::keyWindow();
            if (window == nullptr) {
                reply->send(error(404, QStringLiteral("no key window")));
                return;
            }
            window->shake();
            reply->send(ok());
        });
    });

    post("/lifecycle", [=](const QJsonObject& body) {
        const QString event = body.value("event").toString();
        if (event != QLatin1String("background") && event != QLatin1String("foreground")) {
            return error(400, QStringLiteral("\"event\" is \"background\" or \"foreground\""));
        }
        return simple([event](const ReplyPtr& reply) {
            if (event == QLatin1String("background")) {
                ui::Application::shared().enterBackground();
            } else {
                ui::Application::shared().enterForeground();
            }
            reply->send(ok());
        });
    });

    post("/remote", [=](const QJsonObject& body) {
        static const QMap<QString, int> kCommands = {
            {QStringLiteral("play"), av::kRemoteControlPlay},
            {QStringLiteral("pause"), av::kRemoteControlPause},
            {QStringLiteral("stop"), av::kRemoteControlStop},
            {QStringLiteral("toggle"), av::kRemoteControlTogglePlayPause},
            {QStringLiteral("next"), av::kRemoteControlNextTrack},
            {QStringLiteral("previous"), av::kRemoteControlPreviousTrack}};
        const QString command = body.value("command").toString();
        if (!kCommands.contains(command)) {
            return error(
                400, QStringLiteral("\"command\" is play, pause, stop, toggle, next or previous"));
        }
        const int subtype = kCommands.value(command);
        return simple([subtype](const ReplyPtr& reply) {
            reply->send(json({{"ok", true}, {"taken", av::RemoteControl::shared().send(subtype)}}));
        });
    });

    post("/audio-session", [=](const QJsonObject& body) {
        const QString event = body.value("event").toString();
        if (event != QLatin1String("interruption") && event != QLatin1String("route")) {
            return error(400, QStringLiteral("\"event\" is \"interruption\" or \"route\""));
        }
        const auto state = static_cast<unsigned>(body.value("state").toInt());
        const auto type = static_cast<unsigned>(body.value("type").toInt());
        const auto reason = static_cast<unsigned>(body.value("reason").toInt());
        const bool headset = body.value("headset").toBool();
        return simple([=](const ReplyPtr& reply) {
            if (event == QLatin1String("interruption")) {
                av::AudioSession::simulateInterruption(state, type);
            } else {
                av::AudioSession::simulateRouteChange(reason, headset);
            }
            reply->send(ok());
        });
    });

    get("/now-playing", [=](const http::Request&) {
        return simple([](const ReplyPtr& reply) {
            const auto& info = av::RemoteControl::shared().nowPlayingInfo();
            reply->send(
                json({{"title", info.value(av::kNowPlayingTitle).toString()},
                      {"artwork", !info.value(av::kNowPlayingArtwork).value<QImage>().isNull()},
                      {"receiving", av::RemoteControl::shared().isReceiving()}}));
        });
    });

    post("/open-url", [=](const QJsonObject& body) {
        const QUrl url(body.value("url").toString(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return error(400, QStringLiteral("give a \"url\""));
        return simple([url](const ReplyPtr& reply) {
            ui::ApplicationDelegate* delegate = ui::Application::shared().delegate();
            if (delegate == nullptr) {
                reply->send(error(503, QStringLiteral("the application has no delegate")));
                return;
            }
            const QString scheme = url.scheme().toLower();
            const bool handled = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                                     ? delegate->continueUserActivity(url)
                                     : delegate->openURL(url, QString());
            reply->send(json({{"ok", true}, {"handled", handled}}));
        });
    });

    post("/push", [=](const QJsonObject& body) {
        if (!body.value("payload").isObject())
            return error(400, QStringLiteral("give a \"payload\" object"));
        const QString state = body.value("state").toString(QStringLiteral("active"));
        if (state != QLatin1String("active") && state != QLatin1String("inactive") &&
            state != QLatin1String("background")) {
            return error(400,
                         QStringLiteral("\"state\" is \"active\", \"inactive\" or \"background\""));
        }
        const QVariantMap payload = body.value("payload").toObject().toVariantMap();
        return simple([payload, state](const ReplyPtr& reply) {
            ui::ApplicationDelegate* delegate = ui::Application::shared().delegate();
            if (delegate == nullptr) {
                reply->send(error(503, QStringLiteral("the application has no delegate")));
                return;
            }
            delegate->didReceiveRemoteNotification(payload, state);
            reply->send(ok());
        });
    });

    get("/defaults", [=](const http::Request&) {
        return simple([](const ReplyPtr& reply) {
            const QJsonObject all = QJsonObject::fromVariantMap(
                foundation::UserDefaults::standard().dictionaryRepresentation());
            reply->send(json(redacted(all)));
        });
    });

    get("/screenshot", [=](const http::Request&) {
        return simple([](const ReplyPtr& reply) {
            const QImage image = ui::Compositor::renderScreen(ui::Screen::main().scale());
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG")) {
                reply->send(error(503, QStringLiteral("the screen could not be encoded")));
                return;
            }
            reply->send({200, png.toStdString(), "image/png"});
        });
    });

    get("/frames", [=](const http::Request&) {
        return simple([](const ReplyPtr& reply) {
            reply->send(json({{"frames", static_cast<double>(ui::WindowHost::framesPainted())},
                              {"webFrames", static_cast<double>(ui::WebView::picturesShown())}}));
        });
    });

    get("/idle", [=, this](const http::Request& req) {
        double timeout = kDefaultIdleTimeout;
        if (const auto param = req.params.find("timeout"); param != req.params.end()) {
            bool valid = false;
            timeout = QString::fromStdString(param->second).toDouble(&valid);
            if (!valid || timeout < 0) {
                return error(400, QStringLiteral("\"timeout\" is a number of seconds"));
            }
            timeout = std::min(timeout, kLongestAction);
        }
        return onMain([this, timeout](const ReplyPtr& reply) { waitIdle(timeout, reply); },
                      kMainThreadLimit + timeout);
    });

    server->setErrorHandler([respond](int status) {
        return respond(error(status, status == 404 ? QStringLiteral("unknown path")
                                                   : QStringLiteral("bad request")));
    });
}

AutomationServer::AutomationServer() : impl_(std::make_unique<Impl>(*this)) {}

AutomationServer::~AutomationServer() {
    stop();
}

int AutomationServer::start(int port) {
    if (impl_->thread.joinable()) return impl_->port;
    const char* host = "127.0.0.1";
    if (!impl_->server) {
        http::Factory* const factory = http::factory();
        if (factory == nullptr) {
            foundation::logLine(QStringLiteral("automation: no HTTP server to listen with"));
            return 0;
        }
        impl_->server = factory->createServer();
        impl_->routes();
    }
    http::Server& server = *impl_->server;
    const int bound = server.bind(host, port);
    if (bound <= 0) {
        foundation::logLine(
            QStringLiteral("automation: cannot listen on %1:%2").arg(host).arg(port));
        return 0;
    }
    impl_->port = bound;
    impl_->thread = std::thread([&server] { server.listen(); });
    while (!server.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    foundation::logLine(
        QStringLiteral("automation: listening on http://%1:%2/").arg(host).arg(bound));
    return bound;
}

void AutomationServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->failPending(QStringLiteral("the client is stopping"));
    impl_->server->stop();
    impl_->thread.join();
}

int AutomationServer::port() const {
    return impl_->port;
}

}  // namespace automation
