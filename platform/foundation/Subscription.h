#pragma once
// Lifetimes written in the types: a Subscription ends what it was handed back for (an observer
// of the notification centre, of a scroll view) when it is destroyed, reset or overwritten; a
// Lifetime holds any number of them and ends them all with its holder. A page keeps one Lifetime
// member and never unsubscribes by hand.

#include <functional>
#include <utility>
#include <vector>

namespace foundation {

class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    /// A subscription that runs `end` once, when it ends.
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    ~Subscription() { reset(); }

    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    /// Ends the subscription now; later calls do nothing.
    void reset() {
        if (auto end = std::exchange(end_, {})) end();
    }
    /// Whether it still has something to end.
    [[nodiscard]] bool active() const { return static_cast<bool>(end_); }

  private:
    std::function<void()> end_;
};

class Lifetime {
  public:
    Lifetime() = default;
    ~Lifetime() { clear(); }
    Lifetime(Lifetime&&) noexcept = default;
    Lifetime& operator=(Lifetime&& other) noexcept {
        if (this != &other) {
            clear();
            subscriptions_ = std::move(other.subscriptions_);
        }
        return *this;
    }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    /// Keeps a subscription until the lifetime ends.
    void add(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }
    Lifetime& operator+=(Subscription subscription) {
        add(std::move(subscription));
        return *this;
    }
    /// Ends every subscription now, the newest first.
    void clear() {
        while (!subscriptions_.empty()) {
            Subscription last = std::move(subscriptions_.back());
            subscriptions_.pop_back();
        }
    }
    [[nodiscard]] bool empty() const { return subscriptions_.empty(); }

  private:
    std::vector<Subscription> subscriptions_;
};

}  // namespace foundation
