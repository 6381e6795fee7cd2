#include "server/DirectWrites.hpp"

namespace server {
namespace {

// Threads that never set an allowance have none.
thread_local int allowance = 0;

}  // namespace

DirectWrites::DirectWrites(int frames) : saved_(allowance) {
    allowance = frames;
}

DirectWrites::~DirectWrites() {
    allowance = saved_;
}

bool DirectWrites::Take() {
    if (allowance <= 0) return false;
    --allowance;
    return true;
}

}  // namespace server
