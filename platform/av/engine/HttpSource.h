#pragma once
// The pipelines' HTTP source: a GStreamer source element of the media module that reads http and
// https addresses with libcurl, registered above every installed HTTP source so that playbin, and
// the live-stream demuxer for its playlists and segments, make it for any web address.
//
// Each element reads on its own streaming thread only: that thread opens the request, reads it,
// and closes it. A flush, a seek or a state change from another thread only raises a flag and
// wakes the wait; nothing of the transfer is touched or freed anywhere else. Byte seeks open a
// new request with a range; a server that ignores the range is read up to the position asked.
// A request that gets no data for `timeout` seconds (15) is tried again from where it stopped, as
// is one cut short, at most `retries` times (3) in a row before the element fails.

#include <gst/gst.h>

namespace av::engine {

/// The element's factory name.
inline constexpr char kHttpSourceName[] = "zovellehttpsrc";

/// Registers the element, once per process, after GStreamer's start.
void registerHttpSource();

}  // namespace av::engine
