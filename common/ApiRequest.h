#pragma once
// The one way pages ask the content server: base URL plus path, text parameters, the session
// token where the endpoint wants it, the answer decoded as a JSON envelope {"status", "hash",
// "data"}, the token renewed from successful answers of requests that identified the user, and
// transport failures reported in one of three forms.
//
//   ApiRequest(HttpMethod::Get, "msg/hasunread").hashInPath().failureForm(FailureForm::LogOnly)
//       .onSuccess([weak](const QVariant& data, const Dict&) { ... })
//       .send();
//
// A request's completion keeps what it captures alive until it has run; requests are not
// cancelled when the page that made them closes.

#include "platform/foundation/Dict.h"
#include "platform/foundation/HttpClient.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace common {

/// How a request reports a transport failure (no answer, HTTP status outside 200..299, a
/// refused content type).
enum class FailureForm {
    NetworkErrorToast,  ///< log "error:%@", then the 2-second toast for -1003, -1009, -1001
    ToastWithoutLog,    ///< the same toast, without the log line
    LogOnly,            ///< log "error:%@" only
    Silent,             ///< nothing
};

/// Where the session token goes.
enum class HashPlacement {
    None,       ///< the request does not identify the user
    Parameter,  ///< as the parameter "hash"
    Path,       ///< appended to the path as "?hash=<token>"
};

class ApiRequest {
  public:
    using Success = std::function<void(const QVariant& data, const foundation::Dict& envelope)>;
    using Refused = std::function<void(const QVariant& data, const foundation::Dict& envelope)>;
    using Failure = std::function<void(const foundation::HttpError& error)>;
    using Prepare = std::function<void(const QVariant& data, const foundation::Dict& envelope)>;

    ApiRequest(foundation::HttpMethod method, QString path);

    /// Adds one text parameter (numbers as decimal text).
    ApiRequest& param(const QString& key, const QVariant& value);
    ApiRequest& params(const foundation::Dict& parameters);
    /// Adds one field per value, all named `key`, in this order (the server reads an array).
    ApiRequest& arrayParam(const QString& key, const QStringList& values);
    /// Sends the stored session token as the parameter "hash".
    ApiRequest& hashAsParameter();
    /// Sends the stored session token in the path as "?hash=<token>".
    ApiRequest& hashInPath();
    /// Does not renew the stored token from this answer although the request identified the
    /// user (the login check, and answers whose pages say so).
    ApiRequest& keepStoredToken();
    ApiRequest& failureForm(FailureForm form);
    /// Accepts only answers of the content type "text/html".
    ApiRequest& acceptOnlyTextHtml();
    ApiRequest& timeout(double seconds);
    ApiRequest& file(const foundation::FilePart& part);
    /// Sends the POST as multipart/form-data whether or not a file part is added.
    ApiRequest& multipart();
    /// Sends to another host's URL instead of the API base URL plus the path.
    ApiRequest& absoluteURL(const QString& url);

    /// Runs `prepare` with an answer of status 1 on the worker that reads the envelope, before
    /// `onSuccess` runs on the main thread: work on a long answer that need not hold the main
    /// thread. It touches nothing but what it is given and what it captures for `onSuccess`.
    ApiRequest& prepare(Prepare prepare);
    /// Runs for status 1 with "data".
    ApiRequest& onSuccess(Success success);
    /// Runs for any other status (or a body that is not a JSON object, with no "data"). When
    /// not given, "data" is shown as a toast when it is text.
    ApiRequest& onRefused(Refused refused);
    /// Runs after the failure form has been applied (end refreshing, show an offline copy).
    ApiRequest& onFailure(Failure failure);

    /// Sends the request.
    std::shared_ptr<foundation::HttpTask> send();

    /// The URL this request goes to (with the token in the path where asked), for tests.
    [[nodiscard]] QString url() const;

  private:
    foundation::HttpRequest request_;
    QString path_;
    QString absoluteURL_;
    HashPlacement hash_ = HashPlacement::None;
    bool renewToken_ = true;
    FailureForm failureForm_ = FailureForm::NetworkErrorToast;
    Prepare prepare_;
    Success success_;
    Refused refused_;
    Failure failure_;
};

/// Reads the envelope of an answer body: nothing when the body is not UTF-8 JSON holding an
/// object.
[[nodiscard]] std::optional<foundation::Dict> decodeEnvelope(const QByteArray& body);

/// Whether the session a request was sent with is still the stored one, so that its answer may
/// renew the token: false once the user has logged out or another user has logged in.
[[nodiscard]] bool isCurrentSession(const QString& sentToken);

}  // namespace common
