#pragma once
// Non-owning references to objects and components that read as empty once the target is
// destroyed, and that a template copy re-points into the copy.
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

/// Base of everything a Ref can point at; its token expires with it.
class Trackable {
  public:
    Trackable() = default;
    Trackable(const Trackable&) {}
    Trackable& operator=(const Trackable&) { return *this; }
    virtual ~Trackable() = default;
    std::weak_ptr<const void> Token() const { return token_; }

  private:
    std::shared_ptr<const void> token_ = std::make_shared<int>(0);
};

class RefBase;

/// Active while a template is copied: records each Ref copied so it can be re-pointed.
class CloneContext {
  public:
    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;
    static CloneContext* Current();
    void Map(const Trackable* from, Trackable* to) { map_[from] = to; }
    void Record(RefBase* ref) { refs_.push_back(ref); }
    void Forget(RefBase* ref);
    /// Re-points every recorded Ref whose target was copied.
    void Remap();

  private:
    CloneContext* previous_;
    std::unordered_map<const Trackable*, Trackable*> map_;
    std::vector<RefBase*> refs_;
};

class RefBase {
  public:
    RefBase() = default;
    explicit RefBase(Trackable* target) { Reset(target); }
    RefBase(const RefBase& other) : target_(other.target_), token_(other.token_) { Track(); }
    RefBase& operator=(const RefBase& other) {
        target_ = other.target_;
        token_ = other.token_;
        return *this;
    }
    ~RefBase() {
        if (auto* ctx = CloneContext::Current()) ctx->Forget(this);
    }
    Trackable* Target() const { return token_.expired() ? nullptr : target_; }
    void Reset(Trackable* target = nullptr) {
        target_ = target;
        token_ = target ? target->Token() : std::weak_ptr<const void>{};
    }

  private:
    void Track() {
        if (auto* ctx = CloneContext::Current()) ctx->Record(this);
    }
    Trackable* target_ = nullptr;
    std::weak_ptr<const void> token_;
};

/// A reference to a T; empty when unset or when the target has been destroyed.
template <class T>
class Ref : public RefBase {
  public:
    Ref() = default;
    Ref(T* target) : RefBase(target) {}  // NOLINT: implicit like a pointer
    Ref(std::nullptr_t) {}               // NOLINT
    T* get() const { return static_cast<T*>(Target()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
};

}  // namespace engine
