#pragma once
// Every request of the live events, built ready to send (add the answers' handlers, then
// `send()`). Requests that carry the session token renew it from a successful answer. Free text
// goes through `encodeLiveText`; callers pass it as typed.
//
// The event lists page through "page" (1, 2, ...). The timeline and the comments always ask
// "page" "1" and choose their length with "perpage": `perpageForRefresh` after a post and on
// every refresh, `perpageForMore` to load more, `perpageAfterCaptionEdit` after a caption edit.

#include "common/ApiRequest.h"
#include "common/PagedList.h"
#include "platform/foundation/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace live {

/// The type that names a live event to the server, in its favourites and its lists.
inline const QString kLiveType = QStringLiteral("live");

/// The kind of event list: every event, or the user's own.
enum class EventList { All, Mine };

/// The paged list of events: "live" or "live/my" with the token in the path, rows in "data". A
/// later page's row that is already listed moves to its new place; an empty page does not end
/// the list.
[[nodiscard]] common::PagedList::Options eventListOptions(EventList list);

/// How many entries or comments the timeline's and the comments' requests ask for.
[[nodiscard]] int perpageForRefresh(qsizetype count);
[[nodiscard]] int perpageForMore(qsizetype count);
[[nodiscard]] int perpageAfterCaptionEdit(qsizetype count);

/// The paged lists of an event's timeline ("details" of "live/detailList?hash=&multiimg=1") and
/// of its comments ("comment", no token): page 1, ever longer (`perpageForRefresh`,
/// `perpageForMore`).
[[nodiscard]] common::PagedList::Options timelineListOptions(const QString& eventId);
[[nodiscard]] common::PagedList::Options commentListOptions(const QString& eventId);

/// DELETE "live?hash=" with the event's "id".
[[nodiscard]] common::ApiRequest deleteEventRequest(const QString& eventId);

/// GET "live/detail?hash=&multiimg=1" with the event's "id".
[[nodiscard]] common::ApiRequest eventDetailRequest(const QString& eventId);
/// GET "comment" (no token): page 1 of `perpage` comments of the event.
[[nodiscard]] common::ApiRequest commentsRequest(const QString& eventId, int perpage);
/// POST "comment?hash=": a comment on the event.
[[nodiscard]] common::ApiRequest postCommentRequest(const QString& eventId, const QString& text);
/// Multipart POST "live/editdetail?hash=" (text/html, no file): a new caption (or text) of an
/// entry.
[[nodiscard]] common::ApiRequest editEntryRequest(const QString& entryId, const QString& body);
/// DELETE "live/detail?hash=&multiimg=1" with the entry's "id".
[[nodiscard]] common::ApiRequest deleteEntryRequest(const QString& entryId);

// --- Entries and the event form ------------------------------------------------------------------

/// Multipart POSTs "live/image", "live/word", "live/video", "live/audio" (with "?hash=") that
/// add an entry to the event. "requestid" names the entry: the same entry sent again carries the
/// same id, so that the server stores it once. An answer of any content type is taken.
[[nodiscard]] common::ApiRequest uploadPicturesRequest(
    const QString& eventId, const QString& requestId, const QString& description,
    const std::vector<foundation::FilePart>& pictures);
[[nodiscard]] common::ApiRequest uploadTextRequest(const QString& eventId, const QString& requestId,
                                                   const QString& text);
[[nodiscard]] common::ApiRequest uploadVideoRequest(const QString& eventId,
                                                    const QString& requestId,
                                                    const QString& description,
                                                    const std::vector<foundation::FilePart>& files);
[[nodiscard]] common::ApiRequest uploadVoiceRequest(const QString& eventId,
                                                    const QString& requestId, qint64 seconds,
                                                    const QString& description,
                                                    const foundation::FilePart& recording);

/// Multipart POST (text/html) "live?hash=" that creates an event, or with `editedId`
/// "live/edit?hash=" with the event's "id" that edits one. The title goes as typed; "image" is a
/// cover's URL, or empty with the picture itself as `cover` ("filedata").
[[nodiscard]] common::ApiRequest eventFormRequest(const std::optional<QVariant>& editedId,
                                                  const QString& title, const QString& imageURL,
                                                  const std::optional<foundation::FilePart>& cover);
/// GET "live/defaultimage" with "hash": the default covers; the answer's token is not stored.
[[nodiscard]] common::ApiRequest defaultCoversRequest();

}  // namespace live
