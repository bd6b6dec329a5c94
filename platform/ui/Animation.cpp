/*
 * Collects property changes made inside a block into a group of timed tracks, and works out what
 * to draw from the clock whenever it is asked. run() puts a collector on a stack and calls the
 * block, record() adds tracks to the innermost group, and presented() lays the tracks over the
 * view's own values. No task steps the values; the run loop is used for ending a group. The list
 * of groups and the index by view are shared state without locks, so calls belong on one thread,
 * and a change to the tracks must be followed in the index.
 */
#include "platform/ui/Animation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>

namespace ui {

namespace {

enum class Curve { EaseInOut, EaseIn, EaseOut, Linear, Spring };

// One property of one view moving between two values. The view is a bare pointer, so its tracks
// must be dropped through forget() or removeAll() before the view is gone.
struct Track {
    View* view;
    Animation::Property property;
    QVariant from;
    QVariant to;
    double start;     // absolute time
    double duration;  // seconds
};

// The changes of one animation call, which share a curve and a completion. damping matters to the
// spring curve alone, and an endTask of 0 means that no end is scheduled.
struct Group {
    std::vector<Track> tracks;
    double start = 0;
    double duration = 0;
    Curve curve = Curve::EaseInOut;
    double damping = 1;
    bool repeat = false;
    bool autoreverse = false;
    Animation::Completion completion;
    foundation::RunLoop::TaskId endTask = 0;
    bool done = false;
};

// Where changes are being recorded at the moment. The key frame times are fractions of the group's
// duration, so the defaults of 0 and 1 cover all of it. A null group or disabled means that
// changes are not recorded.
struct Collector {
    std::shared_ptr<Group> group;
    double keyframeStart = 0;     // relative
    double keyframeDuration = 1;  // relative
    bool disabled = false;
};

std::list<std::shared_ptr<Group>>& groups() {
    static std::list<std::shared_ptr<Group>> list;
    return list;
}

// The running groups that hold tracks of each view, in the order of groups(): drawing asks for
// every view it draws, so that lookup must not scan all the animations.
std::unordered_map<const View*, std::vector<Group*>>& index() {
    static std::unordered_map<const View*, std::vector<Group*>> byView;
    return byView;
}

// Lists afresh the running groups that animate a view, and lets the view's ancestors know that
// what it may cover on screen changed.
void reindex(View* view, bool notify = true) {
    // groups() is the authority and the index is derived from it, so the list is rebuilt rather
    // than patched.
    std::vector<Group*> holding;
    for (const auto& group : groups()) {
        if (std::any_of(group->tracks.begin(), group->tracks.end(),
                        [view](const Track& t) { return t.view == view; })) {
            holding.push_back(group.get());
        }
    }
    // Ancestors are told only when the view starts or stops being animated, not when it merely
    // passes from one group to another.
    const bool was = index().count(view) != 0;
    if (holding.empty()) {
        index().erase(view);
    } else {
        index()[view] = std::move(holding);
    }
    if (notify && was != (index().count(view) != 0)) view->invalidateExtent();
}

// Each view appears once even if several of its properties move. run() depends on this, as it
// appends the group to the index once for each view returned.
std::vector<View*> viewsOf(const Group& group) {
    std::vector<View*> views;
    for (const Track& t : group.tracks) {
        if (std::find(views.begin(), views.end(), t.view) == views.end()) views.push_back(t.view);
    }
    return views;
}

// A stack, so that an animation started inside another's block records into its own group and the
// outer one then carries on.
std::vector<Collector>& collectors() {
    static std::vector<Collector> stack;
    return stack;
}

double now() {
    return foundation::RunLoop::main().now();
}

double applyCurve(Curve curve, double t, double damping) {
    // A track that has not begun gives a negative t, which becomes 0 and so shows the starting
    // value; one that is over stays at its end.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case Curve::Linear:
            return t;
        case Curve::EaseIn:
            return t * t;
        case Curve::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case Curve::EaseInOut:
            // Two parabolas meet at the middle: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
            return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Curve::Spring: {
            // The exponential only approaches its target, so the end is set to exactly 1.
            if (t >= 1.0) return 1.0;
            const double zeta = std::clamp(damping, 0.05, 1.0);
            const double omega = 12.0;  // settles within the duration
            // At damping 1 the frequency below would be 0 and the formula would divide by it, so
            // that case has a form of its own.
            if (zeta >= 1.0) return 1 - (1 + omega * t) * std::exp(-omega * t);
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            // This can go past 1. With damping 0.5 it peaks at about 1.16 near t = 0.3 and then
            // swings back.
            return 1 - std::exp(-zeta * omega * t) *
                           (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
        }
    }
    return t;
}

// The type of the target value chooses how to mix. p may exceed 1 with a spring, and the numbers
// then run past the target.
QVariant interpolate(const QVariant& from, const QVariant& to, double p) {
    const auto mix = [p](double a, double b) { return a + (b - a) * p; };
    switch (to.typeId()) {
        case QMetaType::Double:
            return mix(from.toDouble(), to.toDouble());
        case QMetaType::QPointF: {
            const QPointF a = from.toPointF();
            const QPointF b = to.toPointF();
            return QPointF(mix(a.x(), b.x()), mix(a.y(), b.y()));
        }
        case QMetaType::QRectF: {
            const QRectF a = from.toRectF();
            const QRectF b = to.toRectF();
            return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()),
                          mix(a.height(), b.height()));
        }
        case QMetaType::QTransform: {
            const QTransform a = from.value<QTransform>();
            const QTransform b = to.value<QTransform>();
            // The six affine entries are mixed one by one, which suits scaling and moving; a
            // rotation is not carried through its angle.
            return QVariant::fromValue(QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()),
                                                  mix(a.m21(), b.m21()), mix(a.m22(), b.m22()),
                                                  mix(a.dx(), b.dx()), mix(a.dy(), b.dy())));
        }
        case QMetaType::QColor: {
            QColor a = from.value<QColor>();
            const QColor b = to.value<QColor>();
            // With no starting colour the target fades in from its own transparent shade, so no
            // other hue shows on the way. With no target colour the old one stays until the end.
            if (!a.isValid()) a = QColor(b.red(), b.green(), b.blue(), 0);
            if (!b.isValid()) return p < 1 ? QVariant(a) : QVariant(b);
            return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())),
                                    static_cast<float>(mix(a.greenF(), b.greenF())),
                                    static_cast<float>(mix(a.blueF(), b.blueF())),
                                    static_cast<float>(mix(a.alphaF(), b.alphaF())));
        }
        default:
            // A type that cannot be mixed keeps its old value and jumps at the end.
            return p < 1 ? from : to;
    }
}

