/*
 * Turns ids, texts and files into requests and list options; nothing here sends anything. Small
 * private builders hold what several requests share: `multipart` for the forms that take
 * text/html, `entryUpload` for new entries, and `growingList` for the timeline and the comments.
 * The public functions add the path and the parameters of their own. Free text is encoded here, at
 * the last step, so it must not arrive already encoded.
 */
#include "live/LiveRequests.h"

#include "live/LiveRecords.h"

namespace live {

using common::ApiRequest;
using foundation::HttpMethod;

namespace {

ApiRequest multipart(const QString& path) {
    // The setters are chained on a temporary; `std::move` lets the result be moved into the return
    // value instead of copied. The other one-expression builders do the same.
    return std::move(
        ApiRequest(HttpMethod::Post, path).hashInPath().acceptOnlyTextHtml().multipart());
}

}  // namespace

common::PagedList::Options eventListOptions(EventList list) {
    auto options = common::PagedList::Options::endlessWithSession(
        list == EventList::Mine ? QStringLiteral("live/my") : QStringLiteral("live"));
    // An event published between two page loads pushes the others down, so the last row of page 1
    // can come again at the start of page 2.
    options.moveRepeatedItems = true;
    return options;
}

int perpageForRefresh(qsizetype count) {
    // One more than is shown leaves room for one new item without losing the oldest: with 20
    // shown, 21 are asked for. An empty list asks for 1.
    return static_cast<int>(count) + 1;
}

int perpageForMore(qsizetype count) {
    // The page stays 1, so this is the whole length and not the step: 20 shown ask for 35, of
    // which 15 are further items. An empty list asks for 15.
    return static_cast<int>(count) + 15;
}

int perpageAfterCaptionEdit(qsizetype count) {
    // An edit adds no item, so the same length brings back the same stretch of the list with the
    // new text in it.
    return static_cast<int>(count);
}

namespace {

// The part common to the timeline and the comments. Callers must still set the path and the
// parameters that pick the event.
common::PagedList::Options growingList() {
    common::PagedList::Options options;
    options.pageParameter = QStringLiteral("page");
    options.firstPage = 1;
    options.pageSizeParameter = QStringLiteral("perpage");
    // The list works out "perpage" from its current length through these two functions, the first
    // for a refresh and the second for loading more.
    options.growingPage =
        common::PagedList::Options::GrowingPage{perpageForRefresh, perpageForMore};
    // A load that brings nothing further does not close the list, so entries added to a running
    // event later can still be reached by loading more.
    options.endRule = common::PagedList::EndRule::Never;
    return options;
}

}  // namespace

common::PagedList::Options timelineListOptions(const QString& eventId) {
    common::PagedList::Options options = growingList();
    options.path = QStringLiteral("live/detailList?multiimg=1");
    options.hash = common::HashPlacement::Path;
    options.parameters = {{QStringLiteral("id"), eventId}};
    // The entries sit one level down, under "details" of the answer's data. The comment list below
    // sets no `parse` and relies on the default.
    options.parse = [](const QVariant& data, const foundation::Dict&) {
        return foundation::readArray(data.toMap(), QStringLiteral("details"));
    };
    return options;
}

common::PagedList::Options commentListOptions(const QString& eventId) {
    common::PagedList::Options options = growingList();
    options.path = QStringLiteral("comment");
    // `commentsRequest` names the same event with the same three parameters; change them together,
    // or the two will ask for different comments.
    options.parameters = {{QStringLiteral("articleid"), eventId},
                          {QStringLiteral("catid"), 0},
                          {QStringLiteral("type"), kLiveType}};
    return options;
}

ApiRequest deleteEventRequest(const QString& eventId) {
    return std::move(ApiRequest(HttpMethod::Delete, QStringLiteral("live"))
                         .hashInPath()
                         .param(QStringLiteral("id"), eventId));
}

ApiRequest eventDetailRequest(const QString& eventId) {
    return std::move(ApiRequest(HttpMethod::Get, QStringLiteral("live/detail?multiimg=1"))
                         .hashInPath()
                         .param(QStringLiteral("id"), eventId));
}

ApiRequest commentsRequest(const QString& eventId, int perpage) {
    return std::move(ApiRequest(HttpMethod::Get, QStringLiteral("comment"))
                         .param(QStringLiteral("articleid"), eventId)
                         .param(QStringLiteral("catid"), 0)
                         .param(QStringLiteral("type"), kLiveType)
                         .param(QStringLiteral("page"), 1)
                         .param(QStringLiteral("perpage"), perpage));
}

ApiRequest postCommentRequest(const QString& eventId, const QString& text) {
    return std::move(ApiRequest(HttpMethod::Post, QStringLiteral("comment"))
                         .hashInPath()
                         .param(QStringLiteral("articleid"), eventId)
                         .param(QStringLiteral("catid"), 0)
                         .param(QStringLiteral("type"), kLiveType)
                         .param(QStringLiteral("comment"), encodeLiveText(text)));
}

ApiRequest editEntryRequest(const QString& entryId, const QString& body) {
    return std::move(multipart(QStringLiteral("live/editdetail"))
                         .param(QStringLiteral("id"), entryId)
                         .param(QStringLiteral("body"), encodeLiveText(body)));
}

ApiRequest deleteEntryRequest(const QString& entryId) {
    // The same path as `eventDetailRequest`: the method decides between reading and deleting, and
    // "id" is an entry's here but an event's there.
    return std::move(ApiRequest(HttpMethod::Delete, QStringLiteral("live/detail?multiimg=1"))
                         .hashInPath()
                         .param(QStringLiteral("id"), entryId));
}

// --- Entries and the event form ------------------------------------------------------------------

namespace {

// The common start of the four uploads. Unlike `multipart` it does not restrict the answer to
// text/html. The caller supplies `requestId` and must keep it for a repeated attempt, since a new
// one would name a new entry.
ApiRequest entryUpload(const QString& path, const QString& eventId, const QString& requestId) {
    return std::move(ApiRequest(HttpMethod::Post, path)
                         .hashInPath()
                         .multipart()
                         .param(QStringLiteral("liveid"), eventId)
                         .param(QStringLiteral("requestid"), requestId));
}

}  // namespace

ApiRequest uploadPicturesRequest(const QString& eventId, const QString& requestId,
                                 const QString& description,
                                 const std::vector<foundation::FilePart>& pictures) {
    ApiRequest request = entryUpload(QStringLiteral("live/image"), eventId, requestId);
    request.param(QStringLiteral("description"), encodeLiveText(description));
    // The files are added in the order of the vector. The description goes along even when it is
    // empty.
    for (const auto& picture : pictures) request.file(picture);
    return request;
}

ApiRequest uploadTextRequest(const QString& eventId, const QString& requestId,
                             const QString& text) {
    return std::move(entryUpload(QStringLiteral("live/word"), eventId, requestId)
                         .param(QStringLiteral("body"), encodeLiveText(text)));
}

ApiRequest uploadVideoRequest(const QString& eventId, const QString& requestId,
                              const QString& description,
                              const std::vector<foundation::FilePart>& files) {
    ApiRequest request = entryUpload(QStringLiteral("live/video"), eventId, requestId);
    request.param(QStringLiteral("description"), encodeLiveText(description));
    for (const auto& file : files) request.file(file);
    return request;
}

ApiRequest uploadVoiceRequest(const QString& eventId, const QString& requestId, qint64 seconds,
                              const QString& description, const foundation::FilePart& recording) {
    // The length is sent as decimal text in whole seconds: 75 goes as "75", not as minutes and
    // seconds.
    return std::move(entryUpload(QStringLiteral("live/audio"), eventId, requestId)
                         .param(QStringLiteral("duration"), QString::number(seconds))
                         .param(QStringLiteral("description"), encodeLiveText(description))
                         .file(recording));
}

ApiRequest eventFormRequest(const std::optional<QVariant>& editedId, const QString& title,
                            const QString& imageURL,
                            const std::optional<foundation::FilePart>& cover) {
    // `editedId` decides both the path and the "id" parameter, so the two cannot disagree: with 12
    // it is "live/edit" and "id" 12, without a value "live" and no "id". Only the presence of a
    // value counts; an optional that holds an empty QVariant is still an edit.
    ApiRequest request = multipart(editedId ? QStringLiteral("live/edit") : QStringLiteral("live"));
    if (editedId) request.param(QStringLiteral("id"), *editedId);
    // The title is deliberately left out of `encodeLiveText`, because titles are not decoded for
    // showing. "image" is sent even when empty.
    request.param(QStringLiteral("title"), title).param(QStringLiteral("image"), imageURL);
    if (cover) request.file(*cover);
    return request;
}

ApiRequest defaultCoversRequest() {
    // The token travels as an ordinary parameter here, not in the path as in the requests above.
    return std::move(ApiRequest(HttpMethod::Get, QStringLiteral("live/defaultimage"))
                         .hashAsParameter()
                         .keepStoredToken());
}

}  // namespace live
