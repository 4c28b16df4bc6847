/*
 * Starts a program with posix_spawn, hands it an input script through a temporary file named in
 * RIPLA_SCRIPT, and captures its standard error in a second temporary file while standard output
 * goes to /dev/null. The child's environment is the caller's entries, then headless defaults for
 * any RIPLA_PLATFORM or RIPLA_FRAME_MS the caller left out, then the parent's environment minus
 * every RIPLA_ variable. The parent polls until the child ends or the deadline passes, and at the
 * deadline kills the child's whole process group. Exit status, peak resident memory and standard
 * error come back in a ProgramRun, and both temporary files are removed.
 */
#include "app/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& script, int deadline_seconds) {
    char script_path[] = "/tmp/ripla-script-XXXXXX";
    char error_path[] = "/tmp/ripla-stderr-XXXXXX";
    const int script_fd = mkstemp(script_path);
    const int error_fd = mkstemp(error_path);
    // The script file is written even when the script is empty, but the child is only told its
    // path when the script is non-empty.
    if (write(script_fd, script.data(), script.size()) < 0) std::perror("write");
    close(script_fd);

    // The caller's settings come first so they win over the headless defaults.
    std::vector<std::string> environment = env;
    auto has = [&](const char* name) {
        for (const std::string& entry : env)
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    if (!has("RIPLA_PLATFORM=")) environment.push_back("RIPLA_PLATFORM=headless");
    if (!has("RIPLA_FRAME_MS=")) environment.push_back("RIPLA_FRAME_MS=20");
    if (!script.empty()) environment.push_back(std::string("RIPLA_SCRIPT=") + script_path);
    // Inherited RIPLA_ variables are dropped so that a setting in the test runner's own
    // environment cannot change a run; every other variable passes through.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("RIPLA_", 0) != 0) environment.push_back(entry);
    }
    std::vector<char*> envp;
    // envp and argv point into the strings held by environment and argument_strings, so those
    // vectors must stay unchanged until posix_spawn returns.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argument_strings = {path};
    argument_strings.insert(argument_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argument_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, error_fd, 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that a kill reaches what it started (Xvfb).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    ProgramRun run{-1, "", 0};
    bool killed = false;
    if (posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadline_seconds);
        int status = 0;
        struct rusage usage {};
        // wait4 with WNOHANG returns 0 while the child still runs and its pid once the child has
        // ended, so this polls in 10 ms steps.
        while (wait4(pid, &status, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                // A negative pid signals the whole process group that setpgroup(0) created, whose
                // id is the child's pid, so anything the child started dies too; waitpid then
                // reaps the child.
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A kill or a death by signal gives -1; a normal exit gives its code, 0..255.
        run.exit_status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peak_rss_kb = usage.ru_maxrss;
    } else {
        ADD_FAILURE() << "could not start " << path;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(error_fd);

    // error_fd is closed above, so the file is reopened by path to read everything the child
    // wrote.
    if (FILE* f = std::fopen(error_path, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) run.error.append(buffer, n);
        std::fclose(f);
    }
    std::remove(script_path);
    std::remove(error_path);
    if (killed)
        ADD_FAILURE() << path << " did not end within " << deadline_seconds << " s and was killed; its standard error:\n"
                      << run.error;
    return run;
}
