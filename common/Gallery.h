#pragma once
// The gallery fetch every list shares: a tapped gallery (a list row, a banner slide, a
// favourite, an opened notification) is asked for by its id and opened in the photo browser.

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Router.h"
#include "platform/foundation/Dict.h"

#include <QString>
#include <QVariant>

namespace common {

/// The request for the gallery `id`: GET "article" with "catid" "0" and the session token. A
/// refused answer shows its text, a failed request the network error toast.
[[nodiscard]] ApiRequest galleryRequest(const QString& id);

/// Asks for the gallery `id` and opens the photo browser on the answer through the router; an
/// answer that comes after `owner` (the page that asked) has gone opens nothing.
template <class Owner>
void openGallery(Owner& owner, const QString& id) {
    galleryRequest(id)
        .onSuccess(guard(&owner,
                         [](Owner&, const QVariant&, const foundation::Dict& envelope) {
                             Router::instance().picturePreview(envelope);
                         }))
        .send();
}

}  // namespace common
