#pragma once
// The container the CSS fuzz targets give their documents and declaration
// blocks: a 400 x 300 viewport and nothing else.
#include "vireolay/document/container.h"

namespace fuzz {

inline vireolay::MediaFeatures viewport_400x300(const void*) {
    vireolay::MediaFeatures features;
    features.width = 400;
    features.height = 300;
    return features;
}

inline const vireolay::DocumentContainerOps kViewportContainerOps = [] {
    vireolay::DocumentContainerOps ops{};
    ops.media_features = viewport_400x300;
    return ops;
}();

}  // namespace fuzz
