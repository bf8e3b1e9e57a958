#pragma once
// WebSocket frames the web view writes itself, past the WebSocket library: the messages every tab
// gets are compressed once, on one deflate stream, and the same bytes go to every tab that holds the
// same recent past of that stream. Under the per-message deflate extension a tab's inflater keeps the
// last window's bytes of what it inflated, so once a tab has taken a whole window of the stream's own
// messages (from its own compressor) its inflater holds exactly what the shared one refers back to.
// Server thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/beast/zlib/deflate_stream.hpp>

namespace app::web {

// The bytes a tab must have inflated from the stream's messages before the shared frames can be
// read: the whole window, as the tabs are offered it (the largest there is).
inline constexpr size_t kSharedWindowBytes = size_t(1) << 15;

// One unmasked final frame: a text message as it is, or a ping with nothing in it.
std::string textFrame(std::string_view message);
std::string pingFrame();

class SharedDeflate {
  public:
    // The level and memory of each tab's own compressor, so that a tab sees the same compression.
    SharedDeflate(int level, int memLevel);
    // The message as one compressed text frame, continuing the stream; null when the compressor
    // failed (the stream cannot be used again then).
    std::shared_ptr<const std::string> frame(std::string_view message);

  private:
    boost::beast::zlib::deflate_stream zo_;
    bool failed_ = false;
};

}  // namespace app::web