void finish(const std::shared_ptr<Group>& group, bool finished) {
    // The end task, a replacement and removeAll() all lead here, so this flag makes the completion
    // run at most once.
    if (group->done) return;
    group->done = true;
    if (group->endTask != 0) foundation::RunLoop::main().cancel(group->endTask);
    // The list may hold the last reference apart from the caller's, so callers pass a pointer they
    // keep themselves. The group must also be out of the list and the index before its completion
    // runs, as that may start new animations.
    groups().remove(group);
    for (View* view : viewsOf(*group)) reindex(view);
    if (group->completion) {
        const auto completion = group->completion;
        // The member is cleared first and a local copy is called, so what the completion captured
        // is released once it returns.
        group->completion = nullptr;
        completion(finished);
    }
}

// A new track for the same view and property replaces the running one; its group ends early
// (not finished) once it has no tracks left.
void supersede(View* view, Animation::Property property, const Group* except) {
    // Groups are ended after the loop, because finish() takes them off the list being walked and
    // their completions may add others.
    std::vector<std::shared_ptr<Group>> emptied;
    bool removed = false;
    for (const auto& group : groups()) {
        if (group.get() == except) continue;
        auto& tracks = group->tracks;
        const auto before = tracks.size();
        std::erase_if(tracks,
                      [&](const Track& t) { return t.view == view && t.property == property; });
        removed = removed || before != tracks.size();
        if (before != tracks.size() && tracks.empty()) emptied.push_back(group);
    }
    // The index is brought up to date before any completion can look at it.
    if (removed) reindex(view);
    for (const auto& group : emptied) finish(group, false);
}

void run(double duration, double delay, Animation::Options options, Curve curve, double damping,
         const Animation::Block& block, Animation::Completion completion, bool keyframes) {
    auto group = std::make_shared<Group>();
    // The start is fixed before the block runs, so all tracks of the group share one time base
    // however long the block takes.
    group->start = now() + std::max(0.0, delay);
    group->duration = std::max(0.0, duration);
    group->curve = curve;
    group->damping = damping;
    group->repeat = (options & Animation::Repeat) != 0;
    group->autoreverse = (options & Animation::Autoreverse) != 0;
    group->completion = std::move(completion);
    // A key frame animation starts with collecting switched off, so changes made in its block
    // outside addKeyframe() take effect without a track.
    collectors().push_back(Collector{group, 0.0, keyframes ? 0.0 : 1.0, keyframes});
    if (block) block();
    collectors().pop_back();

    // The group is listed only after its block, so presented() does not see its tracks while they
    // are being recorded. A group that recorded nothing is listed as well, and its completion
    // still comes after the full time.
    groups().push_back(group);
    for (View* view : viewsOf(*group)) {
        auto& holding = index()[view];
        const bool first = holding.empty();
        // Appending keeps the same order as groups(), which matches what reindex() would build.
        holding.push_back(group.get());
        if (first) view->invalidateExtent();
    }
    // A repeating group has no end task, so its completion is called with false, when its last
    // track is replaced or removed by removeAll().
    if (group->repeat) return;  // runs until removed
    // The task holds the group weakly, so a group that ended early is not kept alive until the
    // scheduled time.
    const std::weak_ptr<Group> weak = group;
    group->endTask = foundation::RunLoop::main().schedule(delay + group->duration, [weak] {
        if (const auto g = weak.lock()) {
            // The task is already running, so it is cleared here to keep finish() from cancelling
            // it.
            g->endTask = 0;
            finish(g, true);
        }
    });
}

