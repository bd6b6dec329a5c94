#pragma once
// The automation interface: JSON over HTTP on 127.0.0.1, for tests of the whole client and for
// people debugging it. Requests are read on the server's own threads; every action runs on the
// main thread, and the answer waits for it. main() owns the server and starts it only when asked.
//
//   GET  /tree                      the visible windows' view trees: per view its class,
//                                   screen frame, "hidden", "alpha", "text" (every text it
//                                   shows: labels, titles, alert messages, placeholders),
//                                   "covered" (true when an opaque view drawn later hides
//                                   all of it), image name, id, controller and children
//   POST /tap {"x","y"}|{"text"}|{"id"}  a view found by text or id is tapped where it shows
//                                   (its centre, else its uncovered point nearest the centre);
//                                   of which nothing shows, the lists holding it are scrolled
//                                   to it first, and if still nothing shows it answers 404;
//                                   a tap answers {"ok":true,"touched":[...]}, the view the
//                                   touch landed on and those holding it ("Class#id")
//   POST /swipe {"from":[x,y],"to":[x,y],"seconds"}  a finger's straight path, sampled every
//                                   16 ms; samples due while the main thread was busy all come
//                                   once it is free, each stamped with when it was due, as a
//                                   touch screen's queued samples do
//   POST /type {"text"}             POST /shake
//   POST /lifecycle {"event":"background"|"foreground"}
//   POST /open-url {"url"}          POST /push {"payload":{...},"state"}
//   GET  /defaults                  the defaults store, secrets redacted
//   GET  /screenshot                PNG of the screen
//   GET  /frames                    {"frames","webFrames"}: the frames the window has painted so
//                                   far, and the web pages' pictures drawn in them
//   GET  /idle[?timeout=s]          {"idle":true} once nothing is pending

#include <QString>

#include <functional>
#include <memory>

namespace automation {

class AutomationServer {
  public:
    AutomationServer();
    /// Stops the server; requests still waiting for the main thread answer 503.
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    /// Listens on 127.0.0.1 at the port (0: any free one) and returns the bound port, or 0 when
    /// the port cannot be bound. Call once, on the main thread.
    [[nodiscard]] int start(int port);
    void stop();
    [[nodiscard]] int port() const;

    /// Where POST /type sends its text (the on-screen keyboard); unset, /type answers 503.
    std::function<void(const QString&)> typeText;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace automation
