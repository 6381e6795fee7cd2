#pragma once
// How many frames the current thread may write straight to sockets instead of handing them
// to their connections' I/O threads. Those threads write in parallel, so only a thread with
// little to send and nothing else waiting (the committer after a lone commit) writes itself.
namespace server {

/// An allowance of direct writes for the current thread while the object lives.
class DirectWrites {
  public:
    /// Lets the current thread write up to `frames` frames directly.
    explicit DirectWrites(int frames);
    ~DirectWrites();
    DirectWrites(const DirectWrites&) = delete;
    DirectWrites& operator=(const DirectWrites&) = delete;
    /// Takes one frame of the current thread's allowance; false when none is left.
    static bool Take();

  private:
    int saved_;
};

}  // namespace server
