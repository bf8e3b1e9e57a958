#pragma once
// The connections the web view holds, counted in total and per address. Those waiting for a request
// (not yet a tab) are kept in the order they became idle: when a cap is reached, a new connection takes
// the place of the idlest waiting one, so a crowd of idle connections can never lock a tab out, and the
// server never holds more sockets than the caps allow. Server thread only.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace app::web {

class ConnectionTable {
  public:
    class Ticket;

  private:
    struct Shared;
    struct Waiting {
        Ticket* ticket;
        std::function<void()> close;
    };

  public:
    // Held for as long as the connection lives; going, it frees the connection's place.
    class Ticket {
      public:
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        // Waiting for a request: `close` may be called to make room. Behind every other waiting one.
        void waiting(std::function<void()> close);
        // Busy with a request, or a tab: never closed to make room.
        void busy();
        const std::string& address() const { return address_; }

      private:
        friend class ConnectionTable;
        Ticket(std::shared_ptr<Shared> shared, std::string address);
        std::shared_ptr<Shared> shared_;
        std::string address_;
        bool counted_ = true;
        bool inList_ = false;
        std::list<Waiting>::iterator place_;
    };

    ConnectionTable(size_t total, size_t perAddress);

    // A place for a connection from `address`, closing the idlest waiting connections in the way (their
    // number goes to `closed`); null when every connection in the way is busy.
    std::unique_ptr<Ticket> admit(const std::string& address, size_t* closed = nullptr);

    size_t open() const;
    size_t openFrom(const std::string& address) const;
    size_t waiting() const;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace app::web
