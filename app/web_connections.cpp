/*
 * Keeps the caps by counting tickets. A new ticket is counted but not listed; waiting() puts it at
 * the back of the list, busy() takes it off, and release() gives up its place. Table and tickets
 * share ownership of the counts, so a ticket can outlive the table.
 */
#include "app/web_connections.h"

#include <algorithm>

namespace app::web {

struct ConnectionTable::Shared {
    size_t total, perAddress;
    size_t open = 0;
    std::unordered_map<std::string, size_t> byAddress;
    std::list<Waiting> waiting;  // idlest first

    size_t from(const std::string& address) const {
        auto it = byAddress.find(address);
        return it == byAddress.end() ? 0 : it->second;
    }
    void leaveList(Ticket& t) {
        // place_ is valid only while inList_ is set; erasing through a stale iterator would be
        // undefined.
        if (!t.inList_) return;
        waiting.erase(t.place_);
        t.inList_ = false;
    }
    void release(Ticket& t) {
        // A ticket evicted by admit() comes here again from its destructor; the flag keeps it from
        // being subtracted twice.
        if (!t.counted_) return;
        leaveList(t);
        t.counted_ = false;
        --open;
        auto it = byAddress.find(t.address_);
        if (it != byAddress.end() && --it->second == 0) byAddress.erase(it);
    }
};

ConnectionTable::Ticket::Ticket(std::shared_ptr<Shared> shared, std::string address)
    : shared_(std::move(shared)), address_(std::move(address)) {
    ++shared_->open;
    ++shared_->byAddress[address_];
}

ConnectionTable::Ticket::~Ticket() {
    shared_->release(*this);
}

void ConnectionTable::Ticket::waiting(std::function<void()> close) {
    // A connection closed to make room stays out of the count; whatever it does next changes nothing.
    if (!counted_) return;
    // A ticket already listed moves to the back, with its new close function.
    shared_->leaveList(*this);
    place_ = shared_->waiting.insert(shared_->waiting.end(), Waiting{this, std::move(close)});
    inList_ = true;
}

void ConnectionTable::Ticket::busy() {
    if (counted_) shared_->leaveList(*this);
}

// A cap of 0 is raised to 1.
ConnectionTable::ConnectionTable(size_t total, size_t perAddress)
    : shared_(std::make_shared<Shared>(Shared{std::max<size_t>(total, 1), std::max<size_t>(perAddress, 1)})) {
}

std::unique_ptr<ConnectionTable::Ticket> ConnectionTable::admit(const std::string& address, size_t* closed) {
    Shared& s = *shared_;
    size_t made = 0;
    while (s.open >= s.total || s.from(address) >= s.perAddress) {
        // When this address is the one at its cap, room is made among its own connections only.
        const bool addressFull = s.from(address) >= s.perAddress;
        // The list runs idlest first, so the first match is the idlest candidate. With 2 allowed
        // per address, an address holding 2 can displace only its own waiting connection, even if
        // another's has idled longer.
        auto it = std::find_if(s.waiting.begin(), s.waiting.end(), [&](const Waiting& w) {
            return !addressFull || w.ticket->address_ == address;
        });
        if (it == s.waiting.end()) break;
        // Moved out first, because release() erases the list entry that holds it. The place is
        // given up before close() runs, and neither the entry nor the ticket is touched
        // afterwards.
        std::function<void()> close = std::move(it->close);
        s.release(*it->ticket);
        ++made;
        if (close) close();
    }
    if (closed) *closed = made;
    if (s.open >= s.total || s.from(address) >= s.perAddress) return nullptr;
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<Ticket>(new Ticket(shared_, address));
}

size_t ConnectionTable::open() const {
    return shared_->open;
}

size_t ConnectionTable::openFrom(const std::string& address) const {
    return shared_->from(address);
}

size_t ConnectionTable::waiting() const {
    return shared_->waiting.size();
}

}  // namespace app::web
