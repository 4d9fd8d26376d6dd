/*
 * Carries binary messages between a runtime's link and a registered entry, and adds up how long
 * the owner thread spends blocked in requests. Closing the port refuses new sends and requests but
 * does not wake a request already waiting on the link.
 */
#include "helper/serve_loop/renderer_port.h"

namespace helper {

ServedPort::ServedPort(std::shared_ptr<RuntimeLink> link, platform::ThreadId owner,
                       std::function<double()> seconds)
    : link_(std::move(link)), owner_(owner), seconds_(std::move(seconds)) {}

void ServedPort::send_binary(std::string bytes) {
    if (closed()) return;
    link_->hosted_send(bytes);
}

std::optional<std::string> ServedPort::request(std::string bytes) {
    if (closed()) return std::nullopt;
    // Only waits on the owner thread count towards waited_; requests from other threads go
    // untimed.
    bool timed = platform::current_thread_id() == owner_;
    double start = timed ? seconds_() : 0;
    std::optional<std::string> answer = link_->hosted_request(bytes);
    if (timed) {
        double spent = seconds_() - start;
        platform::LockGuard guard(lock_);
        if (spent > 0) waited_ += spent;
    }
    return answer;
}

void ServedPort::set_binary_entry(glue::BinaryEntry entry) {
    // Holds the replaced entry until the lock is released, so its destructor runs outside the
    // lock.
    glue::BinaryEntry earlier;
    {
        platform::LockGuard guard(lock_);
        earlier = std::move(entry_);
        entry_ = std::move(entry);
    }
}

void ServedPort::deliver_binary(std::string_view bytes) {
    glue::BinaryEntry entry;
    {
        platform::LockGuard guard(lock_);
        // Calling a copy without the lock lets the entry use this port itself, even to replace the
        // entry.
        entry = entry_;
    }
    if (entry) entry(bytes);
}

void ServedPort::close() {
    platform::LockGuard guard(lock_);
    closed_ = true;
}

bool ServedPort::closed() {
    platform::LockGuard guard(lock_);
    return closed_;
}

double ServedPort::waited_seconds() {
    platform::LockGuard guard(lock_);
    return waited_;
}

}  // namespace helper
