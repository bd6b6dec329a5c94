/*
 * Turns fault names into Fault values and keeps the rules that say which answers get one. set()
 * stores a rule by path, and take() looks it up for each answer and removes it once its count is
 * spent; one mutex guards the map.
 */
#include "devserver/Faults.h"

#include <charconv>

namespace devserver {
namespace {

// Longer delays than this only make a stuck test slower.
constexpr long long kMaxDelayMs = 120000;

}  // namespace

std::optional<Fault> Fault::parse(std::string_view text) {
    if (text == "500") {
        return Fault{Kind::ServerError};
    }
    if (text == "notjson") {
        return Fault{Kind::NotJson};
    }
    if (text == "textstatus") {
        return Fault{Kind::TextStatus};
    }
    if (text == "hangup") {
        return Fault{Kind::HangUp};
    }
    constexpr std::string_view kSlow = "slow:";
    if (text.starts_with(kSlow)) {
        const auto digits = text.substr(kSlow.size());
        long long ms = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        // The whole rest must be a number in range: "slow:250" gives 250 ms, while "slow:",
        // "slow:5s" and "slow:120001" give nothing.
        if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
            ms >= 0 && ms <= kMaxDelayMs) {
            return Fault{Kind::Slow, std::chrono::milliseconds(ms)};
        }
    }
    return std::nullopt;
}

void FaultSwitch::set(const std::string& path, Fault fault, std::optional<int> count) {
    const std::lock_guard lock(mutex_);
    rules_[path] = Rule{fault, count};
}

void FaultSwitch::clear() {
    const std::lock_guard lock(mutex_);
    rules_.clear();
}

std::optional<Fault> FaultSwitch::take(const std::string& path) {
    const std::lock_guard lock(mutex_);
    auto rule = rules_.find(path);
    if (rule == rules_.end()) {
        rule = rules_.find("*");
    }
    if (rule == rules_.end()) {
        return std::nullopt;
    }
    // Copied first, because erasing the rule below destroys it.
    const Fault fault = rule->second.fault;
    // A count of 2 drops to 1, then to 0, which removes the rule; without a count it stays until
    // replaced or cleared.
    if (rule->second.remaining && --*rule->second.remaining <= 0) {
        rules_.erase(rule);
    }
    return fault;
}

}  // namespace devserver
