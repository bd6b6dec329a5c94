#pragma once
// The pipelines' HTTP source: a GStreamer source element of the media module that reads http and
// https addresses with libcurl, registered above every installed HTTP source so that playbin, and
// the live-stream demuxer for its playlists and segments, make it for any web address.
//
// The element offers pushing only, as network sources do (an element that may pull reads small
// pieces at positions of its own, each a request to the host); one made to pull anyway gets the
// whole length it asks for but at the end. The transfer and what it read belong to whoever holds
// the element's transfer lock: a read, on the streaming thread or on the thread of an element
// pulling, and `start` and `stop`, on the thread changing the element's state. A flush only raises
// a flag and wakes a read's wait; `stop` raises its own, wakes the wait and frees the transfer once
// the read has left. Closing a transfer never waits for a lookup of the host's name; the
// connections of finished requests stay open with the element for its next start (a live stream's
// demuxer starts one element again for each segment). Byte seeks open a new request with a range; a
// server that ignores the range, or answers with a part from an earlier byte, is read up to the
// position asked. A request that gets no data for `timeout` seconds (15), one cut short, and a busy
// host's answer (408, 429, 5xx) are tried again from where the data stopped, after half a second
// that doubles with each try, at most `retries` times (3) in a row before the element fails; an
// answer without a stream (204, a redirect naming no place) fails at once.

#include <gst/gst.h>

namespace av::engine {

/// The element's factory name.
inline constexpr char kHttpSourceName[] = "zovellehttpsrc";

/// Registers the element, once per process, after GStreamer's start.
void registerHttpSource();

}  // namespace av::engine
