/*
 * Makes one blocking GET and folds any error from connecting, writing or reading into a single
 * error code, so a test needs to look only at the response it gets back.
 */
#pragma once
// One HTTP GET to the web view on loopback, with a deadline; a failed exchange is status 0.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <string>

namespace webtest {

inline boost::beast::http::response<boost::beast::http::string_body> httpGet(uint16_t port,
                                                                             const std::string& target) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context ioc;
    beast::tcp_stream s(ioc);
    s.expires_after(std::chrono::seconds(10));
    beast::error_code ec;
    s.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    // 11 stands for HTTP/1.1, which requires the Host header set below.
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!ec) http::write(s, req, ec);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    if (!ec) http::read(s, buf, res, ec);
    if (ec) {
        // Clears whatever part of the reply was already read, headers included.
        res = {};
        res.result(0u);
    }
    return res;
}

}  // namespace webtest
