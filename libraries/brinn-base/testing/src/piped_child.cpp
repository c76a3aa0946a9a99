/*
 * Spawns a program with its stdin and stdout joined to this process through two pipes. It keeps
 * this side's ends and owns the child through ChildProcess.
 */
#include <brinn/pipe.h>
#include <brinn/piped_child.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brinn::testing {

PipedChild::PipedChild(const std::vector<std::string>& argv) {
  std::optional<Pipe> to_child = make_pipe();
  std::optional<Pipe> from_child = make_pipe();
  // Without argv or either pipe the object stays unstarted, and the pipes made here close when the
  // constructor returns.
  if (argv.empty() || !to_child || !from_child)
    return;
  // The copy gives the writable char pointers that the spawn call takes.
  std::vector<std::string> args = argv;
  std::vector<char*> argv_c;
  for (std::string& a : args)
    argv_c.push_back(a.data());
  argv_c.push_back(nullptr);
  SpawnSetup setup;
  // The child gets dup2 copies on 0 and 1, and the close-on-exec originals vanish at exec. This
  // process's copies of the child's ends close on return, so read_line sees end of file once the
  // child exits.
  setup.dup_to(to_child->read.get(), 0);
  setup.dup_to(from_child->write.get(), 1);
  if (std::optional<pid_t> pid = setup.spawn(argv_c.data())) {
    child_.emplace(*pid);
    in_ = std::move(to_child->write);
    out_ = std::move(from_child->read);
  }
}

std::string PipedChild::read_line() {
  std::string line;
  char c = 0;
  // One byte per read, so nothing after the line feed is consumed; end of file or a read error
  // also ends the line.
  while (out_ && ::read(out_.get(), &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

void PipedChild::close_input() {
  in_.reset();
}

int PipedChild::wait() {
  if (!child_)
    return -1;
  ChildProcess::Wait ended = child_->wait();
  if (ended.state != ChildProcess::State::ended || !WIFEXITED(ended.status))
    return -1;
  return WEXITSTATUS(ended.status);
}

}  // namespace brinn::testing