Curve curveOf(Animation::Options options) {
    // The curve fills bits 16 and 17 as one value, so the masked value is compared whole instead
    // of testing flags. Anything unmatched eases in and out.
    switch (options & (3u << 16)) {
        case Animation::CurveEaseIn:
            return Curve::EaseIn;
        case Animation::CurveEaseOut:
            return Curve::EaseOut;
        case Animation::CurveLinear:
            return Curve::Linear;
        default:
            return Curve::EaseInOut;
    }
}

}  // namespace

void Animation::animate(double duration, const Block& animations, Completion completion) {
    animate(duration, 0, CurveEaseInOut, animations, std::move(completion));
}

void Animation::animate(double duration, double delay, Options options, const Block& animations,
                        Completion completion) {
    run(duration, delay, options, curveOf(options), 1, animations, std::move(completion), false);
}

void Animation::animateSpring(double duration, double delay, double damping, double,
                              Options options, const Block& animations, Completion completion) {
    // The spring takes the place of any curve given in the options, while the repeat bits still
    // count.
    run(duration, delay, options, Curve::Spring, damping, animations, std::move(completion), false);
}

void Animation::animateKeyframes(double duration, double delay, Options options,
                                 const Block& keyframes, Completion completion) {
    run(duration, delay, options, Curve::Linear, 1, keyframes, std::move(completion), true);
}

void Animation::addKeyframe(double relativeStart, double relativeDuration,
                            const Block& animations) {
    // Outside any animation the changes are simply made.
    if (collectors().empty()) {
        if (animations) animations();
        return;
    }
    Collector& c = collectors().back();
    const Collector saved = c;
    c.keyframeStart = relativeStart;
    c.keyframeDuration = relativeDuration;
    c.disabled = false;
    if (animations) animations();
    // The entry is fetched again because animations started in the block may have grown the stack
    // and moved it, leaving the reference c dangling.
    collectors().back() = saved;
}

void Animation::performWithoutAnimation(const Block& changes) {
    // An entry without a group hides any enclosing collector, so the changes are not recorded even
    // in the middle of an animation block.
    collectors().push_back(Collector{nullptr, 0, 0, true});
    if (changes) changes();
    collectors().pop_back();
}

bool Animation::isCollecting() {
    return !collectors().empty() && !collectors().back().disabled && collectors().back().group;
}

// Must be called before the view takes the new value. With nothing running, presented() returns
// the view's own value as the start, and after the change that would already be the target.
void Animation::record(View* view, Property property, const QVariant& from, const QVariant& to) {
    if (!isCollecting()) return;
    // A copy: ending a replaced animation (below) runs its completion, which may start
    // animations of its own and so move the collectors.
    const Collector c = collectors().back();
    Group& group = *c.group;
    // Frame changes are kept as centre and bounds, which is what drawing uses.
    if (property == Property::Frame) {
        const QRectF a = from.toRectF();
        const QRectF b = to.toRectF();
        // Going from (0, 0, 100, 40) to (50, 0, 200, 40) moves the centre from (50, 20) to (150,
        // 20) and widens the bounds from 100 to 200. Under a transform the frame's size is not
        // that of the bounds, so only the centre is recorded.
        record(view, Property::Center, a.center(), b.center());
        if (view->transform().isIdentity()) {
            const QRectF bounds = view->bounds();
            record(view, Property::Bounds, QRectF(bounds.topLeft(), a.size()),
                   QRectF(bounds.topLeft(), b.size()));
        }
        return;
    }
    // Start from what is drawn now, so that a replaced animation continues smoothly.
    QVariant start = from;
    // This has to be read before supersede() takes away the running track it comes from.
    const Presented shown = presented(*view);
    switch (property) {
        case Property::Center:
            start = shown.center;
            break;
        case Property::Bounds:
            start = shown.bounds;
            break;
        case Property::Transform:
            start = QVariant::fromValue(shown.transform);
            break;
        case Property::Alpha:
            start = shown.alpha;
            break;
        case Property::BackgroundColor:
            start = shown.backgroundColor;
            break;
        default:
            break;
    }
    supersede(view, property, &group);
    // In a group of 2 seconds, a key frame at 0.5 lasting 0.25 starts 1 second in and runs for
    // half a second.
    const double trackStart = group.start + c.keyframeStart * group.duration;
    const double trackDuration = c.keyframeDuration * group.duration;
    // A second key frame of the same property continues from the first one's end.
    for (const Track& t : group.tracks) {
        // Alpha going to 0 at the start and back to 1 at 0.5 needs this: the second track starts
        // from 0, not from the value drawn now.
        if (t.view == view && t.property == property && t.start <= trackStart) start = t.to;
    }
    group.tracks.push_back(Track{view, property, start, to, trackStart, trackDuration});
}

