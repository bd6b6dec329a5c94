#pragma once
// How the live-event page loads what it shows.

namespace live {

enum class LoadMode {
    Event,      ///< the whole event: header, timeline and comments
    AfterPost,  ///< the list that shows, one longer, after a post (scrolled to its top)
    Pull,       ///< the list that shows, one longer, pulled down by the reader
};

}  // namespace live
