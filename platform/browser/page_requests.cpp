/*
 * Matches answers from the page to the C++ callbacks waiting for them. A request files its
 * callback under a fresh number; the exported functions take that callback out, build a result
 * from the page's arguments and run it. HTTP and exchange callbacks sit in separate maps but draw
 * on one counter.
 */
#include "platform/browser/page_requests.h"

#include <emscripten.h>

#include <map>
#include <utility>

namespace plat::page {

namespace {

// One page, one game: the table is the module's own, shared by every client of the services.
struct Waiting {
    // Not reset by dropAll(), so a late answer to a dropped request cannot reach a newer one's
    // callback.
    int next = 1;
    std::map<int, std::function<void(HttpResponse)>> http;
    std::map<int, std::function<void(TcpResult)>> exchanges;
};

Waiting& waiting() {
    static Waiting w;
    return w;
}

template <typename Map, typename Fn>
int expect(Map& map, Fn done) {
    Waiting& w = waiting();
    const int id = w.next++;
    map.emplace(id, std::move(done));
    return id;
}

template <typename Map>
auto take(Map& map, int id) -> typename Map::mapped_type {
    auto it = map.find(id);
    if (it == map.end()) return {};
    // Moved out and erased before it runs, so a second answer with the same number finds nothing,
    // and the callback may itself add or drop requests.
    auto fn = std::move(it->second);
    map.erase(it);
    return fn;
}

}  // namespace

int expectHttp(std::function<void(HttpResponse)> done) {
    return expect(waiting().http, std::move(done));
}

int expectExchange(std::function<void(TcpResult)> done) {
    return expect(waiting().exchanges, std::move(done));
}

void dropAll() {
    waiting().http.clear();
    waiting().exchanges.clear();
}

}  // namespace plat::page

extern "C" {

// ok: a reply arrived (any status); otherwise `error` says why.
EMSCRIPTEN_KEEPALIVE void idle_http_done(int id, int ok, int status, const char* body, int bodyLen,
                                         const char* error) {
    auto done = plat::page::take(plat::page::waiting().http, id);
    if (!done) return;
    plat::HttpResponse r;
    r.ok = ok != 0;
    r.status = status;
    // Copied by length, so zero bytes in the body survive and the page's buffer is not needed
    // after this call.
    if (body && bodyLen > 0) r.body.assign(body, size_t(bodyLen));
    if (error) r.error = error;
    done(std::move(r));
}

EMSCRIPTEN_KEEPALIVE void idle_exchange_done(int id, int ok, const char* reply, int replyLen,
                                             const char* error) {
    auto done = plat::page::take(plat::page::waiting().exchanges, id);
    if (!done) return;
    plat::TcpResult r;
    r.ok = ok != 0;
    if (reply && replyLen > 0) r.reply.assign(reply, size_t(replyLen));
    if (error) r.error = error;
    done(std::move(r));
}
}
