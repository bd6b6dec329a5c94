/*
 * Builds the request that openGallery completes with an answer handler; it is returned unsent, so
 * nothing goes out before send().
 */
#include "common/Gallery.h"

namespace common {

ApiRequest galleryRequest(const QString& id) {
    ApiRequest request(foundation::HttpMethod::Get, QStringLiteral("article"));
    request.param(QStringLiteral("id"), id)
        .param(QStringLiteral("catid"), QStringLiteral("0"))
        .hashAsParameter();
    return request;
}

}  // namespace common