// Groups that also move other views go on without this one. Those left empty end at once, and
// their completions get false.
void Animation::removeAll(View* view) {
    std::vector<std::shared_ptr<Group>> emptied;
    for (const auto& group : groups()) {
        auto& tracks = group->tracks;
        const auto before = tracks.size();
        std::erase_if(tracks, [&](const Track& t) { return t.view == view; });
        if (before != tracks.size() && tracks.empty()) emptied.push_back(group);
    }
    reindex(view);
    for (const auto& group : emptied) finish(group, false);
}

void Animation::forget(View* view) {
    // A view without an index entry has no tracks in the running groups, so the scan can be
    // skipped. Unlike removeAll(), this never calls into the view and runs no completions itself.
    if (index().erase(view) == 0) return;
    for (const auto& group : groups()) {
        std::erase_if(group->tracks, [&](const Track& t) { return t.view == view; });
    }
}

bool Animation::isAnimating(const View& view) {
    return !index().empty() && index().count(&view) != 0;
}

int Animation::runningCount() {
    // Counts groups, not views, and includes those still in their delay.
    return static_cast<int>(groups().size());
}

Animation::Presented Animation::presented(const View& view) {
    // The view's own values are the base, so a property without a track is returned unchanged.
    Presented p{view.center(), view.bounds(), view.transform(), view.alpha(),
                view.backgroundColor()};
    if (index().empty()) return p;
    const auto found = index().find(&view);
    if (found == index().end()) return p;
    const double t = now();
    for (const Group* group : found->second) {
        // The latest-starting track of each property that has begun wins; before its start a
        // track shows its starting value.
        for (const Track& track : group->tracks) {
            if (track.view != &view) continue;
            double progress;
            // A track without length is a step at its start, which also avoids dividing by 0.
            if (track.duration <= 0) {
                progress = t >= track.start ? 1.0 : 0.0;
            } else {
                double raw = (t - track.start) / track.duration;
                if (group->repeat && raw > 0) {
                    // At 2.3 lengths the cycle is 2 and the track is at 0.3. With autoreverse odd
                    // cycles run backwards, so 1.3 is drawn at 0.7.
                    const double cycle = std::floor(raw);
                    raw -= cycle;
                    if (group->autoreverse && static_cast<long long>(cycle) % 2 == 1) raw = 1 - raw;
                }
                progress = applyCurve(group->curve, raw, group->damping);
            }
            // Of a property's key frames, the one that began last is drawn; before any began,
            // the first one's starting value.
            bool superseded = false;
            for (const Track& other : group->tracks) {
                if (&other == &track || other.view != &view || other.property != track.property) {
                    continue;
                }
                // With key frames starting at 0 and 1 second, the first is drawn at 0.5 and the
                // second at 1.2. If the first is over before the second begins, it holds its end
                // value in between.
                if (other.start > track.start && other.start <= t) superseded = true;
                if (t < track.start && other.start < track.start) superseded = true;
            }
            if (superseded) continue;
            const QVariant value = interpolate(track.from, track.to, progress);
            switch (track.property) {
                case Property::Center:
                    p.center = value.toPointF();
                    break;
                case Property::Bounds:
                    p.bounds = value.toRectF();
                    break;
                case Property::Transform:
                    p.transform = value.value<QTransform>();
                    break;
                case Property::Alpha:
                    p.alpha = value.toDouble();
                    break;
                case Property::BackgroundColor:
                    p.backgroundColor = value.value<QColor>();
                    break;
                // Frame does not reach this point, because record() splits it into centre and
                // bounds.
                default:
                    break;
            }
        }
    }
    return p;
}

}  // namespace ui
