#pragma once
// Small components shared by the engine tests.
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace enginetest {

/// Records each hook call as "<name>:<hook>" into a shared journal.
class Recorder : public engine::Behaviour<Recorder> {
public:
    Recorder(std::vector<std::string>* journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) { journal_->push_back(name_ + ":" + hook); }
    std::vector<std::string>* journal_;
    std::string name_;
};

/// A component holding references, to check that copies re-point them.
class Linker : public engine::Behaviour<Linker> {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<Linker> peer;
    std::vector<engine::Ref<engine::Object>> many;
};

/// Does nothing; gives sequences and delayed calls an owner.
class Host : public engine::Behaviour<Host> {};

}  // namespace enginetest
