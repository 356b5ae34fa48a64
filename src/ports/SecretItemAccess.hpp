#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbletrace {

using Bytes = std::vector<std::uint8_t>;

/// Secret items addressed by (service, account), holding opaque bytes. Operations never throw
/// and never interact with the user.
class SecretItemAccess {
  public:
    virtual ~SecretItemAccess() = default;

    /// The item's bytes, or nothing when it is absent, locked or unreadable. Never prompts.
    virtual std::optional<Bytes> readData(const std::string& service,
                                          const std::string& account) = 0;

    /// Replaces the item's content whole, creating the item when it does not exist.
    virtual bool writeData(const Bytes& data, const std::string& service,
                           const std::string& account) = 0;

    /// Replaces the content of an existing item; never creates one. The outcome is not reported.
    virtual void updateData(const Bytes& data, const std::string& service,
                            const std::string& account) = 0;

    /// True when the item is gone afterwards: deleted now or already absent.
    virtual bool deleteItem(const std::string& service, const std::string& account) = 0;
};

}  // namespace nimbletrace
