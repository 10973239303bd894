#pragma once

#include <typeindex>
#include <unordered_map>

namespace stackfort {

// The services a scene reaches beyond itself (adverts, analytics, haptics, URL opening, device
// information), each by its platform interface. The program provides the real ones; tests provide
// doubles. A service nobody provided is absent, and the caller decides what that means.
class ServiceRegistry {
public:
    template <class Interface>
    void Provide(Interface& service) {
        services_[typeid(Interface)] = &service;
    }
    template <class Interface>
    void Withdraw() {
        services_.erase(typeid(Interface));
    }
    template <class Interface>
    Interface* Find() const {
        auto found = services_.find(typeid(Interface));
        return found == services_.end() ? nullptr : static_cast<Interface*>(found->second);
    }

private:
    std::unordered_map<std::type_index, void*> services_;
};

}  // namespace stackfort
