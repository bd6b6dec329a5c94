#pragma once
// Live events as the content server sends them: dictionaries, read here by name. Ids and types
// are read leniently (a JSON number or a numeric text give the same text), names fall back from
// the reporter name to the nickname, and free text (comments, text entries, captions,
// descriptions) travels percent-escaped: `encodeLiveText` before sending, `decodeLiveText` before
// showing. Event titles are not escaped.
//
// Records:
// - an event (list row, or the detail's "data"): "id", "title", "litpic", "nickname",
//   "liverolename", "date", and in the detail "uid", "description", "shareurl", "shareicon",
//   "favorited", "refreshtime", "videos", "details", "comments";
// - a stream ("videos" element): "video", "poster", "title";
// - an entry ("details" element): "id", "type" ("1" text, "2" pictures, "3" video, "4" voice),
//   "body" (the text, an array of pictures, or the video or voice URL), "description", "poster",
//   "duration", "width", "height", "date", "uid", "nickname", "liverolename";
// - a picture (an element of a picture entry's "body"): "url", "width", "height".

#include "platform/foundation/Dict.h"

#include <QString>

namespace live {

/// The kinds of timeline entries, by the integer value of "type"; anything else is text.
enum class EntryType { Text = 1, Pictures = 2, Video = 3, Voice = 4 };

/// A record's "id" as text, whether the server sent a number or a text ("" when absent).
[[nodiscard]] QString recordId(const foundation::Dict& record);

/// "liverolename" when it is non-empty, else "nickname" (either may be missing).
[[nodiscard]] QString displayName(const foundation::Dict& record);

/// Whether the record's "uid" is the user's id, compared as texts; never for an empty id.
[[nodiscard]] bool isOwnedBy(const foundation::Dict& record, const QString& userId);

/// The entry's kind by the integer value of its "type".
[[nodiscard]] EntryType entryType(const foundation::Dict& entry);

/// The pictures of a picture entry ("body" as an array of picture records); empty otherwise.
[[nodiscard]] foundation::Array entryPictures(const foundation::Dict& entry);
/// The "url" of each picture of a picture entry, in order.
[[nodiscard]] QStringList entryPictureURLs(const foundation::Dict& entry);
/// Which picture cell shows `count` pictures: 1, 2, 3, or 4 for four and more (0 for none).
[[nodiscard]] int pictureCellKind(qsizetype count);
/// The width over height of a single picture, or 4:3 when its size is not given.
[[nodiscard]] double pictureAspect(const foundation::Dict& picture);

/// Whether a video entry's "poster" is an animated GIF (its address ends in "gif").
[[nodiscard]] bool hasAnimatedPoster(const foundation::Dict& entry);

/// Free text as it is sent: escaped, then "+" as "%2B" and "&" as "%26".
[[nodiscard]] QString encodeLiveText(const QString& text);
/// Stored free text as it is shown: "+" as a space, then percent escapes undone.
[[nodiscard]] QString decodeLiveText(const QString& stored);

/// The auto-refresh period of an event's detail, in whole seconds ("refreshtime"); 0 or less
/// means none was given.
[[nodiscard]] qint64 refreshPeriod(const foundation::Dict& detail);

}  // namespace live
