#include "app/web_frames.h"

#include <boost/beast/zlib/error.hpp>

namespace app::web {

namespace zlib = boost::beast::zlib;

namespace {

constexpr uint8_t kFinal = 0x80;
constexpr uint8_t kCompressed = 0x40;  // RSV1 under the per-message deflate extension
constexpr uint8_t kText = 0x1;
constexpr uint8_t kPing = 0x9;

// A server's frames are not masked: the header is the first byte and the length.
std::string header(uint8_t first, size_t length) {
    std::string h(1, char(first));
    if (length < 126) {
        h += char(length);
    } else if (length <= 0xFFFF) {
        h += char(126);
        for (int shift = 8; shift >= 0; shift -= 8) h += char((length >> shift) & 0xFF);
    } else {
        h += char(127);
        for (int shift = 56; shift >= 0; shift -= 8) h += char((uint64_t(length) >> shift) & 0xFF);
    }
    return h;
}

}  // namespace

std::string textFrame(std::string_view message) {
    return header(kFinal | kText, message.size()).append(message);
}

std::string pingFrame() {
    return header(kFinal | kPing, 0);
}

SharedDeflate::SharedDeflate(int level, int memLevel) {
    zo_.reset(level, 15, memLevel, zlib::Strategy::normal);
}

std::shared_ptr<const std::string> SharedDeflate::frame(std::string_view message) {
    if (failed_) return nullptr;
    std::string body(zo_.upper_bound(message.size()) + 16, '\0');
    zlib::z_params zs;
    zs.next_in = message.data();
    zs.avail_in = message.size();
    zs.next_out = body.data();
    zs.avail_out = body.size();
    // As the library's own writer ends a message: the input, a block end, then a sync flush whose
    // empty stored block (00 00 FF FF) the extension leaves off.
    for (zlib::Flush flush : {zlib::Flush::none, zlib::Flush::block, zlib::Flush::sync}) {
        for (;;) {
            boost::system::error_code ec;
            zo_.write(zs, flush, ec);
            if (ec && ec != zlib::error::need_buffers) {
                failed_ = true;
                return nullptr;
            }
            if (zs.avail_out > 0 && zs.avail_in == 0) break;
            if (body.size() > 8 * (message.size() + 4096)) {  // a compressor that never finishes
                failed_ = true;
                return nullptr;
            }
            const size_t used = body.size() - zs.avail_out;
            body.resize(body.size() * 2);
            zs.next_out = body.data() + used;
            zs.avail_out = body.size() - used;
        }
    }
    body.resize(body.size() - zs.avail_out);
    if (body.size() < 4 || body.compare(body.size() - 4, 4, std::string("\0\0\xFF\xFF", 4)) != 0) {
        failed_ = true;
        return nullptr;
    }
    body.resize(body.size() - 4);
    return std::make_shared<const std::string>(header(kFinal | kCompressed | kText, body.size()) + body);
}

}  // namespace app::web
