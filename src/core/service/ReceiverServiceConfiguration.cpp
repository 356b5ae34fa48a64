/*
 * Derives the secret item services for the connection PIN and the identity from the application
 * identifier; fields not set here keep their defaults.
 */
#include "core/service/ReceiverServiceConfiguration.hpp"

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

ReceiverServiceConfiguration ReceiverServiceConfiguration::standard() {
    ReceiverServiceConfiguration configuration;
    const std::string prefix(applicationIdentifier);
    configuration.pinService = prefix + ".receiver.connection-pin";
    configuration.identityService = prefix + ".receiver.identity";
    return configuration;
}

}  // namespace nimbletrace
