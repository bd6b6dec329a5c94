/*
 * Collects a request through chained setters, then sends it and sorts the outcome into success,
 * refusal or transport failure. The setters only store; the URL and token are worked out in send,
 * so a login between building and sending counts. An answer's body passes first through the decode
 * step on a worker, where prepare runs, and then to the body handler, which may renew the token
 * before calling the page. Transport errors take a separate path, shaped by the failure form.
 */
#include "common/ApiRequest.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Refusal.h"
#include "common/Toast.h"
#include "platform/foundation/Escaping.h"
#include "platform/foundation/Log.h"

namespace common {

using foundation::Dict;

ApiRequest::ApiRequest(foundation::HttpMethod method, QString path) : path_(std::move(path)) {
    request_.method = method;
}

ApiRequest& ApiRequest::param(const QString& key, const QVariant& value) {
    // The value is turned into text here, and a second value for the same key replaces the first.
    request_.parameters.insert(key, foundation::stringValue(value));
    return *this;
}

ApiRequest& ApiRequest::arrayParam(const QString& key, const QStringList& values) {
    // Stored as a list, bypassing the text conversion in param, so that the values stay separate.
    request_.parameters.insert(key, QVariant(values));
    return *this;
}

ApiRequest& ApiRequest::params(const Dict& parameters) {
    // Goes through param so that these values are turned into text as well.
    for (auto it = parameters.begin(); it != parameters.end(); ++it) param(it.key(), it.value());
    return *this;
}

ApiRequest& ApiRequest::hashAsParameter() {
    hash_ = HashPlacement::Parameter;
    return *this;
}

ApiRequest& ApiRequest::hashInPath() {
    hash_ = HashPlacement::Path;
    return *this;
}

ApiRequest& ApiRequest::keepStoredToken() {
    renewToken_ = false;
    return *this;
}

ApiRequest& ApiRequest::failureForm(FailureForm form) {
    failureForm_ = form;
    return *this;
}

ApiRequest& ApiRequest::acceptOnlyTextHtml() {
    request_.acceptOnlyTextHtml = true;
    return *this;
}

ApiRequest& ApiRequest::timeout(double seconds) {
    request_.timeout = seconds;
    return *this;
}

ApiRequest& ApiRequest::file(const foundation::FilePart& part) {
    request_.files.push_back(part);
    return *this;
}

ApiRequest& ApiRequest::multipart() {
    request_.multipart = true;
    return *this;
}

ApiRequest& ApiRequest::absoluteURL(const QString& url) {
    absoluteURL_ = url;
    return *this;
}

ApiRequest& ApiRequest::prepare(Prepare prepare) {
    prepare_ = std::move(prepare);
    return *this;
}

ApiRequest& ApiRequest::onSuccess(Success success) {
    success_ = std::move(success);
    return *this;
}

ApiRequest& ApiRequest::onRefused(Refused refused) {
    refused_ = std::move(refused);
    return *this;
}

ApiRequest& ApiRequest::onFailure(Failure failure) {
    failure_ = std::move(failure);
    return *this;
}

QString ApiRequest::url() const {
    // The base URL ends in a slash, so the path is joined without one: "msg/hasunread" follows
    // "/v2/" directly. An absolute URL replaces both base and path.
    QString url = absoluteURL_.isEmpty() ? AppConfig::shared().apiBaseURL() + path_ : absoluteURL_;
    if (hash_ == HashPlacement::Path) {
        // The token is escaped as a query value; tokens the server issues are unchanged by it.
        // A path that carries a query already ("msg?id=7") gets the token as one more field.
        url += (url.contains(u'?') ? QStringLiteral("&hash=") : QStringLiteral("?hash=")) +
               foundation::formEscape(Helper::verificationIsLogin());
    }
    return url;
}

std::optional<Dict> decodeEnvelope(const QByteArray& body) {
    const auto parsed = foundation::parseJson(body);
    // Valid JSON of another kind, such as an array or a bare number, is no envelope either.
    if (!parsed || !foundation::isDict(*parsed)) return std::nullopt;
    return parsed->toMap();
}

bool isCurrentSession(const QString& sentToken) {
    const QString stored = Helper::verificationIsLogin();
    // An empty token never matches, even when the stored one is empty too, so a request sent
    // without a login cannot count as a session.
    return !sentToken.isEmpty() && stored == sentToken;
}

std::shared_ptr<foundation::HttpTask> ApiRequest::send() {
    // Works on a copy, so the URL, token parameter and decoder added below do not stay in the
    // builder.
    foundation::HttpRequest request = request_;
    request.url = url();
    // Remembered as it was at sending, so that the answer can be checked against the token stored
    // when it arrives.
    const QString sentToken =
        hash_ == HashPlacement::None ? QString() : Helper::verificationIsLogin();
    if (hash_ == HashPlacement::Parameter) {
        request.parameters.insert(QStringLiteral("hash"),
                                  sentToken.isNull() ? QStringLiteral("") : sentToken);
    }
    // The envelope is read off the main thread (a long list's answer takes tens of
    // milliseconds); an invalid value stands for a body that holds no envelope.
    request.decode = [prepare = prepare_](const QByteArray& body) {
        const auto envelope = decodeEnvelope(body);
        if (!envelope) return QVariant();
        // The same status test as in onBody below, so a success handler can count on prepare
        // having run before it.
        if (prepare && foundation::readInteger(*envelope, QStringLiteral("status")) == 1)
            prepare(envelope->value(QStringLiteral("data")), *envelope);
        return QVariant(*envelope);
    };
    // Needs both a token sent with the request and no call to keepStoredToken.
    const bool renew = hash_ != HashPlacement::None && renewToken_;
    const FailureForm form = failureForm_;

    // The handlers capture copies rather than the builder, which is often a temporary that is gone
    // before the answer comes.
    auto onBody = [success = success_, refused = refused_, renew,
                   sentToken](const foundation::HttpResponse& response) {
        // For a body without an envelope, answer is an empty Dict and data is invalid, and control
        // falls through to the refusal branch.
        const bool isEnvelope = response.decoded.isValid();
        const Dict answer = response.decoded.toMap();
        const QVariant data = answer.value(QStringLiteral("data"));
        if (isEnvelope && foundation::readInteger(answer, QStringLiteral("status")) == 1) {
            const QVariant hash = answer.value(QStringLiteral("hash"));
            // A late answer from a session that has since ended must not bring it back.
            if (renew && foundation::isString(hash) && isCurrentSession(sentToken)) {
                // Comes before the success handler, so that a request made from there goes out
                // with the renewed token.
                Helper::improveHash(hash.toString());
            }
            if (success) success(data, answer);
            return;
        }
        if (refused) {
            // A refusal handler replaces the default toast; the two never run together.
            refused(data, answer);
        } else {
            showRefusal(data);
        }
    };
    auto onError = [failure = failure_, form](const foundation::HttpError& error) {
        // The two tests overlap on NetworkErrorToast, which both logs and shows the toast. Silent
        // matches neither, yet the failure handler still runs after it.
        if (form == FailureForm::NetworkErrorToast || form == FailureForm::LogOnly) {
            foundation::logFormat(QStringLiteral("error:%@"), {error.description()});
        }
        if (form == FailureForm::NetworkErrorToast || form == FailureForm::ToastWithoutLog) {
            showNetworkErrorToast(error);
        }
        if (failure) failure(error);
    };
    return foundation::HttpClient::send(request, std::move(onBody), std::move(onError));
}

}  // namespace common
