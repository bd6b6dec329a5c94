#pragma once
// One way to let an answer (a request's completion, a delayed call, a kit's callback) reach a
// page that may be gone by the time it arrives:
//
//   ApiRequest(...).onSuccess(common::guard(this, [](MyPage& page, const QVariant& data, const
//   Dict&) {
//       page.show(data);
//   }));
//
// The wrapped call holds the page weakly and runs only while the page lives, with the page
// kept alive for the call. A page that has started to leave and takes no answers any more
// says so with a member `bool acceptsAnswers() const`; the guard asks it before every call.
// Answers whose effect reaches beyond the page (a toast the user must see, a stored value)
// use `common::keep(this, ...)`, which holds the page until the answer has run.
//
// Both need the page to be owned by a shared pointer already: a guard made in a constructor
// would never run, so making one there is reported in the log (and the answer dropped).

#include <memory>
#include <typeinfo>
#include <utility>

namespace common {

/// Logs that a guard was made for an object no shared pointer owns (in its constructor).
void reportUnownedGuard(const char* typeName);

/// A weak handle of `object`, typed as its own class; empty while no shared pointer owns it.
template <class T>
[[nodiscard]] std::weak_ptr<T> weakOf(T* object) {
    auto strong = object->weak_from_this().lock();
    if (!strong) return {};
    return std::static_pointer_cast<T>(strong);
}

/// A strong handle of `object`, typed as its own class (it must be owned by a shared pointer).
template <class T>
[[nodiscard]] std::shared_ptr<T> strongOf(T* object) {
    return std::static_pointer_cast<T>(object->shared_from_this());
}

/// Wraps `answer(T&, args...)` so that it runs only while `object` lives and accepts answers.
template <class T, class F>
[[nodiscard]] auto guard(T* object, F answer) {
    std::weak_ptr<T> weak = weakOf(object);
    if (weak.expired()) reportUnownedGuard(typeid(T).name());
    return [weak = std::move(weak), answer = std::move(answer)](auto&&... args) {
        const std::shared_ptr<T> self = weak.lock();
        if (!self) return;
        if constexpr (requires { self->acceptsAnswers(); }) {
            if (!self->acceptsAnswers()) return;
        }
        answer(*self, std::forward<decltype(args)>(args)...);
    };
}

/// Wraps `answer(T&, args...)` so that `object` stays alive until the answer has run.
template <class T, class F>
[[nodiscard]] auto keep(T* object, F answer) {
    return [self = strongOf(object), answer = std::move(answer)](auto&&... args) {
        answer(*self, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace common
