#pragma once
// Route modules: groups of endpoints that live in files of their own (comments and likes, media,
// web pages and the web-user host). Each installs its routes through a RouteContext.

#include "devserver/Envelope.h"
#include "devserver/Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

class Limits;

/// What a route module is given when the server installs it.
struct RouteContext {
    using Endpoint = std::function<Envelope(const httplib::Request&)>;
    using UserEndpoint = std::function<Envelope(const httplib::Request&, const Session&)>;
    using Control = std::function<void(const httplib::Request&, httplib::Response&)>;
    /// Registers an envelope endpoint at "/v2/<path>" (faults and content type applied).
    std::function<void(const std::string& method, const std::string& path, Endpoint endpoint)> api;
    /// Registers an envelope endpoint at "/v2/<path>" that only a logged-in user may call: the
    /// session that the query's "hash" names (renewed) is handed to it; a request naming none is
    /// refused as not logged in, and the endpoint is not called.
    std::function<void(const std::string& method, const std::string& path, UserEndpoint endpoint)>
        userApi;
    /// Registers a control route for tests at `path` ("/dev/..."), answered to loopback peers
    /// only (403 to others).
    std::function<void(const std::string& method, const std::string& path, Control control)>
        control;
    /// Lets POST "/v2/<path>" take a body of up to `maxBytes` (an upload); every other route
    /// takes small forms only, and a longer body is refused before it is read.
    std::function<void(const std::string& path, std::size_t maxBytes)> upload;
    /// Lets only users of `roles` ("1", "2") post to the upload route "/v2/<path>": a user of
    /// another role is refused with `refusal` from the request's head, before its body is read.
    /// The endpoint still checks what the body names (the event and its owner).
    std::function<void(const std::string& path, std::set<std::string> roles, std::string refusal)>
        uploadRoles;
    /// The raw server, for files, pages and non-envelope answers.
    httplib::Server& http;
    Store& store;
    /// The server's data folder (generated media and uploads live below it).
    std::string dataDir;
    /// The limits on guessing codes and passwords.
    Limits& limits;
    /// Steps run once every module is installed: sample data that follows the samples of other
    /// modules (the sample comments follow every item's comment count).
    std::vector<std::function<void()>> finishing = {};
};

/// The app's launch: "version", "ads/launch".
void installAppRoutes(RouteContext& context);
/// Comments, likes, favourites and galleries.
void installComponentRoutes(RouteContext& context);
/// Marks an ArticleDetail for the user reading it: "liked" and "favorited" are "1" where the
/// user likes the article or keeps it among the favourites, else "0".
void markForReader(Store& store, nlohmann::json& detail, std::int64_t userId);
void installCommentRoutes(RouteContext& context);  ///< comment lists and new comments ("comment")
/// Programme media: HLS and MP4 made at set-up, served as files.
void installMediaRoutes(RouteContext& context);
/// Programme videos and audio programmes with their columns ("video", "video/list", "radio",
/// "radio/list").
void installProgrammeRoutes(RouteContext& context);
/// The live-stream hosts' work beyond plain routes: the heartbeat listener on its own port.
class LiveHosts {
  public:
    virtual ~LiveHosts() = default;
    /// Listens for heartbeats on 127.0.0.1:`port` (0 picks a free port); returns the port.
    virtual int startHeartbeat(int port) = 0;
    virtual void stop() = 0;
};
/// Live events: the lists, an event's detail and timeline, text entries, edits and deletes, each
/// change checked against the event's owner and the user's role; their media under
/// "/liveevents/".
void installLiveEventRoutes(RouteContext& context);
/// Whether "/liveevents/<name>" is one of the sample events' pictures (a cover may name one).
[[nodiscard]] bool isLiveEventPicture(const std::string& name);
/// Live TV (signed), radio streams, the recommended columns and the heartbeat host.
std::shared_ptr<LiveHosts> installLiveRoutes(RouteContext& context);
/// The broadcaster's web pages, the web-user host's payment and QR-login requests.
void installWebRoutes(RouteContext& context);
/// The web-user host's QR login: "auth/scaned" and "auth/scanlogin", checking the web identity
/// token.
void installAuthRoutes(RouteContext& context);
/// A tip-off sent through the form, as the article page shows it ("clue/show"): its title, its
/// text and photos as the content; none when there is no such tip-off or it is not adopted (only
/// its sender sees it then).
std::optional<nlohmann::json> publicClueAsArticle(Store& store, std::int64_t id);
/// The channel lists, their banners and an article ("article/list", "slide", "article"), and the
/// article page's tip-off records, related items and search ("clue/show", "article/hot",
/// "article/search").
void installArticleRoutes(RouteContext& context);
/// The news tab: the channel lists and banners of sample/news.json, the lottery "rock".
void installNewsRoutes(RouteContext& context);
/// The lottery as GET "rock" announces it (POST /dev/rock sets it): {"status", "zovstatus",
/// "data": {"id", "begin", "start"}}.
[[nodiscard]] nlohmann::json announcedLottery(Store& store);
/// The lottery's draws, prizes and prize claims ("rock" POST, "rock/save") and the reporters'
/// identity applications and their state ("identity"), with their controls under "/dev/".
void installLotteryRoutes(RouteContext& context);
/// Accounts: logging in and out ("user/login", "user/logout", "user/checkhash"), the SMS code
/// stand-in ("sms/send"), registration and password reset with codes,
/// profile edits ("user" PUT) and avatars ("user/avatar", served at "/avatar/<name>").
void installUserRoutes(RouteContext& context);
/// Creating and editing live events ("live", "live/edit"), their covers (served at
/// "/livecovers/") and the default covers ("live/defaultimage").
void installLiveCreateRoutes(RouteContext& context);
/// The logged-in user's messages ("msg": list, mark read, delete; "msg/hasunread") and favourites
/// list.
void installPersonalRoutes(RouteContext& context);
/// Subscriptions: the column categories ("cate"), the user's columns in the user's order
/// ("subscribe": list, add, remove; "subscribe/batch": the order) and their feed ("article/my").
void installSubscribeRoutes(RouteContext& context);
/// The media entry uploads of live events ("live/image", "live/video", "live/audio"), served
/// back at "/live-media/<name>"; after the live events module, whose tables they write.
void installLiveUploadRoutes(RouteContext& context);
/// Tip-offs: the public and the user's own lists, one tip-off, deleting and sending one
/// ("clue/list", "clue/my", "clue"), their photos served at "/clue/img/<name>".
void installClueRoutes(RouteContext& context);

}  // namespace devserver
