#pragma once
// The serve side's port of one runtime for its renderer: binary messages
// leave as runtime frames of kind 96, requests as kind 97 and block for
// their answer. The serve side hands the renderer's binary messages to the
// entry that the renderer installs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "widget/glue/glue.h"
#include "helper/runtime/runtime_link.h"
#include "platform/system/sync.h"
#include "platform/system/thread.h"

namespace helper {

class ServedPort final : public glue::RuntimePort {
  public:
    // `seconds` is the runtime's clock; requests made on the `owner`
    // thread add their waiting time to the port's total.
    ServedPort(std::shared_ptr<RuntimeLink> link, platform::ThreadId owner,
               std::function<double()> seconds);

    void send_binary(std::string bytes) override;
    std::optional<std::string> request(std::string bytes) override;
    void set_binary_entry(glue::BinaryEntry entry) override;

    // The serve side's call with one binary message for the renderer.
    void deliver_binary(std::string_view bytes);
    // After this, sends do nothing and requests answer nothing.
    void close();
    bool closed();
    // Seconds the owner thread has waited for answers.
    double waited_seconds();

  private:
    std::shared_ptr<RuntimeLink> link_;
    platform::ThreadId owner_;
    std::function<double()> seconds_;
    platform::Lock lock_;
    glue::BinaryEntry entry_;
    bool closed_ = false;
    double waited_ = 0;
};

}  // namespace helper
