#pragma once
// The page's asynchronous requests (fetch, and a WebSocket per cloud-save exchange) by number: the page
// answers through the module's exported idle_http_done and idle_exchange_done, which find the waiting
// callback here. A callback dropped (the services shut down) is never called.
#include <functional>
#include <string>

#include "platform/services.h"

namespace plat::page {

int expectHttp(std::function<void(HttpResponse)> done);
int expectExchange(std::function<void(TcpResult)> done);
// Forgets every waiting callback.
void dropAll();

}  // namespace plat::page
