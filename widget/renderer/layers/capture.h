#pragma once
// The container's preparation for a paint whose records a layer routine
// keeps: the recordings of earlier paints are dropped, and the colours that
// filters of the document draw with (drop shadows in currentcolor) are
// taken afresh from the elements that have a filter or a backdrop filter.
#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"

namespace layers {

// Empties the recorded records, the kept clips and the clip stack.
void reset_recording(document::DrawingContainer& container);

// Rebuilds the element colours of filters from the document.
void prepare_paint(document::DrawingContainer& container, const vireolay::Document& document);

// Empties the cache of replayed groups and its size counter.
void clear_group_cache(document::DrawingContainer& container);

}  // namespace layers
