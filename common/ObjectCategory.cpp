/*
 * Tells absent, null and empty values apart, with the emptiness rule itself left to
 * foundation::isEmptyValue.
 */
#include "common/ObjectCategory.h"

#include "platform/foundation/Dict.h"

namespace common {

namespace {

bool isJsonNull(const QVariant& value) {
    // An invalid QVariant also reports isNull(), so validity is tested first to keep an absent
    // value from counting as the JSON null.
    return value.isValid() && (value.isNull() || value.typeId() == QMetaType::Nullptr);
}

}  // namespace

bool isValided(const QVariant& value) {
    return value.isValid() && !isJsonNull(value);
}

bool isNotNSNull(const QVariant& value) {
    return !isJsonNull(value);
}

bool isEmpty(const QVariant& value) {
    return foundation::isEmptyValue(value);
}

bool isNotEmpty(const QVariant& value) {
    return !foundation::isEmptyValue(value);
}

bool isNotEmptyDictionary(const QVariant& value) {
    return isNotEmpty(value) && foundation::isDict(value);
}

}  // namespace common
