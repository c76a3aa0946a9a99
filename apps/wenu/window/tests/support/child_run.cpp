/*
 * Runs a program to its end with its input from /dev/null and its output and errors sent to two
 * files, then reads both files back into a ChildRun. When extra environment entries are given, the
 * command is started through /usr/bin/env. Both files are created with mode 0600 before the spawn,
 * and the spawn then reopens them by path. The exit code is recorded only when the child exits
 * normally.
 */
#include "tests/support/child_run.h"

#include "tests/support/test_files.h"

#include <brinn/fd.h>
#include <brinn/process.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wenu_test {

ChildRun run_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                   const std::string& out_path) {
  ChildRun result;
  // An empty argv returns exit_code -1, with empty out and err and no error text.
  if (argv.empty())
    return result;
  const std::string err_path = out_path + ".err";
  // The spawn set-up starts children with this process's environment; env(1) puts
  // the extra entries on top without changing this process's.
  std::vector<std::string> args;
  if (!extra.empty()) {
    // For example, extra {"A=1"} and argv {"/bin/true"} give the command /usr/bin/env -- A=1
    // /bin/true.
    args = {"/usr/bin/env", "--"};
    args.insert(args.end(), extra.begin(), extra.end());
  }
  args.insert(args.end(), argv.begin(), argv.end());
  // The pointers point into the strings held by args, so args must stay alive and unchanged until
  // spawn returns.
  std::vector<char*> argv_c;
  for (std::string& a : args)
    argv_c.push_back(a.data());
  argv_c.push_back(nullptr);

  // Made here first: the spawn set-up opens files with no permission bits.
  for (const std::string& path : {out_path, err_path}) {
    // The descriptor is closed at the end of each pass; the point is to create the file with 0600
    // and to empty any file left by an earlier run.
    brinn::UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!made) {
      result.err = "cannot create " + path;
      return result;
    }
  }
  brinn::SpawnSetup setup;
  setup.open_to(0, "/dev/null", O_RDONLY);
  setup.open_to(1, out_path.c_str(), O_WRONLY | O_TRUNC);
  setup.open_to(2, err_path.c_str(), O_WRONLY | O_TRUNC);
  std::optional<pid_t> pid = setup.spawn(argv_c.data());
  if (!pid) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  brinn::ChildProcess child(*pid);
  brinn::ChildProcess::Wait ended = child.wait();
  // When the child is killed by a signal, or the wait does not report it as ended, exit_code stays
  // -1.
  if (ended.state == brinn::ChildProcess::State::ended && WIFEXITED(ended.status))
    result.exit_code = WEXITSTATUS(ended.status);
  // Both files are read even when there is no exit code; an unreadable file gives "".
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

}  // namespace wenu_test
