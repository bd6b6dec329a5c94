#pragma once
// The sizes of the shared caches of text (laid-out texts and pictures of drawn text, see
// TextLayout.h), which follow what the frames draw.

#include <QtGlobal>

#include <cstddef>

namespace ui {

/// Ends a frame for the text caches: they keep three times the layouts and the picture bytes
/// that the largest of the recent frames drew (what is on screen and a screen either way), never
/// less than 512 layouts and 4 MB, never more than 8192 layouts and 96 MB. The picture bytes
/// hold the pictures and the spare buffers that pictures gone left for the next ones.
void textFrameDrawn();

/// What the text caches keep at most now.
struct TextCacheSizes {
    std::size_t layouts = 0;
    qint64 pictureBytes = 0;
};
[[nodiscard]] TextCacheSizes textCacheSizes();

/// How many layouts `layoutText` made (did not find in the cache) since the start.
[[nodiscard]] quint64 textLayoutsMade();
/// How many pictures of drawn text were made since the start.
[[nodiscard]] quint64 textPicturesMade();
/// How many buffers for pictures of text were taken from the system since the start (the others
/// were buffers of pictures that had gone).
[[nodiscard]] quint64 textPictureBuffersAllocated();

}  // namespace ui
