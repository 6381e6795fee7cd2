#pragma once
// A list of listeners that a widget calls; handlers may add or remove listeners while
// being called (the call works on a copy).
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    Event() = default;
    // Listeners are added at run time and capture their context, so a copied widget must
    // not call back into whoever listened to the original: copying leaves them behind.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }
    Event(Event&&) = default;
    Event& operator=(Event&&) = default;
    /// Adds a listener; the id removes it again.
    int AddListener(Handler handler) {
        listeners_.emplace_back(++lastId_, std::move(handler));
        return lastId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t Count() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        const auto copy = listeners_;
        for (const auto& listener : copy) listener.second(args...);
    }

  private:
    std::vector<std::pair<int, Handler>> listeners_;
    int lastId_ = 0;
};

}  // namespace engine
