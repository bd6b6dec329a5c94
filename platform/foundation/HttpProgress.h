#pragma once
// Requests whose download is followed as it arrives: a picture that draws its progress while it
// loads. Everything else is as `HttpClient::send`.

#include "platform/foundation/HttpClient.h"

#include <functional>
#include <memory>

namespace foundation {

/// Bytes received so far and the expected total (-1 when the answer does not say).
using DownloadProgress = std::function<void(qint64 received, qint64 expected)>;

/// Sends like `HttpClient::send`; `progress` runs on the main thread as bytes arrive, never after
/// the completion.
std::shared_ptr<HttpTask> sendWithProgress(const HttpRequest& request, DownloadProgress progress,
                                           HttpClient::Success success,
                                           HttpClient::Failure failure);

}  // namespace foundation
