#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// A deliberate misbehaviour of one answer, for tests of the client's failure paths.
struct Fault {
    enum class Kind {
        Slow,         // the normal answer, after `delay`
        ServerError,  // HTTP 500
        NotJson,      // HTTP 200 with a body that is not JSON
        TextStatus,   // the normal answer with "status" written as text
        HangUp,       // the connection is closed without an answer
    };

    Kind kind = Kind::Slow;
    std::chrono::milliseconds delay{0};

    // Reads "slow:<ms>", "500", "notjson", "textstatus" or "hangup"; anything else gives nothing.
    [[nodiscard]] static std::optional<Fault> parse(std::string_view text);
};

// The faults switched on through the control endpoint, by endpoint path ("article/list") or
// "*" for every path. Owned by the DevServer; safe to use from its request threads.
class FaultSwitch {
  public:
    // Sets the fault of `path`, replacing an earlier one; `count` limits it to so many answers.
    void set(const std::string& path, Fault fault, std::optional<int> count);

    // Removes every fault.
    void clear();

    // Returns the fault for the next answer on `path` and uses up one of its count; a fault set
    // for the path itself wins over one set for "*".
    [[nodiscard]] std::optional<Fault> take(const std::string& path);

  private:
    struct Rule {
        Fault fault;
        std::optional<int> remaining;
    };

    std::mutex mutex_;
    std::map<std::string, Rule> rules_;
};

}  // namespace devserver
