#pragma once
// The cloud-save protocol listener (TCP). One session per connection, on its own strand: read one
// request until its end marker within the size limit, the read deadline and the idle timeout, hand the
// slow work to the hash pool and the store, write the reply, close.

#include "services/context.h"
#include "services/net.h"

namespace svc {

class SaveListener : public Listener {
  public:
    SaveListener(NetworkThreads& threads, ServerContext& ctx);
};

}  // namespace svc
