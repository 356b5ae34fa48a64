#include "app/BusPublication.hpp"

#include <iostream>

namespace nimbletrace {

std::unique_ptr<ReceiverBusObject> publishOnBus(const ReceiverInstance& instance,
                                                ReceiverService& service,
                                                std::function<void()> activate) {
    if (instance.outcome() != ReceiverInstance::Claim::claimed) {
        std::cerr << "Nimbletrace Receiver runs without control: "
                  << instance.problem().toStdString()
                  << ". The command-line verbs and D-Bus cannot reach it." << std::endl;
        return nullptr;
    }
    auto object = std::make_unique<ReceiverBusObject>(service, std::move(activate));
    if (!object->publish(instance.connection())) {
        std::cerr << "Nimbletrace Receiver runs without control: its D-Bus object could not be "
                     "registered."
                  << std::endl;
        return nullptr;
    }
    return object;
}

}  // namespace nimbletrace
