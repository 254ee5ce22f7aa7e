// One value per type, registered once and shared by the user-interface thread and workers.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>

namespace wayfold::shell {

class StateStore {
public:
    // A type is registered once; a second registration is a programming fault.
    template <class T, class... Args>
    T& manage(Args&&... args) {
        std::lock_guard guard(lock_);
        auto [slot, added] = values_.try_emplace(typeid(T));
        if (!added) throw std::logic_error(std::string("state registered twice: ") + typeid(T).name());
        auto value = std::make_shared<T>(std::forward<Args>(args)...);
        slot->second = value;
        return *value;
    }

    // Asking for a type that was never registered is a programming fault.
    template <class T>
    T& get() {
        std::lock_guard guard(lock_);
        const auto found = values_.find(typeid(T));
        if (found == values_.end()) throw std::logic_error(std::string("state never registered: ") + typeid(T).name());
        return *static_cast<T*>(found->second.get());
    }

private:
    std::mutex lock_;
    std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace wayfold::shell
